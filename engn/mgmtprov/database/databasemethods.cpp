// The database class's methods: the thirteen names matched without regard
// to case, the output parameters spawned from the method's signature, the
// routine run as the client with the path's key as the alias, and the
// call's record returned as ReturnValue. A routine's HRESULT other than 0
// ends the call without ReturnValue.
#include <cstring>

#include "backuprestore.h"
#include "connection.h"
#include "databaseclass.h"
#include "methodoutput.h"
#include "objectpath.h"
#include "wmiClassTable.h"
#include "wmimodule.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceExecMethod = 0x1BC0004E;
constexpr uint32_t kTraceConnect = 0x1BC00047;
// A user name or password: at most 255 bytes.
constexpr size_t kLogonBytes = 256;
// SQLExecDirect's statement: at most 65536 bytes.
constexpr size_t kStatementBytes = 65537;

// The methods in the order of their codes 1 to 13.
const char16_t* const kMethods[] = {u"Create",  u"Drop",         u"Activate", u"Deactivate", u"Restart",
                                    u"Connect", u"ConnectReset", u"Quiesce",  u"UnQuiesce",  u"Backup",
                                    u"Restore", u"RollForward",  u"SQLExecDirect"};
enum Method { Create, Drop, Activate, Deactivate, Restart, Connect, ConnectReset, Quiesce, UnQuiesce, Backup,
              Restore, RollForward, ExecDirect };

// What a method works with besides its key and in-parameters.
struct MethodCall {
    IWbemServices* ns;
    IWbemContext* context;
    IWbemClassObject* out;
};

HRESULT runMethod(int method, const char* key, IWbemClassObject* in, const MethodCall& call, struct sqlca& ca,
                  wmiErrorRecord& err) {
    switch (method) {
        case Create: return wmiCreateDatabase(in, nullptr, ca, err);
        case Drop: return wmiDropDatabase(key, ca, err);
        case Activate: return wmiActivateDatabase(key, in, ca, err);
        case Deactivate: return wmiDeactivateDatabase(key, in, ca, err);
        case Restart: return wmiRestartDatabase(key, in, ca, err);
        case Quiesce: return wmiQuiesceDatabase(key, in, ca, err);
        case UnQuiesce: return wmiUnquiesceDatabase(key, in, ca, err);
        case Connect: return wmiConnectDatabase(key, in, ca, err);
        case ConnectReset: (void)wmiDisconnect(&ca, &err); return S_OK;
        case ExecDirect: wmiExecStatement(in, ca, err); return S_OK;
        case Backup: return wmiBackupDatabase(call.ns, in, call.out, call.context, key, ca, err);
        case Restore: return wmiRestoreDatabase(call.ns, in, call.out, call.context, key, ca, err);
        default: return wmiRollForwardDatabase(call.ns, in, call.out, call.context, key, ca, err);
    }
}

// Wipes a buffer that held a password.
void wipe(char* buffer, size_t size) {
    volatile char* p = buffer;
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

HRESULT wmiDatabaseExecMethod(IWbemServices* ns, const BSTR path, const BSTR method, LONG, IWbemContext* context,
                              IWbemClassObject* in, IWbemObjectSink* sink, wmiErrorRecord* err) {
    wmiTrace trace(kTraceExecMethod);
    if (!path || !sink || !ns || !err) return trace.result(WBEM_E_INVALID_PARAMETER);
    const int which = wmiMatchMethod(method, kMethods, int(std::size(kMethods)));
    if (which < 0) {
        if (method) trace.error(5, std::u16string_view(method));
        sink->SetStatus(WBEM_STATUS_COMPLETE, WBEM_E_NOT_SUPPORTED, nullptr, nullptr);
        return trace.result(WBEM_E_NOT_SUPPORTED);
    }
    wmiMethodOutput output;
    HRESULT hr = output.open(ns, u"JQZKVT_Database", kMethods[which], context, trace, 10);
    if (SUCCEEDED(hr)) {
        // A class path gives an empty key.
        char key[kKeyBytes] = {};
        (void)wmiParseObjectPath(path, nullptr, key);
        struct sqlca ca {};
        {
            wmiImpersonation impersonation;
            hr = runMethod(which, key, in, MethodCall{ns, context, output.object()}, ca, *err);
        }
        if (hr == S_OK) hr = output.deliver(ns, context, sink, err, trace);
    }
    sink->SetStatus(WBEM_STATUS_COMPLETE, hr, nullptr, nullptr);
    return trace.result(hr);
}

HRESULT wmiConnectDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceConnect);
    trace.data(1, std::strlen(alias), alias);
    char user[kLogonBytes] = {}, password[kLogonBytes] = {};
    bool refused = false;
    const char* userName = wmiReadTextParameter(in, u"UserName", user, sizeof user, u"Connect", ca, err, &refused);
    const char* secret =
        refused ? nullptr : wmiReadTextParameter(in, u"Password", password, sizeof password, u"Connect", ca, err, &refused);
    if (userName) trace.data(2, std::strlen(userName), userName);
    if (!refused) (void)DB_Connect(alias, userName, secret, &ca, &err);
    wipe(password, sizeof password);
    return trace.result(S_OK);
}

void wmiExecStatement(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    std::string statement(kStatementBytes, '\0');
    bool refused = false;
    if (!wmiReadTextParameter(in, u"Statement", statement.data(), statement.size(), u"SQLExecDirect", ca, err,
                              &refused)) {
        if (!refused) wmiRecordSystemError(err, ca, u"SQLExecDirect", u"Statement", kInvalidParameterCode);
        return;
    }
    (void)DB_SendRequest(1, statement.data(), &ca, &err);
}
