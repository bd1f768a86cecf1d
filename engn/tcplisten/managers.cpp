// The start of the connection managers: the listening socket on the
// configured service, then the managers one after another, each confirming
// through its entry's wait/post area once it listens.
#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <climits>
#include <cstring>
#include <string>

#include "sqlowaitpost.h"
#include "tcplisten.h"
#include "wsa.h"

using namespace tcpproto;
using namespace tcplisten;

namespace {

constexpr uint32_t kProbeService = 20, kProbeSocket = 30, kProbeReuse = 40, kProbeBind = 50, kProbeKeepAlive = 60,
                   kProbeNoDelay = 70, kProbeStarted = 100;

// The port (network byte order) of a services-file name for "tcp" or a
// decimal number from 1 to 65535; false for anything else.
bool servicePort(const std::string& service, uint16_t* port) {
    if (servent* entry = wsa::getservbyname(service.c_str(), "tcp")) {
        *port = static_cast<uint16_t>(entry->s_port);
        return true;
    }
    size_t at = service.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    const bool negative = service[at] == '-';
    if (service[at] == '+' || negative) ++at;
    long long number = 0;
    for (; at < service.size() && service[at] >= '0' && service[at] <= '9'; ++at)
        number = std::min<long long>(number * 10 + (service[at] - '0'), INT_MAX);
    // A number above 65535 names no port (taken modulo, 70000 would listen on 4464).
    if (negative || number < 1 || number > 65535) return false;
    *port = htons(static_cast<uint16_t>(number));
    return true;
}

// A failed socket call of the start-up: the texts of the next entry and 3202.
int16_t socketFailure(sqlcc_listen_table* table, const char* call, uint32_t probe) {
    const int error = wsa::WSAGetLastError();
    fillEntryTexts(table->entries[entryCount(table)], call, error);
    logMessage(Component::TcpIp, FN_START_CM, probe, MSG_SOCKET_CALL_FAILED, kLevelError, {call, error});
    return SQLCC_RC_LISTEN_FAILED;
}

// Steps 3 to 7: the listening socket with its options, bound to the port;
// -1 with *rc set when a step fails (the socket is closed then).
int openListeningSocket(sqlcc_listen_table* table, uint16_t port, int16_t* rc) {
    const int s = wsa::socket(AF_INET, SOCK_STREAM, 0);
    if (s == wsa::INVALID_SOCKET) {
        *rc = socketFailure(table, "socket", kProbeSocket);
        return -1;
    }
    const int on = 1;
    if (wsa::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        *rc = socketFailure(table, "setsockopt(SO_REUSEADDR)", kProbeReuse);
    } else if (const int error = bindWithRetry(s, port); error != 0) {
        fillEntryTexts(table->entries[entryCount(table)], "bind", error);
        if (error == wsa::WSAEADDRINUSE) {
            logAdmin(Component::TcpIp, FN_START_CM, ADMIN_PORT_IN_USE, kAdminClassError, {ntohs(port)});
            *rc = SQLCC_RC_PORT_IN_USE;
        } else {
            logMessage(Component::TcpIp, FN_START_CM, kProbeBind, MSG_SOCKET_CALL_FAILED, kLevelError, {"bind", error});
            *rc = SQLCC_RC_LISTEN_FAILED;
        }
    } else if (wsa::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        *rc = socketFailure(table, "setsockopt(SO_KEEPALIVE)", kProbeKeepAlive);
    } else if (wsa::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        *rc = socketFailure(table, "setsockopt(TCP_NODELAY)", kProbeNoDelay);
    } else {
        // The managers wait for connections through the interruptible wait
        // and then accept without blocking: of several woken, one takes the
        // connection and the others go back to their wait.
        unsigned long nonBlocking = 1;
        if (wsa::ioctlsocket(s, wsa::FIONBIO_COMMAND, &nonBlocking) == 0) return s;
        *rc = socketFailure(table, "ioctlsocket", kProbeNoDelay + 1);
    }
    wsa::closesocket(s);
    return -1;
}

// Steps 10.1 to 10.4 for one manager: 0 when it runs; the code that ends the
// start-up otherwise. *areaSet says whether the entry's area is still set up,
// *waited whether the start-up got as far as the wait.
int16_t startManager(sqlcc_listen_table* table, const ManagerArgs& args, const SQLO_EDU_SPAWN_ATTRS& record,
                     bool* areaSet, bool* waited) {
    const int16_t index = entryCount(table);
    sqlcc_manager_entry& entry = table->entries[index];
    std::memset(&entry, 0, sizeof entry);
    *areaSet = false;
    if (sqloInitIPCWaitPost(&entry.waitPost, 1) != 0) return SQLCC_RC_LISTEN_FAILED;
    *areaSet = true;
    if (sqloResetIPCWaitPost(&entry.waitPost) != 0) return SQLCC_RC_LISTEN_FAILED;
    uint32_t edu = 0;
    // The manager's hold, given before it runs: released when it stops.
    holdListeningSocket(args.shared);
    if (sqloSpawnEDU(sqlcctcp_cm, &args, sizeof args, &record, &edu) != 0) {
        releaseListeningSocket(args.shared, FN_START_CM);
        return SQLCC_RC_LISTEN_FAILED;
    }
    int32_t posted = 0;
    *waited = true;
    if (sqloWaitIPCWaitPost(&entry.waitPost, &posted, -1, 0) != 0) return SQLCC_RC_LISTEN_FAILED;
    entry.kind = SQLCC_MANAGER_CONNECTION;
    entry.eduId = edu;
    entry.postedCode = static_cast<int16_t>(posted);
    if (posted != 0) return static_cast<int16_t>(posted);
    setEntryCount(table, static_cast<int16_t>(index + 1));
    return SQLCC_RC_OK;
}

}  // namespace

