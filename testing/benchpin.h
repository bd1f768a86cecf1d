// Test support for benchmarks: threads pinned to processors, so that the
// system and its baseline run their threads on the same processors round
// after round. Left to the scheduler, a thread started for a round lands
// beside its peer or apart from it as it happens, and a round's rate swings
// with that placement more than with the code it measures.
//
// Processors are numbered by their position in the set the process was
// started with (`taskset -c 11-14`: position 0 is processor 11), counted
// round that set, so a layout fits any number of processors.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <vector>

namespace zqtest {

// The processors the process may run on, in ascending order, as it was
// started (read once, before any thread is pinned).
inline const std::vector<int>& startProcessors() {
    static const std::vector<int> processors = [] {
        std::vector<int> all;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int p = 0; p < CPU_SETSIZE; ++p)
                if (CPU_ISSET(p, &set)) all.push_back(p);
        return all;
    }();
    return processors;
}

// Pins the calling thread to the processor at position (counted round the
// start set); a negative position gives it the whole start set back.
inline void pinThisThread(int position) {
    const std::vector<int>& processors = startProcessors();
    if (processors.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (position < 0) {
        for (const int p : processors) CPU_SET(p, &set);
    } else {
        CPU_SET(processors[static_cast<std::size_t>(position) % processors.size()], &set);
    }
    (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// Pins the calling thread for its scope, then gives it the whole start set
// back: threads it starts meanwhile inherit the pin.
class PinnedScope {
public:
    explicit PinnedScope(int position) { pinThisThread(position); }
    ~PinnedScope() { pinThisThread(-1); }
    PinnedScope(const PinnedScope&) = delete;
    PinnedScope& operator=(const PinnedScope&) = delete;
};

}  // namespace zqtest
