// The log's calls: LSN arithmetic, the log of a database (opened, restarted
// when it was not closed consistent, closed), log file names, the modes.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqlz.h"
#include "txnlog.h"
#include "agentregistry.h"
#include "sqleagent.h"

namespace kvt::txn {

namespace {

struct Logs {
    std::mutex mutex;
    std::map<const SQLD_DATABASE*, std::unique_ptr<LogDatabase>> byDatabase;
};

Logs& logs() {
    static auto* l = new Logs;  // outlives every database
    return *l;
}

// The same database folder, written with or without a closing separator
// (the utilities pass "<folder>/").
bool sameFolder(const std::string& open, const char* asked) {
    std::string_view a(asked);
    while (a.size() > 1 && a.back() == '/') a.remove_suffix(1);
    return open == a;
}

// A database waiting for its roll-forward: its log goes on at the end of
// its files. The records after the restored image are the roll-forward's
// to replay; restart never replays them (the pages are the image's).
int openAtEnd(LogDatabase& ldb) {
    kvt::log::Log& log = *ldb.log;
    const kvt::log::Control c = log.control();
    const kvt::log::ScanResult scan = kvt::log::scanRecords(
        c.headPosition, c.nextPosition, [&](uint64_t n, uint8_t* page) { return log.readPage(n, page); },
        [&](const kvt::log::Record& r) {
            log.seeUnit(r.header.unit);
            return true;
        });
    if (scan.damaged) {
        logError(kLogCalls, 60, "The log of a database pending roll-forward is damaged: " + scan.why);
        return SQLP_LOG_DAMAGED;
    }
    if (int rc = log.wipe(scan.end / kvt::log::kPageData, scan.staleTo)) return rc;
    log.start(scan.end);
    return 0;
}

// `state`, when given, is the database state the open starts from and
// writes with its control (one write instead of two).
int openLog(SQLD_DATABASE* db, bool forceRestart, const uint32_t* state = nullptr) {
    if (!db || !db->globals) return SQLP_LOG_NOT_OPEN;
    if (logOf(db)) return 0;
    auto ldb = std::make_unique<LogDatabase>();
    ldb->db = db;
    if (int rc = kvt::log::Log::open(db->folder, ldb->log)) {
        logError(kLogCalls, 10, "The log of " + db->folder + " cannot be opened: " + std::to_string(rc));
        return rc;
    }
    if (state) ldb->log->presetState(*state);
    attachHooks(*ldb);
    LogDatabase* opened = ldb.get();
    {
        // Known before restart: its hooks may write records on the restart's agent.
        std::lock_guard<std::mutex> g(logs().mutex);
        logs().byDatabase[db] = std::move(ldb);
    }
    const uint32_t flags = opened->log->flags();
    int rc = 0;
    // A database restore has begun and has not installed its image's log control.
    if (opened->log->control().backupPending == SQLP_DB_STATE_RESTORE_PENDING) rc = SQLP_RESTORE_PENDING;
    else if (opened->log->control().backupPending == SQLP_DB_STATE_ROLLFORWARD_PENDING) rc = openAtEnd(*opened);
    else if (forceRestart || !(flags & SQLP_LFH_CONSISTENT) || (flags & SQLP_LFH_BAD)) rc = restart(*opened);
    else opened->log->start(opened->log->control().nextPosition);
    if (rc == 0) rc = opened->log->prepareFiles();
    // In use: a crash from now on is met by a restart.
    if (rc == 0) rc = opened->log->writeControl(opened->log->flags() & ~uint32_t(SQLP_LFH_CONSISTENT));
    if (rc) {
        detachHooks(*opened);
        std::lock_guard<std::mutex> g(logs().mutex);
        logs().byDatabase.erase(db);
    }
    return rc;
}

// No one is connected: what the cache holds is written and, with no unit
// owning a page and the database sound, the control says closed consistent.
int markIdle(LogDatabase& ldb) {
    int rc = ldb.log->flushBefore(~uint64_t(0));
    if (rc == 0) rc = settleDeferred(ldb);  // closed consistent: no page rests on the log's images
    bool open;
    {
        std::lock_guard<std::mutex> g(ldb.ownersMutex);
        open = !ldb.owners.empty();
    }
    const uint32_t consistent = rc == 0 && !open && !ldb.bad ? uint32_t(SQLP_LFH_CONSISTENT) : 0;
    const int written = ldb.log->writeControl((ldb.log->flags() & ~uint32_t(SQLP_LFH_CONSISTENT)) | consistent);
    return rc ? rc : written;
}

}  // namespace

LogDatabase* logOf(const SQLD_DATABASE* db) {
    std::lock_guard<std::mutex> g(logs().mutex);
    auto it = logs().byDatabase.find(db);
    return it == logs().byDatabase.end() ? nullptr : it->second.get();
}

LogDatabase* logOfAgent(const void* agent) { return agent ? logOf(kvt::dm::databaseOf(agent)) : nullptr; }

}  // namespace kvt::txn

