// The history entries of a backup: the session list the agent builds as
// each medium begins, the entry text and operation type, and the entries
// written at the end of a backup that succeeded, one per session. The
// entries go in first; the automatic prune of a full database backup runs
// after them, so that a failing prune costs a warning, never the image.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imagenames.h"
#include "kvtexport.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqluhist.h"
#include "sqlubrun.h"

namespace {

// Turns a finished backup into history file entries. The session list is a linked list grown
// through sqluLinkNextHistFileEntry, walked by sqluRecordBackupHistory and given back by
// sqluFreeHistFileList. The entries of one backup share their times, logs, comment and table
// spaces; the object part, location and device type are worked out per session. The strings behind
// an entry stay owned here, as the entry holds only pointers to them.
constexpr uint32_t kFn = SQLUB_FN_HISTORY;
constexpr uint32_t kExcludedStates = 0x10 | 0x40;
// 0x30 contains the bit of 0x10, so the modes are compared as whole values; a bit test would take
// a delta for an incremental.
constexpr uint32_t kModeIncremental = 0x10, kModeDelta = 0x30;

// The length counts the closing null, so an empty string gives 1. The result points into s, which
// must outlive it and stay unchanged.
SQLUH_TEXT text(std::string& s) { return SQLUH_TEXT{s.data(), uint32_t(s.size() + 1), 0}; }

// The session's location text and device type.
void sessionLocation(const SQLU_BAGT_CB* cb, int32_t mediaIndex, std::string& location, char& deviceType) {
    // Both outputs are set before the first return, so an index below 1 or a missing media table
    // yields an empty location and a blank device type.
    location.clear();
    deviceType = ' ';
    if (mediaIndex < 1 || !cb->mediaTable) return;
    const uint32_t session = uint32_t(mediaIndex - 1);
    // Media threads follow three other entries and the buffer manipulators: with 4 manipulators,
    // media index 1 is session 0 and entry 7.
    const uint32_t entry = 3 + cb->bufManCount + session;
    if (cb->run && entry < cb->run->edus.size()) deviceType = cb->run->edus[entry].deviceType;
    const char* path =
        reinterpret_cast<const char*>(cb->mediaTable + uint64_t(session) * cb->mediaEntrySize + SQLU_MEDIA_NAME_AT);
    char out[SQLU_MEDIA_NAME_SIZE] = {};
    (void)sqluBuildBackupLocation(out, cb->mediaType == 'L' || cb->mediaType == 'S' ? path : "", cb->mediaType, 0, cb);
    location = out;
}

}  // namespace

// Only the head node keeps last and count, which makes appending possible without a walk. When
// memory runs out the list is left as it was.
extern "C" KVT_EXPORT int sqluLinkNextHistFileEntry(SQLU_SEQ_INFO** list, void*, int32_t sequence,
                                                    int32_t mediaIndex) {
    auto* node = new (std::nothrow) SQLU_SEQ_INFO();
    if (!node) return SQLUB_NO_MEMORY_RUN;
    node->sequence = sequence;
    node->mediaIndex = mediaIndex;
    if (!*list) {
        node->last = node;
        node->count = 1;
        *list = node;
        return 0;
    }
    SQLU_SEQ_INFO* head = *list;
    node->previous = head->last;
    head->last->next = node;
    head->last = node;
    ++head->count;
    return 0;
}

// Walks back from the tail, so the head, which holds the tail pointer, goes last. An empty list is
// accepted, and the cleared pointer makes a second call harmless.
extern "C" KVT_EXPORT int sqluFreeHistFileList(SQLU_SEQ_INFO** list, void*) {
    if (!list) return 0;
    SQLU_SEQ_INFO* node = *list ? (*list)->last : nullptr;
    while (node) {
        SQLU_SEQ_INFO* previous = node->previous;
        delete node;
        node = previous;
    }
    *list = nullptr;
    return 0;
}

// The alias is read up to 8 characters and needs no closing null. An online backup of SAMPLE in
// mode 0x30 gives "KVT BACKUP SAMPLE ONLINE" and type 'E'. withRf counts only for a restore.
void sqluBuildHistoryComment(int32_t restore, const char* alias, int32_t online, uint32_t mode, int32_t withRf,
                             std::string& comment, char& operationType) {
    const std::string name(alias, strnlen(alias, 8));
    if (!restore) {
        comment = "KVT BACKUP " + name + (online ? " ONLINE" : " OFFLINE");
        if (mode == kModeIncremental) operationType = online ? 'O' : 'I';
        else if (mode == kModeDelta) operationType = online ? 'E' : 'D';
        else operationType = online ? 'N' : 'F';
        return;
    }
    const bool incremental = mode == kModeIncremental;
    comment = "RESTORE " + name + (withRf ? " WITH RF" : " NO RF") + (incremental ? " INCR" : "");
    operationType = incremental ? (online ? 'O' : 'I') : (online ? 'N' : 'F');
}

