// The script of the test agent and its daemon: canned answers where an
// outside system would be needed, and faults injected per command code. A
// text file, one instruction per line, "#" starts a comment:
//
//   <code> reply [rows=N] [bytes=N] [status=TEXT]   answer success, no work
//   <code> error N [token ...]     answer with code N and the tokens
//   <code> warning                 answer with the warning flag set
//   <code> delay MS                wait MS milliseconds before answering
//   <code> rowdelay MS             wait MS milliseconds per row moved
//   <code> never                   do not answer
//   <code> exit                    end the process before answering
//   <code> first N                 first answer with sub command N
//   <code> asrequest               answer marked as a request
//   <code> cancelok                once cancelled, answer success with the counts so far
//   notice error N | cancel | none | crash | delay MS   the start notice
//   spawn error N | asrequest | never | delay MS  the daemon's spawn reply
//
// <code> is an agent command code (0 to 49). Several lines for one code add up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ZQSTRING.h"

struct CodeScript {
    bool canned = false;
    int rows = 0;
    int bytes = 0;
    ZQSTRING status;
    int error = 0;
    std::vector<ZQSTRING> tokens;
    bool warning = false;
    unsigned delayMs = 0;
    unsigned rowDelayMs = 0;
    bool never = false;
    bool exitFirst = false;
    int firstOther = -1;
    bool asRequest = false;
    bool cancelOk = false;
};

// The start notice: a failure code, command 3 instead of 23, none at all,
// none because the agent crashes first, or sent late.
struct NoticeScript {
    int error = 0;
    bool cancel = false;
    bool none = false;
    bool crash = false;
    unsigned delayMs = 0;
};

// The daemon's spawn reply.
struct SpawnScript {
    int error = 0;
    bool asRequest = false;
    bool never = false;
    unsigned delayMs = 0;
};

class AgentScript {
public:
    // Reads the script; false with the reason (and line number) in error
    // for a line it does not understand.
    bool load(const std::string& path, std::string& error);

    // What the script says about the code; null when it says nothing.
    const CodeScript* forCode(int code) const;
    const NoticeScript& notice() const { return notice_; }
    const SpawnScript& spawn() const { return spawn_; }

private:
    bool parseLine(const std::vector<std::string>& words);
    bool parseCode(CodeScript& code, const std::vector<std::string>& words);
    bool parseNotice(const std::vector<std::string>& words);
    bool parseSpawn(const std::vector<std::string>& words);

    std::map<int, CodeScript> codes_;
    NoticeScript notice_;
    SpawnScript spawn_;
};