using namespace kvt::txn;

extern "C" KVT_EXPORT uint64_t kvtLogPositionOfLsn(uint64_t lsn) { return kvt::log::positionOfLsn(lsn); }
extern "C" KVT_EXPORT uint64_t kvtLogLsnOfPosition(uint64_t position) { return kvt::log::lsnOfPosition(position); }

extern "C" KVT_EXPORT int sqlpalsn(SQLP_LSN* out, const SQLP_LSN* lsn, uint64_t bytes) {
    if (!out || !lsn) return SQLP_LOG_RECORD_NOT_VALID;
    const uint64_t to = kvt::log::lsnOfPosition(kvt::log::positionOfLsn(kvt::log::lsnValue(*lsn)) + bytes);
    if (to >> 48) return SQLP_LOG_RECORD_NOT_VALID;
    *out = kvt::log::toLsn(to);
    return 0;
}

extern "C" KVT_EXPORT int sqlpdlsn(SQLP_LSN* out, const SQLP_LSN* lsn, uint64_t bytes) {
    if (!out || !lsn) return SQLP_LOG_RECORD_NOT_VALID;
    const uint64_t from = kvt::log::positionOfLsn(kvt::log::lsnValue(*lsn));
    *out = kvt::log::toLsn(kvt::log::lsnOfPosition(from > bytes ? from - bytes : 0));
    return 0;
}

extern "C" KVT_EXPORT int kvtLogOpen(struct SQLD_DATABASE* db) { return openLog(db, false); }

int kvt::log::openLogInState(::SQLD_DATABASE* db, uint32_t state) { return openLog(db, false, &state); }

extern "C" KVT_EXPORT int kvtLogAbandon(struct SQLD_DATABASE* db) {
    std::unique_ptr<LogDatabase> ldb;
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        auto it = logs().byDatabase.find(db);
        if (it == logs().byDatabase.end()) return SQLP_LOG_NOT_OPEN;
        ldb = std::move(it->second);
        logs().byDatabase.erase(it);
    }
    detachHooks(*ldb);
    abandonUnits(*ldb, true);
    return 0;
}

namespace kvt::log {

int closeLog(::SQLD_DATABASE* db, bool writeControl) {
    std::unique_ptr<LogDatabase> ldb;
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        auto it = logs().byDatabase.find(db);
        if (it == logs().byDatabase.end()) return SQLP_LOG_NOT_OPEN;
        ldb = std::move(it->second);
        logs().byDatabase.erase(it);
    }
    int rc = ldb->log->flushBefore(~uint64_t(0));
    // The committed pages left to the deferred writer, while the hooks still order their writes.
    if (int settled = settleDeferred(*ldb); settled && !rc) rc = settled;
    bool open;
    {
        // A unit still open is a loser of the next restart: its images must be on disk.
        std::lock_guard<std::mutex> g(ldb->ownersMutex);
        open = !ldb->owners.empty();
        for (auto& [key, unit] : ldb->owners)
            if (int synced = unit->journal.sync(); synced && !rc) rc = synced;
    }
    detachHooks(*ldb);
    abandonUnits(*ldb);
    if (!writeControl) return rc;
    const uint32_t flags = ldb->log->flags();
    const uint32_t consistent = rc == 0 && !open && !ldb->bad ? uint32_t(SQLP_LFH_CONSISTENT) : 0;
    if (int written = ldb->log->writeControl((flags & ~uint32_t(SQLP_LFH_CONSISTENT)) | consistent); written && !rc)
        rc = written;
    return rc;
}

}  // namespace kvt::log

