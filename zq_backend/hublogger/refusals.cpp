/*
 * Keeps one window per peer in a map: admit opens a window or counts in it, flush closes those
 * that are over, and both pass a closed window to summarise, which writes nothing for a count of
 * 0.
 */
#include "refusals.h"

#include "trace.h"

bool RefusalSummary::admit(const std::string& peer, Clock::TimePoint now) {
    auto found = peers_.find(peer);
    if (found != peers_.end() && now - found->second.start < kWindow) {
        ++found->second.counted;
        return false;
    }
    if (found != peers_.end()) summarise(peer, found->second);
    // Replacing the entry starts the new minute at now and puts its count back to 0.
    peers_[peer] = Window{.start = now};
    return true;
}

void RefusalSummary::flush(bool all, Clock::TimePoint now) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (!all && now - it->second.start < kWindow) {
            ++it;
            continue;
        }
        summarise(it->first, it->second);
        // erase gives the next entry, so the loop goes on without the removed one.
        it = peers_.erase(it);
    }
}

void RefusalSummary::summarise(const std::string& peer, const Window& window) {
    if (window.counted == 0) return;
    traceWrite("***** Log Server refused " + std::to_string(window.counted) + " more message(s) from " +
               (peer.empty() ? std::string("an unknown peer") : peer) +
               " within a minute of the one reported *****");
}
