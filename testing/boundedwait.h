// Test support: waits that end. A test that waits for something another
// thread should bring (a flag it sets, a call that should return, a thread
// that should end) waits at most kWaitBound, far above any expected time,
// and then fails naming what did not come, rather than hanging until CTest's
// time-out stops the program minutes later.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace zqtest {

inline constexpr std::chrono::seconds kWaitBound{60};

// Polls `done` every millisecond until it holds; a failure naming `what`
// when it does not hold within `bound`. Use as ASSERT_TRUE(waitUntil(...)).
template <class Done>
::testing::AssertionResult waitUntil(Done done, const std::string& what,
                                     std::chrono::milliseconds bound = kWaitBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return ::testing::AssertionFailure() << what << " did not come within " << bound.count() << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

// Fails the test with `why` and ends the program at once: a thread stuck in
// a wait can be neither joined nor left behind (it uses the test's objects).
[[noreturn]] inline void failStuck(const std::string& why) {
    ADD_FAILURE() << why << "; the program ends, as a thread of it is stuck";
    std::fflush(stdout);
    std::_Exit(1);
}

// A thread whose end the test awaits for at most kWaitBound; when it does
// not end in time, the test fails naming `what` and the program ends.
class BoundedThread {
public:
    template <class Body>
    explicit BoundedThread(Body body)
        : thread_([this, body = std::move(body)]() mutable {
              body();
              std::lock_guard<std::mutex> lock(mutex_);
              ended_ = true;
              endedSignal_.notify_all();
          }) {}
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;
    ~BoundedThread() {
        if (thread_.joinable()) join("the end of a test thread");
    }

    void join(const std::string& what) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!endedSignal_.wait_for(lock, kWaitBound, [this] { return ended_; }))
            failStuck(what + " did not come within " + std::to_string(kWaitBound.count()) + " s");
        lock.unlock();
        thread_.join();
    }

    std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

private:
    std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool ended_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

// The result of `call`, run on a thread of its own: a call that should
// answer at once (or soon) and might wait without end instead.
template <class Call>
auto within(const std::string& what, Call call) {
    decltype(call()) result{};
    BoundedThread([&] { result = call(); }).join(what);
    return result;
}

}  // namespace zqtest
