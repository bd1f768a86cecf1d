// The table-space class's instance handlers: the lookup and enumeration
// over request 10, the drop, and the update from the call's context.
#include "tablespace.h"

#include <cstring>

#include "bufferpoolrequests.h"
#include "comref.h"
#include "configitems.h"
#include "connection.h"
#include "descriptors.h"
#include "namedvalues.h"
#include "objectpath.h"
#include "oleauto.h"
#include "tablespacerequests.h"
#include "textparameter.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

HRESULT wmiTableSpaceExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG flags,
                                IWbemContext* context, IWbemClassObject* in, IWbemObjectSink* sink,
                                wmiErrorRecord* err);

namespace {

using kvt::wbem::ComRef;
using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceGet = 0x1BC0009E;
constexpr uint32_t kTracePut = 0x1BC000A2;
constexpr uint32_t kTraceDelete = 0x1BC00099;
constexpr uint32_t kTraceEnum = 0x1BC00095;
constexpr uint32_t kTraceSend = 0x1BC0009B;
constexpr uint32_t kTraceBuild = 0x1BC00097;
constexpr uint32_t kTraceAlter = 0x1BC00091;
constexpr uint32_t kTracePoolName = 0x1BC0009D;
constexpr int32_t kFetchRequest = 8, kFreeRequest = 9, kStatementRequest = 1;
constexpr int16_t kStatementHandle = 3;  // SQL_HANDLE_STMT
constexpr int16_t kNoRow = 100;
// The Name of an instance given to PutInstance: at most 511 bytes.
constexpr size_t kInstanceNameBytes = 512;

HRESULT putValue(IWbemClassObject* o, const char16_t* name, VARTYPE type, LONG number, double real) {
    Variant v;
    V_VT(&v) = type;
    if (type == VT_I4) V_I4(&v) = number;
    else V_R8(&v) = real;
    return o->Put(name, 0, &v, 0);
}

HRESULT putRow(IWbemClassObject* o, const wmiTableSpaceRow& r) {
    HRESULT hr = wmiPutEngineText(o, u"Name", r.tbspace, sizeof r.tbspace);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Type", r.tbspaceType, sizeof r.tbspaceType);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"DataType", r.dataType, sizeof r.dataType);
    if (SUCCEEDED(hr)) hr = putValue(o, u"PageSize", VT_I4, r.pageSize, 0);
    if (SUCCEEDED(hr)) hr = putValue(o, u"ExtentSize", VT_I4, r.extentSize, 0);
    if (SUCCEEDED(hr)) hr = putValue(o, u"PrefetchSize", VT_I4, r.prefetchSize, 0);
    if (SUCCEEDED(hr)) hr = putValue(o, u"Overhead", VT_R8, 0, r.overhead);
    if (SUCCEEDED(hr)) hr = putValue(o, u"Transfer", VT_R8, 0, r.transferRate);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"NodeGroupName", r.ngName, sizeof r.ngName);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"Comment", r.remarks, sizeof r.remarks);
    if (SUCCEEDED(hr)) hr = putValue(o, u"BufferPoolId", VT_I4, r.bufferPoolId, 0);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o, u"DroppedTableRecovery", r.dropRecovery, sizeof r.dropRecovery);
    return hr;
}

HRESULT buildInstance(IWbemServices* ns, const wmiTableSpaceRow& row, IWbemClassObject** out, const OLECHAR* className,
                      IWbemContext* context) {
    wmiTrace trace(kTraceBuild);
    *out = nullptr;
    ComRef<IWbemClassObject> c, instance;
    BSTR name = SysAllocString(className);
    HRESULT hr = name ? ns->GetObject(name, 0, context, c.out(), nullptr) : WBEM_E_OUT_OF_MEMORY;
    SysFreeString(name);
    if (SUCCEEDED(hr)) hr = c->SpawnInstance(0, instance.out());
    if (SUCCEEDED(hr)) hr = putRow(instance.get(), row);
    if (FAILED(hr)) return trace.result(hr);
    *out = instance.get();
    (*out)->AddRef();
    return trace.result(S_OK);
}

void freeStatement(void* statement, struct sqlca& ca, wmiErrorRecord& err) {
    if (!statement) return;
    wmiFreeHandleRequest request{kStatementHandle, statement};
    (void)DB_SendRequest(kFreeRequest, &request, &ca, &err);
}

