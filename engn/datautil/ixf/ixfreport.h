// How the IXF readers report: every message through sqlulumw with the
// routine's name, the work area's sqlca and write flag 1, the result of the
// last write kept (a negative one replaces the reader's result), and entry,
// exit and data points traced under the routine's id.
#pragma once

#include <cstring>

#include "sqlt.h"
#include "sqluiiwa.h"

namespace ixf {

// The trace ids of the routines (component 21 in the high half).
inline constexpr uint32_t traceId(uint32_t function) { return (uint32_t(SQLU_COMPONENT) << 16) | function; }
inline constexpr uint32_t kTraceFetch = traceId(1901), kTraceApp = traceId(1902), kTraceHeader = traceId(1903),
                          kTraceTable = traceId(1904), kTraceColumns = traceId(1905), kTraceFront = traceId(1906),
                          kTraceAlloc = traceId(1907), kTraceAreas = traceId(1908),
                          kTraceRows = traceId(1909), kTraceEnd = traceId(1910);

// One routine's messages and trace.
class Reporter {
public:
    Reporter(Uiiwa* wa, const char* routine, uint32_t trace) : wa_(wa), routine_(routine), trace_(trace) {
        if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(trace_);
    }
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // A message without tokens, or with texts of the given lengths.
    void say(int32_t code) { say(code, 0, nullptr, nullptr); }
    void say(int32_t code, int32_t count, const uint16_t* lengths, const char* const* tokens) {
        sayWith(1, code, count, lengths, tokens);
    }
    // With the write flag given (a row warning passes the load's
    // row-warnings setting).
    void sayWith(int32_t writeFlag, int32_t code, int32_t count, const uint16_t* lengths, const char* const* tokens) {
        lastWrite_ = sqlulumw(wa_->loadCommon, code, count, lengths, tokens, routine_, wa_->sqlca, writeFlag);
    }
    // One text token of `length` bytes.
    void say1(int32_t code, const void* token, size_t length) {
        const uint16_t n = static_cast<uint16_t>(length);
        const char* t = static_cast<const char*>(token);
        say(code, 1, &n, &t);
    }
    void data(uint32_t probe, const void* bytes, size_t length) {
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(trace_, probe, length, bytes);
    }
    // The routine's result: a negative last write replaces it.
    int finish(int result) {
        if (lastWrite_ < 0) result = lastWrite_;
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(trace_, result);
        return result;
    }

private:
    Uiiwa* wa_;
    const char* routine_;
    uint32_t trace_;
    int lastWrite_ = 0;
};

// Passes over `count` bytes of a record's tail, buffer after buffer. When
// the input ends inside them (or another input begins) endOfInput is set,
// `endCode` is written and returned; a buffer call's failure is returned
// as it is (its callee reported it).
int passOver(Uiiwa* wa, Reporter& report, int64_t count, int32_t endCode);

}  // namespace ixf
