// JQZKVT_View: the views of the database the provider's connection is open
// on, read from SYSCAT.VIEWS (request 24); dropped by DROP VIEW, made by
// the method "Create" (CREATE VIEW). Put instance is not offered. The
// method "Export" is the table's: its rows come from FullSelect alone.
// Names a client gives are written delimited.
#include <memory>
#include <string>

#include "catalogobject.h"
#include "comref.h"
#include "configitems.h"
#include "datamovement.h"
#include "methodoutput.h"
#include "properties.h"
#include "statementtext.h"
#include "tablerequests.h"
#include "tablespace.h"
#include "wmiClassTable.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using kvt::wbem::ComRef;
using mgmtprov::wmiTrace;

constexpr uint32_t kTraceFill = 0x1BC001E0;
constexpr uint32_t kTraceCreate = 0x1BC001E1;
constexpr uint32_t kTraceMethod = 0x1BC001E2;
constexpr const char16_t* kOperation = u"CreateView";
constexpr size_t kNameBytes = 129, kSelectBytes = 65536, kColumnBytes = 129;

HRESULT fillViewInstance(IWbemServices* ns, const void* data, IWbemClassObject** out, const OLECHAR* className,
                         IWbemContext* context, struct sqlca&, wmiErrorRecord&) {
    wmiTrace trace(kTraceFill);
    const auto& r = *static_cast<const wmiViewRow*>(data);
    ComRef<IWbemClassObject> o;
    HRESULT hr = wmiSpawnInstance(ns, className, context, o.out());
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"Name", r.viewname, sizeof r.viewname);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"Schema", r.viewschema, sizeof r.viewschema);
    if (SUCCEEDED(hr)) hr = wmiPutEngineText(o.get(), u"CheckOption", r.viewcheck, sizeof r.viewcheck);
    if (SUCCEEDED(hr)) hr = wmiPutLongText(o.get(), u"Statement", r.text, sizeof r.text);
    if (FAILED(hr)) return trace.result(hr);
    *out = o.release();
    return trace.result(S_OK);
}

HRESULT loadViews(const char* name, const char* schema, const OLECHAR* className, IWbemServices* ns,
                  IWbemContext* context, IWbemObjectSink* sink, struct sqlca& ca, wmiErrorRecord& err) {
    auto request = std::make_unique<wmiViewQuery>();  // 64 KB of text: not on the stack
    request->name = name;
    request->schema = schema;
    const wmiCatalogRead read{kViewsRequest, request.get(), &request->row, sizeof request->row, &request->statement};
    return wmiLoadCatalogObjects(read, fillViewInstance, className, ns, context, sink, ca, err);
}

// A text in-parameter; false (an error in err) when a required one is
// absent or any is too long (it would read as empty and change the view).
bool readText(IWbemClassObject* in, const char16_t* property, size_t room, bool required, std::string& out,
              bool& present, struct sqlca& ca, wmiErrorRecord& err) {
    std::string buffer(room, '\0');
    const wmiStringProperty state = in ? wmiGetStringPropertyEx(in, property, buffer.data(), room)
                                       : wmiStringProperty::Absent;
    present = state == wmiStringProperty::Present;
    if (state == wmiStringProperty::TooLong) {
        wmiRecordParameterError(err, ca, kOperation, property);
        return false;
    }
    if (state == wmiStringProperty::Absent && required) {
        wmiRecordMissingProperty(err, ca, kOperation, property);
        return false;
    }
    out = buffer.c_str();
    return true;
}

