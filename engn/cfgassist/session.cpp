// The session: its start (code 0, cfgInit), its end (code 1), its modes
// (codes 64, 65, 76), the LDAP credentials (codes 57, 187) and the refresh
// of the application environment (code 222).
#include <string.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "cfgaops.h"
#include "cfgaslots.h"
#include "cfgastatus.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "cfgica.h"
#include "cfgsettings.h"
#include "sqleapp.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace cfga {

namespace {

cfgSession* g_session = nullptr;

// Overwrites a secret so that no copy of it stays behind.
void wipe(void* field, size_t size) { explicit_bzero(field, size); }

// A zero-filled block of the layer's memory service: 0 or its code.
int32_t clearedBlock(size_t size, char*& block) {
    void* memory = nullptr;
    const int32_t rc = sqlogmblk(nullptr, size, SQLO_MEM_CLEAR, &memory);
    block = rc == 0 ? static_cast<char*>(memory) : nullptr;
    return rc;
}

// The message buffer of 1024 bytes and the help area: 0, or the code of
// the request that failed (neither is held then).
int32_t takeTextAreas(cfgSession& session) {
    if (int32_t rc = clearedBlock(CFG_MESSAGE_BUFFER_SIZE, session.messageBuffer)) return rc;
    session.messageBufferSize = CFG_MESSAGE_BUFFER_SIZE;
    if (int32_t rc = clearedBlock(CFG_HELP_AREA_SIZE, session.helpArea)) {
        sqlofmblkEx(session.messageBuffer);
        session.messageBuffer = nullptr;
        session.messageBufferSize = 0;
        return rc;
    }
    return 0;
}

}  // namespace

cfgSession* currentSession() { return g_session; }

char separatorOf(const char* folder) {
    return std::strchr(folder, '\\') && !std::strchr(folder, '/') ? '\\' : '/';
}

std::string inFolder(const char* folder, const char* name) {
    std::string path(folder);
    if (path.empty() || path.back() != separatorOf(folder)) path += separatorOf(folder);
    return path + name;
}

int32_t platformFamily(int platform) {
    switch (platform) {
    case 3: case 5: case 15: case 23: return 1;
    case 4: case 6: case 7: case 18: case 19: case 20: case 21: case 22:
    case 25: case 26: case 27: case 28: return 2;
    default: return 0;
    }
}

int startSession(void* data, sqlca& ca) {
    Trace trace(kTraceStartSession);
    void* memory = nullptr;
    if (const int32_t rc = sqlogmblk(nullptr, sizeof(cfgSession), SQLO_MEM_CLEAR, &memory)) {
        logFailure(kTraceStartSession, 1, "sqlogmblk: rc = ", rc);
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NO_MEMORY, "cfgInit");
        return trace.result(CFGICA_RC_NO_MEMORY);
    }
    g_session = new (memory) cfgSession{};
    return trace.result(cfgInit(*g_session, static_cast<cfgSysInst*>(data), ca));
}

