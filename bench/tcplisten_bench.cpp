// The TCP/IP listener on loopback: connections a second through the
// listener with 1, 2, 4 and 8 connection managers, each handed to an agent
// that closes it, from 64 clients at once, beside a bare accept loop on one
// thread that closes what it accepts; and a DSS chain's round trip through
// the driver's client, the listener and an agent that echoes through the
// driver, beside a plain echo on loopback. Rounds alternate; the ratios
// follow the report.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Connection.h"
#include "Protocol.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "loopbackports.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlt.h"
#include "tcplisten.h"
#include "tcpproto.h"

namespace {

// A round of connections is kClients times kConnectionsPerClient, 64 * 8 = 512, and that product
// is also the item count given to alternateRounds.
constexpr int kClients = 64;
constexpr int kConnectionsPerClient = 8;
constexpr int kRoundTrips = 64;

const kvt::comm::Protocol& driver() {
    // One Protocol serves both the benchmark's client and the echoing agent. It is built on first
    // use, and as a function-local static it is built once even if both threads arrive together.
    static const kvt::comm::Protocol protocol(&sqlcctcpinit);
    return protocol;
}

// The agents' entries: one closes the connection, one echoes DSS chains.
void closeAtOnce(sqlcc_init_struct* request) {
    // The entry is removed while the socket is still open: after close the kernel may give the
    // same number to another connection, and a removal by number could then hit that one.
    sqlccRemEntry(request->socket, SQLCC_ENTRY_SOCKET);
    close(request->socket);
}

void echoAgent(sqlcc_init_struct* request) {
    kvt::comm::Connection connection(driver());
    if (connection.adopt(*request) != SQLCC_RC_OK) return;
    // Room for 64 KiB, well above the 4 KiB chain the benchmark sends. The loop ends on a failed
    // or empty receive or on a failed send.
    std::string buffer(65536, '\0');
    for (uint32_t received = 0;
         connection.receive(SQLCC_MODE_DSS_CHAIN, buffer.data(), static_cast<int32_t>(buffer.size()), {}, &received) ==
             SQLCC_RC_OK &&
         received > 0;)
        if (connection.send(buffer.data(), static_cast<int32_t>(received)) != SQLCC_RC_OK) return;
}

// The listener of the benchmark on a free port, stopped when it goes.
class Listener {
public:
    Listener(int managers, KVT_AGENT_COMM_ENTRY entry) : port_(zqtest::freePort()) {
        // The agents' entry and the number of managers are both set before the start call, so they
        // are in place when the listener comes up. The port goes in as decimal text through
        // config_.service.
        kvtAgentSetCommEntry(entry);
        sqloputenv2(SQLO_ENV_CONNECTION_MANAGERS, std::to_string(managers).c_str());
        std::snprintf(config_.service, sizeof config_.service, "%u", port_);
        ok_ = sqlcctcp_start_listen(&config_, &table_) == 0;
    }
    ~Listener() {
        if (!ok_) return;
        kvtListenerStop(&table_, SQLCC_STOP_CLEAN);
        // Waits until each EDU in the table is gone before the agent pool is stopped and before
        // table_, whose address the listener was given, is destroyed with this object.
        for (int i = 0; i < table_.count; ++i)
            while (sqlo_does_thread_exist_as_an_EDU(table_.entries[i].eduId)) std::this_thread::yield();
        kvtAgentPoolStop();
    }
    bool ok() const { return ok_; }
    unsigned port() const { return port_; }

private:
    unsigned port_;
    sqlcc_listen_config config_{};
    sqlcc_listen_table table_{};
    bool ok_ = false;
};

// The bare baseline: one thread that accepts and closes.
class BareAcceptLoop {
public:
    BareAcceptLoop() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Port 0 lets the kernel pick a free port at bind; getsockname reads it back afterwards.
        // Since listen comes before the thread starts, a client may connect as soon as the
        // constructor returns and waits in the backlog until accepted.
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, SOMAXCONN);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int s; (s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) close(s);
        });
    }
    ~BareAcceptLoop() {
        // The shutdown makes the blocked accept4 fail, which ends the loop. The descriptor is
        // closed only after the join, so its number cannot be reused while the thread still
        // accepts on it.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

// One connection of a client: connect, wait for the server's close, and
// close with a reset, so that no connection lingers in TIME_WAIT.
void connectOnce(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = zqtest::loopbackAddress(port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        char byte;
        // The servers here send nothing, so the first recv normally blocks until the close and
        // returns 0.
        while (recv(s, &byte, 1, 0) > 0) {
        }
    }
    // Linger switched on with a time of zero makes close send a reset. The server closed first, so
    // it is the server's end that would otherwise stay in TIME_WAIT.
    const linger reset{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(s);
}

// 64 client threads that connect on request, each a number of times.
class ClientCrew {
public:
    ClientCrew() {
        for (int i = 0; i < kClients; ++i)
            threads_.emplace_back([this] {
                // The number of the last round this thread took part in. Comparing it with round_
                // makes spurious wakeups harmless, and a thread that starts after the notify still
                // sees round_ 1 against its own 0 and joins in.
                unsigned seen = 0;
                for (;;) {
                    unsigned port;
                    {
                        std::unique_lock lock(mutex_);
                        go_.wait(lock, [&] { return round_ != seen || stop_; });
                        if (stop_) return;
                        seen = round_;
                        // Copied under the lock, because the connections below run without it so
                        // that the clients work at the same time.
                        port = port_;
                    }
                    for (int c = 0; c < kConnectionsPerClient; ++c) connectOnce(port);
                    std::lock_guard lock(mutex_);
                    if (++done_ == kClients) finished_.notify_all();
                }
            });
    }
    ~ClientCrew() {
        {
            // Set under the lock so that a thread between testing the condition and going to sleep
            // cannot miss the wakeup.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        go_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void round(unsigned port) {
        std::unique_lock lock(mutex_);
        // Port and count are set under the same lock as the new round number, so a woken thread
        // sees all three together. The call returns only when done_ has reached 64, so no thread
        // can still be in one round when the next begins.
        port_ = port;
        done_ = 0;
        ++round_;
        go_.notify_all();
        finished_.wait(lock, [&] { return done_ == kClients; });
    }

private:
    // Guards round_, port_, done_ and stop_. go_ wakes the clients for a round or the stop,
    // finished_ wakes the caller of round().
    std::mutex mutex_;
    std::condition_variable go_, finished_;
    unsigned round_ = 0, port_ = 0;
    int done_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

void BM_Connections(benchmark::State& state) {
    Listener listener(static_cast<int>(state.range(0)), closeAtOnce);
    if (!listener.ok()) {
        state.SkipWithError("the listener did not start");
        return;
    }
    // Locals go in reverse order, so the crew's threads are joined before either server is
    // stopped.
    BareAcceptLoop bare;
    ClientCrew crew;
    zqtest::alternateRounds(
        state, kClients * kConnectionsPerClient, [&] { crew.round(listener.port()); }, [&] { crew.round(bare.port()); });
}

// A plain echo peer of one connection at a time.
class PlainEcho {
public:
    PlainEcho() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int s; (s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                const int on = 1;
                // Sends each piece of the echo at once instead of holding small segments back for
                // an acknowledgement.
                setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                std::vector<char> buffer(1 << 16);
                for (ssize_t n; (n = recv(s, buffer.data(), buffer.size(), 0)) > 0;)
                    if (send(s, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
                close(s);
            }
        });
    }
    ~PlainEcho() {
        // This ends only the wait in accept4. A connection being echoed must be closed by its
        // client first, or the join waits on its recv.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread thread_;
};

// A chain of 4 KiB: three chained DSS, the last ending it.
std::string chain() {
    std::string bytes;
    for (int i = 0; i < 3; ++i) {
        // 1364 + 1364 + 1368 = 4096 bytes. The length goes into the first two bytes, high byte
        // first: 1364 is 0x0554, so 0x05 and 0x54. The 0x40 bit in the fourth byte is set on the
        // first two and clear on the last; the rest stays filler.
        const size_t length = i == 2 ? 1368 : 1364;
        std::string dss(length, 'c');
        dss[0] = static_cast<char>(length >> 8);
        dss[1] = static_cast<char>(length & 0xFF);
        dss[2] = static_cast<char>(0xD0);
        dss[3] = static_cast<char>(i == 2 ? 0x01 : 0x41);
        bytes += dss;
    }
    return bytes;
}

void BM_EchoRoundTrip(benchmark::State& state) {
    Listener listener(1, echoAgent);
    PlainEcho plain;
    kvt::comm::Connection client(driver());
    // The client connects only if the listener started. Both this connection and the raw one are
    // opened once, outside the rounds, so the rates cover round trips alone.
    if (!listener.ok() || client.open("127.0.0.1", std::to_string(listener.port()), false) != SQLCC_RC_OK) {
        state.SkipWithError("no connection through the listener");
        return;
    }
    const int raw = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(raw, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    const sockaddr_in address = zqtest::loopbackAddress(plain.port());
    connect(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const std::string out = chain();
    std::string in(out.size() + 64, '\0');
    const auto throughListener = [&] {
        // Each chain is sent only after the reply to the one before has been received, so this
        // measures round trips and not streaming.
        for (int i = 0; i < kRoundTrips; ++i) {
            uint32_t received = 0;
            client.send(out.data(), static_cast<int32_t>(out.size()));
            client.receive(SQLCC_MODE_DSS_CHAIN, in.data(), static_cast<int32_t>(in.size()), {}, &received);
        }
    };
    const auto plainEcho = [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            send(raw, out.data(), out.size(), MSG_NOSIGNAL);
            // TCP may deliver the echo in pieces, so reading goes on until as many bytes are back
            // as were sent.
            for (size_t got = 0; got < out.size();) {
                const ssize_t n = recv(raw, in.data() + got, out.size() - got, 0);
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
        }
    };
    zqtest::alternateRounds(state, kRoundTrips, throughListener, plainEcho);
    // Must come before plain is destroyed: its thread sits in recv on this connection and would
    // never be joined otherwise.
    close(raw);
}

BENCHMARK(BM_Connections)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EchoRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<zqtest::Comparison> comparisons() {
    std::vector<zqtest::Comparison> list;
    // The same counts as the Arg calls above. The run name has to match the reported one, such as
    // BM_Connections/4/real_time, where the ending comes from UseRealTime.
    for (int managers : {1, 2, 4, 8}) {
        const std::string run = "BM_Connections/" + std::to_string(managers) + "/real_time";
        list.push_back({std::to_string(managers) + " manager(s), 64 clients, connections beside a bare accept loop",
                        {run, "class_per_s"}, {run, "raw_per_s"}});
    }
    list.push_back({"DSS chain round trips (4 KiB) through client, listener and agent beside a plain echo",
                    {"BM_EchoRoundTrip/real_time", "class_per_s"}, {"BM_EchoRoundTrip/real_time", "raw_per_s"}});
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    sqltSetDiagLevel(SQLT_LEVEL_WARNING);  // no record of each connection
    return zqtest::runWithRatios(argc, argv, comparisons());
}
