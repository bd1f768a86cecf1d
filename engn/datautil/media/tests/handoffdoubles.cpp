// Test doubles of the load's pre-parser, partition header calls and
// client-data reader, linked into the hand-off tests in place of their
// first slices: each answers what the test sets and counts its calls.
#include "handoffdoubles.h"

#include <cstring>

#include "kvtnumbers.h"

namespace handoffdouble {
std::vector<int> preparseAnswers;
std::vector<int> keepAnswers;
int preparseCalls = 0;
uint32_t headerLength = 0;  // the partition header at the start of a buffer
int skipCalls = 0, allocCalls = 0;
}  // namespace handoffdouble

using namespace handoffdouble;

extern "C" int sqlulppParse(int32_t, uint8_t, uint32_t, int32_t, SQLU_XFER_BUFFER*, sqlulppPiece*, sqlulppCarry* carry,
                            sqlusRecordBoundary*, int32_t*) {
    const size_t call = size_t(preparseCalls++);
    // What the test asks for: a partial record left in the carry area or not.
    if (call < keepAnswers.size()) carry->present = uint32_t(keepAnswers[call]);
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

namespace remotedouble {
int openAnswer = 0, nextFileAnswer = 0, failGetAt = -1, failGetAnswer = 0;
std::vector<uint8_t> clientData;
int openCalls = 0, closeCalls = 0, nextFileCalls = 0, getCalls = 0;
size_t served = 0;
}  // namespace remotedouble

extern "C" int sqlulRemOpenQueue(SQLU_REMLD_CB*) {
    ++remotedouble::openCalls;
    remotedouble::served = 0;
    return remotedouble::openAnswer;
}

extern "C" int sqlulRemCloseQueue(SQLU_REMLD_CB*) {
    ++remotedouble::closeCalls;
    return 0;
}

extern "C" int sqlulRemNextFile(SQLU_REMLD_CB*) {
    ++remotedouble::nextFileCalls;
    return remotedouble::nextFileAnswer;
}

extern "C" int sqlulRemGetData(SQLU_REMLD_CB*, uint32_t count, void* destination, uint32_t* copied) {
    using namespace remotedouble;
    *copied = 0;
    if (getCalls++ == failGetAt) return failGetAnswer;
    const size_t left = clientData.size() - served;
    if (left == 0) return SQLO_END_OF_FILE;
    const size_t n = left < count ? left : count;
    std::memcpy(destination, clientData.data() + served, n);
    served += n;
    *copied = uint32_t(n);
    return 0;
}