// ColumnName as " (A,B)", each name delimited; "" when absent.
bool columnList(IWbemClassObject* in, std::string& out, struct sqlca& ca, wmiErrorRecord& err) {
    SAFEARRAY* array = nullptr;
    if (!in || !wmiGetArrayProperty(in, u"ColumnName", &array)) return true;
    LONG lower = 0, upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    std::string list;
    for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
        BSTR element = nullptr;
        hr = SafeArrayGetElement(array, &i, &element);
        if (FAILED(hr)) break;
        char name[kColumnBytes] = {};
        const UINT length = SysStringLen(element);
        const int n = length ? WideCharToMultiByte(CP_ACP, 0, element, int(length), name, int(sizeof name - 1),
                                                   nullptr, nullptr)
                             : 0;
        SysFreeString(element);
        if (n <= 0) hr = E_INVALIDARG;  // empty or too long: it would name another column
        else list += (list.empty() ? " (" : ",") + wmiSqlDelimited(std::string(name, size_t(n)));
    }
    SafeArrayDestroy(array);
    if (FAILED(hr) || list.empty()) {
        wmiRecordParameterError(err, ca, kOperation, u"ColumnName");
        return false;
    }
    out = list + ")";
    return true;
}

void createView(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceCreate);
    std::string name, schema, select, columns;
    bool hasName = false, hasSchema = false, hasSelect = false;
    if (!readText(in, u"Name", kNameBytes, true, name, hasName, ca, err) ||
        !readText(in, u"Schema", kNameBytes, false, schema, hasSchema, ca, err) || !columnList(in, columns, ca, err) ||
        !readText(in, u"FullSelect", kSelectBytes, true, select, hasSelect, ca, err))
        return;
    if (!wmiSqlOneClause(select)) {
        wmiRecordParameterError(err, ca, kOperation, u"FullSelect");
        return;
    }
    std::string text = "CREATE VIEW " +
                       (hasSchema ? wmiSqlDelimited(schema) + "." + wmiSqlDelimited(name) : wmiSqlDelimitedQualified(name)) +
                       columns + " AS " + select;
    BYTE option = 0;
    if (in && wmiGetByteProperty(in, u"CheckOption", &option)) {
        if (option == 'L')
            text += " WITH LOCAL CHECK OPTION";
        else if (option == 'C')
            text += " WITH CASCADED CHECK OPTION";
        else if (option != 'N') {
            wmiRecordParameterError(err, ca, kOperation, u"CheckOption=" + std::u16string(1, char16_t(option)));
            return;
        }
    }
    wmiRunStatement(text, kOperation, u"FullSelect", ca, err);
}

HRESULT viewGetObject(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                      wmiErrorRecord* err) {
    return wmiGetCatalogObject(ns, path, context, sink, err, loadViews, true);
}

HRESULT viewEnumInstances(IWbemServices* ns, const BSTR className, LONG, IWbemContext* context,
                          IWbemObjectSink* sink, wmiErrorRecord* err) {
    return wmiEnumCatalogObjects(ns, className, context, sink, err, loadViews);
}

HRESULT viewDeleteInstance(IWbemServices* ns, const BSTR path, LONG, IWbemContext* context, IWbemObjectSink* sink,
                           wmiErrorRecord* err) {
    return wmiDropCatalogObject(ns, path, context, sink, err, "DROP VIEW", true);
}

HRESULT viewExecMethod(IWbemServices* ns, const BSTR, const BSTR method, LONG, IWbemContext* context,
                       IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceMethod);
    if (!sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const char16_t* const names[] = {u"Create", u"Export"};
    const int which = wmiMatchMethod(method, names, 2);
    if (which < 0) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(S_OK);
    }
    wmiMethodOutput output;
    HRESULT hr = output.open(ns, u"JQZKVT_View", names[which], context, trace, 10);
    if (SUCCEEDED(hr)) {
        struct sqlca ca {};
        {
            wmiImpersonation impersonation;
            if (which == 0)
                createView(in, ca, *err);
            else  // the view's name plays no part
                hr = wmiTableExport(nullptr, in, output.object(), context, ns, ca, *err);
        }
        if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(S_OK);
}

const wmiClassRegistration registration(u"JQZKVT_View", wmiClassHandlers{.getObject = viewGetObject,
                                                                         .deleteInstance = viewDeleteInstance,
                                                                         .enumInstances = viewEnumInstances,
                                                                         .execMethod = viewExecMethod});

}  // namespace
