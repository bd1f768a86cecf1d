// The TCP/IP protocol driver on loopback: round trips of 1 KiB to 64 KiB
// through the driver (loaded as the communication layer loads it) in the
// modes 141 (one length-prefixed message), 142 (reads of what comes) and
// 144 (a DSS chain), beside a plain send and recv loop on its own
// connection to the same echo peer, in alternating rounds; and the DSS
// tracker over a chain beside a plain walk of its frame headers. Goal for
// the round trips: at least 0.9 of the plain loop's transfer rate.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Connection.h"
#include "Protocol.h"
#include "benchratio.h"
#include "loopbackports.h"
#include "targetpaths.h"
#include "tcpproto.h"

namespace {

constexpr int kRoundTrips = 64;

// An echo peer on loopback that serves every connection it accepts.
class EchoPeer {
public:
    EchoPeer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 8);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (int s; (s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                workers_.emplace_back([s] {
                    const int on = 1;
                    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    std::vector<char> buffer(1 << 17);
                    for (ssize_t n; (n = recv(s, buffer.data(), buffer.size(), 0)) > 0;)
                        if (send(s, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
                    close(s);
                });
            }
        });
    }
    ~EchoPeer() {
        shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        for (auto& w : workers_) w.join();
        close(listener_);
    }
    unsigned port() const { return port_; }

private:
    int listener_ = -1;
    unsigned port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

int rawConnection(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address = zqtest::loopbackAddress(port);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return s;
}

// The bytes of one round trip in a mode: a message, plain bytes or a chain.
std::string payload(uint8_t mode, size_t size) {
    std::string bytes(size, 'p');
    if (mode == SQLCC_MODE_MESSAGE) {
        bytes[0] = static_cast<char>(size >> 8);
        bytes[1] = static_cast<char>(size & 0xFF);
    } else if (mode == SQLCC_MODE_DSS_CHAIN) {
        for (size_t at = 0; at < size;) {
            const size_t length = std::min<size_t>(32000, size - at);
            const bool last = at + length == size;
            bytes[at] = static_cast<char>(length >> 8);
            bytes[at + 1] = static_cast<char>(length & 0xFF);
            bytes[at + 2] = static_cast<char>(0xD0);
            bytes[at + 3] = static_cast<char>(last ? 0x01 : 0x41);
            at += length;
        }
    }
    return bytes;
}

void BM_RoundTrips(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    const size_t size = std::min<size_t>(static_cast<size_t>(state.range(1)), 65535);
    EchoPeer peer;
    kvt::comm::Protocol protocol(TCPPROTO_DIR);
    kvt::comm::Connection connection(protocol);
    if (protocol.loadResult() != 0 || connection.open("127.0.0.1", std::to_string(peer.port()), false) != 0) {
        state.SkipWithError("no connection through the driver");
        return;
    }
    const int raw = rawConnection(peer.port());
    const std::string out = payload(mode, size);
    std::string in(size + 64, '\0');
    const auto driverRound = [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            connection.send(out.data(), static_cast<int32_t>(out.size()));
            for (size_t got = 0; got < size;) {
                uint32_t received = 0;
                if (connection.receive(mode, in.data() + got, static_cast<int32_t>(size - got), {}, &received) != 0)
                    return;
                got += received;
            }
        }
    };
    const auto rawRound = [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            send(raw, out.data(), out.size(), MSG_NOSIGNAL);
            for (size_t got = 0; got < size;) {
                const ssize_t n = recv(raw, in.data() + got, size - got, 0);
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
        }
    };
    zqtest::alternateRounds(state, static_cast<double>(kRoundTrips * size), driverRound, rawRound);
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRoundTrips,
                                                             benchmark::Counter::kIsRate);
    close(raw);
}

// The DSS tracker over a chain in 64 KiB reads, beside a plain loop that
// walks the same frame headers (each segment's two length bytes, split
// across reads where they fall, then a hop over the segment).
void BM_DssTracker(benchmark::State& state) {
    const std::string chain = payload(SQLCC_MODE_DSS_CHAIN, 1 << 20);
    const auto* bytes = reinterpret_cast<const uint8_t*>(chain.data());
    sqlcc_comm_cb cb;
    std::memset(&cb, 0, sizeof cb);
    // A chain is walked in well under a microsecond: a round walks it
    // kChainWalks times, so that the clock measures the walks.
    constexpr int kChainWalks = 4096;
    const auto trackerRound = [&] {
        int more = 0;
        for (int walk = 0; walk < kChainWalks; ++walk)
            for (size_t at = 0; at < chain.size(); at += 65536) sqlcctcpdsstrack(&cb, bytes + at, 65536, &more);
        benchmark::DoNotOptimize(more);
    };
    const auto walkRound = [&] {
        uint32_t left = 0, lengthBytes = 0, length = 0, segments = 0;
        for (int walk = 0; walk < kChainWalks; ++walk) {
            for (size_t at = 0; at < chain.size(); at += 65536) {
                const uint8_t* p = bytes + at;
                const uint8_t* const end = p + 65536;
                while (p < end) {
                    if (left == 0) {
                        while (lengthBytes < 2 && p < end) length = (length << 8) | *p++, ++lengthBytes;
                        if (lengthBytes < 2) break;
                        left = (length & 0x7FFF) - 2;
                        lengthBytes = length = 0;
                        ++segments;
                    }
                    const uint32_t taken = std::min<uint32_t>(left, uint32_t(end - p));
                    p += taken;
                    left -= taken;
                }
            }
        }
        benchmark::DoNotOptimize(segments);
    };
    zqtest::alternateRounds(state, static_cast<double>(chain.size()) * kChainWalks, trackerRound, walkRound);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int mode : {SQLCC_MODE_MESSAGE, SQLCC_MODE_ONE_READ, SQLCC_MODE_DSS_CHAIN})
        for (int size : {1024, 4096, 16384, 65536}) b->Args({mode, size});
}

BENCHMARK(BM_RoundTrips)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DssTracker)->Unit(benchmark::kMicrosecond);

std::vector<zqtest::Comparison> comparisons() {
    std::vector<zqtest::Comparison> list;
    for (int mode : {SQLCC_MODE_MESSAGE, SQLCC_MODE_ONE_READ, SQLCC_MODE_DSS_CHAIN})
        for (int size : {1024, 4096, 16384, 65536}) {
            const std::string run = "BM_RoundTrips/" + std::to_string(mode) + "/" + std::to_string(size);
            list.push_back({"mode " + std::to_string(mode) + ", " + std::to_string(size / 1024) +
                                " KiB round trips, bytes",
                            {run, "class_per_s"}, {run, "raw_per_s"}, 0.9});
        }
    list.push_back({"DSS tracker over a 1 MiB chain beside a plain walk of its frame headers, bytes",
                    {"BM_DssTracker", "class_per_s"},
                    {"BM_DssTracker", "raw_per_s"}});
    return list;
}

}  // namespace

int main(int argc, char** argv) { return zqtest::runWithRatios(argc, argv, comparisons()); }
