// The discovery responder of the administration server: a UDP socket on
// the service's port that answers each full discovery request with one
// reply naming the system and the host, until the engine stops it.
#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "kvtinterrupt.h"
#include "sqloenv.h"
#include "sqlomem.h"
#include "sqlotime.h"
#include "sqlowaitpost.h"
#include "sqlz.h"
#include "tcplisten.h"
#include "tcpshared.h"
#include "wsa.h"

using namespace tcpproto;
using namespace tcplisten;

namespace {

constexpr uint32_t kProbeInit = 10, kProbeReset = 20, kProbeSpawn = 30, kProbeWait = 40, kProbeTerm = 50;
constexpr uint32_t kProbeSocket = 110, kProbeReuse = 120, kProbeBind = 130, kProbeBroadcast = 140,
                   kProbeSystem = 160, kProbeStopped = 170, kProbeEnded = 180, kProbeReceive = 190,
                   kProbeHostName = 200, kProbeSend = 210, kProbeClose = 220, kProbeDropped = 230;
// The most sources whose replies are counted within one second: beyond it
// a new source gets none in that second.
constexpr size_t kMostSources = 4096;

void engineCallFailed(Function function, uint32_t probe, const char* call, int rc) {
    logMessage(Component::Socks, function, probe, MSG_ENGINE_CALL_FAILED, kLevelError, {call, rc});
}

// At most SQLCC_DISCOVER_REPLIES_PER_SECOND replies a source address gets
// in a second of engine time; the rest are dropped and counted in one
// record when the second has passed.
class ReplyLimit {
public:
    bool allows(uint32_t source) {
        uint32_t now = 0;
        sqlogmt(&now);
        if (now != second_) {
            if (dropped_ != 0) {
                logText(Component::Socks, FN_DM, kProbeDropped,
                        "Discovery requests not answered over the limit of " +
                            std::to_string(SQLCC_DISCOVER_REPLIES_PER_SECOND) +
                            " replies a second to one address: " + std::to_string(dropped_),
                        kLevelWarning);
            }
            second_ = now;
            dropped_ = 0;
            replies_.clear();
        }
        auto at = replies_.find(source);
        if (at == replies_.end() && replies_.size() < kMostSources) at = replies_.emplace(source, 0).first;
        if (at == replies_.end() || at->second >= SQLCC_DISCOVER_REPLIES_PER_SECOND) {
            ++dropped_;
            return false;
        }
        ++at->second;
        return true;
    }

private:
    uint32_t second_ = 0;
    unsigned dropped_ = 0;
    std::unordered_map<uint32_t, int> replies_;
};

// The responder's state over its life.
struct Responder {
    ManagerArgs args;
    sqlcc_manager_entry* entry;
    int socket = -1;
    char* reply = nullptr;
    std::string system;

