// Interrupting an engine thread blocked in a system call, by its thread or
// by its EDU id: accept, recv, recvfrom, read and poll come back with EINTR.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqloedu.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback socket bound to a free port, listening.
int listeningSocket() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) return -1;
    return fd;
}

// Whether thread `tid` sleeps in a system call now (the kernel's record of
// the thread's state).
bool blockedInCall(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Runs `call` on a thread, waits until it blocks, interrupts it and
// answers the call's errno; `elapsed` the time from the interrupt to the
// call's return.
int interruptBlocked(const std::function<int()>& call, Clock::duration& elapsed) {
    std::atomic<pid_t> tid{0};
    std::atomic<int> error{-1};
    Clock::time_point returned;
    std::thread blocked([&] {
        tid = gettid();
        int rc = call();
        returned = Clock::now();
        error = rc < 0 ? errno : 0;
    });
    while (tid.load() == 0 || !blockedInCall(tid.load())) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(5ms);  // well inside the call
    const Clock::time_point sent = Clock::now();
    EXPECT_EQ(kvtInterruptThread(blocked.native_handle()), 0);
    blocked.join();
    elapsed = returned - sent;
    return error.load();
}

TEST(KvtInterruptTest, AnAcceptOnLoopbackEndsWithEintrAtOnce) {
    int listener = listeningSocket();
    ASSERT_GE(listener, 0);
    Clock::duration elapsed{};
    EXPECT_EQ(interruptBlocked([&] { return accept(listener, nullptr, nullptr); }, elapsed), EINTR);
    EXPECT_LT(elapsed, 100ms);
    close(listener);
}

TEST(KvtInterruptTest, OtherBlockedCallsEndWithEintr) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(datagram, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    char buffer[16];
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"recv", [&] { return static_cast<int>(recv(pair[0], buffer, sizeof buffer, 0)); }},
        {"recvfrom", [&] { return static_cast<int>(recvfrom(datagram, buffer, sizeof buffer, 0, nullptr, nullptr)); }},
        {"read", [&] { return static_cast<int>(read(pipeEnds[0], buffer, sizeof buffer)); }},
        {"poll", [&] {
             pollfd one{pair[0], POLLIN, 0};
             return poll(&one, 1, -1);
         }},
    };
    for (const Case& c : cases) {
        Clock::duration elapsed{};
        EXPECT_EQ(interruptBlocked(c.call, elapsed), EINTR) << c.name;
    }
    for (int fd : {pair[0], pair[1], pipeEnds[0], pipeEnds[1], datagram}) close(fd);
}

// What the accepting EDU of the test hands back; the block that the spawn
// copies points at it.
struct AcceptResult {
    std::atomic<pid_t> tid{0};
    std::atomic<int> error{-1};
    std::atomic<int64_t> returnedNanos{0};
};
struct AcceptBlock {
    int listener;
    AcceptResult* result;
};

void acceptingEdu(void* block, uint32_t) {
    const AcceptBlock* b = static_cast<const AcceptBlock*>(block);
    b->result->tid = gettid();
    int rc = accept(b->listener, nullptr, nullptr);
    b->result->returnedNanos = Clock::now().time_since_epoch().count();
    b->result->error = rc < 0 ? errno : 0;
}

// The listener's stop: its connection manager, an EDU blocked in accept on
// a loopback socket, is interrupted by its EDU id.
TEST(KvtInterruptTest, AnEduBlockedInAcceptEndsWithEintrAtOnce) {
    int listener = listeningSocket();
    ASSERT_GE(listener, 0);
    AcceptResult result;
    AcceptBlock block{listener, &result};
    SQLO_EDU_SPAWN_ATTRS attributes{};
    std::snprintf(attributes.name, sizeof attributes.name, "tcpprotocm");
    uint32_t edu = 0;
    ASSERT_EQ(sqloSpawnEDU(acceptingEdu, &block, sizeof block, &attributes, &edu), 0);
    while (result.tid.load() == 0 || !blockedInCall(result.tid.load())) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(5ms);
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kvtInterruptEDU(edu), 0);
    ASSERT_EQ(kvtEduJoin(edu), 0);
    EXPECT_EQ(result.error.load(), EINTR);
    EXPECT_LT(Clock::time_point(Clock::duration(result.returnedNanos.load())) - sent, 100ms);
    EXPECT_EQ(kvtInterruptEDU(edu), SQLO_CALL_FAILED);  // it has ended
    EXPECT_EQ(kvtInterruptEDU(0), SQLO_CALL_FAILED);
    close(listener);
}

// The signal lies apart from the ones a Java virtual machine uses.
TEST(KvtInterruptTest, TheSignalIsARealTimeOneOfItsOwn) {
    const int signal = kvtInterruptSignal();
    EXPECT_GT(signal, SIGRTMIN);
    EXPECT_LT(signal, SIGRTMAX - 2);
    EXPECT_NE(signal, SIGUSR1);
    EXPECT_NE(signal, SIGUSR2);
}

}  // namespace
