// The start/stop time-out of one wait for an agent: AGENTSTARTSTOPTO of
// component RTK, in milliseconds, read when the wait begins so that a
// changed value takes effect at the next start or stop. After each message
// taken, the time left shrinks by the whole seconds elapsed since the last
// step (never below 0, which then means "do not wait").
#pragma once

#include "TimeStamp.h"
#include "ZQRC.h"

inline constexpr const char* kStartStopTimeoutRow = "AGENTSTARTSTOPTO";

// The time-out as configured: rc set (not reported) and -1 when it cannot
// be read.
int startStopTimeout(ZQRC& rc);

class AgentWait {
public:
    // Which reporter tells a time-out below 1 (7102): the start notice's
    // wait reports it as the kernel's error, the others as a run-time error.
    enum class Reporter { Kernel, RunTime };

    // Reads the time-out: 7101 when it cannot be read, 7102 when it is
    // below 1, both reported under method.
    ZQRC begin(const char* method, Reporter reporter);
    unsigned left() const { return static_cast<unsigned>(left_); }
    void step();

private:
    long long left_ = 0;
    TimeStamp mark_;
};