    void post(int code) { sqloPostIPCWaitPost(&entry->waitPost, code); }
    void close() {
        if (wsa::closesocket(socket) != 0)
            logMessage(Component::Socks, FN_DM, kProbeClose, MSG_CALL_FAILED_ON_SOCKET, kLevelWarning,
                       {"close", socket, wsa::WSAGetLastError()});
    }
    void free() {
        if (reply) sqlofmblkEx(reply);
        reply = nullptr;
    }
    // A set-up step failed: texts, 3202, the code posted, the socket closed.
    void setupFailed(const char* call, int error, uint32_t probe, int code) {
        fillEntryTexts(*entry, call, error);
        logMessage(Component::Socks, FN_DM, probe, MSG_SOCKET_CALL_FAILED, kLevelError, {call, error});
        post(code);
    }
    // The end after a failure while serving: 153 in the entry, its area ended.
    void failed() {
        entry->postedCode = SQLCC_RC_DISCOVERY_FAILED;
        if (int rc = sqloTermIPCWaitPost(&entry->waitPost)) engineCallFailed(FN_DM, kProbeTerm, "sqloTermIPCWaitPost", rc);
        close();
        free();
    }
};

// Steps 1 to 7: true when the responder runs (0 posted).
bool setUp(Responder& r) {
    r.socket = wsa::socket(AF_INET, SOCK_DGRAM, 0);
    if (r.socket == wsa::INVALID_SOCKET) {
        r.setupFailed("socket", wsa::WSAGetLastError(), kProbeSocket, SQLCC_RC_DISCOVERY_FAILED);
        return false;
    }
    const int on = 1;
    if (wsa::setsockopt(r.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        r.setupFailed("setsockopt(SO_REUSEADDR)", wsa::WSAGetLastError(), kProbeReuse, SQLCC_RC_DISCOVERY_FAILED);
        r.close();
        return false;
    }
    const uint16_t port = responderPort(r.args.config->service);
    if (const int error = bindWithRetry(r.socket, port); error != 0) {
        fillEntryTexts(*r.entry, "bind", error);
        if (error == wsa::WSAEADDRINUSE) {
            logAdmin(Component::Socks, FN_DM, ADMIN_PORT_IN_USE, kAdminClassError, {ntohs(port)});
            r.post(SQLCC_RC_PORT_IN_USE);
        } else {
            logMessage(Component::Socks, FN_DM, kProbeBind, MSG_SOCKET_CALL_FAILED, kLevelError, {"bind", error});
            r.post(SQLCC_RC_DISCOVERY_FAILED);
        }
        r.close();
        return false;
    }
    if (wsa::setsockopt(r.socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        r.setupFailed("setsockopt(SO_BROADCAST)", wsa::WSAGetLastError(), kProbeBroadcast, SQLCC_RC_DISCOVERY_FAILED);
        r.close();
        return false;
    }
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, SQLCC_DISCOVER_REPLY_SIZE, 0, &block)) {
        const int code = sqlzClass(rc) == SQLZ_CLASS_MEMORY ? SQLCC_RC_NO_MEMORY : SQLCC_RC_OTHER_FAILURE;
        r.entry->postedCode = static_cast<int16_t>(code);
        r.post(code);
        r.close();
        return false;
    }
    r.reply = static_cast<char*>(block);
    const char* system = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_KVTSYSTEM, &system) != 0 || !system) {
        r.entry->postedCode = SQLCC_RC_OTHER_FAILURE;
        logText(Component::Socks, FN_DM, kProbeSystem,
                "Error retrieving admininstration server parameter, KVTSYSTEM.", kLevelError);
        r.post(SQLCC_RC_OTHER_FAILURE);
        r.close();
        r.free();
        return false;
    }
    r.system = system;
    r.post(0);
    return true;
}

// The stop request after an interrupted wait: true to go on serving.
bool goOnAfterInterrupt(Responder& r) {
    switch (const uint8_t stop = stopRequest(r.args.table)) {
    case 0: return true;
    case SQLCC_STOP_CLEAN:
        logMessage(Component::Socks, FN_DM, kProbeStopped, MSG_MANAGER_STOPPED, kLevelWarning, {"TCPIP"});
        r.post(0);
        r.close();
        r.free();
        return false;
    case 2:
        // Ends at once: the socket and the buffer stay.
        logMessage(Component::Socks, FN_DM, kProbeEnded, MSG_MANAGER_ENDED, SQLT_LEVEL_SEVERE, {"TCPIP"});
        return false;
    default:
        (void)stop;
        r.failed();
        return false;
    }
}

