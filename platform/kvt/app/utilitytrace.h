// The trace of the utility calls, under the utilities' trace word: entry,
// the alias and the user as data (never a password), and exit with the
// call's result and SQL code.
#pragma once

#include <cstdint>

#include "sqlca.h"

namespace kvt::app {

inline constexpr int kUtilityTraceWord = 21;
inline constexpr uint32_t kTraceBackup = 0x00150501, kTraceRestore = 0x00150502, kTraceRollforward = 0x00150503,
                          kTraceLoad = 0x00150504, kTraceQuiesce = 0x00150505, kTraceReorg = 0x00150506,
                          kTraceStatistics = 0x00150507, kTraceHistoryOpen = 0x00150508,
                          kTraceHistoryNext = 0x00150509, kTraceHistoryClose = 0x0015050A,
                          kTraceHistoryUpdate = 0x0015050B, kTraceHistoryPrune = 0x0015050C,
                          kTraceArchiveLog = 0x0015050D, kTraceLoadQuery = 0x0015050E;

class UtilityTrace {
public:
    // `name` is the alias or the table; `user` may be null.
    UtilityTrace(uint32_t id, const char* name, const char* user);
    // Traces the exit and hands the result back.
    int result(int rc, const sqlca* ca);

private:
    uint32_t m_id;
};

}  // namespace kvt::app
