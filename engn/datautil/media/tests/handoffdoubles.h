// The controls of the hand-off tests' doubles (handoffdoubles.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "sqluint.h"
#include "sqlulppState.h"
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

// The client-data reader's double: it serves `clientData` in pieces of at
// most what is asked, then the end of the file; each answer can be set.
namespace remotedouble {
extern int openAnswer;                // sqlulRemOpenQueue
extern int nextFileAnswer;            // sqlulRemNextFile
extern int failGetAt, failGetAnswer;  // the sqlulRemGetData call (0-based) that fails, and how
extern std::vector<uint8_t> clientData;
extern int openCalls, closeCalls, nextFileCalls, getCalls;
inline void reset() {
    openAnswer = nextFileAnswer = 0;
    failGetAt = -1;
    failGetAnswer = 0;
    clientData.clear();
    openCalls = closeCalls = nextFileCalls = getCalls = 0;
}
}  // namespace remotedouble
