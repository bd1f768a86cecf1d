// The journal of the test agent and its daemon: one line per event
// appended to a file of mode 0600, so that tests and benchmarks see what
// the server sent and when. A line is the event's name, then tab-separated
// "key=value" fields: "mono" (steady clock) and "wall" (microseconds since
// the epoch) at receipt first. Tabs, line breaks and backslashes in values
// are written as \t, \n and \\. No password is ever written: texts that may
// hold one pass scrubbed(), and the texts that hold passwords in clear with
// no key to find them by (a program's argument string, the apply program's
// password file of a run-subscription request) are masked whole.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZQAgentMessage.h"
#include "ZQSTRING.h"

class AgentJournal {
public:
    using Fields = std::vector<std::pair<std::string, ZQSTRING>>;

    // Appends to the file (created 0600, never through a link); an empty
    // path keeps no journal. isOpen() tells whether the file could be opened.
    explicit AgentJournal(const std::string& path);
    ~AgentJournal();
    AgentJournal(const AgentJournal&) = delete;
    AgentJournal& operator=(const AgentJournal&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    void write(std::string_view event, const Fields& fields);
    // A request as received: its codes, step, edition, statements, the
    // sizes of its lists and the texts of the agent and command fields.
    void received(std::string_view event, const ZQAgentMessage& request);

private:
    int fd_ = -1;
    std::mutex mutex_;
};
