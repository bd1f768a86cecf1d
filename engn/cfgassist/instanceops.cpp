// The instance a session works on: the switch (code 79), the current one
// (code 32), the instance list (codes 78 and 3) and the valid parameters
// (code 196).
#include <string.h>

#include "cfgaops.h"
#include "cfgaslots.h"
#include "cfgatrace.h"
#include "cfgcalls.h"
#include "cfgica.h"
#include "sqloinst.h"

namespace cfga {

namespace {

template <size_t N>
void setText(char (&field)[N], const char* text) {
    cfgSetText(field, N, text);
}

// A text field of a caller's record, which may lack its terminator.
template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Empties the remote credentials; the password is wiped.
void forgetRemote(cfgSession& session) {
    explicit_bzero(session.remoteUser, sizeof session.remoteUser);
    explicit_bzero(session.remotePassword, sizeof session.remotePassword);
    explicit_bzero(session.remoteAddress, sizeof session.remoteAddress);
}

}  // namespace

int switchInstance(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceSwitchInstance);
    auto& request = *static_cast<cfgSwitchRequest*>(data);
    forgetRemote(session);
    const std::string system = fieldText(request.target.systemName);
    const std::string instance = fieldText(request.target.instanceName);
    switch (session.connectMode) {
    case CFGICA_MODE_REMOTE:
        setText(session.currentSystemName, system.c_str());
        setText(session.instanceName, instance.c_str());
        setText(session.remoteUser, fieldText(request.remoteUser).c_str());
        setText(session.remoteAddress, fieldText(request.remoteAddress).c_str());
        {
            std::string password = fieldText(request.remotePassword);
            setText(session.remotePassword, password.c_str());
            explicit_bzero(password.data(), password.size());
        }
        return trace.result(0);
    case CFGICA_MODE_SYSTEM:
        setText(session.currentSystemName, system.c_str());
        setText(session.instanceName, "");
        return trace.result(0);
    case CFGICA_MODE_LOCAL: {
        if (const int rc = request.target.switchToInstance(&ca)) return trace.result(rc);
        char name[SQLO_INSTANCE_NAME_SIZE] = {};
        if (sqlogins(name) != 0) {
            setErrorStatus(kSwitchIncomplete, &ca, CFGICA_RC_INTERNAL, "cfgSwitI");
            return trace.result(CFGICA_RC_INTERNAL);
        }
        setText(session.currentSystemName, session.localSystemName);
        setText(session.instanceName, name);
        return trace.result(0);
    }
    default: return trace.result(0);
    }
}

int currentInstance(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCurrentInstance);
    auto& descriptor = *static_cast<cfgSysInst*>(data);
    switch (session.connectMode) {
    case CFGICA_MODE_LOCAL:
        setText(descriptor.instanceName, session.instanceName);
        setText(descriptor.systemName, session.currentSystemName);
        setText(descriptor.instancePath, session.instancePath);
        return trace.result(0);
    case CFGICA_MODE_REMOTE: {
        cfgSysInst remote;
        const int rc = forwardRequest(session, 32, &remote, ca);
        if (rc == 0) {
            setText(descriptor.systemName, remote.systemName);
            setText(descriptor.instanceName, remote.instanceName);
            setText(descriptor.instancePath, remote.instancePath);
        }
        return trace.result(rc);
    }
    case CFGICA_MODE_SYSTEM: setText(descriptor.systemName, session.currentSystemName); return trace.result(0);
    default: return trace.result(0);
    }
}

int readInstances(cfgSession& session, void*, int, sqlca& ca) {
    Trace trace(kTraceReadInstances);
    replaceSlot<cfgInst>(session.instanceList, nullptr);
    cfgList<cfgInst>* list = nullptr;
    int rc = 0;
    if (session.connectMode == CFGICA_MODE_LOCAL) {
        rc = cfgReadInstances(&list, &ca);
    } else if (session.connectMode == CFGICA_MODE_REMOTE) {
        rc = forwardRequest(session, 78, &list, ca);
        // Only a list with instances is kept from the server.
        if (rc != 0 || (list && list->count == 0)) replaceSlot<cfgInst>(list, nullptr);
    }
    session.instanceList = list ? list : cfgList<cfgInst>::create();
    return trace.result(rc);
}

int copyInstances(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCopyInstances);
    return trace.result(copyOutNullWhenEmpty(session.instanceList, data, "cfgginst", ca));
}

int validParameters(cfgSession&, void* data, int, sqlca& ca) {
    Trace trace(kTraceValidParms);
    cfgList<cfgString>* list = nullptr;
    const int rc = cfgbGetValidParmsList(&list, &ca);
    *static_cast<cfgList<cfgString>**>(data) = list;
    return trace.result(rc);
}

}  // namespace cfga