extern "C" KVT_EXPORT int kvtLogClose(struct SQLD_DATABASE* db) { return kvt::log::closeLog(db, true); }

extern "C" KVT_EXPORT int kvtLogTrackConnections(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    std::lock_guard<std::mutex> g(ldb->connectionMutex);
    ldb->tracked = true;
    return ldb->connected ? 0 : markIdle(*ldb);
}

extern "C" KVT_EXPORT int kvtLogSetConnected(struct SQLD_DATABASE* db, int connected) {
    LogDatabase* ldb = logOf(db);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    std::lock_guard<std::mutex> g(ldb->connectionMutex);
    if (ldb->connected == (connected != 0)) return 0;
    ldb->connected = connected != 0;
    if (!ldb->tracked) return 0;
    // In use: a crash from now on is met by a restart.
    if (connected) return ldb->log->writeControl(ldb->log->flags() & ~uint32_t(SQLP_LFH_CONSISTENT));
    return markIdle(*ldb);
}

extern "C" KVT_EXPORT uint64_t kvtLogNextPosition(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    return ldb ? ldb->log->nextPosition() : 0;
}

extern "C" KVT_EXPORT int kvtLogSettleRemovals(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    return ldb ? ldb->log->drainRemovals() : SQLP_LOG_NOT_OPEN;
}

extern "C" KVT_EXPORT int kvtRestartDatabase(struct SQLD_DATABASE* db, uint32_t mode) {
    if (mode != SQLP_REC_MODE_RESTART) return SQLP_RFW_NOT_MODELLED;
    if (LogDatabase* ldb = logOf(db)) {
        // A database in use restarts only between units.
        {
            std::lock_guard<std::mutex> g(ldb->ownersMutex);
            if (!ldb->owners.empty()) return SQLO_SHARING_VIOLATION;
        }
        if (int rc = ldb->log->flushBefore(~uint64_t(0))) return rc;
        if (int rc = settleDeferred(*ldb)) return rc;
        if (int rc = restart(*ldb)) return rc;
        return ldb->log->writeControl(ldb->log->flags() & ~uint32_t(SQLP_LFH_CONSISTENT));
    }
    return openLog(db, true);
}

extern "C" KVT_EXPORT int kvtLogReplayAfterCatalog(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    return ldb ? replayAfterCatalog(*ldb) : 0;
}

extern "C" KVT_EXPORT int sqleMarkDBad(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    ldb->bad = true;
    return ldb->log->writeControl(ldb->log->flags() | SQLP_LFH_BAD);
}

extern "C" KVT_EXPORT int kvtLogDatabaseBad(struct SQLD_DATABASE* db) {
    LogDatabase* ldb = logOf(db);
    return ldb && ldb->bad ? 1 : 0;
}

extern "C" KVT_EXPORT int sqlp_get_log_filepath_for_lsn(struct sqle_agent_privatecb* agent, uint32_t selector,
                                                        char* name) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!name || selector > 1) return SQLP_LOG_RECORD_NOT_VALID;
    uint64_t position = ldb->log->nextPosition();
    if (selector == 0)
        if (Unit* unit = unitOf(agent, false); unit && unit->firstRecordLsn)
            position = kvt::log::positionOfLsn(unit->firstRecordLsn);
    std::snprintf(name, 13, "S%07u.LOG", uint32_t(position / kvt::log::kPageData / ldb->log->fileSize()));
    return 0;
}

extern "C" KVT_EXPORT int sqlpLsnToLogFile(struct sqle_agent_privatecb* agent, const SQLP_LSN* lsn,
                                           uint32_t* fileNumber) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!lsn || !fileNumber) return SQLP_LOG_RECORD_NOT_VALID;
    *fileNumber = uint32_t(kvt::log::positionOfLsn(kvt::log::lsnValue(*lsn)) / kvt::log::kPageData /
                           ldb->log->fileSize());
    return 0;
}