// Steps 8 to 15. Each datagram is judged on its own: anything but a full
// 20-byte request is dropped, and a reply that cannot be sent is logged.
void serve(Responder& r, const Trace& trace) {
    ReplyLimit limit;
    for (;;) {
        if (kvtInterruptibleWait(r.socket, POLLIN, 0) < 0 && errno == EINTR) {
            if (!goOnAfterInterrupt(r)) return;
            continue;
        }
        trace.data(1, "BEFORE recvfrom", 15);
        char request[SQLCC_DISCOVER_REQUEST_SIZE] = {};
        sockaddr_in from{};
        int fromLength = sizeof from;
        // MSG_TRUNC: the datagram's whole length, so that a longer one is seen.
        const int count = wsa::recvfrom(r.socket, request, sizeof request, MSG_TRUNC | MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (count < 0) {
            const int error = wsa::WSAGetLastError();
            if (error == wsa::WSAEWOULDBLOCK || error == wsa::WSAEINTR_CODE) continue;
            logMessage(Component::Socks, FN_DM, kProbeReceive, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                       {"recvfrom", r.socket, error});
            r.failed();
            return;
        }
        if (count != SQLCC_DISCOVER_REQUEST_SIZE || datagramText(request, sizeof request) != SQLCC_DISCOVER_REQUEST_TEXT)
            continue;
        if (!limit.allows(from.sin_addr.s_addr)) continue;
        char host[256] = {};
        if (wsa::gethostname(host, 255) != 0) {
            logMessage(Component::Socks, FN_DM, kProbeHostName, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                       {"gethostname", r.socket, wsa::WSAGetLastError()});
            r.failed();
            return;
        }
        buildDiscoverReply(r.reply, r.system, host);
        if (wsa::sendto(r.socket, r.reply, SQLCC_DISCOVER_REPLY_SIZE, 0, reinterpret_cast<const sockaddr*>(&from),
                        fromLength) < 0)
            logMessage(Component::Socks, FN_DM, kProbeSend, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                       {"sendto", r.socket, wsa::WSAGetLastError()});
    }
}

}  // namespace

extern "C" void sqlcctcp_dm(void* block, uint32_t size) {
    Trace trace(Component::Socks, FN_DM);
    Responder r{};
    if (size != sizeof r.args) return;
    std::memcpy(&r.args, block, sizeof r.args);
    r.entry = &r.args.table->entries[entryCount(r.args.table)];
    kvtInterruptHold();
    if (setUp(r)) serve(r, trace);
}

extern "C" int16_t sqlcctcp_start_dm(sqlcc_listen_table* table, sqlcc_listen_config* config) {
    Trace trace(Component::Socks, FN_START_DM);
    const int16_t index = entryCount(table);
    if (index >= SQLCC_MANAGER_ENTRIES) return trace.result(SQLCC_RC_DISCOVERY_FAILED);
    sqlcc_manager_entry& entry = table->entries[index];
    std::memset(&entry, 0, sizeof entry);
    if (int rc = sqloInitIPCWaitPost(&entry.waitPost, 1)) {
        engineCallFailed(FN_START_DM, kProbeInit, "sqloInitIPCWaitPost", rc);
        return trace.result(SQLCC_RC_DISCOVERY_FAILED);
    }
    auto fail = [&](uint32_t probe, const char* call, int rc) {
        engineCallFailed(FN_START_DM, probe, call, rc);
        sqloTermIPCWaitPost(&entry.waitPost);
        return trace.result(SQLCC_RC_DISCOVERY_FAILED);
    };
    if (int rc = sqloResetIPCWaitPost(&entry.waitPost)) return fail(kProbeReset, "sqloResetIPCWaitPost", rc);
    const SQLO_EDU_SPAWN_ATTRS record = startRecord(true);
    const ManagerArgs args{table, config, -1, nullptr};
    uint32_t edu = 0;
    if (int rc = sqloSpawnEDU(sqlcctcp_dm, &args, sizeof args, &record, &edu)) return fail(kProbeSpawn, "sqloSpawnEDU", rc);
    int32_t posted = 0;
    if (int rc = sqloWaitIPCWaitPost(&entry.waitPost, &posted, -1, 0)) return fail(kProbeWait, "sqloWaitIPCWaitPost", rc);
    entry.kind = SQLCC_MANAGER_DISCOVERY;
    entry.eduId = edu;
    entry.postedCode = static_cast<int16_t>(posted);
    if (posted != 0) {
        sqloTermIPCWaitPost(&entry.waitPost);
        return trace.result(static_cast<int16_t>(posted));
    }
    setEntryCount(table, static_cast<int16_t>(index + 1));
    return trace.result(SQLCC_RC_OK);
}
