// Actions 26 (the load's history entries committed) and 30 (its MIN file
// and control files deleted), with the qualification both pass in restart
// recovery: only an entry whose objects still need it is acted on again.
// Action 15 comes before 30 in the queue and gives the objects the
// commit's LSN as their life LSN, so an object whose life LSN equals the
// LSN still qualifies: it is this commit's (a later load's files are never
// met here, restart replays only the entries a commit left undone).
#include <cstdio>
#include <cstring>
#include <string>

#include "sqluvhf.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqluvtl.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 525;
constexpr int kMinAttempts = 1000;
constexpr int kMinReportEvery = 20;
constexpr uint32_t kMinWaitMs = 1000;

int (*g_delete)(const char*, uint32_t) = sqlodelete;

SQLB_OBJECT_DESC slotObject(const uint8_t* slots, int n) {
    SQLB_OBJECT_DESC d{};
    sqluSlotObject(slots, n, &d);
    return d;
}

void diag(const char* text, int32_t number, intptr_t value) {
    (void)sqluReportErrToDiag(text, number, value, __LINE__, "sqluvtl3");
}

bool ownName(const std::string& name, const char* suffix, uint16_t pool, uint16_t table) {
    return loadFileNameAccepted(name.c_str(), suffix, pool, table);
}

std::string textAt(const uint8_t* entry, uint32_t at) {
    const char* p = reinterpret_cast<const char*>(entry + at);
    return std::string(p, strnlen(p, SQLU_FILES_NAME_SIZE));
}

// Step 1: the MIN file, waiting while another holds it.
void deleteMinFile(const std::string& name) {
    int attempts = 0;
    int rc = g_delete(name.c_str(), 0);
    while (rc == int(SQLO_SHARING_VIOLATION) && attempts < kMinAttempts) {
        sqlorest(kMinWaitMs);
        ++attempts;
        if (attempts % kMinReportEvery == 0)
            diag("Problem deleting min recovery file, retrying.", rc, attempts);
        rc = g_delete(name.c_str(), 0);
    }
    if (rc && rc != int(SQLO_NOT_FOUND) && rc != int(SQLO_SHARING_VIOLATION))
        diag("Error removing minimum recovery file.", rc, attempts);
    if (attempts >= kMinReportEvery) {
        if (rc == int(SQLO_SHARING_VIOLATION)) diag("Attempt to delete min recovery file failed.", rc, attempts);
        else diag("Re-try to delete min recovery file successful.", rc, attempts);
    }
}

int deleteFile(const std::string& name) {
    const int rc = g_delete(name.c_str(), 0);
    return rc == int(SQLO_NOT_FOUND) ? 0 : rc;
}

bool inRestart(sqle_agent_privatecb* agent) {
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    return view.utilityState == SQLE_UTILITY_RESTART;
}

}  // namespace

namespace sqluvtl {

bool loadFileNameAccepted(const char* name, const char* suffix, uint16_t pool, uint16_t table) {
    const size_t length = strnlen(name, SQLU_FILES_NAME_SIZE), n = std::strlen(suffix);
    if (length <= n || length >= SQLU_FILES_NAME_SIZE || std::memcmp(name + length - n, suffix, n) != 0) return false;
    const std::string base(name, length - n);
    return sqluCheckLocContent(base.c_str(), base.size() + 1, pool, table) == 0;
}

}  // namespace sqluvtl

extern "C" void sqluPendingSetDeleteHook(int (*remove)(const char*, uint32_t)) { g_delete = remove ? remove : sqlodelete; }

extern "C" int sqluPendingQualifies(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                    SQLD_RECOV_INFO* recovery) {
    const uint32_t count = get32(entry + SQLU_LIST_COUNT_AT);
    if (count > SQLU_LOAD_MAX_POOLS || (count == 0 && slotObject(entry, 0).objectId == 0)) {
        diag("Pending entry names too many table spaces or no object", SQLU_SQLCODE_NOT_HANDLED, count);
        return SQLU_SQLCODE_NOT_HANDLED;
    }
    ObjectList list;
    if (int rc = readObjectList(entry, &list)) return rc;
    for (uint32_t i = 0; i < list.poolCount; ++i) {
        int32_t status = 0, replay = 0;
        if (sqluCheckPoolReplay(agent, lsn, list.pools[i], &status, &replay, recovery) || !replay) continue;
        for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) {
            const SQLB_OBJECT_DESC o = slotObject(entry, n);
            if ((sqluSlotFlags(entry, n) & SQLU_SLOT_SKIP) || o.objectId == 0 || o.poolId != list.pools[i]) continue;
            int32_t objectReplay = 0, comparison = 0;
            if (checkObject(agent, *lsn, o, status, &objectReplay, &comparison, recovery, nullptr, 1, 0, 0) == 0 &&
                objectReplay && comparison >= 0)
                return 1;
        }
    }
    return 0;
}

extern "C" int sqluCommitLoadHistory(sqle_agent_privatecb* agent, const uint8_t* entry, uint32_t length,
                                     const SQLP_LSN* lsn, SQLD_RECOV_INFO* recovery) {
    const uint32_t ids = length >= SQLUVHF_EID_FIRST_AT ? get32(entry + SQLUVHF_EID_COUNT_AT) : 0;
    if (length < SQLUVHF_EID_FIRST_AT || ids > (length - SQLUVHF_EID_FIRST_AT) / SQLUVHF_EID_SIZE)
        return SQLU_RC_BAD_LOAD_RECORD;
    if (inRestart(agent)) {
        const int q = sqluPendingQualifies(agent, entry, lsn, recovery);
        if (q <= 0) return q;
    }
    SQLU_AGENT_VIEW view;
    sqluAgentView(agent, &view);
    if (const int rc = sqluvhfCommitLoadEntriesAt(view.folder, entry)) {
        char line[64];
        std::snprintf(line, sizeof line, "History write failed: %d", rc);
        traceLine(kFunction, 26, line);
    }
    return 0;
}

extern "C" int sqluDeleteLoadFiles(sqle_agent_privatecb* agent, const uint8_t* entry, const SQLP_LSN* lsn,
                                   SQLD_RECOV_INFO* recovery) {
    if (inRestart(agent)) {
        const int q = sqluPendingQualifies(agent, entry, lsn, recovery);
        if (q <= 0) return q;
    }
    const SQLB_OBJECT_DESC table = slotObject(entry, 0);
    const std::string base = textAt(entry, SQLU_FILES_BASE_AT), minName = textAt(entry, SQLU_FILES_MIN_AT);
    // The names come from a log record: nothing outside the load's own files is deleted.
    if (!ownName(base + ".CT1", ".CT1", table.poolId, table.objectId) ||
        !ownName(minName, ".min", table.poolId, table.objectId)) {
        diag("Temporary-file record names files outside the load's working folder; nothing deleted",
             SQLU_SQLCODE_TEMP_FILE, table.objectId);
        (void)sqluLogErrData("pending entry", entry, SQLU_FILES_MIN_AT + SQLU_FILES_NAME_SIZE, SQLT_LEVEL_ERROR);
        return SQLU_SQLCODE_TEMP_FILE;
    }
    deleteMinFile(minName);
    const int first = deleteFile(base + ".CT1");
    const int second = deleteFile(base + ".CT2");
    return first ? first : second;
}
