/*
 * Tracks the milliseconds that remain of one agent wait: begin loads the configured value and
 * stamps the time, then step charges what has passed since the previous stamp.
 */
#include "agentwait.h"

#include <algorithm>
#include <cstdint>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "kernelreport.h"
#include "servercodes.h"

int startStopTimeout(ZQRC& rc) { return ZQConfiguration::getValueInt(COMP_RTK, kStartStopTimeoutRow, rc); }

ZQRC AgentWait::begin(const char* method, Reporter reporter) {
    ZQRC rc;
    const int timeout = startStopTimeout(rc);
    if (rc != 0) {
        logRunTimeError(rc, method, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kStartStopTimeoutRow});
        return rc;
    }
    if (timeout < 1) {
        const FailureTokens tokens{kStartStopTimeoutRow, ZQSTRING::number(timeout)};
        if (reporter == Reporter::Kernel)
            logKernelError(rc, method, srvcode::kAgentTimeoutTooShort, ZQSTRING(), 0, tokens);
        else
            logRunTimeError(rc, method, srvcode::kAgentTimeoutTooShort, ZQSTRING(), 0, tokens);
        return rc;
    }
    left_ = timeout;
    mark_.timeStamp();
    return rc;
}

void AgentWait::step() {
    const TimeStamp now;
    // A clock set back counts as no time elapsed.
    const long long seconds = static_cast<std::int32_t>(now - mark_);
    // With 30000 left, 12 seconds leave 18000; 40 would give -10000, so the floor of 0 keeps the
    // unsigned cast in left() from wrapping.
    if (seconds > 0) left_ = std::max(0LL, left_ - seconds * 1000);
    // Moves even after a clock set back, so the next step measures from the new time.
    mark_ = now;
}
