// Test support: the report of a benchmark program that measures the system
// beside a baseline doing the same work. The console report as usual, then
// one line per comparison: both rates, the system's share of the baseline's
// rate, and how many times the baseline's time the system takes. Needs
// Google Benchmark. Where the two alternate inside each round, the line adds
// the system's share of the baseline's rate round by round (min / median /
// max); a comparison with a goal also prints a "path:" line that
// scripts/bench collects.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchpath.h"

namespace zqtest {

// A rate that a run reports: one of its counters, Google Benchmark's
// "items_per_second" (SetItemsProcessed) unless another is named. The run
// is named as the console report shows it.
struct Rate {
    std::string run;
    std::string counter = "items_per_second";
};

// The system's rate against the baseline's, under a label of its own; goal:
// the share of the baseline's rate the system is meant to reach (0: none).
struct Comparison {
    std::string label;
    Rate system;
    Rate baseline;
    double goal = 0;
};

// The counters of the round-by-round shares that alternateRounds records.
inline const char* const kRatioMin = "ratio_min";
inline const char* const kRatioMedian = "ratio_median";
inline const char* const kRatioMax = "ratio_max";

// Records the shares of rounds (system rate / baseline rate) as the counters above.
inline void recordRatios(benchmark::State& state, std::vector<double> shares) {
    if (shares.empty()) return;
    const Spread s = spreadOf(std::move(shares));
    state.counters[kRatioMin] = s.low;
    state.counters[kRatioMedian] = s.middle;
    state.counters[kRatioMax] = s.high;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Comparison> comparisons) : comparisons_(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            for (const auto& [name, counter] : run.counters) rates_[{run.benchmark_name(), name}] = counter.value;
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\nAgainst the baseline:\n");
        for (const Comparison& c : comparisons_) {
            const double system = rate(c.system);
            const double baseline = rate(c.baseline);
            if (system <= 0 || baseline <= 0) {
                std::printf("%s: not measured\n", c.label.c_str());
                continue;
            }
            std::printf("%s: %.0f against %.0f per second, %.3g%% of the baseline's rate, %.2f times its time",
                        c.label.c_str(), system, baseline, 100 * system / baseline, baseline / system);
            Spread s{value(c.system.run, kRatioMin), value(c.system.run, kRatioMedian),
                     value(c.system.run, kRatioMax)};
            const bool perRound = s.middle > 0;
            if (perRound) std::printf("; by round %.2f / %.2f / %.2f (min / median / max)", s.low, s.middle, s.high);
            std::printf("\n");
            if (c.goal > 0) {
                // A comparison without rounds has its overall share as all three.
                if (!perRound) s = {system / baseline, system / baseline, system / baseline};
                printPath(c.label, s, c.goal);
            }
        }
    }

private:
    double rate(const Rate& r) const { return value(r.run, r.counter); }
    double value(const std::string& run, const std::string& counter) const {
        const auto found = rates_.find({run, counter});
        return found == rates_.end() ? 0 : found->second;
    }

    std::vector<Comparison> comparisons_;
    std::map<std::pair<std::string, std::string>, double> rates_;
};

// Runs one round of the system's work and one of the baseline's per
// iteration, alternating which goes first, so that a change in the
// machine's load meets both alike. Each round does items units of work and
// returns the seconds it took by its own measure (a round may read its
// time from stamps rather than from the span of the call); the counters
// "class_per_s" and "raw_per_s" give the rates of each, and the ratio
// counters the shares round by round. reset runs after each round (to take
// away what the round stored).
template <class System, class Baseline, class Reset>
void alternateMeasuredRounds(benchmark::State& state, double items, System system, Baseline baseline, Reset reset) {
    double systemSeconds = 0, baselineSeconds = 0;
    std::vector<double> shares;
    const auto measured = [&reset](auto& work, double& total) {
        const double seconds = work();
        total += seconds;
        reset();
        return seconds;
    };
    bool systemFirst = true;
    for (auto _ : state) {
        double mine = 0, theirs = 0;
        if (systemFirst) {
            mine = measured(system, systemSeconds);
            theirs = measured(baseline, baselineSeconds);
        } else {
            theirs = measured(baseline, baselineSeconds);
            mine = measured(system, systemSeconds);
        }
        if (mine > 0) shares.push_back(theirs / mine);
        systemFirst = !systemFirst;
    }
    const double done = static_cast<double>(state.iterations()) * items;
    state.counters["class_per_s"] = done / systemSeconds;
    state.counters["raw_per_s"] = done / baselineSeconds;
    recordRatios(state, std::move(shares));
}

// The same, each round timed by the clock over its call; reset runs
// untimed.
template <class System, class Baseline, class Reset>
void alternateRounds(benchmark::State& state, double items, System system, Baseline baseline, Reset reset) {
    const auto timed = [](auto& work) {
        return [&work] {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    };
    alternateMeasuredRounds(state, items, timed(system), timed(baseline), std::move(reset));
}

template <class System, class Baseline>
void alternateRounds(benchmark::State& state, double items, System system, Baseline baseline) {
    alternateRounds(state, items, std::move(system), std::move(baseline), [] {});
}

// The main of a benchmark program: runs the benchmarks the command line
// selects, then prints the comparisons.
inline int runWithRatios(int argc, char** argv, std::vector<Comparison> comparisons) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zqtest
