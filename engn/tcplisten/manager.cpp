// A connection manager: listens on the shared socket, then accepts
// connections, sets their options and hands each to an agent of the engine,
// until the engine's stop request.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "kvtinterrupt.h"
#include "sqleagent.h"
#include "sqlolatch.h"
#include "sqlotime.h"
#include "sqlowaitpost.h"
#include "sqlzkrcb.h"
#include "tcplisten.h"
#include "tcpshared.h"
#include "wsa.h"

using namespace tcpproto;
using namespace tcplisten;

namespace {

constexpr uint32_t kProbeListen = 10, kProbeStopped = 20, kProbeEnded = 30, kProbeAccept = 40, kProbeNoDelay = 60,
                   kProbeAccepted = 70, kProbeNoAgent = 80, kProbeClose = 90;
// What a manager waits when the system has no descriptor or buffer for a
// connection: the connection stays queued, and an accept at once would fail again.
constexpr uint32_t kExhaustedBackOffMs = 100;

bool exhausted(int error) { return error == wsa::WSAEMFILE || error == ENFILE || error == wsa::WSAENOBUFS; }

// Step 4.10: the engine's state word under its latch; bit 0 refuses.
bool connectionsRefused() {
    SQLZ_KRCB* block = sqlz_krcbp;
    const bool tracking = g_sqlzUseLatchTracking != 0;
    if (tracking) sqlo_track_wait_latch(&block->latch);
    sqloxltcEx(&block->latch);
    if (tracking) sqlo_track_get_latch(0);
    const uint32_t state = block->stateWord;
    if (tracking) sqlo_track_drop_latch(&block->latch);
    sqloxultEx(&block->latch);
    return (state & 1) != 0;
}

// Steps 4.4 to 4.11 for one accepted socket.
void handOver(int s, const sockaddr_in& peer, const ManagerArgs& args, sqlcc_manager_entry& entry) {
    sqlccAddEntry(s, SQLCC_ENTRY_SOCKET, nullptr);
    setBufferSize(s, sendBufferSize(), true, FN_CM);
    setBufferSize(s, receiveBufferSize(), false, FN_CM);
    const int on = 1;
    if (wsa::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        const int error = wsa::WSAGetLastError();
        fillEntryTexts(entry, "setsockopt(TCP_NODELAY)", error);
        logMessage(Component::TcpIp, FN_CM, kProbeNoDelay, MSG_SOCKET_CALL_FAILED, kLevelError,
                   {"setsockopt(TCP_NODELAY)", error});
    }
    sqlcc_init_struct request{};
    request.requestKind = SQLCC_REQUEST_KIND_LISTENER;
    request.inbound = 1;
    request.agentValue = 1;
    request.socket = s;
    request.listenSocket = args.socket;
    logMessage(Component::TcpIp, FN_CM, kProbeAccepted, MSG_CONNECTION_ACCEPTED, kLevelInfo,
               {wsa::inet_ntoa(peer.sin_addr), ntohs(peer.sin_port)});
    const int32_t rc = connectionsRefused() ? SQLE_RC_CONNECTIONS_REFUSED
                                            : sqleGetAgent(SQLE_AGENT_COMM_REQUEST, &request, SQLE_AGENT_REASON_CONNECT,
                                                           nullptr, nullptr);
    if (rc == 0) return;  // the agent owns the socket now
    logAdmin(Component::TcpIp, FN_CM, ADMIN_NO_AGENT, kAdminClassError, {"TCPIP"});
    sqlt_logerr_str(SQLCC_LOG_TCPIP, FN_CM, kProbeNoAgent, "Return code from sqleGetAgent = ", &rc, sizeof rc,
                    kLevelError);
    sqlccRemEntry(s, SQLCC_ENTRY_SOCKET);
    if (wsa::closesocket(s) != 0)
        logMessage(Component::TcpIp, FN_CM, kProbeClose, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                   {"close", s, wsa::WSAGetLastError()});
}

// Step 4: accepts until a stop request; true when the stop was 1.
bool acceptLoop(const ManagerArgs& args, sqlcc_manager_entry& entry) {
    for (;;) {
        if (const uint8_t stop = stopRequest(args.table)) return stop == SQLCC_STOP_CLEAN;
        // An interrupt (the engine's stop) ends the wait, also one sent
        // before it began: the manager holds it back outside the wait.
        if (kvtInterruptibleWait(args.socket, POLLIN, 1) < 0) {
            if (errno == EINTR) continue;
        }
        sockaddr_in peer{};
        int length = sizeof peer;
        const int s = wsa::accept(args.socket, reinterpret_cast<sockaddr*>(&peer), &length);
        if (s == wsa::INVALID_SOCKET) {
            const int error = wsa::WSAGetLastError();
            // Another manager took the connection, or a signal came.
            if (error == wsa::WSAEWOULDBLOCK || error == wsa::WSAEINTR_CODE) continue;
            logMessage(Component::TcpIp, FN_CM, kProbeAccept, MSG_CALL_FAILED_ON_SOCKET, kLevelError,
                       {"accept", args.socket, error});
            if (exhausted(error)) sqlorest(kExhaustedBackOffMs);
            continue;
        }
        handOver(s, peer, args, entry);
    }
}

}  // namespace

extern "C" void sqlcctcp_cm(void* block, uint32_t size) {
    Trace trace(Component::TcpIp, FN_CM);
    ManagerArgs args{};
    if (size != sizeof args) return;
    std::memcpy(&args, block, sizeof args);
    // The start-up counts this manager only after its post.
    sqlcc_manager_entry& entry = args.table->entries[entryCount(args.table)];
    kvtInterruptHold();
    if (wsa::listen(args.socket, SQLCC_LISTEN_BACKLOG) != 0) {
        const int error = wsa::WSAGetLastError();
        fillEntryTexts(entry, "listen", error);
        logMessage(Component::TcpIp, FN_CM, kProbeListen, MSG_SOCKET_CALL_FAILED, kLevelError, {"listen", error});
        sqloPostIPCWaitPost(&entry.waitPost, SQLCC_RC_LISTEN_FAILED);
        releaseListeningSocket(args.shared, FN_CM);
        return;
    }
    sqloPostIPCWaitPost(&entry.waitPost, 0);
    if (acceptLoop(args, entry)) {
        sqloPostIPCWaitPost(&entry.waitPost, 0);
        logMessage(Component::TcpIp, FN_CM, kProbeStopped, MSG_MANAGER_STOPPED, kLevelInfo, {"TCPIP"});
        releaseListeningSocket(args.shared, FN_CM);
    } else {
        // Ends at once: the socket stays open and nothing is posted.
        logMessage(Component::TcpIp, FN_CM, kProbeEnded, MSG_MANAGER_ENDED, kLevelInfo, {"TCPIP"});
    }
}
