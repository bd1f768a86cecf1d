/*
 * Settles who sent a request to the kernel, from both ends. addressToKernel and
 * proveWithServerCredential put the server's credential into the server's own requests;
 * ZQKernel::AcceptRequest checks what arrives. A command that needs a proof passes the peer check
 * first, then either matches the server's credential, which settles it, or goes to ProveUser for
 * the log-on and the right. Both ends share one credential behind a mutex, so only the process
 * that checks a request can have proved it as the server's. Code 0 means accepted.
 */
#include "kernelproof.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "ControlWork.h"
#include "ZQKernel.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "listenaddress.h"
#include "passwordcipher.h"
#include "passwordverifier.h"
#include "peerallowlist.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kAccept = "ZQKernel::AcceptRequest";
// The most of a user id that a trace line shows.
constexpr std::size_t kShownUserid = 128;

struct Credential {
    std::mutex mutex;
    ZQSTRING value;  // empty until drawn
};

Credential& credential() {
    static Credential c;
    return c;
}

// 32 random bytes from the system, as 64 hexadecimal digits. Without the
// system's random source the server cannot prove its own requests: it
// stops rather than use a guessable credential.
ZQSTRING drawCredential() {
    unsigned char bytes[32];
    for (std::size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::u16string text;
    for (const unsigned char b : bytes) {
        text += static_cast<char16_t>(kHex[b >> 4]);
        text += static_cast<char16_t>(kHex[b & 0x0F]);
    }
    explicit_bzero(bytes, sizeof bytes);
    return ZQSTRING(text);
}

ZQSTRING serverCredential() {
    Credential& c = credential();
    std::lock_guard lock(c.mutex);
    // Drawn under the lock, so two first callers cannot end up with different credentials. If the
    // draw throws, the value stays empty and the next call draws again.
    if (c.value.empty()) c.value = drawCredential();
    return c.value;
}

// A peer's text as one trace line shows it: control characters replaced, cut.
std::string shown(const ZQSTRING& text) {
    std::string line = ZQSTRING(text.substr(0, kShownUserid)).toAscii();
    // A line break in a user id would otherwise start a trace line of its own. The cast matters
    // where char is signed: bytes from 0x80 up would be negative there and count as control
    // characters.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return line;
}

}  // namespace

bool needsProof(int command) {
    return changesServerState(command) || command == REGISTER_CLIENT || command == DEREGISTER_CLIENT;
}

// The commands named in the switch ignore externalTrigger: a cancel needs the operations right
// even from an outside trigger. Only in the default case does the flag waive the right.
const char* requiredRight(int command, bool externalTrigger) {
    switch (command) {
    case SHUTDOWN_KERNEL:
    case UPDATE_CONFIG:
        return kAdministrationFunction;
    case REGISTER_CLIENT:
    case DEREGISTER_CLIENT:
        return nullptr;
    case CANCEL_BE:
    case TOGGLE_SCHEDULE_MODE:
        return kOperationsFunction;
    default:
        return externalTrigger ? nullptr : kOperationsFunction;
    }
}

ZQRC addressToKernel(ZQKernelMessage& request, std::uint32_t originPort, int replyNeeded) {
    const ZQAddress kernel = ZQKernel::Instance()->GetKernelAddress();
    ZQRC rc = request.SetRouting(ZQCharUnicode, 0, originPort, ZQSTRING(ownListenerHost()),
                                 static_cast<std::uint32_t>(kernel.getPort()), replyNeeded);
    if (rc == 0) proveWithServerCredential(request);
    return rc;
}

void proveWithServerCredential(ZQKernelMessage& request) {
    // The empty user id marks the request as the server's: with a name in it,
    // carriesServerCredential answers false and the credential would be checked as a user's
    // password.
    request.Userid = ZQSTRING();
    request.Password = serverCredential();
}

bool carriesServerCredential(const ZQKernelMessage& request, const ZQSTRING& sender) {
    if (!request.Userid.empty() || sender != ZQSTRING(ownListenerHost())) return false;
    // The comparison takes the same time wherever the first difference lies. False is not yet a
    // refusal: AcceptRequest then tries the request as a user's log-on.
    return constantTimeEqual(littleEndianBytes(request.Password), littleEndianBytes(serverCredential()));
}

ZQRC refuseProof(const char* method, const ZQKernelMessage& request, const ZQSTRING& sender,
                 LogonCheck::Outcome outcome) {
    traceWrite(std::string(method) + ": the proof of user \"" + shown(request.GetUserid()) + "\" from " +
               sender.toAscii() + " was refused: " + LogonCheck::describe(outcome));
    ZQRC rc;
    // rc is still 0 here, so logQMDError leaves out the message with the code as received and
    // sends one report, with secondary code 0.
    logQMDError(rc, method, srvcode::kUserNotRead, ZQSTRING(), 0, {request.GetUserid(), request.GetOriginQueueHost()});
    return rc;
}

void wipePassword(ZQKernelMessage& request) {
    std::u16string& units = request.Password;
    // Assigning an empty string alone could leave the characters in the old buffer, so they are
    // overwritten first, two bytes a unit.
    explicit_bzero(units.data(), units.size() * sizeof(char16_t));
    request.Password = ZQSTRING();
}

void resetServerCredentialForTests() {
    Credential& c = credential();
    std::lock_guard lock(c.mutex);
    c.value = ZQSTRING();
}

ZQRC ZQKernel::AcceptRequest(ZQKernelMessage& request, const ZQSTRING& sender, ProvenSender& who) {
    ZQRC rc;
    const int command = request.GetCommand();
    if (!needsProof(command)) return rc;
    // The allow-list first: a peer outside it costs no hash.
    if ((rc = AcceptPeer(request, sender)) != 0) {
        wipePassword(request);
        return rc;
    }
    if (carriesServerCredential(request, sender)) {
        wipePassword(request);
        who.server = true;
        return rc;
    }
    rc = ProveUser(request, sender, who);
    // The proof's reads end here: a command that writes without a unit of
    // its own (a configuration update) must not write on their snapshot,
    // which on SQLite fails once the logger has committed in between.
    (void)ControlWork::endOpenReads();
    return rc;
}

ZQRC ZQKernel::ProveUser(ZQKernelMessage& request, const ZQSTRING& sender, ProvenSender& who) {
    ZQUser person;
    const LogonCheck::Outcome outcome = LogonCheck::instance().check(request.GetUserid(), request.GetPassword(), person);
    // Wiped before the outcome is looked at, so the refusal below already gets a request without
    // its password.
    wipePassword(request);
    if (outcome != LogonCheck::Accepted) return refuseProof(kAccept, request, sender, outcome);
    who.userid = request.GetUserid();
    ZQRC rc;
    const char* right = requiredRight(request.GetCommand(), request.ExternalTriggerFlag != 0);
    // Any answer but 1 refuses, a failed lookup included. The reporter sets the code, so a lookup
    // that ends with rc 0 still leaves here as kNotAuthorised. who.userid is filled by then: the
    // caller must go by the return code.
    if (right && person.sync_canUserAccessFunction(right, rc) != 1)
        logRunTimeError(rc, kAccept, srvcode::kNotAuthorised, ZQSTRING(), 0);
    return rc;
}