// Returns 0 without writing anything if there is no database block, and a nonzero code if the log
// path or an insert fails.
int32_t sqluRecordBackupHistory(SQLU_BAGT_CB* cb) {
    auto* db = static_cast<sqle_dbcb*>(cb->dbcb);
    if (!db) return 0;
    const SQLU_BAPP_CB& r = cb->request;
    // The table spaces of the request, but for those in states 0x10 or 0x40.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < cb->tbspCount; ++i) {
        const SQLU_TBSP_ENTRY& e = cb->tbsp[i];
        uint32_t state = 0;
        // A table space is dropped only when its state was read and has an excluded bit; one with
        // no pool id (0xFFFF) or an unreadable state stays in the entry.
        if (db->globals && e.poolId != 0xFFFF && sqlbGetPoolState(db->globals, e.poolId, &state) == 0 &&
            (state & kExcludedStates))
            continue;
        names.emplace_back(e.name, strnlen(e.name, sizeof e.name));
    }
    // Built only once names is complete: growing names could move its strings and leave these
    // pointers dangling.
    std::vector<SQLUH_TEXT> pools;
    for (std::string& n : names) pools.push_back(text(n));
    std::string comment;
    char operationType = 'F';
    sqluBuildHistoryComment(0, cb->identity.alias, int32_t(r.online), r.incremental, 0, comment, operationType);
    char lastLog[16] = {};
    if (int rc = sqlp_get_log_filepath_for_lsn(cb->engineAgent, 1, lastLog)) return rc;
    char now[15] = {}, gmt[15] = {};
    sqluv_gen_timestamp(now, gmt, nullptr);
    // Without a run block the last log also stands as the first.
    std::string endTime(now), firstLog(cb->run ? cb->run->firstLog : lastLog), last(lastLog);
    SQLP_LSN lsn{};
    (void)sqlpGetHeadLSN(cb->engineAgent, &lsn);

    struct Session {
        int32_t sequence;
        int32_t mediaIndex;
    };
    std::vector<Session> sessions;
    for (const SQLU_SEQ_INFO* n = cb->run ? cb->run->sessions : nullptr; n; n = n->next)
        sessions.push_back({n->sequence, n->mediaIndex});
    // With no session recorded the backup still gets one entry, with sequence 0 and no location.
    if (sessions.empty()) sessions.push_back({0, 0});
    for (const Session& s : sessions) {
        // Holds 14 timestamp characters, three digits and the null: sequence 2 ends the part in
        // "002".
        char part[18];
        std::snprintf(part, sizeof part, "%.14s%03d", cb->backupTimestamp, s.sequence);
        std::string objectPart(part), location;
        char deviceType = ' ';
        if (s.mediaIndex) sessionLocation(cb, s.mediaIndex, location, deviceType);
        SQLUH_ENTRY_DATA data{};
        data.objectPart = text(objectPart);
        data.endTime = text(endTime);
        data.firstLog = text(firstLog);
        data.lastLog = text(last);
        data.location = text(location);
        data.comment = text(comment);
        std::memcpy(data.lsn, lsn.bytes, sizeof data.lsn);
        data.errorSqlca = &cb->errorRecord.ca;
        data.tablespaces = pools.empty() ? nullptr : pools.data();
        data.tablespaceCapacity = data.tablespaceCount = uint32_t(pools.size());
        data.operation = 'B';
        data.object = r.backupType == 3 ? 'P' : 'D';
        data.operationType = operationType;
        data.deviceType = deviceType;
        SQLUH_ENTRY entry{};
        entry.data = &data;
        // The first failure ends the loop and skips the prune; entries inserted for earlier
        // sessions are not taken back here.
        if (int rc = sqluhInsertSingle(db, &entry)) {
            (void)sqluSetErrInt(kFn, 10, 10, &cb->errorRecord, SQLUB_SYSTEM_ERROR, rc);
            // The caller gets a negative code even if the error record holds none.
            return cb->errorRecord.ca.sqlcode < 0 ? cb->errorRecord.ca.sqlcode : -1;
        }
    }
    // The automatic prune of a full database backup, after its entries.
    if (r.backupType == 0 && r.incremental == 0 && cb->errorRecord.ca.sqlcode == 0) {
        // The prune has its own sqlca, so its outcome cannot overwrite the backup's.
        sqlca pruned{};
        if (int rc = sqluhPrune(nullptr, 1, &pruned, db); rc || pruned.sqlcode < 0) {
            char token[16];
            std::snprintf(token, sizeof token, "%d", pruned.sqlcode ? int(pruned.sqlcode) : rc);
            (void)sqluSetErrName(kFn, 20, 20, &cb->errorRecord, SQLUB_HISTORY_WARNING, token);
        }
    }
    return 0;
}
