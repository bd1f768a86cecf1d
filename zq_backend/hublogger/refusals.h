// How the logger reports the messages it refuses (a peer's garbage, a frame
// that is no message), so that a peer cannot fill the disk with reports: of
// each peer's refusals within a minute only the first is reported in full;
// the rest are counted and written as one summary line once the minute has
// passed (the logger looks while it waits for messages, and at the stop).
// The minute is one of the runtime's clock, which a test may scale.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "RuntimeClock.h"

class RefusalSummary {
public:
    using Clock = RuntimeClock;
    static constexpr auto kWindow = std::chrono::minutes(1);

    // Whether this refusal of the peer (its address; empty: not known) is
    // to be reported in full; otherwise it has been counted. Summarises the
    // peer's last minute first when that has passed.
    bool admit(const std::string& peer, Clock::TimePoint now = Clock::now());

    // Writes the summary line of every peer whose minute has passed, or of
    // every peer when all is true, and forgets them.
    void flush(bool all, Clock::TimePoint now = Clock::now());

private:
    struct Window {
        Clock::TimePoint start;
        unsigned counted = 0;
    };
    static void summarise(const std::string& peer, const Window& window);

    std::map<std::string, Window> peers_;
};
