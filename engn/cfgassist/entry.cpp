// cfgica: the one entry of the library. Every call gets a zeroed sqlca,
// runs the operation of its code through the code's gate, and hands back
// the session's two texts, formatted from the sqlca when the call failed.
#include <cstring>
#include <mutex>

#include "cfgaops.h"
#include "cfgastatus.h"
#include "cfgatable.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "kvtexport.h"

namespace cfga {

namespace {

// Callers are meant to serialise their calls; the lock makes sure that a
// second thread waits rather than working on the session at once. It is
// recursive: an operation may call the entry again on its own thread.
std::recursive_mutex& entryLock() {
    static std::recursive_mutex lock;
    return lock;
}

// The sqlca of the last call, for the tests.
sqlca g_lastStatus{};

// The gate's refusal in remote (-3066) or system-only (-3065) mode.
int refuse(sqlca& ca, int32_t code, const char* tag) {
    setErrorStatus(kNoDiagnostic, &ca, code, tag);
    return code;
}

int noOperation(sqlca& ca) {
    setErrorStatus(kNoOperation, &ca, CFGICA_RC_INTERNAL, "CFGICA");
    return CFGICA_RC_INTERNAL;
}

// The operation of an assigned code through its gate.
int dispatch(const FunctionEntry& entry, cfgSession& session, int32_t code, void* data, sqlca& ca) {
    if (entry.beforeGate && data) entry.beforeGate(data);
    void* const given = entry.noData ? nullptr : data;
    const int32_t mode = session.connectMode;
    switch (entry.gate) {
    case Gate::None: break;
    case Gate::Mode:
        if (mode == CFGICA_MODE_REMOTE)
            return refuse(ca, CFGICA_RC_REMOTE_MODE, entry.remoteGateTag ? entry.remoteGateTag : entry.tag);
        if (mode == CFGICA_MODE_SYSTEM) return refuse(ca, CFGICA_RC_SYSTEM_MODE, entry.tag);
        if (mode != CFGICA_MODE_LOCAL) return 0;
        break;
    case Gate::Test:
        if (mode == CFGICA_MODE_REMOTE) return forwardRequest(session, code, data, ca);
        if (mode == CFGICA_MODE_SYSTEM) return refuse(ca, CFGICA_RC_SYSTEM_MODE, "cfgtconn");
        if (mode != CFGICA_MODE_LOCAL) return 0;
        break;
    case Gate::Profile:
        if (mode == CFGICA_MODE_REMOTE) {
            if (!entry.remoteRuns) return forwardRequest(session, code, given, ca);
        } else if (mode != CFGICA_MODE_LOCAL && mode != CFGICA_MODE_SYSTEM) {
            return 0;
        }
        break;
    }
    if (entry.afterGate && data) entry.afterGate(data);
    if (!entry.run) return noOperation(ca);
    if (entry.needsData && !data) {
        setErrorStatus(kNoRequest, &ca, CFGICA_RC_INTERNAL, "CFGICA");
        return CFGICA_RC_INTERNAL;
    }
    return entry.run(session, given, entry.kind, ca);
}

// The call's work until its result: steps 2 to 5 of every call.
int run(int32_t code, void* data, sqlca& ca) {
    cfgSession* session = currentSession();
    if (!session) {
        if (code == 0) return startSession(data, ca);
        if (code == 1) return 0;
        setErrorStatus(kNoSession, &ca, CFGICA_RC_INTERNAL, "CFGICA");
        return CFGICA_RC_INTERNAL;
    }
    session->currentCode = code;
    if (session->messageBuffer) std::memset(session->messageBuffer, 0, session->messageBufferSize);
    if (session->helpArea) std::memset(session->helpArea, 0, CFG_HELP_AREA_SIZE);
    if (code < 0 || code >= kFunctionCodes || !functionTable()[code].assigned) return noOperation(ca);
    return dispatch(functionTable()[code], *session, code, data, ca);
}

}  // namespace

sqlca lastCallStatusForTests() {
    std::lock_guard lock(entryLock());
    return g_lastStatus;
}

bool engineCatalogueFirst(int32_t result) { return result == -3999 || result == -3998 || result == 2999; }

}  // namespace cfga

extern "C" KVT_EXPORT int cfgica(int32_t code, void* data, char** msgText, char** helpText) {
    using namespace cfga;
    std::lock_guard lock(entryLock());
    sqlca ca{};
    Trace trace(kTraceEntry);
    trace.data(1, sizeof code, &code);
    const int result = run(code, data, ca);
    // The session may have come with code 0 or gone with code 1.
    if (cfgSession* session = currentSession()) {
        if (msgText) *msgText = session->messageBuffer;
        if (helpText) *helpText = session->helpArea;
        const bool serverTexts = session->connectMode == CFGICA_MODE_REMOTE && ca.sqlcode == 0;
        if (result != 0 && code != 1 && session->messageBuffer && !serverTexts)
            formatMessageText(session->messageBuffer, session->helpArea, engineCatalogueFirst(result), ca);
    }
    g_lastStatus = ca;
    return trace.result(result);
}
