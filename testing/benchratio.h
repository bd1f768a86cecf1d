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
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchpath.h"
#include "benchpin.h"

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
inline const char* const kRatioRounds = "ratio_rounds";

// Records the shares of rounds (system rate / baseline rate) as the counters above.
inline void recordRatios(benchmark::State& state, std::vector<double> shares) {
    if (shares.empty()) return;
    const Spread s = spreadOf(std::move(shares));
    state.counters[kRatioMin] = s.low;
    state.counters[kRatioMedian] = s.middle;
    state.counters[kRatioMax] = s.high;
    state.counters[kRatioRounds] = double(s.rounds);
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
            // Round shares belong to a run that alternated the two sides;
            // a comparison of two runs has none of its own.
            Spread s;
            if (c.system.run == c.baseline.run)
                s = {value(c.system.run, kRatioMin), value(c.system.run, kRatioMedian), value(c.system.run, kRatioMax),
                     size_t(value(c.system.run, kRatioRounds))};
            const bool perRound = s.middle > 0;
            if (perRound) std::printf("; by round %.2f / %.2f / %.2f (min / median / max)", s.low, s.middle, s.high);
            std::printf("\n");
            if (c.goal > 0) {
                // A comparison without rounds has its overall share as all
                // three, and is measured in one round.
                if (!perRound) s = {system / baseline, system / baseline, system / baseline, 1};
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

// With BENCH_ROUNDS set in the environment, every round's two times go to
// standard error (before the console line of their benchmark), with the
// process's preemptions (involuntary context switches) and page faults on
// each side, and the time the host took from the program's processors in
// the round (their steal time, in the system's clock ticks), so that a slow
// round shows which side it slowed and whether the processor was taken.
struct RoundLog {
    static bool wanted() {
        static const bool on = std::getenv("BENCH_ROUNDS") != nullptr;
        return on;
    }
    struct Counts {
        long preempted = 0, faults = 0;
    };
    static Counts now() {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return {use.ru_nivcsw, use.ru_minflt + use.ru_majflt};
    }
    // Milliseconds of steal time so far on the processors the program was
    // started with.
    static double stolenMs() {
        std::FILE* stat = std::fopen("/proc/stat", "r");
        if (!stat) return 0;
        const std::vector<int>& mine = startProcessors();
        unsigned long long ticks = 0;
        char line[512];
        while (std::fgets(line, sizeof line, stat)) {
            int cpu = -1;
            unsigned long long v[8] = {};
            if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7]) == 9 &&
                std::find(mine.begin(), mine.end(), cpu) != mine.end())
                ticks += v[7];
        }
        std::fclose(stat);
        return 1e3 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    static void write(std::size_t round, bool systemFirst, double mine, double theirs, Counts mineCounts,
                      Counts theirCounts, double stolen) {
        std::fprintf(stderr,
                     "round %zu: system %.3f ms, baseline %.3f ms, share %.2f (%s first); preempted %ld / %ld, "
                     "faults %ld / %ld, stolen %.0f ms\n",
                     round, 1e3 * mine, 1e3 * theirs, mine > 0 ? theirs / mine : 0,
                     systemFirst ? "system" : "baseline", mineCounts.preempted, theirCounts.preempted,
                     mineCounts.faults, theirCounts.faults, stolen);
    }
};

// Runs rounds of the system's work beside the baseline's, one round per
// iteration, and records their rates and shares. A round is slices turns:
// in each, one slice of the system's work and one of the baseline's, which
// goes first alternating from turn to turn and from round to round; a
// side's time in the round is the sum of its slices. Each slice does items
// units of work and returns the seconds it took by its own measure (a slice
// may read its time from stamps rather than from the span of the call); the
// counters "class_per_s" and "raw_per_s" give the rates of each, and the
// ratio counters the shares round by round. reset runs after each slice
// (to take away what the slice stored).
//
// With one slice per round the two alternate round by round, so that a
// change in the machine's load meets both alike over the run. Where the
// machine's speed swings for tens or hundreds of milliseconds (a busy
// neighbour on a shared core or cache), several slices of a millisecond or
// so let each round meet the swing on both sides, and its share stays put.
template <class System, class Baseline, class Reset>
void slicedMeasuredRounds(benchmark::State& state, double items, int slices, System system, Baseline baseline,
                          Reset reset) {
    double systemSeconds = 0, baselineSeconds = 0;
    std::vector<double> shares;
    const bool logging = RoundLog::wanted();
    RoundLog::Counts mineCounts, theirCounts;
    const auto measured = [&reset, logging](auto& work, double& total, RoundLog::Counts& counts) {
        const RoundLog::Counts before = logging ? RoundLog::now() : RoundLog::Counts{};
        const double seconds = work();
        if (logging) {
            const RoundLog::Counts after = RoundLog::now();
            counts.preempted += after.preempted - before.preempted;
            counts.faults += after.faults - before.faults;
        }
        total += seconds;
        reset();
        return seconds;
    };
    bool roundSystemFirst = true;
    for (auto _ : state) {
        double mine = 0, theirs = 0;
        mineCounts = theirCounts = {};
        const double stolenBefore = logging ? RoundLog::stolenMs() : 0;
        bool systemFirst = roundSystemFirst;
        for (int slice = 0; slice < slices; ++slice, systemFirst = !systemFirst) {
            if (systemFirst) {
                mine += measured(system, systemSeconds, mineCounts);
                theirs += measured(baseline, baselineSeconds, theirCounts);
            } else {
                theirs += measured(baseline, baselineSeconds, theirCounts);
                mine += measured(system, systemSeconds, mineCounts);
            }
        }
        if (logging)
            RoundLog::write(shares.size(), roundSystemFirst, mine, theirs, mineCounts, theirCounts,
                            RoundLog::stolenMs() - stolenBefore);
        if (mine > 0) shares.push_back(theirs / mine);
        roundSystemFirst = !roundSystemFirst;
    }
    const double done = static_cast<double>(state.iterations()) * slices * items;
    state.counters["class_per_s"] = done / systemSeconds;
    state.counters["raw_per_s"] = done / baselineSeconds;
    recordRatios(state, std::move(shares));
}

// The same, each slice timed by the clock over its call; reset runs
// untimed.
template <class System, class Baseline, class Reset>
void slicedRounds(benchmark::State& state, double items, int slices, System system, Baseline baseline,
                  Reset reset) {
    const auto timed = [](auto& work) {
        return [&work] {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    };
    slicedMeasuredRounds(state, items, slices, timed(system), timed(baseline), std::move(reset));
}

// Runs the system's work and the baseline's in turns, untimed, until at
// least `at least` has passed (each once at the least): the first tenth of
// a second or so of a run on a processor that was idle goes slower, for
// both sides but not alike, and new sockets and threads pay their first
// use. Call it before the rounds.
template <class System, class Baseline>
void warmUp(std::chrono::milliseconds atLeast, System& system, Baseline& baseline) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + atLeast;
    do {
        system();
        baseline();
    } while (Clock::now() < until);
}

// Rounds of one slice each (slicedMeasuredRounds, slicedRounds).
template <class System, class Baseline, class Reset>
void alternateMeasuredRounds(benchmark::State& state, double items, System system, Baseline baseline, Reset reset) {
    slicedMeasuredRounds(state, items, 1, std::move(system), std::move(baseline), std::move(reset));
}

template <class System, class Baseline, class Reset>
void alternateRounds(benchmark::State& state, double items, System system, Baseline baseline, Reset reset) {
    slicedRounds(state, items, 1, std::move(system), std::move(baseline), std::move(reset));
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
