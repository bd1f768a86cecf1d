// Test support of the server's tests: a queue of the test in the logger's
// place, and the server's trace as captured text.
#pragma once

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZQLogMessage.h"
#include "ZQMessageQ.h"

// A queue of the test in the logger's place: the services file of the
// process names its port as "zqlogger", and the log folder (where an
// undelivered message goes) is the test's own. The kernel trace settings
// start afresh (level 1, no names); the configuration is left as it is.
class LoggerStandIn {
public:
    LoggerStandIn();
    ~LoggerStandIn();
    LoggerStandIn(const LoggerStandIn&) = delete;
    LoggerStandIn& operator=(const LoggerStandIn&) = delete;

    // The next message that arrived, waiting up to 10 s; false when none did.
    bool next(ZQLogMessage& message);
    // The messages that arrived before a marker sent now: a sender's
    // messages arrive in the order it sent them, so this is everything sent
    // so far.
    std::vector<ZQLogMessage> drain();
    unsigned port() const { return queue_.GetPort(); }
    const zqtest::ScratchFolder& folder() const { return folder_; }

private:
    zqtest::ScratchFolder folder_{"zqserver"};
    ZQMessageQ queue_;
};

// Standard output while it lives, as lines, with the stamps and thread ids of
// the trace lines ("ts=<stamp>: tid=<tid>" and "TimeStamp: <stamp>")
// replaced by "<ts>", "<tid>" and "<stamp>", so that lines compare exactly.
class CapturedTrace {
public:
    CapturedTrace();
    ~CapturedTrace();
    std::vector<std::string> lines();

private:
    bool capturing_ = true;
};
