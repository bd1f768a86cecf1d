// Requests of remote mode: handed to the administration server of the
// session's remote system through the class library's cfgClient, with the
// attach record of the session's credentials.
#include <string.h>

#include <algorithm>
#include <cstring>

#include "cfgaops.h"
#include "cfgatrace.h"
#include "cfgprofile.h"

namespace cfga {

namespace {

// Copies a session text into an attach field of `width` bytes, cut to
// width - 1 characters (the record is zero-filled, so it stays terminated).
template <size_t N, size_t M>
void putField(char (&field)[N], const char (&text)[M], size_t most = N - 1) {
    std::memcpy(field, text, strnlen(text, std::min(M, most)));
}

// The address of the remote system reaches the server cut to 57 characters.
constexpr size_t kAddressWidth = 57;

}  // namespace

SessionAttach::SessionAttach(const cfgSession& session, bool withAddress) : cfgAttachDasInfo{} {
    putField(instance, session.instanceName);
    if (withAddress) putField(address, session.remoteAddress, kAddressWidth);
    putField(user, session.remoteUser);
    putField(password, session.remotePassword);
}

SessionAttach::~SessionAttach() { explicit_bzero(static_cast<cfgAttachDasInfo*>(this), sizeof(cfgAttachDasInfo)); }

int forwardRequest(cfgSession& session, int32_t code, void* data, sqlca& ca) {
    Trace trace(kTraceForward);
    trace.data(1, sizeof code, &code);
    cfgString message, help;
    SessionAttach attach(session);
    const int rc = cfgClient(code, data, &attach, &message, &help, &ca);
    if (rc != 0 && ca.sqlcode == 0) storeRemoteMessages(session, message.text(), help.text());
    return trace.result(rc);
}

void storeRemoteMessages(cfgSession& session, const char* message, const char* help) {
    if (session.messageBuffer && message && *message)
        cfgSetText(session.messageBuffer, static_cast<size_t>(session.messageBufferSize), message);
    if (session.helpArea && help && *help) cfgSetText(session.helpArea, CFG_HELP_AREA_SIZE, help);
}

}  // namespace cfga
