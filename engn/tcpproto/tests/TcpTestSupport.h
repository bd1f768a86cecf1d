// What the driver's tests share: a fixture over the driver's own copy (its
// Windows Sockets hooks and the layer's fault hooks reset around each test,
// the diagnostic log in a scratch folder at the information level), a
// loopback peer of the test run on a thread, and a DSS builder.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Connection.h"
#include "Protocol.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtclock.h"
#include "kvtfault.h"
#include "loopbackports.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "tcpproto.h"
#include "tcpshared.h"
#include "wsa.h"

namespace tcptest {

// A loopback listener whose connections a handler of the test serves, each
// on a thread of its own (bounded: the threads are joined when it goes).
class LoopbackPeer {
public:
    using Handler = std::function<void(int socket)>;
    explicit LoopbackPeer(Handler handler, unsigned port = 0) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = zqtest::loopbackAddress(port);
        socklen_t length = sizeof address;
        bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 16) == 0;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::make_unique<zqtest::BoundedThread>([this] { acceptLoop(); });
    }
    ~LoopbackPeer() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.reset();
        workers_.clear();
        ::close(listener_);
    }
    unsigned port() const { return port_; }
    bool bound() const { return bound_; }
    int accepted() const { return accepted_.load(); }

private:
    void acceptLoop() {
        while (!stop_) {
            const int s = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (s < 0) return;
            ++accepted_;
            workers_.push_back(std::make_unique<zqtest::BoundedThread>([this, s] {
                handler_(s);
                ::close(s);
            }));
        }
    }
    Handler handler_;
    int listener_ = -1;
    unsigned port_ = 0;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<std::unique_ptr<zqtest::BoundedThread>> workers_;
    std::unique_ptr<zqtest::BoundedThread> acceptor_;
};

// Echoes what it reads until the client closes.
inline void echo(int s) {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
        if (::send(s, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
}

// Reads until the client closes (or fails).
inline void drain(int s) {
    char buffer[4096];
    while (::recv(s, buffer, sizeof buffer, 0) > 0) {
    }
}

// One DSS: its length (with bit 0x8000 when `continued`), magic 0xD0, the
// format byte and `body` bytes of data.
inline std::string dss(uint8_t format, size_t body, bool continued = false, char fill = 'd') {
    const size_t length = body + 4;
    std::string bytes;
    bytes += static_cast<char>(((length >> 8) & 0x7F) | (continued ? 0x80 : 0));
    bytes += static_cast<char>(length & 0xFF);
    bytes += static_cast<char>(0xD0);
    bytes += static_cast<char>(format);
    bytes.append(body, fill);
    return bytes;
}
// A further segment of a continued DSS: its own length and data.
inline std::string segment(size_t body, bool continued = false, char fill = 's') {
    const size_t length = body + 2;
    std::string bytes;
    bytes += static_cast<char>(((length >> 8) & 0x7F) | (continued ? 0x80 : 0));
    bytes += static_cast<char>(length & 0xFF);
    bytes.append(body, fill);
    return bytes;
}

// The driver's own copy, with every hook cleared around each test and the
// diagnostic log of the test's own.
class DriverTest : public testing::Test {
protected:
    void SetUp() override {
        wsa::resetHooks();
        kvtFaultReset();
        kvtClockReset();
        sqltSetDiagPath(scratch_.folder("diag").c_str());
        sqltSetDiagLevel(SQLT_LEVEL_INFO);
        for (int variable : {SQLO_ENV_SOCKS_NS, SQLO_ENV_SOCKS_SERVER, SQLO_ENV_SOCKS_USER})
            sqloputenv2(variable, nullptr);
        entriesBefore_ = sqlccEntryCount();
    }
    void TearDown() override {
        wsa::resetHooks();
        kvtFaultReset();
        kvtClockReset();
        for (int variable : {SQLO_ENV_SOCKS_NS, SQLO_ENV_SOCKS_SERVER, SQLO_ENV_SOCKS_USER})
            sqloputenv2(variable, nullptr);
        sqltSetDiagPath(nullptr);
        sqltSetDiagLevel(SQLT_LEVEL_WARNING);
    }
    // The diagnostic log so far.
    std::string diag() const { return scratch_.read("diag/kvtdiag.log"); }
    // Sockets registered beyond those of the test's start.
    int entriesAdded() const { return sqlccEntryCount() - entriesBefore_; }

    const zqtest::ScratchFolder scratch_{"tcpproto"};
    kvt::comm::Protocol protocol_{&sqlcctcpinit};
    int entriesBefore_ = 0;
};

// The diagnostic-log entries (header line and body, up to the empty line
// that ends each) that hold "MESSAGE <message>" and every one of `inserts`.
inline std::vector<std::string> entries(const std::string& log, int message,
                                        const std::vector<std::string>& inserts = {}) {
    std::vector<std::string> found;
    const std::string mark = "MESSAGE " + std::to_string(message) + ":";
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find("\n\n", at);
        if (end == std::string::npos) end = log.size();
        const std::string entry = log.substr(at, end - at);
        // The inserts are sought after the entry's time stamp, whose digits
        // and dashes ("-20" from eight in the evening on) would match short
        // inserts such as "-2".
        const std::string fields = entry.substr(std::min(entry.find(' '), entry.size()));
        bool all = fields.find(mark) != std::string::npos;
        for (const std::string& insert : inserts) all = all && fields.find(insert) != std::string::npos;
        if (all) found.push_back(entry);
        at = end + 2;
    }
    return found;
}

// The number of times `needle` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}

}  // namespace tcptest
