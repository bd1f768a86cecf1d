// Test support for benchmarks: threads that run one piece of work together,
// round after round, so that a round of several threads can be timed (and
// alternated with a baseline's) without starting threads inside it.
#pragma once

#include <barrier>
#include <functional>
#include <thread>
#include <vector>

namespace zqtest {

class Crew {
public:
    explicit Crew(int threads) : start_(threads + 1), done_(threads + 1) {
        for (int t = 0; t < threads; ++t)
            threads_.emplace_back([this] {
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
