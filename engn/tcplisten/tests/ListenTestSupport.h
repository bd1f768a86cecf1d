// What the listener's tests share: a fixture over the listener's and the
// driver's own copies (hooks, clock, variables and the diagnostic and
// administration logs reset around each test), a listener started on a
// free loopback port and stopped at the end, and plain loopback clients.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TcpTestSupport.h"
#include "oss.h"
#include "sqleagent.h"
#include "sqloinst.h"
#include "sqlolatch.h"
#include "sqlowaitpost.h"
#include "sqlzkrcb.h"
#include "tcplisten.h"

namespace listentest {

// A client socket connected to the loopback port; -1 when it cannot connect.
inline int connectTo(unsigned port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = zqtest::loopbackAddress(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// True when the socket's peer closed it (a read answers 0) within the bound.
inline bool closedByPeer(int s) {
    pollfd wait{.fd = s, .events = POLLIN, .revents = 0};
    char byte;
    return ::poll(&wait, 1, 60000) == 1 && ::recv(s, &byte, 1, 0) == 0;
}

// The process's sockets bound to the TCP port (listening or not), closing
// the listening ones when `close` says so.
inline int socketsOnPort(unsigned port, bool close = false) {
    int found = 0;
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int type = 0, listening = 0;
        socklen_t size = sizeof type;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
            ntohs(address.sin_port) != port || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
            type != SOCK_STREAM)
            continue;
        ++found;
        size = sizeof listening;
        if (close && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) ::close(fd);
    }
    return found;
}

// Sets bit 0 of the engine's state word (refuse new connections), or clears it.
inline void refuseConnections(bool refuse) {
    SQLZ_KRCB* block = kvtKrcbOfProcess();
    sqloxltcEx(&block->latch);
    block->stateWord = refuse ? (block->stateWord | 1u) : (block->stateWord & ~1u);
    sqloxultEx(&block->latch);
}


class ListenerTest : public tcptest::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        clearVariables();
        kvtSetAmIWin2K(1);
        kvtOssSetCPUInfo(nullptr, 0);
        refuseConnections(false);
        port_ = zqtest::freePort();
    }
    void TearDown() override {
        stopListener(SQLCC_STOP_CLEAN);
        kvtAgentPoolStop();
        kvtAgentSetCommEntry(nullptr);
        kvtAgentFailHandOffs(0, 0);
        refuseConnections(false);
        kvtOssSetCPUInfo(nullptr, 0);
        kvtSetAmIWin2K(1);
        clearVariables();
        DriverTest::TearDown();
    }
    static void clearVariables() {
        for (int variable : {SQLO_ENV_CONNECTION_MANAGERS, SQLO_ENV_KVTSYSTEM, SQLO_ENV_ADMIN_SERVER,
                             SQLO_ENV_DISCOVER_PORT, SQLO_ENV_DISCOVER_ADDRESS, SQLO_ENV_DISCOVER_WAIT,
                             SQLO_ENV_KVTSOSNDBUF, SQLO_ENV_KVTSORCVBUF})
            sqloputenv2(variable, nullptr);
    }
    // The listener on `service` with `managers` managers (0: the variable unset).
    int start(const std::string& service, int managers = 1) {
        if (managers > 0) sqloputenv2(SQLO_ENV_CONNECTION_MANAGERS, std::to_string(managers).c_str());
        std::snprintf(config_.service, sizeof config_.service, "%s", service.c_str());
        return sqlcctcp_start_listen(&config_, &table_);
    }
    int start(int managers = 1) { return start(std::to_string(port_), managers); }
    // The administration server's responder: discovery 2 with `protocols`.
    void askForDiscovery(const char* protocols, const char* system, unsigned discoverPort) {
        sqloputenv2(SQLO_ENV_ADMIN_SERVER, "1");
        if (system) sqloputenv2(SQLO_ENV_KVTSYSTEM, system);
        sqloputenv2(SQLO_ENV_DISCOVER_PORT, std::to_string(discoverPort).c_str());
        config_.discovery = SQLCC_DISCOVERY_ENABLED;
        std::snprintf(config_.protocols, sizeof config_.protocols, "%s", protocols);
    }
    // Stops the listener and waits until every EDU the table names has ended.
    void stopListener(uint8_t value) {
        const int count = table_.count;
        if (count == 0 || table_.stop != 0) return;
        ASSERT_EQ(kvtListenerStop(&table_, value), 0);
        for (int i = 0; i < count; ++i) {
            const uint32_t edu = table_.entries[i].eduId;
            ASSERT_TRUE(zqtest::waitUntil([edu] { return !sqlo_does_thread_exist_as_an_EDU(edu); },
                                          "the end of manager " + std::to_string(i)));
            kvtEduJoin(edu);
        }
    }
    std::string admin() const { return scratch_.read("diag/admin.log"); }

    sqlcc_listen_config config_{};
    sqlcc_listen_table table_{};
    unsigned port_ = 0;
};

// The administration-log lines of `message` that hold `insert`.
inline int adminLines(const std::string& log, int message, const std::string& insert = "") {
    int count = 0;
    const std::string mark = "MESSAGE:" + std::to_string(message) + " ";
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.find(mark) != std::string::npos && line.find(insert) != std::string::npos) ++count;
        at = end + 1;
    }
    return count;
}

}  // namespace listentest
