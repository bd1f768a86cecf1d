// The controls of the hand-off tests' doubles (handoffdoubles.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "sqluint.h"
#include "sqlumedia.h"

namespace handoffdouble {
extern std::vector<int> preparseAnswers;  // the pre-parser's answer per call (then 0)
extern std::vector<int> keepAnswers;      // the keep-receiver flag it sets per call
extern int preparseCalls;
extern uint32_t headerLength;
extern int skipCalls, allocCalls;
inline void reset() {
    preparseAnswers.clear();
    keepAnswers.clear();
    preparseCalls = 0;
    headerLength = 0;
    skipCalls = allocCalls = 0;
}
}  // namespace handoffdouble