extern "C" KVT_EXPORT int sqlpFirstLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!lsn) return SQLP_LOG_RECORD_NOT_VALID;
    const uint64_t base = ldb->log->control().basePosition;
    *lsn = kvt::log::toLsn(ldb->log->nextPosition() > base ? kvt::log::lsnOfPosition(base) : 0);
    return 0;
}

extern "C" KVT_EXPORT int kvtUnitFirstLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn) {
    if (!lsn) return SQLP_LOG_RECORD_NOT_VALID;
    const Unit* unit = unitOf(agent, false);
    *lsn = kvt::log::toLsn(unit ? unit->firstRecordLsn : 0);
    return 0;
}

extern "C" KVT_EXPORT int sqlpDumpState(struct sqle_agent_privatecb* agent) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    const Unit* unit = unitOf(agent, false);
    char line[256];
    std::snprintf(line, sizeof line,
                  "Log state: next position %llu, base position %llu, file size %u pages, flags 0x%X, unit's first "
                  "LSN %llu, last LSN %llu",
                  (unsigned long long)ldb->log->nextPosition(), (unsigned long long)ldb->log->control().basePosition,
                  unsigned(ldb->log->fileSize()), unsigned(ldb->log->flags()),
                  (unsigned long long)(unit ? unit->firstRecordLsn : 0), (unsigned long long)(unit ? unit->lastLsn : 0));
    logError(kLogCalls, 50, line);
    return 0;
}

extern "C" KVT_EXPORT int sqlpIsRfwRecoverable(struct sqle_agent_privatecb* agent) {
    LogDatabase* ldb = logOfAgent(agent);
    return ldb && ldb->log->retain() ? 1 : 0;
}

extern "C" KVT_EXPORT int sqlpRecMode(struct sqle_agent_privatecb* agent) {
    // Restart's own hook calls come on its agent, which no database binds.
    if (const uint32_t mode = threadRecoveryMode()) return int(mode);
    LogDatabase* ldb = logOfAgent(agent);
    return ldb ? int(ldb->recoveryMode.load()) : 0;
}

extern "C" KVT_EXPORT int kvtAgentDatabase(const struct sqle_agent_privatecb* agent, char* folder, size_t room,
                                           SQLB_GLOBALS** globals, int* recoveryAgent) {
    if (recoveryAgent) *recoveryAgent = agent && agent == restartAgent() ? 1 : 0;
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db) return SQLO_CALL_FAILED;
    if (globals) *globals = db->globals;
    if (folder) {
        if (db->folder.size() >= room) return SQLO_AREA_TOO_SMALL;
        std::memcpy(folder, db->folder.c_str(), db->folder.size() + 1);
    }
    return 0;
}