extern "C" int16_t sqlcctcp_start_cm(sqlcc_listen_table* table, sqlcc_listen_config* config) {
    Trace trace(Component::TcpIp, FN_START_CM);
    const std::string service(config->service, strnlen(config->service, sizeof config->service));
    if (service.empty()) {
        logAdmin(Component::TcpIp, FN_START_CM, ADMIN_NO_SERVICE_NAME, kAdminClassError, {});
        return trace.result(SQLCC_RC_NO_SERVICE_NAME);
    }
    uint16_t port = 0;
    if (!servicePort(service, &port)) {
        logMessage(Component::TcpIp, FN_START_CM, kProbeService, MSG_SERVICE_NOT_USABLE, kLevelError, {service});
        return trace.result(SQLCC_RC_BAD_SERVICE);
    }
    int16_t rc = SQLCC_RC_OK;
    const int s = openListeningSocket(table, port, &rc);
    if (s < 0) return trace.result(rc);
    // The start-up's own hold: a start-up that ends with no manager running
    // closes the socket it made.
    ListeningSocket* shared = shareListeningSocket(s);

    const int managers = managerCount();
    const SQLO_EDU_SPAWN_ATTRS record = startRecord(false);
    const ManagerArgs args{table, config, s, shared};
    int started = 0;
    bool areaSet = false, waited = true;
    while (started < managers && entryCount(table) < SQLCC_MANAGER_ENTRIES) {
        waited = false;
        rc = startManager(table, args, record, &areaSet, &waited);
        if (rc != SQLCC_RC_OK) break;
        ++started;
    }
    // A set-up or spawn that failed ends the start-up without the record.
    if (waited) logMessage(Component::TcpIp, FN_START_CM, kProbeStarted, MSG_MANAGERS_STARTED, kLevelInfo, {started});
    if (rc != SQLCC_RC_OK && areaSet) sqloTermIPCWaitPost(&table->entries[entryCount(table)].waitPost);
    releaseListeningSocket(shared, FN_START_CM);
    return trace.result(rc);
}
