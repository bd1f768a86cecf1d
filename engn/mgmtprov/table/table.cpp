// JQZKVT_Table: the tables of the database the provider's connection is
// open on, read from SYSCAT.TABLES through requests 22, 8 and 9 with their
// column names through request 23, dropped and altered by statements run
// as request 1; the methods are in tablemethods.cpp.
#include <cstring>
#include <string>

#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "namearray.h"
#include "objectpath.h"
#include "oleauto.h"
#include "statementtext.h"
#include "tableclass.h"
#include "tableddl.h"
#include "tablerequests.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceGet = 0x1BC000B0;
constexpr uint32_t kTraceEnum = 0x1BC000B1;
constexpr uint32_t kTraceDelete = 0x1BC000B2;
constexpr uint32_t kTracePut = 0x1BC000B3;
constexpr uint32_t kTraceEnumTables = 0x1BC000B4;
constexpr uint32_t kTraceFill = 0x1BC000B5;
constexpr uint32_t kTraceColumnNames = 0x1BC000B6;
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9;
constexpr int16_t kStatementHandle = 3;  // SQL_HANDLE_STMT
constexpr int16_t kNoRow = 100;

HRESULT putNumber(IWbemClassObject* o, const char16_t* name, LONG number) {
    Variant v;
    V_VT(&v) = VT_I4;
    V_I4(&v) = number;
    return o->Put(name, 0, &v, 0);
}

// The row's columns in the class's property order, after Name; the first
// failing put ends it.
HRESULT putRow(IWbemClassObject* o, const wmiTableRow& r) {
    struct Text {
        const char16_t* name;
        const char* text;
        size_t width;
    };
    const Text before[] = {{u"Schema", r.tabschema, sizeof r.tabschema},
                           {u"Type", r.type, sizeof r.type},
                           {u"Status", r.status, sizeof r.status}};
    HRESULT hr = S_OK;
    for (const Text& t : before)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, t.name, t.text, t.width);
    // The 16-bit counts are widened without sign.
    if (SUCCEEDED(hr)) hr = putNumber(o, u"ColumnCount", LONG(uint16_t(r.colcount)));
    const Text spaces[] = {{u"TableSpaceName", r.tbspace, sizeof r.tbspace},
                           {u"IndexTableSpace", r.indexTbspace, sizeof r.indexTbspace},
                           {u"LongDataTableSpace", r.longTbspace, sizeof r.longTbspace}};
    for (const Text& t : spaces)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, t.name, t.text, t.width);
    if (SUCCEEDED(hr)) hr = putNumber(o, u"KeyColumns", LONG(uint16_t(r.keycolumns)));
    if (SUCCEEDED(hr)) hr = putNumber(o, u"KeyUnique", LONG(uint16_t(r.keyunique)));
    if (SUCCEEDED(hr)) hr = putNumber(o, u"CheckCount", LONG(uint16_t(r.checkcount)));
    const Text modes[] = {{u"DataCapture", r.datacapture, sizeof r.datacapture},
                          {u"PartitionMode", r.partitionMode, sizeof r.partitionMode},
                          {u"LogAttribute", r.logAttribute, sizeof r.logAttribute}};
    for (const Text& t : modes)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, t.name, t.text, t.width);
    if (SUCCEEDED(hr)) hr = putNumber(o, u"PercentFree", LONG(r.pctfree));
    const Text after[] = {{u"AppendMode", r.appendMode, sizeof r.appendMode},
                          {u"RefreshMode", r.refresh, sizeof r.refresh},
                          {u"Volatile", r.isVolatile, sizeof r.isVolatile},
                          {u"Comment", r.remarks, sizeof r.remarks}};
    for (const Text& t : after)
        if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, t.name, t.text, t.width);
    return hr;
}

