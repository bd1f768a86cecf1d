// The partitioned load's data sockets beside raw loopback TCP, in
// alternating rounds: 256 MiB of tagged blocks of 32 KiB (and of 64 KiB)
// from four sender threads, each on a connecting sqluSocket, into one
// listening sqluSocket read by FormattedDataBuffer::read; beside four
// sender threads writing the same bytes on plain TCP sockets to one reader
// that polls the four and reads what comes.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KvtTestInstall.h"
#include "benchratio.h"
#include "loopbackports.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"

namespace {

// With 32 KiB blocks each sender sends 256 MiB / 4 / 32,768 = 2,048 blocks, with 64 KiB blocks
// 1,024. A block size that does not divide 64 MiB evenly would make both rounds send less than
// kTotal.
constexpr int kSenders = 4;
constexpr size_t kTotal = size_t(256) << 20;

struct Setting {
    // Declared before pool, so the install is complete when the constructor body asks for the
    // memory pool.
    zqtest::KvtTestInstall install{1, {}, {}};
    SQLO_MEM_POOL pool = nullptr;
    Setting() { (void)sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool); }
};
Setting& setting() {
    static Setting s;
    return s;
}

// One sender's block: its tag, then records of whole lines filling S bytes.
std::string blockOf(int sender, uint32_t size) {
    std::string data;
    for (int i = 0; data.size() < size; ++i) data += "row " + std::to_string(i) + ",\"some text\",12345.67\n";
    // The loop stops past the wanted size, so this cut can fall inside a row; the newline written
    // over the last byte still ends the block on a whole line.
    data.resize(size);
    data.back() = '\n';
    // For 32 KiB the words after the type are 32768, 32768, 32767 and 0; 32767 is the index of the
    // block's closing newline.
    const int32_t words[SQLUS_TAG_WORDS] = {sender, SQLUS_TAG_COMPLETE_RECORD, int32_t(size), int32_t(size),
                                            int32_t(size) - 1, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE) + data;
}
std::string endMarkOf(int sender) {
    const int32_t words[SQLUS_TAG_WORDS] = {sender, SQLUS_TAG_END_MARK, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE);
}

// The system: four connecting data sockets into one listening one.
size_t socketRound(uint32_t size) {
    Setting& s = setting();
    const unsigned low = zqtest::freePortRange(16);
    sqluSocket in;
    if (in.initListen(kSenders, int32_t(low), int32_t(low + 15), SQLU_SOCKET_LISTEN, s.pool, nullptr) != 0)
        std::abort();
    const size_t blocks = kTotal / kSenders / size;
    // Copied before the threads start, so they share a constant vector while this thread reads
    // from the listening socket.
    const std::vector<uint8_t> secret(in.secret(), in.secret() + SQLU_SOCKET_SECRET_SIZE);
    std::vector<std::thread> senders;
    // k is captured by value because the loop changes it; the rest is by reference and must
    // outlive the threads, which the join below ensures.
    for (int k = 0; k < kSenders; ++k)
        senders.emplace_back([&, k] {
            const std::string block = blockOf(k, size), end = endMarkOf(k);
            sqluNodeArray nodes;
            (void)nodes.init(s.pool);
            (void)nodes.append(0);
            nodes.states[0] = 0x3;
            // The port is known only once initListen has bound one of the 16 in the range.
            nodes.ports[0] = in.boundPort();
            sqluSocket out;
            out.setSecret(secret.data());
            if (out.init(&nodes, SQLU_SOCKET_CONNECT, s.pool, nullptr) != 0 ||
                out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) != 0)
                std::abort();
            uint32_t n = 0;
            // The end mark follows the last block on the same socket, one from each sender.
            for (size_t b = 0; b < blocks; ++b) (void)out.iSendBuffer(block.data(), uint32_t(block.size()), &n);
            (void)out.iSendBuffer(end.data(), uint32_t(end.size()), &n);
            (void)out.iTerm();
            (void)nodes.term();
        });
    FormattedDataBuffer buffers;
    if (buffers.alloc(kSenders, size, s.pool) != 0) std::abort();
    size_t total = 0;
    // Any nonzero result ends the loop, an error as much as the end of the data; missing bytes
    // then show up in BM_DataSocket's comparison.
    for (uint32_t n = 0; buffers.read(&in, &n) == 0;) {
        // The tag's sender number is the k given to blockOf, 0 to 3, so it stays within the
        // kSenders slots allocated.
        sqlusDataBuffer* b = buffers.slot(uint32_t(buffers.lastTag()[SQLUS_TAG_SENDER]));
        total += b->length();
        // Marks the block as consumed without parsing it.
        b->start = b->end;
    }
    for (std::thread& t : senders) t.join();
    (void)buffers.cleanup();
    (void)in.iTerm();
    return total;
}