namespace {

constexpr uint32_t kModeComplete = 2, kModeCancel = 3;

// The completion of a roll-forward: the pools (all, or those listed) no
// longer wait for it.
int clearRollForwardPending(LogDatabase& ldb, const SQLB_POOL_ID_LIST* pools) {
    std::vector<uint16_t> ids;
    if (pools) {
        ids.assign(pools->poolIds, pools->poolIds + pools->count);
    } else {
        uint32_t count = 0;
        (void)sqlbQryPools(ldb.db->globals, nullptr, 0, &count);
        std::vector<SQLB_POOL_INFO> all(count);
        if (int rc = sqlbQryPools(ldb.db->globals, all.data(), count, &count)) return rc;
        for (uint32_t i = 0; i < count; ++i) ids.push_back(all[i].poolId);
    }
    // A database-wide roll-forward's end: the database no longer waits.
    if (!pools && ldb.log->control().backupPending == SQLP_DB_STATE_ROLLFORWARD_PENDING)
        if (int rc = ldb.log->setState(SQLP_DB_STATE_NORMAL)) return rc;
    std::vector<SQLB_STATE_ENTRY> items;
    for (uint16_t id : ids) {
        SQLB_POOL_STATE state{};
        if (int rc = sqlbGetDatapoolState(ldb.db->globals, &id, 1, &state)) return rc;
        if (!(state.state & SQLB_POOL_ROLLFORWARD_PENDING)) continue;
        SQLB_STATE_ENTRY item{};
        item.poolId = id;
        item.clearStates = SQLB_POOL_ROLLFORWARD_PENDING;
        item.operation = SQLB_STATE_FORCE;
        items.push_back(item);
    }
    return items.empty() ? 0 : sqlbTestSetDatapoolState(ldb.db->globals, items.data(), uint32_t(items.size()));
}

int forwardRun(struct sqle_agent_privatecb* agent, int32_t* outcome, int64_t* first, int64_t* last,
               uint32_t* units, uint32_t mode, const SQLB_POOL_ID_LIST* pools) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (mode == kModeComplete) return clearRollForwardPending(*ldb, pools);
    if (mode == kModeCancel) return 0;
    uint64_t from = 0, to = 0;
    uint32_t replayed = 0;
    int32_t word = 0;
    const int rc = forwardRecovery(*ldb, &from, &to, &replayed, &word, heldControl(ldb->db));
    if (outcome) *outcome = word;
    if (first) *first = int64_t(from);
    if (last) *last = int64_t(to);
    if (units) *units = replayed;
    return rc;
}

}  // namespace

extern "C" KVT_EXPORT int sqlpForwardRecovery(struct sqle_agent_privatecb* agent, uint32_t, const char*,
                                              int32_t* outcome, int64_t* first, int64_t* last, uint32_t* units,
                                              uint32_t mode) {
    return forwardRun(agent, outcome, first, last, units, mode, nullptr);
}

extern "C" KVT_EXPORT int sqlpForwardRecoveryTblSpace(struct sqle_agent_privatecb* agent, uint32_t,
                                                      int64_t stopTime, const char*, int32_t* outcome,
                                                      int64_t* first, int64_t* last, uint32_t* units,
                                                      const SQLB_POOL_ID_LIST* pools, uint32_t mode) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!pools || (pools->count && !pools->poolIds)) return SQLP_LOG_RECORD_NOT_VALID;
    for (uint32_t i = 0; i < pools->count; ++i) {
        SQLB_POOL_STATE state{};
        if (int rc = sqlbGetDatapoolState(ldb->db->globals, &pools->poolIds[i], 1, &state)) return rc;
    }
    if (stopTime != -1) {
        logError(kLogCalls, 30, "A roll-forward to a point in time needs the time of every record, which the log does not keep");
        return SQLP_RFW_NOT_MODELLED;
    }
    return forwardRun(agent, outcome, first, last, units, mode, pools);
}

extern "C" KVT_EXPORT int sqlprlfh(const char* databaseFolder, const char*, const void* header, void* agentFields,
                                   const void*, uint32_t, uint32_t) {
    if (!databaseFolder || !header) return SQLP_LOG_RECORD_NOT_VALID;
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        for (auto& [db, ldb] : logs().byDatabase)
            if (db->folder == databaseFolder) return SQLP_LOG_RECORD_NOT_VALID;  // a restore replaces a closed database
    }
    KVT_KILLPOINT("restore.loghead");
    if (int rc = kvt::log::installControl(databaseFolder, static_cast<const uint8_t*>(header))) return rc;
    if (agentFields) std::memcpy(agentFields, header, kvt::log::kControlSize);
    return 0;
}

extern "C" KVT_EXPORT int sqlpPruneTsChgHistoryFile(const char* databaseFolder, const char* timeStamp) {
    if (!databaseFolder || !timeStamp || std::strlen(timeStamp) < 14) return SQLP_LOG_RECORD_NOT_VALID;
    return kvt::log::pruneHistory(databaseFolder, timeStamp);
}

