// Test support for benchmarks: threads that run one piece of work together,
// round after round, so that a round of several threads can be timed (and
// alternated with a baseline's) without starting threads inside it.
#pragma once

#include <barrier>
#include <functional>
#include <thread>
#include <vector>

#include "benchpin.h"

namespace zqtest {

class Crew {
public:
    // With firstProcessor at 0 or above, thread t of the crew is pinned to
    // the processor at position firstProcessor + t % processors
    // (pinThisThread): the crew shares that many positions out in turn.
    explicit Crew(int threads, int firstProcessor = -1, int processors = 1)
        : start_(threads + 1), done_(threads + 1) {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this, pin = firstProcessor < 0 ? -1 : firstProcessor + t % processors] {
                if (pin >= 0) pinThisThread(pin);
                for (;;) {
                    start_.arrive_and_wait();
                    if (stop_) return;
                    work_();
                    done_.arrive_and_wait();
                }
            });
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;
    ~Crew() {
        stop_ = true;
        start_.arrive_and_wait();
        for (std::thread& t : threads_) t.join();
    }

    // Runs `work` on every thread of the crew at once; returns when all are done.
    void run(std::function<void()> work) {
        work_ = std::move(work);
        start_.arrive_and_wait();
        done_.arrive_and_wait();
    }

private:
    std::barrier<> start_, done_;
    std::function<void()> work_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zqtest