// The baseline: the same bytes on plain sockets, one reader polling four.
size_t rawRound(uint32_t size) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose; getsockname below writes the chosen port back into address,
    // which the senders connect to.
    sockaddr_in address = zqtest::loopbackAddress(0);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0)
        std::abort();
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const size_t blocks = kTotal / kSenders / size;
    std::vector<std::thread> senders;
    for (int k = 0; k < kSenders; ++k)
        senders.emplace_back([&, k] {
            const std::string block = blockOf(k, size);
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
            for (size_t b = 0; b < blocks; ++b)
                for (size_t at = 0; at < block.size();) {
                    // send may accept only part of a block, so the loop continues from at;
                    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
                    const ssize_t n = send(s, block.data() + at, block.size() - at, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    at += size_t(n);
                }
            // Closing is this side's end mark: the reader's recv then returns 0.
            close(s);
        });
    std::vector<pollfd> fds;
    // Connections are accepted in whatever order they arrive, so an index here need not be the
    // sender's k; only bytes are counted.
    for (int k = 0; k < kSenders; ++k) fds.push_back({accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), POLLIN, 0});
    std::vector<char> buffer(size + SQLUS_TAG_SIZE);
    size_t total = 0;
    for (int open = kSenders; open > 0;) {
        if (poll(fds.data(), fds.size(), -1) <= 0) break;
        for (pollfd& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
            // One recv for each ready socket per poll gives the four their turns; the bytes may be
            // part of a block or span two.
            const ssize_t n = recv(p.fd, buffer.data(), buffer.size(), 0);
            if (n > 0) {
                total += size_t(n);
            } else {
                close(p.fd);
                // poll skips negative descriptors, so the entry can stay in the vector while it is
                // being iterated.
                p.fd = -1;
                --open;
            }
        }
    }
    for (std::thread& t : senders) t.join();
    close(listener);
    // Takes off the tags, 8,192 of them for 32 KiB blocks, leaving the 268,435,456 data bytes of a
    // full round.
    return total - blocks * kSenders * SQLUS_TAG_SIZE;
}

void BM_DataSocket(benchmark::State& state) {
    const uint32_t size = uint32_t(state.range(0));
    size_t got = 0, raw = 0;
    auto system = [&] { got = socketRound(size); };
    auto baseline = [&] { raw = rawRound(size); };
    // The test instance (its files synced to a busy disk) and both sides'
    // first sockets and threads are made before the rounds, not in one.
    (void)setting();
    zqtest::warmUp(std::chrono::milliseconds(0), system, baseline);
    zqtest::alternateRounds(state, double(kTotal), system, baseline);
    // Each round overwrites got and raw, so this compares the last round of each side.
    if (got != raw) state.SkipWithError("the data sockets lost bytes");
}

BENCHMARK(BM_DataSocket)->Arg(32 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The run names are the benchmark's name and its Arg value, so a change to the registration
    // above must be repeated here.
    return zqtest::runWithRatios(
        argc, argv,
        {{"256 MiB of 32 KiB tagged blocks from four senders into one data socket beside raw TCP (goal: at least 0.8)",
          {"BM_DataSocket/32768", "class_per_s"}, {"BM_DataSocket/32768", "raw_per_s"}, 0.8},
         {"256 MiB of 64 KiB tagged blocks from four senders into one data socket beside raw TCP (goal: at least 0.8)",
          {"BM_DataSocket/65536", "class_per_s"}, {"BM_DataSocket/65536", "raw_per_s"}, 0.8}});
}
