// The database-manager configuration: the session's list (read 91, reset
// and read 92, copy out 14), one parameter changed with the list kept in
// step (93), the information of a parameter (151), the lists read for the
// caller (152, and 153 while attached to the instance), and the ODBC
// optimisation sets (41).
#include "cfgaconfig.h"
#include "cfgaops.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "cfgica.h"
#include "sqle.h"

namespace cfga {

namespace {

constexpr const char* kCopyTag = "cfggDbm";
constexpr const char* kInfoTag = "cfggDbmI";
constexpr const char* kChangeTag = "cfgcDbmC";
constexpr int32_t kInfoDiagnostic = 74;

}  // namespace

int attached(cfgSession& session, sqlca& ca, const std::function<int()>& work) {
    // No user: the process's own account attaches.
    (void)sqleatcp_api(session.instanceName, nullptr, nullptr, nullptr, &ca);
    if (ca.sqlcode != 0) {
        logFailure(kTraceAttach, 1, "sqleatcp: sqlcode = ", ca.sqlcode);
        return ca.sqlcode;
    }
    const int rc = work();
    // The work's status stays in the call's sqlca.
    sqlca detach{};
    (void)sqledtin_api(&detach);
    return rc;
}

int readDbmConfig(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadDbm);
    replaceSlot<cfgDBMCFG>(session.dbmConfigList, nullptr);
    cfgList<cfgDBMCFG>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadDbmDirectory(CFG_READ_VALUES, &list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, 91, &list, ca);
        if (rc != 0) replaceSlot<cfgDBMCFG>(list, nullptr);
    }
    // A read that failed still leaves a list, empty.
    session.dbmConfigList = list ? list : cfgList<cfgDBMCFG>::create();
    return trace.result(rc);
}

int resetDbmConfig(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceResetDbm);
    replaceSlot<cfgDBMCFG>(session.dbmConfigList, nullptr);
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgResetDbmDirectory(&ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        // A failed remote reset leaves the slot empty.
        rc = forwardRequest(session, 92, nullptr, ca);
        if (rc != 0) return trace.result(rc);
    }
    session.dbmConfigList = cfgList<cfgDBMCFG>::create();
    return trace.result(rc);
}

int resetThenReadDbmConfig(cfgSession& session, void* data, int kind, sqlca& ca) {
    const int rc = resetDbmConfig(session, data, kind, ca);
    return rc != 0 ? rc : readDbmConfig(session, data, kind, ca);
}

int copyDbmConfig(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyDbm);
    return trace.result(copyOutEmptyList(session.dbmConfigList, data, kCopyTag, ca));
}

int changeDbmParameter(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceChangeDbm);
    auto& parameter = *static_cast<cfgDBMCFG*>(data);
    int rc = 0;
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL:
        rc = parameter.attachFlag ? attached(session, ca, [&] { return cfgWriteDbmParm(&parameter, &ca); })
                                  : cfgWriteDbmParm(&parameter, &ca);
        break;
    case CFGICA_MODE_REMOTE: rc = forwardRequest(session, session.currentCode, data, ca); break;
    default: break;
    }
    if (rc != 0) return trace.result(rc);
    // Only a load makes the list: without one there is nothing to keep in step.
    if (!session.dbmConfigList) return trace.result(0);
    return trace.result(keepInStep(*session.dbmConfigList, parameter, kChangeTag, ca));
}

int dbmParameterInfo(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceDbmInfo);
    auto& request = *static_cast<cfgDbmInfoRequest*>(data);
    if (request.info.readDBMInfo(request.parameter.getToken()) != 0)
        return trace.result(report(ca, CFGICA_RC_INTERNAL, kInfoTag, kInfoDiagnostic));
    return trace.result(0);
}

int readDbmDefaults(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbmList);
    if (session.connectMode == CFGICA_MODE_REMOTE)
        return trace.result(forwardRequest(session, session.currentCode, data, ca));
    return trace.result(readForCaller<cfgDBMCFG>(data, [&](cfgList<cfgDBMCFG>** list) {
        return cfgReadDbmDirectory(CFG_READ_DEFAULTS, list, &ca);
    }));
}

int readDbmAttached(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadDbmList);
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL:
        return trace.result(attached(session, ca, [&] {
            return readForCaller<cfgDBMCFG>(
                data, [&](cfgList<cfgDBMCFG>** list) { return cfgReadDbmDirectory(CFG_READ_ATTACHED, list, &ca); });
        }));
    case CFGICA_MODE_REMOTE: return trace.result(forwardRequest(session, session.currentCode, data, ca));
    default: *static_cast<cfgList<cfgDBMCFG>**>(data) = nullptr; return trace.result(0);
    }
}

int odbcOptimizeList(cfgSession&, void* data, int, sqlca& ca) {
    return cfgGetODBCOptimizeList(static_cast<cfgList<cfgString>**>(data), &ca);
}

}  // namespace cfga
