// The names of a load's files on this node and its load-list entry.
#include "sqlusLoadFiles.h"

#include <string.h>

#include "sqleagent.h"

namespace {

// The load agent marks the entry of a load that failed so.
constexpr uint32_t kEntryFailed = 0x4;

}  // namespace

int sqlusLoadBaseName(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId, bool locationOnly,
                      char base[SQLU_NAME_SIZE]) {
    if (sqluReadLocFile(base, poolId, tableId, agent) == 0 && base[0]) return 0;
    base[0] = '\0';
    if (locationOnly) return SQLU_SQLCODE_TEMP_FILE;
    char path[SQLU_TEMP_PATH_SIZE] = {};
    if (sqluGetLoadTempPath(nullptr, 0, nullptr, agent, path, poolId, tableId, 0) != 0 || !path[0])
        return SQLU_SQLCODE_TEMP_FILE;
    memcpy(base, path, strlen(path) + 1);
    return 0;
}

int sqlusSuffixedName(const char* base, const char* suffix, char name[SQLU_NAME_SIZE]) {
    const size_t b = strnlen(base, SQLU_NAME_SIZE), s = strlen(suffix);
    if (b + s >= SQLU_NAME_SIZE) return SQLU_SQLCODE_TEMP_FILE;
    memcpy(name, base, b);
    memcpy(name + b, suffix, s + 1);
    return 0;
}

sqlusLoadEntryView sqlusFindLoadEntry(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t tableId) {
    sqlusLoadEntryView view;
    if (!agent || !agent->database) return view;
    SQLU_LOAD_LIST_ELEM* entry = nullptr;
    (void)sqlullstFind(agent->database, poolId, tableId, 0, &entry);
    if (entry) {
        // Copied while the list latch keeps the entry in the list.
        view.found = true;
        (void)sqloxltcEx(&entry->latch);
        view.running = !(entry->word2 & kEntryFailed);
        memcpy(view.progress, entry->progress, sizeof view.progress);
        (void)sqloxultEx(&entry->latch);
    }
    sqlullstRelease(agent->database);
    return view;
}
