// Test support for the benchmarks that run on a fixture of the server's
// tests: the fixture set up and torn down outside a gtest run (a failed
// set-up or check ends the program with a message, as a benchmark has no
// test to fail), bounded waits that poll gently (a benchmark's waits must
// not load the machine it measures), and the instants at which our test
// agents first received a request of each step and edition, as their
// journal stamps them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "AgentServerSide.h"

namespace zqtest {

using WallClock = std::chrono::system_clock;

template <class Fixture>
class DrivenFixture : public Fixture {
public:
    explicit DrivenFixture(std::string program) : program_(std::move(program)) {}

    // SetUp, ending the program when it failed.
    void up() {
        this->SetUp();
        check("the fixture could not be set up");
    }
    void down() { this->TearDown(); }
    void TestBody() override {}

    // Ends the program with the reason, after the fixture's tear-down (so
    // that the processes it started do not outlive it).
    [[noreturn]] void fail(const std::string& why) const {
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), why.c_str());
        std::fflush(stderr);
        auto* self = const_cast<DrivenFixture*>(this);
        if (!self->failing_) {
            self->failing_ = true;
            self->TearDown();
        }
        std::abort();
    }
    // Ends the program when an expectation of the fixture has failed so far.
    void check(const std::string& what) const {
        if (::testing::Test::HasFailure()) fail(what);
    }
    // Polls done every 10 ms until it holds; ends the program naming what
    // (and what detail tells then) when it does not hold within bound.
    template <class Done>
    void await(Done done, const std::string& what, std::chrono::milliseconds bound = std::chrono::seconds(60),
               const std::function<std::string()>& detail = {}) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                fail(what + " did not come within " + std::to_string(bound.count()) + " ms" +
                     (detail ? ": " + detail() : ""));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    std::string program_;
    bool failing_ = false;
};

// The step and edition that a request names.
using StepEdition = std::pair<std::string, long long>;

// A request's receipt as the agent stamped it, and its code.
struct Receipt {
    WallClock::time_point at;
    int code = 0;
};

// The first request that our test agents received of each step and
// edition, from the journal's "received" lines from the index `from` on
// (the count of such lines before a round leaves out the earlier rounds).
inline std::map<StepEdition, Receipt> firstRequests(const AgentServerSide& agents, std::size_t from = 0) {
    std::map<StepEdition, Receipt> first;
    const auto lines = agents.journal("received");
    for (std::size_t i = from; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const auto step = line.find("step"), edition = line.find("edition"), wall = line.find("wall"),
                   code = line.find("code");
        if (step == line.end() || edition == line.end() || wall == line.end() || code == line.end()) continue;
        const Receipt r{WallClock::time_point(std::chrono::microseconds(std::stoll(wall->second))),
                        std::stoi(code->second)};
        first.emplace(StepEdition{step->second, std::stoll(edition->second)}, r);  // the earliest stays
    }
    return first;
}

// Milliseconds from one instant to a later one.
inline double millisBetween(WallClock::time_point from, WallClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace zqtest
