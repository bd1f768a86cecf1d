// The session's database-manager configuration list: read (code 91) and
// reset, then read again (code 92).
#include "cfgaops.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "cfgica.h"

namespace cfga {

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

int odbcOptimizeList(cfgSession&, void* data, int, sqlca& ca) {
    return cfgGetODBCOptimizeList(static_cast<cfgList<cfgString>**>(data), &ca);
}

}  // namespace cfga
