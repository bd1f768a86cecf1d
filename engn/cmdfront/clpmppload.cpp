// The partitioned load's report: the agents' lines, the count of the load
// agents that succeeded, the figures of the type-1 agents and the row
// totals, each line made from a message of kvtclp.mo and handed to a sink
// of the caller. Everything lives on the caller's stack.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clpapi.h"
#include "clpfront.h"
#include "clptrace.h"
#include "kvtexport.h"
#include "sqlag.h"
#include "sqlomsg.h"

namespace {

// The word buffers are zeroed and one byte longer than the size passed for the lookup, so a word
// that fills all 79 bytes is still terminated.
constexpr int kWordSize = 80, kWordMax = 79, kLineSize = 4096;
constexpr int32_t kStatusWords[] = {10264, 10268, 10270, 10266, 10269};  // W1 to W5
enum : int32_t {
    kMsgSeparator = 10251,
    kMsgHeader = 10250,
    kMsgAgentCounts = 10258,
    kMsgType1Header = 10259,
    kMsgU1 = 10260,
    kMsgU2 = 10261,
    kMsgU3 = 10262,
    kMsgTotalsHeader = 10263,
};
// The agent lines by agent type 0 to 4; another type shares the last.
constexpr int32_t kAgentLines[] = {10252, 10253, 10254, 10256, 10255, 10257};
// The totals T1 to T6 and their messages.
constexpr int32_t kTotalLines[] = {4051, 4052, 4057, 4055, 4058, 4056};
constexpr int32_t kStateLoadCompleted = 0x20, kStateLoadRestart = 0x40;
constexpr uint32_t kProbePrepare = 1;

// Pairs the current sink with the caller's argument. The sink can be exchanged halfway through the
// report while the argument stays the same, so both sinks receive the same value.
class Report {
public:
    Report(clpb_sink_fn sink, int32_t arg) : m_sink(sink), m_arg(arg) {}
    // One message with its tokens to the sink: its answer.
    int32_t send(int32_t message, int32_t block_end, const std::vector<std::string>& tokens = {}) {
        sqlca ca{};
        std::memset(ca.sqlstate, ' ', sizeof ca.sqlstate);
        sqlags_string strings[15] = {};
        for (size_t i = 0; i < tokens.size() && i < 15; ++i)
            strings[i] = {static_cast<uint16_t>(tokens[i].size()), tokens[i].c_str()};
        // A message that cannot be prepared is only traced. The line is still formatted from what
        // the sqlca holds and sent, so the report keeps its sequence of lines and block ends.
        if (sqlage_prepare_sqlca(&ca, static_cast<int32_t>(tokens.size()), message, strings) != 0)
            clp_trace_text(kProbePrepare, "FPSYSERR: a report line's message could not be prepared");
        char line[kLineSize] = {};
        (void)sqlaintp_api(line, sizeof line, 0, kClpCatalogue, &ca);
        // The line lives on this call's stack, so a sink that wants to keep the text must copy it
        // before it returns.
        return m_sink(line, m_arg, block_end, 0);
    }
    int32_t empty(int32_t block_end) { return m_sink("", m_arg, block_end, 0); }
    void to(clpb_sink_fn sink) { m_sink = sink; }

private:
    clpb_sink_fn m_sink;
    int32_t m_arg;
};

// The value goes through a variadic call, so its type must match the format exactly; that is why
// callers cast to long for "%ld". The longest value, a 64-bit number of 20 digits, fits the 32
// bytes.
std::string formatted(const char* format, auto value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string u64(uint64_t value) { return formatted("%" PRIu64, value); }

// The state refines the word for agents of type 0 only, and it is compared as a whole value, not
// as bits. With state 0x40, a code of 0 gives words[2] and a negative code words[4]; with 0x20, a
// negative code gives words[3]. Positive codes count as success.
const char* statusWord(const clpb_agent_status& a, const char (&words)[5][kWordSize]) {
    if (a.sqlcode < 0) {
        if (a.agent_type == 0 && a.state == kStateLoadCompleted) return words[3];
        if (a.agent_type == 0 && a.state == kStateLoadRestart) return words[4];
        return words[1];
    }
    return a.agent_type == 0 && a.state == kStateLoadRestart ? words[2] : words[0];
}

// Leaves the enclosing function with the sink's answer as soon as it is not 0, so a sink can stop
// the report at any line.
#define SEND(call)                          \
    do {                                    \
        if (int32_t rc_ = (call)) return rc_; \
    } while (0)

// The adjusted form adds u2 to T1, T4 and T6 in the caller's record itself, so the plain block has
// to be sent before it. With u2 = 5, a T1 of 100 is reported first as 100 and then as 105.
int32_t totalsBlock(Report& out, clpb_load_totals& totals, bool adjusted, uint64_t u2) {
    if (adjusted) {
        // The caller's record keeps the adjusted totals.
        if (u2 != 0)
            for (int t : {0, 3, 5}) totals.total[t] += u2;
        SEND(out.empty(1));
    } else {
        SEND(out.send(kMsgTotalsHeader, 0));
    }
    for (int t = 0; t < 6; ++t) SEND(out.send(kTotalLines[t], t == 5 ? 1 : 0, {u64(totals.total[t])}));
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int32_t clpb_mppload_sendmsgs(
    clpb_load_totals* totals, const clpb_load_result* result, clpb_sink_fn sink, clpb_sink_fn alt_sink, int32_t sink_arg,
    int16_t mode) {
    char words[5][kWordSize] = {};
    int looked = 0;
    for (int i = 0; i < 5; ++i) {
        looked = sqlogmsg(kClpCatalogue, kStatusWords[i], nullptr, nullptr, words[i], kWordMax, nullptr, 0, 0, 0);
        if (looked < 0) return looked;
    }
    // The smaller of the two counts bounds the walk over the agents. When it is 0, nothing is sent
    // and the last lookup's answer is returned.
    const uint32_t n = result->count1 < result->count2 ? result->count1 : result->count2;
    if (n == 0) return looked;
    const bool summary = mode == 0 || mode == 2 || mode == 3;

    // With an alternative sink, the whole report up to the plain totals goes there, and the main
    // sink gets only the adjusted totals. Without one, the main sink gets everything and the
    // totals stay unadjusted.
    Report out(alt_sink ? alt_sink : sink, sink_arg);
    SEND(out.empty(1));
    SEND(out.send(kMsgHeader, 0));
    bool type1 = false;
    int64_t loadAgents = 0, succeeded = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const clpb_agent_status& a = result->agents[i];
        if (a.agent_type == 1) type1 = true;
        // Types outside 0 to 4, such as -1 or 7, use index 5, the last entry of kAgentLines.
        const int type = a.agent_type >= 0 && a.agent_type <= 4 ? a.agent_type : 5;
        SEND(out.send(kMsgSeparator, 0));
        // The precision pads with zeros: partition 7 becomes "007", code -954 becomes "-00000954"
        // and code 0 "+00000000".
        SEND(out.send(kAgentLines[type], 0,
                      {formatted("%3.3hd", a.partition), formatted("%+8.8ld", static_cast<long>(a.sqlcode)),
                       statusWord(a, words)}));
        if (a.agent_type == 0) {
            ++loadAgents;
            if (a.sqlcode >= 0) ++succeeded;
        }
    }
    // This separator ends the block only when no agent counts follow; otherwise the separator
    // after the counts does.
    SEND(out.send(kMsgSeparator, summary ? 0 : 1));
    if (summary) {
        SEND(out.send(kMsgAgentCounts, 0, {formatted("%ld", static_cast<long>(succeeded)), formatted("%ld", static_cast<long>(loadAgents))}));
        SEND(out.send(kMsgSeparator, 1));
    }
    if (type1) {
        SEND(out.send(kMsgType1Header, 0));
        SEND(out.send(kMsgU1, 0, {u64(result->u1)}));
        SEND(out.send(kMsgU2, 0, {u64(result->u2)}));
        SEND(out.send(kMsgU3, 1, {u64(result->u3)}));
    }
    if (summary) {
        if (alt_sink) {
            SEND(totalsBlock(out, *totals, false, result->u2));
            out.to(sink);
            SEND(totalsBlock(out, *totals, true, result->u2));
        } else {
            out.to(sink);
            SEND(totalsBlock(out, *totals, false, result->u2));
        }
    }
    return 0;
}