// The lookup (a name) or the enumeration (none): one instance per row; a
// row that fails to build does not stop the walk. The HRESULT of the last row.
HRESULT sendInstances(const char* name, const OLECHAR* className, IWbemServices* ns, IWbemContext* context,
                      IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceSend);
    wmiTableSpaceRequest request{};
    request.name = name;
    int16_t rc = DB_SendRequest(kTableSpacesRequest, &request, &ca, &err);
    HRESULT hr = S_OK;
    while (rc >= 0 && rc != kNoRow) {
        IWbemClassObject* instance = nullptr;
        hr = buildInstance(ns, request.row, &instance, className, context);
        if (hr == S_OK && ca.sqlcode == 0) hr = sink->Indicate(1, &instance);
        if (instance) instance->Release();
        std::memset(&request.row, 0, sizeof request.row);
        rc = DB_SendRequest(kFetchRequest, request.statement, &ca, &err);
    }
    freeStatement(request.statement, ca, err);
    return trace.result(hr);
}

HRESULT tableSpaceGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                            wmiErrorRecord* err) {
    wmiTrace trace(kTraceGet);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    OLECHAR className[kPathWorkUnits] = {};
    char key[kKeyBytes] = {};
    HRESULT hr = S_OK;
    if (FAILED(wmiParseObjectPath(path, className, key))) {
        wmiRecordBadPath(*err, ca, u"GetObjectAsync", path);
    } else {
        wmiImpersonation impersonation;
        hr = sendInstances(key, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT tableSpaceEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                                IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceEnum);
    if (!className || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        hr = sendInstances(nullptr, className, ns, context, sink, ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

HRESULT tableSpaceDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context,
                                 IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceDelete);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    char key[kKeyBytes] = {};
    std::string name;
    if (FAILED(wmiParseObjectPath(path, nullptr, key))) {
        wmiRecordBadPath(*err, ca, u"DeleteInstanceAsync", path);
    } else if (wmiStatementName(key, u"DeleteInstanceAsync", u"Name", name, ca, *err)) {
        wmiImpersonation impersonation;
        wmiRunStatement("DROP TABLESPACE " + name, u"DeleteInstanceAsync", u"Name", ca, *err);
    }
    wmiEndCall(ns, context, sink, err, ca, S_OK);
    return trace.result(S_OK);
}

// One context value as its clause; S_FALSE after a recorded failure.
HRESULT alterClause(std::u16string_view name, const VARIANT& v, std::string& statement, struct sqlca& ca,
                    wmiErrorRecord& err) {
    const char16_t* const op = u"AlterTableSpace";
    LONG n = 0;
    double r = 0;
    if (wmiSameName(name, u"PrefetchSize") && wmiValueInt(v, &n)) {
        statement += " PREFETCHSIZE " + std::to_string(n);
    } else if (wmiSameName(name, u"Overhead") && wmiValueReal(v, &r)) {
        statement += " OVERHEAD " + wmiSqlReal(r);
    } else if (wmiSameName(name, u"Transfer") && wmiValueReal(v, &r)) {
        statement += " TRANSFERRATE " + wmiSqlReal(r);
    } else if (wmiSameName(name, u"DroppedTableRecovery")) {
        const char c = char(wmiValueByte(v));
        if (c != 'Y' && c != 'y' && c != 'N' && c != 'n') {
            wmiRecordParameterError(err, ca, op, u"DroppedTableRecovery");
            return S_FALSE;
        }
        statement += c == 'Y' || c == 'y' ? " DROPPED TABLE RECOVERY ON" : " DROPPED TABLE RECOVERY OFF";
    } else if (wmiSameName(name, u"BufferPoolId") && wmiValueInt(v, &n)) {
        char pool[sizeof(wmiBufferPoolRow::name)] = {};
        const int16_t rc = wmiGetBufferPoolNameById(int32_t(n), pool, ca, err);
        std::string poolName;
        if (rc == kNoRow) {
            wmiRecordParameterError(err, ca, op, u"BufferPoolId");
            return S_FALSE;
        }
        if (rc < 0 || rc == 1 || ca.sqlcode) {
            if (!wmiHoldsError(err)) wmiRecordEngineError(err, op, u"BufferPoolId", ca);
            return S_FALSE;
        }
        if (!wmiStatementName(pool, op, u"BufferPoolId", poolName, ca, err)) return S_FALSE;
        statement += " BUFFERPOOL " + poolName;
    } else {
        // Another name, or a value of a type its clause cannot take.
        wmiRecordParameterError(err, ca, op, std::u16string(name));
        return S_FALSE;
    }
    return S_OK;
}

HRESULT alterTableSpace(IWbemClassObject* instance, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceAlter);
    char buffer[kInstanceNameBytes] = {};
    bool refused = false;
    const char* given = wmiReadTextParameter(instance, u"Name", buffer, sizeof buffer, u"AlterTableSpace", ca, err,
                                             &refused);
    if (refused) return trace.result(S_OK);
    if (!given) {
        wmiRecordParameterError(err, ca, u"AlterTableSpace", u"Name");
        return trace.result(S_OK);
    }
    std::string name;
    if (!wmiStatementName(given, u"AlterTableSpace", u"Name", name, ca, err)) return trace.result(S_OK);
    std::string statement = "ALTER TABLESPACE " + name;
    const HRESULT hr = wmiWalkContext(context, [&](std::u16string_view n, const VARIANT& v) {
        return alterClause(n, v, statement, ca, err);
    });
    if (hr == S_FALSE) return trace.result(S_OK);
    if (FAILED(hr)) return trace.result(hr);
    wmiRunStatement(statement, u"AlterTableSpace", u"Name", ca, err);
    return trace.result(S_OK);
}

HRESULT tableSpacePutInstance(IWbemServices* ns, IWbemClassObject* instance, LONG flags, IWbemContext* context,
                              IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTracePut);
    if (!instance || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    struct sqlca ca {};
    HRESULT hr;
    {
        wmiImpersonation impersonation;
        if (flags == WBEM_FLAG_UPDATE_ONLY)
            hr = alterTableSpace(instance, context, ca, *err);
        else if (flags == WBEM_FLAG_CREATE_OR_UPDATE || flags == WBEM_FLAG_CREATE_ONLY)
            hr = WBEM_E_NOT_SUPPORTED;  // a table space is made by Create
        else
            hr = WBEM_E_INVALID_PARAMETER;
    }
    wmiEndCall(ns, context, sink, err, ca, hr);
    return trace.result(hr);
}

const wmiClassRegistration registration(u"JQZKVT_TableSpace",
                                        wmiClassHandlers{.getObject = tableSpaceGetObject,
                                                         .putInstance = tableSpacePutInstance,
                                                         .deleteInstance = tableSpaceDeleteInstance,
                                                         .enumInstances = tableSpaceEnumInstances,
                                                         .execMethod = wmiTableSpaceExecMethod});

}  // namespace