extern "C" KVT_EXPORT int sqlpblfh(struct sqle_agent_privatecb* agent, uint32_t options, void* header) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!header) return SQLP_LOG_RECORD_NOT_VALID;
    if (int rc = ldb->log->flushBefore(~uint64_t(0))) return rc;
    auto* copy = static_cast<uint8_t*>(header);
    ldb->log->currentControl(copy);
    kvt::log::Control c;
    kvt::log::decodeControl(copy, &c);
    if (options & SQLP_LFH_LOGRETAIN) {
        // An online backup's copy says so; the CRC covers the flag.
        c.flags |= SQLP_LFH_LOGRETAIN;
    } else {
        // An offline backup's copy is consistent when the database is as a
        // clean close would leave it: the log written, no unit owning a
        // page, no other application connected (the caller reads only).
        bool open;
        {
            std::lock_guard<std::mutex> g(ldb->ownersMutex);
            open = !ldb->owners.empty();
        }
        const auto* a = static_cast<const sqle_agent_privatecb*>(static_cast<const void*>(agent));
        const bool alone = a->database && kvt::agent::othersOnDatabase(a->database, a->application) == 0;
        if (!open && !ldb->bad && alone) c.flags |= SQLP_LFH_CONSISTENT;
        else c.flags &= ~uint32_t(SQLP_LFH_CONSISTENT);
    }
    kvt::log::encodeControl(c, copy);
    return 0;
}

extern "C" KVT_EXPORT int sqlpGetHeadLSN(struct sqle_agent_privatecb* agent, SQLP_LSN* lsn) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!lsn) return SQLP_LOG_RECORD_NOT_VALID;
    *lsn = kvt::log::toLsn(kvt::log::lsnOfPosition(ldb->log->control().headPosition));
    return 0;
}

extern "C" KVT_EXPORT int sqlpSetDbState(const char* databaseFolder, uint32_t state) {
    if (!databaseFolder) return SQLP_LOG_RECORD_NOT_VALID;
    {
        std::lock_guard<std::mutex> g(logs().mutex);
        for (auto& [db, ldb] : logs().byDatabase)
            if (sameFolder(db->folder, databaseFolder)) return ldb->log->setState(state);
    }
    return kvt::log::setControlState(databaseFolder, state);
}

extern "C" KVT_EXPORT int sqlprfwr(struct sqle_agent_privatecb* agent, uint16_t action, int32_t, uint16_t tableSpaceFlag,
                                   int32_t, int64_t stopTime, const char* overflowPath, uint16_t, const void*, int32_t,
                                   const SQLB_POOL_ID_LIST* pools, uint16_t, uint16_t, const uint8_t* nodeBitmap,
                                   const char*, const char*, const char*, void*, int32_t* replies, void* nodeInfo,
                                   uint32_t, struct sqlca* ca) {
    int rc = 0;
    // This instance has node 0 alone.
    if (nodeBitmap)
        for (int i = 0; i < 125 && rc == 0; ++i)
            if (nodeBitmap[i] & (i == 0 ? 0xFE : 0xFF)) rc = SQLP_RFW_NOT_MODELLED;
    if (rc) logError(kLogCalls, 40, "A roll-forward names a node other than node 0, the only one of this instance");
    int32_t outcome = 0;
    int64_t first = 0, last = 0;
    uint32_t units = 0;
    if (rc == 0 && (action == 1 || action == 3))
        rc = tableSpaceFlag ? sqlpForwardRecoveryTblSpace(agent, action, stopTime, overflowPath, &outcome, &first,
                                                          &last, &units, pools, 1)
                            : sqlpForwardRecovery(agent, action, overflowPath, &outcome, &first, &last, &units, 1);
    // A stop completes the roll-forward: the pools wait for it no longer.
    if (rc == 0 && (action == 2 || action == 3))
        rc = tableSpaceFlag ? sqlpForwardRecoveryTblSpace(agent, action, -1, overflowPath, &outcome, &first, &last,
                                                          &units, pools, 2)
                            : sqlpForwardRecovery(agent, action, overflowPath, &outcome, &first, &last, &units, 2);
    if (replies) *replies = 1;
    if (nodeInfo) std::memset(nodeInfo, 0, sizeof(uint16_t));
    if (rc && ca) sqlzerdm(agent, ca, "sqlprfwr", rc);
    return rc;
}
