// The listener's entry: Windows Sockets, the listening socket and its
// managers, and in the administration server the discovery responder; the
// library's own copy of the buffer sizes and the number of managers.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kvtexport.h"
#include "oss.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqlnls.h"
#include "tcplisten.h"
#include "tcpshared.h"
#include "wsa.h"

using namespace tcpproto;

namespace tcplisten {

namespace {

constexpr uint32_t kProbeStartFailed = 10, kProbeVersion = 20, kProbeStarted = 30, kProbeResponder = 50;

// Read when the library loads, send size first; never changed afterwards.
struct BufferSizes {
    int send = bufferSizeOf(SQLO_ENV_KVTSOSNDBUF);
    int receive = bufferSizeOf(SQLO_ENV_KVTSORCVBUF);
};
const BufferSizes g_sizes;

// Stays 1 when the environment sets the number of managers, because managerCount then returns
// before it counts the processors.
std::atomic<int> g_processors{1};

// The cores: processors online over hardware threads a core; 1 when the
// counters cannot be had.
int countProcessors() {
    OSSCPUInfo info{};
    const int rc = ossGetCPUInfo(&info);
    // A partial answer will do as long as the two counters used here are valid; the test for zero
    // protects the division. With 16 processors online and 2 threads a core the result is 8.
    if ((rc != 0 && rc != OSS_INFO_PARTIAL) || info.online.status != 0 || info.threadsPerCore.status != 0 ||
        info.threadsPerCore.value == 0)
        return 1;
    return static_cast<int>(info.online.value / info.threadsPerCore.value);
}

// Windows Sockets started with a usable version: 0, else 76 (3202).
int16_t startSockets(const Trace& trace) {
    wsa::WSADATA data;
    if (int rc = wsa::WSAStartup(SQLCC_WSA_VERSION, &data)) {
        logMessage(Component::TcpIp, FN_START_LISTEN, kProbeStartFailed, MSG_SOCKET_CALL_FAILED, kLevelError,
                   {"WSAStartup", rc});
        if (wsa::WSACleanup() != 0) trace.error(kProbeStartFailed, wsa::WSAGetLastError());
        return SQLCC_RC_LISTEN_FAILED;
    }
    // The low byte is the major version and the high byte the minor one, so 0x0202 passes while
    // 0x0003 is refused.
    if ((data.wVersion & 0xFF) > 2 || (data.wVersion >> 8) > 2) {
        logMessage(Component::TcpIp, FN_START_LISTEN, kProbeVersion, MSG_SOCKET_CALL_FAILED, kLevelError,
                   {"WSAStartup", 0});
        if (wsa::WSACleanup() != 0) trace.error(kProbeVersion, wsa::WSAGetLastError());
        return SQLCC_RC_LISTEN_FAILED;
    }
    return SQLCC_RC_OK;
}

// Step 5: the discovery responder where the administration server asks for it.
int16_t startDiscovery(sqlcc_listen_table* table, sqlcc_listen_config* config) {
    // A responder that is not wanted counts as success, so the listener starts without it.
    if (!sqloAmIAdminServer() || config->discovery != SQLCC_DISCOVERY_ENABLED ||
        config->discoveryMode == SQLCC_DISCOVERY_OFF)
        return SQLCC_RC_OK;
    // The field may be full and have no closing zero, hence the bounded length here and in the
    // search below.
    const size_t length = strnlen(config->protocols, sizeof config->protocols);
    if (length == 0) {
        logAdmin(Component::TcpIp, FN_START_LISTEN, ADMIN_NO_DISCOVERY_LIST, kAdminClassWarning, {});
        return SQLCC_RC_NO_DISCOVERY_LIST;
    }
    // Upper-cased in place so that the search finds the protocol in any case; the caller's
    // configuration stays changed.
    sqlnlstoup(length, 0, config->protocols);
    if (std::string_view(config->protocols, length).find("TCPIP") == std::string_view::npos) return SQLCC_RC_OK;
    const int16_t rc = sqlcctcp_start_dm(table, config);
    logMessage(Component::TcpIp, FN_START_LISTEN, kProbeResponder, rc ? MSG_RESPONDER_FAILED : MSG_RESPONDER_STARTED,
               kLevelInfo, {"TCPIP"});
    return rc;
}

}  // namespace

int sendBufferSize() { return g_sizes.send; }
int receiveBufferSize() { return g_sizes.receive; }
int processorCount() { return g_processors.load(); }

// A value in the environment wins over the processor count and is brought into the range from 1 to
// SQLCC_MAX_MANAGERS, with a warning if that changed it: "0" gives 1.
int managerCount() {
    const char* value = nullptr;
    if (sqloGetEnvInternal(SQLO_ENV_CONNECTION_MANAGERS, &value) == 0 && value) {
        const auto count = static_cast<int16_t>(std::atoi(value));
        const int used = count < 1 ? 1 : count > SQLCC_MAX_MANAGERS ? SQLCC_MAX_MANAGERS : count;
        if (used != count)
            logAdmin(Component::TcpIp, FN_START_CM, ADMIN_MANAGER_COUNT, kAdminClassWarning, {value, used});
        return used;
    }
    const int processors = countProcessors();
    g_processors.store(processors);
    // Looks for the smallest count whose square reaches the number of processors, within the
    // maximum. For 10 processors, 3 is too small (9 < 10), so the result is 4 if the maximum
    // allows it; for 1 it stays 1.
    int count = 1;
    while (count < SQLCC_MAX_MANAGERS && count * count < processors) ++count;
    return count;
}

}  // namespace tcplisten

using namespace tcplisten;

// The order is fixed: sockets must be started before the managers can open one, and discovery
// comes last. The first failure ends the start and its code is returned. A failure of discovery is
// returned too, although the managers are already running by then and are not stopped here.
extern "C" KVT_EXPORT int sqlcctcp_start_listen(sqlcc_listen_config* config, sqlcc_listen_table* table) {
    Trace trace(Component::TcpIp, FN_START_LISTEN);
    if (!config || !table) return trace.result(SQLCC_RC_LISTEN_FAILED);
    if (int16_t rc = startSockets(trace)) return trace.result(rc);
    if (int16_t rc = sqlcctcp_start_cm(table, config)) return trace.result(rc);
    logMessage(Component::TcpIp, FN_START_LISTEN, kProbeStarted, MSG_LISTENER_STARTED, kLevelInfo, {"TCPIP"});
    return trace.result(startDiscovery(table, config));
}
