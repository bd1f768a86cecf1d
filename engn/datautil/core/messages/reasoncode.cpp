// The reason-code rule of the load steps, and the probe field of an sqlca.
#include <cstring>

#include "sqluint.h"
#include "sqlz.h"

extern "C" void sqluCopyProbe(char* field, const char* probe) {
    if (!field || !probe) return;
    const size_t length = strnlen(probe, SQLU_PROBE_SIZE);
    std::memset(field, ' ', SQLU_PROBE_SIZE);
    std::memcpy(field, probe, length);
}

extern "C" void sqluMapReasonCode(sqle_agent_privatecb* agent, sqlca* ca, const char* probe, int32_t code) {
    if (!ca || ca->sqlcode < 0) return;  // the first failure stays
    // An interrupt a step noticed is the utility's interrupt, no system error.
    constexpr int32_t kSqlInterrupted = -3005;
    if (sqlzIsMemoryShortage(code) || code == SQLU_RC_INTERRUPTED) {
        sqlegsca(code == SQLU_RC_INTERRUPTED ? kSqlInterrupted : SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, probe);
        return;
    }
    sqlzerdm(agent, ca, probe, code);
    if (ca->sqlcode == 0) (void)sqlulers(ca, probe, code);
}
