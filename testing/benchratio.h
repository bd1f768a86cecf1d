// Test support: the report of a benchmark program that measures the system
// beside a baseline doing the same work. The console report as usual, then
// one line per comparison: both rates, the system's share of the baseline's
// rate, and how many times the baseline's time the system takes. Needs
// Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zqtest {

// A rate that a run reports: one of its counters, Google Benchmark's
// "items_per_second" (SetItemsProcessed) unless another is named. The run
// is named as the console report shows it.
struct Rate {
    std::string run;
    std::string counter = "items_per_second";
};

// The system's rate against the baseline's, under a label of its own.
struct Comparison {
    std::string label;
    Rate system;
    Rate baseline;
};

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
            std::printf("%s: %.0f against %.0f per second, %.3g%% of the baseline's rate, %.2f times its time\n",
                        c.label.c_str(), system, baseline, 100 * system / baseline, baseline / system);
        }
    }

private:
    double rate(const Rate& r) const {
        const auto found = rates_.find({r.run, r.counter});
        return found == rates_.end() ? 0 : found->second;
    }

    std::vector<Comparison> comparisons_;
    std::map<std::pair<std::string, std::string>, double> rates_;
};

// Runs one round of the system's work and one of the baseline's per
// iteration, alternating which goes first, so that a change in the
// machine's load meets both alike. Each round does items units of work; the
// counters "class_per_s" and "raw_per_s" give the rates of each. reset runs
// untimed after each round (to take away what the round stored).
template <class System, class Baseline, class Reset>
void alternateRounds(benchmark::State& state, double items, System system, Baseline baseline, Reset reset) {
    using Clock = std::chrono::steady_clock;
    double systemSeconds = 0, baselineSeconds = 0;
    const auto timed = [&reset](auto& work, double& total) {
        const Clock::time_point start = Clock::now();
        work();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        reset();
    };
    bool systemFirst = true;
    for (auto _ : state) {
        if (systemFirst) {
            timed(system, systemSeconds);
            timed(baseline, baselineSeconds);
        } else {
            timed(baseline, baselineSeconds);
            timed(system, systemSeconds);
        }
        systemFirst = !systemFirst;
    }
    const double done = static_cast<double>(state.iterations()) * items;
    state.counters["class_per_s"] = done / systemSeconds;
    state.counters["raw_per_s"] = done / baselineSeconds;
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
