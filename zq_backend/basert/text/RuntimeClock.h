// RuntimeClock: the runtime's time of day and its timed waits.
//
// Normally the system clock. For a program under test, ZQ_TIME_SCALE=k
// (read at the first use, a number above 0) makes the program's time run k
// times faster from that moment on: a wait of a minute of the program's time
// takes 60/k real seconds, and the time of day runs ahead to match. A test in
// the process may instead set a manual clock, which stands still until the
// test steps it; resetForTests goes back to the system clock (and reads the
// variable again).
//
// A wait is a condition-variable wait for a predicate with a deadline on this
// clock: it ends when the predicate holds (a notify of the condition lets the
// waiter test it at once), the clock reaches the deadline, or the calling
// thread is asked to stop (ZQabsThread::StopToken). The real wait is taken in
// slices of at most a second, each testing the predicate again, so that a
// notify lost anyway costs at most a slice; under a manual clock the slices
// are a few milliseconds, so that a step ends a wait soon.
#pragma once

#include <chrono>
#include <condition_variable>
#include <stop_token>


class RuntimeClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;

    // The current time of day.
    static TimePoint now();

    // Waits with `lock` held (released while waiting, as any condition
    // wait) until done() holds, the clock reaches `until`, or a stop is
    // requested on `stop`. Returns done().
    template <class Lock, class Predicate>
    static bool waitUntil(Lock& lock, std::condition_variable_any& changed, TimePoint until, Predicate done,
                          std::stop_token stop = {}) {
        while (!done()) {
            const Duration slice = realSlice(until);
            if (slice <= Duration::zero() || stop.stop_requested()) break;
            changed.wait_for(lock, stop, slice, done);
        }
        return done();
    }

    // For tests: the clock stands at `start` until stepped.
    static void setManual(TimePoint start);
    // For tests: moves a manual clock on.
    static void step(Duration by);
    // For tests: the system clock again, scaled as ZQ_TIME_SCALE now says.
    static void resetForTests();

private:
    // The real time to wait before looking again: none once `until` has
    // come, else at most one slice.
    static Duration realSlice(TimePoint until);
};
