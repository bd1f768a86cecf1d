// Round trips of 64-byte and 117,772-byte elements between two processes
// through the layer's queues (sqlowque and sqlorque2 on queues named by
// their creators), beside raw AF_UNIX datagram sockets doing the same: the
// layer's handle table, length rule and credentials check against the bare
// system calls. An echo process, forked before the benchmarks start, sends
// each element back.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqloque.h"

namespace {

constexpr uint32_t kLargest = 117772;

// Filled by startEchoes, used by both benchmarks and emptied by stopEchoes; the pids, the queue
// descriptors and the socket are the parent's side of the two conversations.
struct Echo {
    pid_t layerPeer = -1, rawPeer = -1;
    SQLO_QUE_DESC toPeer{}, fromPeer{};
    int rawSocket = -1;
};
Echo g_echo;

bool busy(int rc) { return rc == SQLO_QUEUE_FULL || rc == SQLO_QUEUE_NO_BUFFER || rc == SQLO_QUEUE_BUSY; }

// Yields and tries again while the queue is busy, so a caller sees 0 or a lasting error. No size
// is passed: the element's first four bytes carry it.
int writeElement(SQLO_QUE_DESC* queue, const void* element) {
    int rc;
    while (busy(rc = sqlowque(queue, element, SQLO_QUE_PRIORITY_CONTROL))) std::this_thread::yield();
    return rc;
}

int readElement(SQLO_QUE_DESC* queue, std::vector<char>& area) {
    uint32_t size = static_cast<uint32_t>(area.size());
    // The first word tells the read how much room there is, and the read leaves the element's
    // length there. Without this line, a read after a 64-byte element would offer 64 bytes to the
    // next one.
    std::memcpy(area.data(), &size, sizeof size);
    return sqlorque2(queue, area.data(), SQLO_QUE_READ_CLIENT, -1);
}

// The layer's echo: reads its queue, writes each element back, until an
// element of 4 bytes (the length word alone) ends it.
[[noreturn]] void layerEcho(pid_t parent) {
    char name[SQLO_QUEUE_NAME_SIZE];
    std::snprintf(name, sizeof name, "XBE%d", parent);
    SQLO_QUE_DESC in{}, out{};
    // Each failure has its own exit status. _exit keeps the forked child from running the parent's
    // exit handlers or flushing its copied stdio buffers.
    if (sqloique(&in, name, SQLO_QUE_CREATE_DEFAULT) != 0) _exit(2);
    std::vector<char> area(kLargest);
    std::string reply = "XBR" + std::to_string(parent);
    for (int i = 0; i < 1000 && sqloOpenQue(0, &out, reply.c_str(), SQLO_QUE_OPEN_WRITE) != 0; ++i) usleep(10000);
    for (;;) {
        if (readElement(&in, area) != 0) _exit(3);
        uint32_t length;
        std::memcpy(&length, area.data(), sizeof length);
        if (length == 4) break;
        if (writeElement(&out, area.data()) != 0) _exit(4);
    }
    sqlodque(&in);
    _exit(0);
}

// One recv takes one whole element, because datagrams keep their boundaries. Exactly 4 bytes end
// the echo with status 0; an error or anything shorter gives 3.
[[noreturn]] void rawEcho(int fd) {
    std::vector<char> area(kLargest);
    for (;;) {
        ssize_t n = recv(fd, area.data(), area.size(), 0);
        if (n <= 4) _exit(n == 4 ? 0 : 3);
        if (send(fd, area.data(), static_cast<size_t>(n), 0) != n) _exit(4);
    }
}

bool startEchoes() {
    const pid_t self = getpid();
    char name[SQLO_QUEUE_NAME_SIZE];
    std::snprintf(name, sizeof name, "XBR%d", self);
    // Created before the fork, so the reply queue already exists when the child tries to open it.
    if (sqloique(&g_echo.fromPeer, name, SQLO_QUE_CREATE_DEFAULT) != 0) return false;
    if ((g_echo.layerPeer = fork()) == 0) layerEcho(self);
    std::string in = "XBE" + std::to_string(self);
    bool opened = false;
    // The child creates this queue only after the fork, so early opens may fail; 1000 tries 10 ms
    // apart wait about ten seconds.
    for (int i = 0; i < 1000 && !(opened = sqloOpenQue(0, &g_echo.toPeer, in.c_str(), SQLO_QUE_OPEN_WRITE) == 0); ++i)
        usleep(10000);
    int pair[2];
    if (!opened || socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // A datagram must fit the sender's buffer. Both ends send, so each asks for four of the
    // largest elements, 4 * 117772 = 471088 bytes.
    int size = 4 * static_cast<int>(kLargest);
    for (int fd : pair) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if ((g_echo.rawPeer = fork()) == 0) {
        close(pair[0]);
        rawEcho(pair[1]);
    }
    close(pair[1]);
    g_echo.rawSocket = pair[0];
    return true;
}

// The value 4 is both the length word and the whole element, which ends either echo. The reply
// queue is deleted only once both children have been reaped.
void stopEchoes() {
    uint32_t end = 4;
    writeElement(&g_echo.toPeer, &end);
    send(g_echo.rawSocket, &end, sizeof end, 0);
    waitpid(g_echo.layerPeer, nullptr, 0);
    waitpid(g_echo.rawPeer, nullptr, 0);
    sqlodque(&g_echo.fromPeer);
}

// `size` counts the length word itself, so it must be at least 4: 64 gives the word and 60 filler
// bytes.
std::vector<char> element(uint32_t size) {
    std::vector<char> e(size, 'e');
    std::memcpy(e.data(), &size, sizeof size);
    return e;
}

void BM_RoundTripLayer(benchmark::State& state) {
    std::vector<char> e = element(static_cast<uint32_t>(state.range(0))), area(kLargest);
    for (auto _ : state) {
        // The read is tried only after a successful write; otherwise it would wait for an echo
        // that was never asked for.
        if (writeElement(&g_echo.toPeer, e.data()) != 0 || readElement(&g_echo.fromPeer, area) != 0)
            state.SkipWithError("queue call failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundTripRaw(benchmark::State& state) {
    std::vector<char> e = element(static_cast<uint32_t>(state.range(0))), area(kLargest);
    for (auto _ : state) {
        if (send(g_echo.rawSocket, e.data(), e.size(), 0) != static_cast<ssize_t>(e.size()) ||
            recv(g_echo.rawSocket, area.data(), area.size(), 0) != static_cast<ssize_t>(e.size()))
            state.SkipWithError("socket call failed");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RoundTripLayer)->Arg(64)->Arg(kLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTripRaw)->Arg(64)->Arg(kLargest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The queues live in a private run folder of their own.
    zqtest::ScratchFolder root("kvtxqbench");
    std::string instance = root.folder("bench");
    // Set before startEchoes, so that the forked echo inherits the same values and both processes
    // find each other's queues.
    setenv("KVT_INSTROOT", root.path().c_str(), 1);
    setenv("KVTINSTANCE", "bench", 1);
    if (!startEchoes()) {
        std::fprintf(stderr, "the echo processes could not be started\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // These names must match the registered ones, function and argument: a change to kLargest or
    // an Arg has to be repeated here.
    zqtest::RatioReporter reporter({
        {"64-byte round trip", {"BM_RoundTripLayer/64"}, {"BM_RoundTripRaw/64"}},
        {"117,772-byte round trip", {"BM_RoundTripLayer/117772"}, {"BM_RoundTripRaw/117772"}},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    stopEchoes();
    return 0;
}