int16_t wmiGetBufferPoolNameById(int32_t id, char* name, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTracePoolName);
    wmiBufferPoolRequest request{};
    request.id = &id;
    const int16_t rc = DB_SendRequest(kBufferPoolsRequest, &request, &ca, &err);
    if (rc >= 0 && rc != kNoRow) std::memcpy(name, request.row.name, sizeof request.row.name);
    freeStatement(request.statement, ca, err);
    return trace.result(rc);
}

void wmiRecordParameterError(wmiErrorRecord& err, struct sqlca& ca, const char16_t* operation,
                             const std::u16string& parameter) {
    wmiRecordSystemError(err, ca, operation, parameter.c_str(), kInvalidParameterCode);
}

bool wmiStatementName(const char* text, const char16_t* operation, const char16_t* property, std::string& out,
                      struct sqlca& ca, wmiErrorRecord& err) {
    std::optional<std::string> name = wmiSqlName(text ? text : "");
    if (!name) {
        wmiRecordParameterError(err, ca, operation, property);
        return false;
    }
    out = *name;
    return true;
}

void wmiRunStatement(const std::string& statement, const char16_t* operation, const char16_t* property,
                     struct sqlca& ca, wmiErrorRecord& err) {
    if (statement.size() > kStatementLimit) {
        wmiRecordParameterError(err, ca, operation, property);
        return;
    }
    (void)DB_SendRequest(kStatementRequest, const_cast<char*>(statement.c_str()), &ca, &err);
}
