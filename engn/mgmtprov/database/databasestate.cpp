// The database class's state methods. Quiesce and UnQuiesce run on the
// connection thread (requests 31 and 32, whose workers call the engine and
// answer 0 whatever it said: the outcome stands in the sqlca); Restart,
// Activate, Deactivate and Drop call the engine as the client. Drop of an
// alias the engine does not know ends the call as not found, without
// ReturnValue. The user is traced, the password never: it is wiped from
// the provider's buffer after the engine call.
#include <cstdio>
#include <cstring>

#include "cliwork.h"
#include "connection.h"
#include "databaseclass.h"
#include "objectpath.h"
#include "properties.h"
#include "wmitrace.h"

namespace {

using mgmtprov::wmiTrace;

constexpr uint32_t kTraceQuiesce = 0x1BC00054;
constexpr uint32_t kTraceUnquiesce = 0x1BC00059;
constexpr uint32_t kTraceRestart = 0x1BC00056;
constexpr uint32_t kTraceActivate = 0x1BC00045;
constexpr uint32_t kTraceDeactivate = 0x1BC0004B;
constexpr uint32_t kTraceDrop = 0x1BC0004D;
// A user name or password: at most 255 bytes.
constexpr size_t kLogonBytes = 256;
constexpr int32_t kQuiesceRequest = 31, kUnquiesceRequest = 32;

int16_t quiesceWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    (void)kvtDatabaseQuiesce(SQLE_API_VERSION, static_cast<kvtDatabaseQuiesceRequest*>(data), ca);
    return 0;
}

int16_t unquiesceWorker(void*, void* data, struct sqlca* ca, wmiErrorRecord*) {
    (void)kvtDatabaseUnquiesce(SQLE_API_VERSION, static_cast<kvtDatabaseUnquiesceRequest*>(data), ca);
    return 0;
}

const bool workersSet = [] {
    wmiSetRequestWorker(kQuiesceRequest, quiesceWorker);
    wmiSetRequestWorker(kUnquiesceRequest, unquiesceWorker);
    return true;
}();

// UserName and Password of the in-parameters (null when absent); false
// when one does not fit (refused as a parameter error, never echoed).
struct Logon {
    char user[kLogonBytes] = {};
    char password[kLogonBytes] = {};
    const char* userOrNull = nullptr;
    const char* passwordOrNull = nullptr;

    bool read(IWbemClassObject* in, const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err) {
        bool refused = false;
        userOrNull = wmiReadTextParameter(in, u"UserName", user, sizeof user, operation, ca, err, &refused);
        if (!refused)
            passwordOrNull = wmiReadTextParameter(in, u"Password", password, sizeof password, operation, ca, err, &refused);
        return !refused;
    }
    ~Logon() {
        volatile char* p = password;
        for (size_t i = 0; i < sizeof password; ++i) p[i] = 0;
    }
};

void traceNames(const wmiTrace& trace, const char* alias, const Logon& logon) {
    trace.data(1, std::strlen(alias), alias);
    if (logon.userOrNull) trace.data(2, std::strlen(logon.userOrNull), logon.userOrNull);
}

}  // namespace

HRESULT wmiQuiesceDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceQuiesce);
    char name[kKeyBytes];
    std::snprintf(name, sizeof name, "%s", alias);
    LONG immediate = 0, force = 0;
    wmiGetIntProperty(in, u"Immediate", &immediate);
    wmiGetIntProperty(in, u"Force", &force);
    kvtDatabaseQuiesceRequest request{name, int32_t(immediate), int32_t(force)};
    trace.data(1, sizeof request, &request);
    (void)DB_SendRequest(kQuiesceRequest, &request, &ca, &err);
    if (ca.sqlcode) wmiRecordEngineError(err, u"kvtDatabaseQuiesce", nullptr, ca);
    return trace.result(S_OK);
}

HRESULT wmiUnquiesceDatabase(const char* alias, IWbemClassObject*, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceUnquiesce);
    char name[kKeyBytes];
    std::snprintf(name, sizeof name, "%s", alias);
    kvtDatabaseUnquiesceRequest request{name};
    (void)DB_SendRequest(kUnquiesceRequest, &request, &ca, &err);
    if (ca.sqlcode) wmiRecordEngineError(err, u"kvtDatabaseUnQuiesce", nullptr, ca);
    return trace.result(S_OK);
}

HRESULT wmiRestartDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceRestart);
    Logon logon;
    if (!logon.read(in, u"Restart", ca, err)) return trace.result(S_OK);
    traceNames(trace, alias, logon);
    sqlerstd_api(alias, logon.userOrNull, logon.passwordOrNull, &ca);
    if (ca.sqlcode) {
        wmiRecordEngineError(err, u"sqlerstd_api", nullptr, ca);
    } else {
        sqlestpd(&ca);
        ca = {};  // its outcome is not the method's
    }
    return trace.result(S_OK);
}

HRESULT wmiActivateDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceActivate);
    Logon logon;
    if (!logon.read(in, u"Activate", ca, err)) return trace.result(S_OK);
    traceNames(trace, alias, logon);
    sqle_activate_db_api(alias, logon.userOrNull, logon.passwordOrNull, nullptr, &ca);
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqle_activate_db_api", nullptr, ca);
    return trace.result(S_OK);
}

HRESULT wmiDeactivateDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDeactivate);
    Logon logon;
    if (!logon.read(in, u"Deactivate", ca, err)) return trace.result(S_OK);
    traceNames(trace, alias, logon);
    sqle_deactivate_db_api(alias, logon.userOrNull, logon.passwordOrNull, nullptr, &ca);
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqle_deactivate_db_api", nullptr, ca);
    return trace.result(S_OK);
}

HRESULT wmiDropDatabase(const char* alias, struct sqlca& ca, wmiErrorRecord& err) {
    wmiTrace trace(kTraceDrop);
    trace.data(1, std::strlen(alias), alias);
    sqledrpd_api(alias, nullptr, &ca);
    if (ca.sqlcode == SQLE_RC_ALIAS_NOT_FOUND) {
        ca = {};
        return trace.result(WBEM_E_NOT_FOUND);
    }
    if (ca.sqlcode) wmiRecordEngineError(err, u"sqledrpd", nullptr, ca);
    return trace.result(S_OK);
}
