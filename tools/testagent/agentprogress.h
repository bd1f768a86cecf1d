// The progress of the command the test agent's worker runs, shared with its
// receiving side, which answers queryStatus from it and sets the cancel.
#pragma once

#include <atomic>
#include <cstdint>

struct AgentProgress {
    std::atomic<std::int32_t> rows{0};
    std::atomic<std::int32_t> bytes{0};
    std::atomic<bool> cancelled{false};

    void restart() {
        rows = 0;
        bytes = 0;
        cancelled = false;
    }
};
