// The table class's methods, matched without regard to case in their
// order: Create, Rename, SetSummaryTableDefinitions,
// ActivateNotLoggedInitially, SetIntegrity and ChangeComment build and run
// their statements; Import, Export, Load, QuiesceTableSpaces, Reorganize
// and RunStatistics hand their utility's request to the connection
// thread. Each answers through ReturnValue (and its result object); a
// reading that fails ends the call with its HRESULT.
#include "comref.h"
#include "datamovement.h"
#include "maintenance.h"
#include "methodoutput.h"
#include "objectpath.h"
#include "tableclass.h"
#include "tableddl.h"
#include "wmimodule.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceExecMethod = 0x1BC000B7;

const char16_t* const kMethods[] = {u"Create",
                                    u"Rename",
                                    u"SetSummaryTableDefinitions",
                                    u"ActivateNotLoggedInitially",
                                    u"Import",
                                    u"Export",
                                    u"Load",
                                    u"QuiesceTableSpaces",
                                    u"Reorganize",
                                    u"RunStatistics",
                                    u"SetIntegrity",
                                    u"ChangeComment"};
enum Method {
    Create,
    Rename,
    SetSummary,
    ActivateNotLogged,
    Import,
    Export,
    Load,
    QuiesceTableSpaces,
    Reorganize,
    RunStatistics,
    SetIntegrity,
    ChangeComment
};

// What a method works with besides its key and in-parameters.
struct MethodCall {
    IWbemServices* ns;
    IWbemContext* context;
    IWbemClassObject* out;
};

HRESULT runMethod(int method, const char* key, IWbemClassObject* in, const MethodCall& call, struct sqlca& ca,
                  wmiErrorRecord& err) {
    switch (method) {
        case Create: return CreateTable(in, ca, err);
        case Rename: return wmiTableRename(key, in, ca, err);
        case SetSummary: return SetSummaryTableDefinition(key, in, ca, err);
        case ActivateNotLogged: return wmiTableActivateNotLoggedInitially(key, in, ca, err);
        case Import: return wmiTableImport(key, in, call.out, call.context, call.ns, ca, err);
        case Export: return wmiTableExport(key, in, call.out, call.context, call.ns, ca, err);
        case Load: return wmiTableLoad(key, in, call.out, call.context, call.ns, ca, err);
        case QuiesceTableSpaces: return wmiTableQuiesceTableSpaces(key, in, ca, err);
        case Reorganize: return wmiTableReorganize(key, in, ca, err);
        case RunStatistics: return wmiTableRunStatistics(key, in, ca, err);
        case SetIntegrity: return wmiTableSetIntegrity(key, in, ca, err);
        default: return wmiTableChangeComment(key, in, ca, err);
    }
}

}  // namespace

HRESULT wmiTableExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                           IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceExecMethod);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const int which = wmiMatchMethod(method, kMethods, int(std::size(kMethods)));
    if (which < 0) {
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(S_OK);
    }
    wmiMethodOutput output;
    HRESULT hr = output.open(ns, u"JQZKVT_Table", kMethods[which], context, trace, 10);
    if (SUCCEEDED(hr)) {
        struct sqlca ca {};
        char key[kKeyBytes] = {};
        if (FAILED(wmiParseObjectPath(path, nullptr, key))) {
            wmiRecordBadPath(*err, ca, u"ExecMethodAsync", path);
        } else {
            wmiImpersonation impersonation;
            hr = runMethod(which, key, in, MethodCall{ns, context, output.object()}, ca, *err);
        }
        if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(S_OK);
}
