// Messages per second from N senders into one receiver over loopback, one
// connection per message: through ZQSocket senders and a ZQMessageQ with a
// reading thread, beside a raw-socket baseline doing the same exchange
// (connect, write the frame, close; accept, read the frame, close). Prints
// the queue's rate as a share of the baseline's for each N.
//
// Both sides run their threads on the same processors in every round (see
// kReceiving): left to the scheduler, a round's rate swung by up to half
// with where the sender landed beside its receiver. The senders are a crew
// started once, not threads started in every round.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "benchcrew.h"
#include "benchpin.h"
#include "benchratio.h"

namespace {

// A round: kSlices turns of the queue's batch and the raw one, each batch
// kPerSender messages from every sender (zqtest::slicedRounds): the
// machine's speed swings for tens of milliseconds at a time while its
// neighbours are busy, and batches of a millisecond or two let both sides
// of a round meet the swing alike.
constexpr unsigned kPerSender = 25;
constexpr int kSlices = 8;
constexpr int kPayloadBytes = 600;    // a typical message of the system

// Where the threads run, as positions in the processors the program was
// started with (zqtest::pinThisThread): the receiving thread of each side
// (the raw receiver, the queue's receive thread) on one; the queue's reader
// and the benchmark's own thread, which awaits the count, on the next; the
// senders take turns on the others. With fewer processors the positions
// wrap round.
constexpr int kReceiving = 0;
constexpr int kTaking = 1;
constexpr int kFirstSending = 2;

int sendingProcessors() {
    const int all = static_cast<int>(zqtest::startProcessors().size());
    return all > kFirstSending ? all - kFirstSending : 1;
}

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
            zqtest::pinThisThread(kTaking);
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
void batch(zqtest::Crew& crew, unsigned senders, Tally& tally, std::uint64_t& total, SendOne sendOne) {
    crew.run([&] {
        for (unsigned i = 0; i < kPerSender; ++i) sendOne();
    });
    total += senders * kPerSender;
    tally.awaitTotal(total);
}

// Each round sends batches through the queue and through raw sockets in
// turns: connections that linger in TIME_WAIT slow later connects, and both
// sides must meet the same conditions. Batches of each, untimed, go first
// (zqtest::warmUp): the first connections to a new listening socket, and
// the first batches of new threads, are slower.
void BM_QueueVersusRaw(benchmark::State& state) {
    const auto senders = static_cast<unsigned>(state.range(0));
    Tally rawTally;
    Tally queueTally;
    // The receive threads start pinned to their processor.
    std::optional<zqtest::PinnedScope> receiving(std::in_place, kReceiving);
    RawReceiver raw(rawTally);
    QueueReader queue(queueTally);
    receiving.reset();
    const zqtest::PinnedScope taking(kTaking);
    zqtest::Crew crew(static_cast<int>(senders), kFirstSending, sendingProcessors());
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
    const auto queueBatch = [&] {
        batch(crew, senders, queueTally, queueTotal, [&] { queueSend(queue.port(), text); });
    };
    const auto rawBatch = [&] { batch(crew, senders, rawTally, rawTotal, [&] { rawSend(raw.port(), frame); }); };
    zqtest::warmUp(std::chrono::milliseconds(100), queueBatch, rawBatch);
    zqtest::slicedRounds(state, static_cast<double>(senders) * kPerSender, kSlices, queueBatch, rawBatch, [] {});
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