void freeStatement(void* statement, struct sqlca& ca, wmiErrorRecord& err) {
    if (!statement) return;
    wmiFreeHandleRequest request{kStatementHandle, statement};
    (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
}

HRESULT tableGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                       wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
        wmiEndCall(ns, context, sink, err, ca, S_OK);
        return trace.result(S_OK);
    }
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = wmiEnumTables(key, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT tableEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                           IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = wmiEnumTables(nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT tableDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                            wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char key[kKeyBytes] = {};
    if (FAILED(wmiParseObjectPath(path, nullptr, key)) || !key[0]) {
        wmiRecordSystemError(*err, ca, u"DeleteInstanceAsync", path, kInvalidParameterCode);
    } else if (std::optional<std::string> name = wmiSqlQualifiedName(key)) {
        wmiImpersonation impersonation;
        wmiRunStatement("DROP TABLE " + *name, u"DeleteInstanceAsync", u"Name", ca, *err);
    } else {
        wmiRecordParameterError(*err, ca, u"DeleteInstanceAsync", u"Name");
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

HRESULT tablePutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                         IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        if (flags == WBEM_FLAG_UPDATE_ONLY)
            hr = AlterTable(instance, context, ca, *err);
        else if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_CREATE_ONLY)
            hr = WBEM_E_NOT_SUPPORTED;  // a table is made by Create
        else
            hr = WBEM_E_INVALID_PARAMETER;
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

const wmiClassRegistration registration(u"JQZKVT_Table",
                                        wmiClassHandlers{.getObject = tableGetObject,
                                                         .putInstance = tablePutInstance,
                                                         .deleteInstance = tableDeleteInstance,
                                                         .enumInstances = tableEnumInstances,
                                                         .execMethod = wmiTableExecMethod});

}  // namespace

HRESULT wmiGetTableColumnNames(const wmiTableRow& row, SAFEARRAY** names, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceColumnNames);
    wmiColumnNameQuery query{};
    query.row = &row;
    (void)DB_SendRequest(kColumnNamesRequest, &query, &ca, &err);
    *names = static_cast<SAFEARRAY*>(query.names);
    return trace.result(HRESULT(query.result));
}

HRESULT wmiFillTableInstance(const char* key, IWbemServices* ns, const wmiTableRow& row, const OLECHAR* className,
                             IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err,
                             IWbemClassObject** out) {
    wmiTrace trace(kTraceFill);
    *out = nullptr;
    ComRef<IWbemClassObject> c, instance;
    BSTR name = SysAllocString(className);
    HRESULT hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (SUCCEEDED(hr)) hr = c->SpawnInstance(0, instance.out());
    // Name: the key as the client wrote it, else the catalog's name.
    if (SUCCEEDED(hr)) hr = key ? wmiPutEngineText(instance.get(), u"Name", key, std::strlen(key) + 1)
                                : wmiPutEngineText(instance.get(), u"Name", row.tabname, sizeof row.tabname);
    if (SUCCEEDED(hr)) hr = putRow(instance.get(), row);
    if (FAILED(hr)) return trace.result(hr);
    SAFEARRAY* names = nullptr;
    hr = wmiGetTableColumnNames(row, &names, ca, err);
    if (hr == S_OK && !wmiHoldsError(err) && names) {
        Variant v;
        V_VT(&v) = VT_ARRAY | VT_BSTR;
        V_ARRAY(&v) = names;
        hr = instance->Put(u"ColumnName", 0, &v, 0);
    } else {
        wmiDestroyNameArray(names);
    }
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.get();
    (*out)->AddRef();
    return trace.result(S_OK);
}

HRESULT wmiEnumTables(const char* name, const OLECHAR* className, IWbemServices* ns, IWbemContext* context,
                      IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceEnumTables);
    wmiTableQuery query{};
    query.name = name;
    int16_t rc = DB_SendRequest(kTablesRequest, &query, &ca, &err);
    HRESULT hr = S_OK;
    while (rc >= 0 && rc != kNoRow) {
        IWbemClassObject* instance = nullptr;
        hr = wmiFillTableInstance(name, ns, query.row, className, context, ca, err, &instance);
        // Once the record holds an error no further instance goes out.
        if (hr == S_OK && !wmiHoldsError(err)) hr = sink->Indicate(1, &instance);
        if (instance) instance->Release();
        std::memset(&query.row, 0, sizeof query.row);
        rc = DB_SendRequest(kFetchRequest, query.statement, &ca, &err);
    }
    freeStatement(query.statement, ca, err);
    return trace.result(hr);
}
