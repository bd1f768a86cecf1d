// Test support for benchmarks: latencies in milliseconds, each side's line
// of median, 99th percentile and maximum, and the line that compares two
// sides' medians.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace zqtest {

struct Latencies {
    std::vector<double> millis;

    // The latency at the quantile q (0 to 1) of the sorted samples; 0 without one.
    double at(double q) const {
        if (millis.empty()) return 0;
        std::vector<double> sorted = millis;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
    }
    double median() const { return at(0.5); }
    double max() const { return at(1); }

    void print(const char* side) const {
        std::printf("latency %-10s median %8.2f ms   p99 %8.2f ms   max %8.2f ms   (%zu requests)\n", side, median(),
                    at(0.99), max(), millis.size());
    }
};

// "<label>: the system's median is N times the baseline's (aim: at most A)";
// without an aim (0) the aim is left out.
inline void printMedianRatio(const char* label, const Latencies& system, const Latencies& baseline, double aim = 0) {
    if (system.millis.empty() || baseline.median() <= 0) {
        std::printf("%s: not measured\n", label);
        return;
    }
    std::printf("%s: the system's median is %.2f times the baseline's", label, system.median() / baseline.median());
    if (baseline.at(0.99) > 0) std::printf(", its p99 %.2f times", system.at(0.99) / baseline.at(0.99));
    if (aim > 0) std::printf(" (aim: a median at most %.2f)", aim);
    std::printf("\n");
}

}  // namespace zqtest