int cfgInit(cfgSession& session, cfgSysInst* descriptor, sqlca& ca) {
    Trace trace(kTraceInit);
    // The descriptor is the caller's; without one the session's start
    // still fills a record of its own.
    cfgSysInst own;
    cfgSysInst& inst = descriptor ? *descriptor : own;

    if (const int rc = sqleCommonInitializationForAPIs(&ca)) {
        (void)takeTextAreas(session);
        return trace.result(rc);
    }
    inst.platformFamily = platformFamily(sqlo_my_platform());
    if (const int32_t rc = takeTextAreas(session)) {
        logFailure(kTraceInit, 1, "sqlogmblk: rc = ", rc);
        setErrorStatus(kNoDiagnostic, &ca, CFGICA_RC_NO_MEMORY, "cfgInit");
        return trace.result(CFGICA_RC_NO_MEMORY);
    }
    inst.getCurrentSysInst(&ca);
    if (ca.sqlcode != 0) return trace.result(CFGICA_RC_ENGINE);
    cfgSetText(session.instanceName, sizeof session.instanceName, inst.instanceName);

    char path[SQLO_PATH_SIZE] = {};
    const bool installed = sqloInstallPath(SQLO_THIS_INSTANCE, path) == 0;
    // The bin folder with a separator after it, as callers append names.
    const std::string bin = inFolder(path, "bin") + separatorOf(path);
    if (!installed || bin.size() >= sizeof session.binDirectory) {
        setErrorStatus(kNoInstallPath, &ca, CFGICA_RC_INTERNAL, "cfgInit");
        return trace.result(CFGICA_RC_INTERNAL);
    }
    cfgSetText(session.installPath, sizeof session.installPath, path);
    cfgSetText(session.binDirectory, sizeof session.binDirectory, bin.c_str());

    std::memset(path, 0, sizeof path);
    if (sqloInstancePath(SQLO_THIS_INSTANCE, path) != 0) {
        setErrorStatus(kNoInstancePath, &ca, CFGICA_RC_INTERNAL, "cfgInit");
        return trace.result(CFGICA_RC_INTERNAL);
    }
    cfgSetText(session.instancePath, sizeof session.instancePath, path);

    uint16_t nodeType = 0;
    if (const int rc = cfgReadDbmNodetype(&nodeType, &ca)) return trace.result(rc);
    session.nodeType = nodeType;
    session.odbcInstalled = cfgIsODBCInstalled() ? 1 : 0;
    for (int product : {8, 16, 1})
        if (sqloIsProductInstalled(product)) {
            session.serverInstalled = 1;
            break;
        }
    cfgSetText(session.localSystemName, sizeof session.localSystemName, inst.systemName);
    cfgSetText(session.currentSystemName, sizeof session.currentSystemName, inst.systemName);
    return trace.result(0);
}

int sessionAlreadyStarted(cfgSession&, void*, int, sqlca&) { return 0; }

int endSession(cfgSession& session, void*, int, sqlca&) {
    Trace trace(kTraceEndSession);
    if (session.messageBuffer) sqlofmblkEx(session.messageBuffer);
    if (session.helpArea) sqlofmblkEx(session.helpArea);
    releaseSlots(session);
    // The record holds the remote and LDAP passwords: none outlives it.
    wipe(&session, sizeof session);
    sqlofmblkEx(&session);
    g_session = nullptr;
    return trace.result(0);
}

int setLocalMode(cfgSession& session, void*, int, sqlca&) {
    session.connectMode = CFGICA_MODE_LOCAL;
    return 0;
}

int setSystemMode(cfgSession& session, void*, int, sqlca&) {
    session.connectMode = CFGICA_MODE_SYSTEM;
    return 0;
}

int setRemoteMode(cfgSession& session, void*, int, sqlca&) {
    session.connectMode = CFGICA_MODE_REMOTE;
    return 0;
}

int ldapLogOn(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceLdapLogOn);
    const auto* logon = static_cast<const cfgLdapLogon*>(data);
    // The bind name only: the password is never traced.
    trace.data(1, strnlen(logon->bindName, sizeof logon->bindName), logon->bindName);
    cfgSetText(session.ldapBindName, sizeof session.ldapBindName, logon->bindName);
    wipe(session.ldapPassword, sizeof session.ldapPassword);
    // The caller's field may lack its terminator: never read past it.
    std::memcpy(session.ldapPassword, logon->password,
                strnlen(logon->password, std::min(sizeof logon->password, sizeof session.ldapPassword - 1)));
    return trace.result(0);
}

int ldapLogOff(cfgSession& session, void*, int, sqlca&) {
    Trace trace(kTraceLdapLogOff);
    wipe(session.ldapBindName, sizeof session.ldapBindName);
    wipe(session.ldapPassword, sizeof session.ldapPassword);
    return trace.result(0);
}

int refreshEnvironment(cfgSession&, void*, int, sqlca& ca) {
    Trace trace(kTraceEnvironment);
    if (const int rc = sqleInitApplicationEnvironment(0, 1, 0, &ca)) return trace.result(rc);
    sqlo_force_refresh_env();
    sqlecdfr();
    return trace.result(0);
}

}  // namespace cfga
