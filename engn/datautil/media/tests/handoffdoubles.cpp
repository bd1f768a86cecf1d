// Test doubles of the load's pre-parser and partition header calls, linked
// into the hand-off tests in place of their first slices: each answers
// what the test sets and counts its calls.
#include "handoffdoubles.h"

namespace handoffdouble {
std::vector<int> preparseAnswers;
std::vector<int> keepAnswers;
int preparseCalls = 0;
uint32_t headerLength = 0;  // the partition header at the start of a buffer
int skipCalls = 0, allocCalls = 0;
}  // namespace handoffdouble

using namespace handoffdouble;

extern "C" int sqlulppParse(int32_t, uint8_t, uint32_t, int32_t, SQLU_XFER_BUFFER*, uint8_t*, uint32_t* counter,
                            sqlumPreparseState*, int32_t* keepReceiver) {
    const size_t call = size_t(preparseCalls++);
    ++*counter;
    if (call < keepAnswers.size()) *keepReceiver = keepAnswers[call];
    return call < preparseAnswers.size() ? preparseAnswers[call] : 0;
}

extern "C" int sqlu_header_skip(SQLU_XFER_BUFFER* buffer, uint32_t* length) {
    ++skipCalls;
    *length = headerLength < buffer->used ? headerLength : buffer->used;
    buffer->used -= *length;
    buffer->data += *length;
    return 0;
}

extern "C" int sqlu_header_alloc(SQLU_XFER_BUFFER* buffer, uint32_t length) {
    ++allocCalls;
    buffer->used += length;
    buffer->data -= length;
    return 0;
}
