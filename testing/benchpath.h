// Test support for benchmarks: the spread of a system's share of its
// baseline's rate over alternating rounds (min / median / max), and the
// "path:" line that scripts/bench collects from every benchmark program:
//   path: <label> | <min> / <median> / <max> | goal <goal> | met|below
// A path meets its goal when the median reaches it and no round falls below
// 90% of it; a path measured in one round says "one round" instead, since
// one round cannot show that.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zqtest {

struct Spread {
    double low = 0, middle = 0, high = 0;
    size_t rounds = 0;
};

inline Spread spreadOf(std::vector<double> shares) {
    if (shares.empty()) return {};
    std::sort(shares.begin(), shares.end());
    const size_t n = shares.size();
    return {shares.front(), n % 2 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2, shares.back(), n};
}

inline bool meets(const Spread& s, double goal) { return s.middle >= goal && s.low >= 0.9 * goal; }

inline const char* verdict(const Spread& s, double goal) {
    if (s.rounds < 2) return "one round";
    return meets(s, goal) ? "met" : "below";
}

inline void printPath(const std::string& label, const Spread& s, double goal) {
    std::printf("path: %s | %.2f / %.2f / %.2f | goal %.2f | %s\n", label.c_str(), s.low, s.middle, s.high, goal,
                verdict(s, goal));
}

}  // namespace zqtest
