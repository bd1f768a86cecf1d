// Messages per second from N senders into one receiver over loopback, one
// connection per message: through ZQSocket senders and a ZQMessageQ with a
// reading thread, beside a raw-socket baseline doing the same exchange
// (connect, write the frame, close; accept, read the frame, close). Prints
// the queue's rate as a share of the baseline's for each N.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "benchratio.h"

namespace {

constexpr unsigned kPerSender = 100;  // messages per sender and iteration
constexpr int kPayloadBytes = 600;    // a typical message of the system

// Counts received messages and lets the benchmark wait for a number of them.
class Tally {
public:
    void add() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        if (count_ >= target_) reached_.notify_all();
    }
    void awaitTotal(std::uint64_t target) {
        std::unique_lock<std::mutex> lock(mutex_);
        target_ = target;
        reached_.wait(lock, [&] { return count_ >= target_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable reached_;
    std::uint64_t count_ = 0;
    std::uint64_t target_ = ~0ull;
};

// A message the reader takes without interpreting it: the benchmark
// measures the transport, not the unpacking.
class OpaqueMessage : public ZQBaseMessage {
public:
    ZQRC UnpackMessage(unsigned char*, unsigned long*) override { return ZQRC(); }
};

sockaddr_in loopback(unsigned port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool readAll(int fd, unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The baseline receiver: accept, read the length and the payload, close.
class RawReceiver {
public:
    explicit RawReceiver(Tally& tally) : tally_(tally) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(0);
        bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        listen(fd_, 1000);
        sockaddr_in bound{};
        socklen_t size = sizeof bound;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &size);
        port_ = ntohs(bound.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RawReceiver() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    unsigned port() const { return port_; }

private:
    void run() {
        std::vector<unsigned char> payload;
        for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0;) {
            unsigned char head[4];
            if (readAll(c, head, 4)) {
                std::uint32_t length = 0;
                std::memcpy(&length, head, 4);
                payload.resize(ntohl(length));
                if (readAll(c, payload.data(), payload.size())) tally_.add();
            }
            close(c);
        }
    }

    Tally& tally_;
    int fd_;
    unsigned port_ = 0;
    std::thread thread_;
};

void rawSend(unsigned port, const std::vector<unsigned char>& frame) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    close(fd);
}

void queueSend(unsigned port, const std::u16string& text) {
    ZQSocket socket;
    unsigned char* payload = nullptr;
    if (socket.InitializeSend(&payload, static_cast<int>(text.size() * 2)) != 0) return;
    std::memcpy(payload, text.data(), text.size() * 2);
    (void)socket.Send("127.0.0.1", port);  // the tally counts what arrived
}

// The queue and its reading thread, which counts what it takes.
class QueueReader {
public:
    explicit QueueReader(Tally& tally) {
        if (queue_.Create(0, 1000) != 0) return;
        reader_ = std::thread([this, &tally] {
            OpaqueMessage message;
            while (!stop_)
                if (queue_.Receive(message, 100) == 0) tally.add();
        });
    }
    ~QueueReader() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        (void)queue_.Destroy(1);  // the measurement is over
    }
    unsigned port() const { return queue_.GetPort(); }

private:
    ZQMessageQ queue_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Sends kPerSender messages from each of senders threads and waits until
// the receiver counted them.
template <class SendOne>
void batch(unsigned senders, Tally& tally, std::uint64_t& total, SendOne sendOne) {
    std::vector<std::thread> threads;
    for (unsigned s = 0; s < senders; ++s)
        threads.emplace_back([&] {
            for (unsigned i = 0; i < kPerSender; ++i) sendOne();
        });
    for (auto& t : threads) t.join();
    total += senders * kPerSender;
    tally.awaitTotal(total);
}

// Each iteration sends one batch through the queue and one through raw
// sockets, in alternating order: connections that linger in TIME_WAIT slow
// later connects, and both sides must meet the same conditions.
void BM_QueueVersusRaw(benchmark::State& state) {
    const auto senders = static_cast<unsigned>(state.range(0));
    Tally rawTally;
    Tally queueTally;
    RawReceiver raw(rawTally);
    QueueReader queue(queueTally);
    if (queue.port() == 0) {
        state.SkipWithError("the queue cannot listen");
        return;
    }
    std::vector<unsigned char> frame(4 + kPayloadBytes, 'm');
    const std::uint32_t length = htonl(kPayloadBytes);
    std::memcpy(frame.data(), &length, 4);
    const std::u16string text(kPayloadBytes / 2, u'm');

    std::uint64_t rawTotal = 0;
    std::uint64_t queueTotal = 0;
    zqtest::alternateRounds(
        state, static_cast<double>(senders) * kPerSender,
        [&] { batch(senders, queueTally, queueTotal, [&] { queueSend(queue.port(), text); }); },
        [&] { batch(senders, rawTally, rawTotal, [&] { rawSend(raw.port(), frame); }); });
}

BENCHMARK(BM_QueueVersusRaw)->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<zqtest::Comparison> comparisons;
    for (const char* senders : {"1", "4", "8"}) {
        const std::string run = std::string("BM_QueueVersusRaw/") + senders + "/real_time";
        comparisons.push_back({std::string("message queue over loopback, ") + senders + " sender" +
                                   (std::string(senders) == "1" ? "" : "s") + ", against raw sockets",
                               {run, "class_per_s"},
                               {run, "raw_per_s"},
                               std::string(senders) == "1" ? 0.9 : 0.85});
    }
    return zqtest::runWithRatios(argc, argv, comparisons);
}
