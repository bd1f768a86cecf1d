// The table-space-level load: request kinds 0 (start of an INSERT or
// REPLACE), 1 (start of a RESTART), 2 (end) and 9/10 (abort). The table's
// table spaces are quiesced exclusive, set load pending and written out at
// the start; the end queues the pending entries whose commit makes them
// usable again; the abort puts them back and rolls the unit back.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loadsteps.h"
#include "sqlt.h"
#include "sqluvtld.h"
#include "sqlz.h"

namespace {

using namespace sqluvtl;

// The two probe names tell the request kinds apart in the sqlca: start and restart write
// kStartProbe, the end writes kEndProbe.
constexpr const char* kStartProbe = "SQLUVTL2";
constexpr const char* kEndProbe = "SQLUVTL3";
constexpr uint32_t kFnStart = 1048, kFnRestart = 1049, kFnEnd = 1050, kFnAbort = 1051;
constexpr uint32_t kLoadLockMode = SQLP_MODE_S, kLoadLockAttr = 0x801;
constexpr uint32_t kQuiesceExclusive = 0x1002;
// With the top bit set, these hex codes become negative as int32_t, which is the form in which the
// called routines' return codes are compared and passed on.
constexpr int32_t kFixNeedsName = int32_t(0x8004004B);
constexpr int32_t kIndexMissing = int32_t(0x8404007E), kSqlIndexMissing = -3218;
constexpr int32_t kSqlForced = -1224, kSqlInterrupted = -2001;
constexpr uint32_t kAbortClear = SQLB_POOL_LOAD_PENDING | SQLB_POOL_DELETE_PENDING;

// Builds the same request for taking and for giving up the lock. locksAndChecks() passes it to
// sqlplrq and exit() to sqlpluhd, so a change to mode or attributes here reaches both sides
// together.
SQLP_LOCK_REQUEST tsLoadLock(uint16_t pool) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = pool;
    r.kind = SQLP_KIND_POOL_LOAD;
    r.mode = kLoadLockMode;
    r.duration = SQLP_DURATION_HELD;
    r.attributes = kLoadLockAttr;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// Fills the sqlca with two numeric tokens, the action and the reason. An insert refused for a
// pending load gives "0" and "3", each of length 1. The strings are named locals because the token
// array only points into them, so they must live until sqlegsca has run.
void tokens2(sqlca* ca, int32_t action, int32_t reason, const char* probe) {
    const std::string a = std::to_string(action), r = std::to_string(reason);
    const uint16_t lengths[] = {uint16_t(a.size()), uint16_t(r.size())};
    const char* t[] = {a.c_str(), r.c_str()};
    sqlegsca(SQLU_SQLCODE_LOAD_ACTION, 2, lengths, t, ca);
    sqluCopyProbe(ca->sqlerrp, probe);
}

// The state request of one table space: which states the start accepts
// (bit 0x10000000 masked off), the bits set and whether delete pending goes.
struct StateRule {
    // Compared for equality after masking, not tested bit by bit. A combination without a row of
    // its own is therefore refused, which is why 4 and 36 each have one.
    uint32_t state;
    bool insert, replace, restart;
    uint32_t bits;
    bool clearsDelete;
};
constexpr StateRule kRules[] = {
    {4, true, true, false, SQLB_POOL_LOAD_PENDING, false},
    {36, true, true, false, SQLB_POOL_LOAD_PENDING, false},
    {12, false, true, true, SQLB_POOL_LOAD_PENDING, false},
    {44, false, true, true, SQLB_POOL_LOAD_PENDING, false},
    {20, false, true, true, SQLB_POOL_LOAD_PENDING, true},
    {52, false, true, true, SQLB_POOL_LOAD_PENDING | SQLB_POOL_BACKUP_PENDING, true},
};

// Finds the row for a state, or null when the request may not start from it. On a restart the
// action letter is ignored; otherwise 'I' selects the insert column and any other letter the
// replace column. State 0x10000004 is masked to 4 and matches the first row for 'I', but gives
// null for a restart. State 12 gives null for 'I' and a row for 'R'.
const StateRule* ruleFor(uint32_t state, char action, bool restart) {
    const uint32_t s = state & ~uint32_t(SQLB_STATE_TRANSIENT);
    for (const StateRule& r : kRules)
        if (r.state == s && (restart ? r.restart : action == 'I' ? r.insert : r.replace)) return &r;
    return nullptr;
}

// Holds one start or restart while its steps run. start() fills it by position, so the fields up
// to restart must keep their order. run() goes through the steps and stops at the first failure,
// which is kept in f; exit() must follow in either case, because it releases the locks and
// reports.
struct PoolStart {
    const char* schema;
    const char* table;
    char action;
    int32_t copy;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlu_loadapi_load_cb* lb;
    uint16_t pool, tableId;
    uint8_t* mediaHeader;
    SQLP_LSN* startLsn;
    sqlca* ca;
    // Chooses the variant throughout. A restart skips the test for an already written log record,
    // leaves the life LSNs alone, writes one start record instead of two, and uses the restart
    // column of the state rules. It also selects other probe numbers.
    bool restart;
    int32_t token;
    StepFailure f{};
    // Counts the locks obtained so far, so that exit() gives back exactly those. If the third of
    // four requests fails, the value is 2.
    uint32_t locksTaken = 0;
    int32_t quiesced = 0;
    // A member rather than a local of setStates(), so that the formatted text still exists when
    // exit() reports the failure.
    char message[96] = {};

    // Fills the sqlca only while it holds no error. A negative sqlcode already set by the called
    // routine is more precise and is kept.
    int fromCode(int32_t rc, const char* text, uint32_t probe) {
        if (ca->sqlcode >= 0) setFromCode(ca, rc, kStartProbe);
        return fail(f, rc, text, probe);
    }
    // For requests turned down by a rule, where no called routine has failed. The sqlca gets the
    // action token and reason, and the failure is recorded under the load action code.
    int refuse(int32_t reason, const char* text, uint32_t probe) {
        tokens2(ca, token, reason, kStartProbe);
        return fail(f, SQLU_SQLCODE_LOAD_ACTION, text, probe);
    }
    int locksAndChecks();
    int quiesceAndFix();
    int logAndLife();
    int writeOut();
    int setStates();
    int run();
    void exit();
};

// Steps 1 to 5.
int PoolStart::locksAndChecks() {
    lb->copyFlag = copy;
    lb->operationType = action;
    // Tested before the first lock is requested, so this refusal leaves exit() nothing to release.
    if (!restart && sqluvLogStarted(agent)) return refuse(2, "Invalid load action. Log rec already written", 10);
    for (uint32_t i = 0; i < lb->poolCount; ++i) {
        SQLP_LOCK_REQUEST r = tsLoadLock(lb->poolIds[i]);
        if (int rc = sqlplrq(agent, &r); rc < 0) {
            (void)sqlulers(ca, kStartProbe, rc);
            return fail(f, rc, "Failed to get TSLoad lock.", 30);
        }
        // Raised only after the request has succeeded, so a failed lock is not counted.
        locksTaken = i + 1;
    }
    // The three "none" flags start at 1, meaning that no table space has that state. The call also
    // fills quiesced, which decides between commit and quiesce in the next step.
    int32_t latched = 0, noneBackupPending = 1, noneDelete = 1, noneLoad = 1;
    if (int rc = sqluCheckPoolStates(agent, globals, pool, tableId, lb->poolCount, &latched, lb->poolIds,
                                     &noneBackupPending, nullptr, &noneDelete, nullptr, &noneLoad, &quiesced))
        return fromCode(rc, "Failed to check pool state.", restart ? 30 : 40);
    // Only a new insert is stopped here. A replace or a restart may meet load or delete pending
    // table spaces, and the rules in kRules then decide on each one in setStates().
    if (!restart && action == 'I' && (!noneLoad || !noneDelete)) {
        sqluReportErrToDiag("load or delete pending", noneLoad, noneDelete, __LINE__, "sqluvtl2.C");
        return refuse(3, "LOAD/DELETE pending!", 50);
    }
    if (copy && !noneBackupPending) return refuse(6, "Backup is pending!", restart ? 45 : 60);
    return 0;
}

// Steps 6 to 8.
int PoolStart::quiesceAndFix() {
    // Table spaces found already quiesced are not quiesced again; the unit of work is committed
    // instead. The commit fails on a non-zero return code or a negative sqlcode, while the quiesce
    // below is judged by the sqlca alone and there even a warning stops the start.
    if (quiesced) {
        uint32_t out = 0;
        if (int rc = sqluv_commit(agent, &out, ca, 0); rc != 0 || ca->sqlcode < 0)
            return fromCode(rc ? rc : ca->sqlcode, "Failed to commit.", restart ? 50 : 80);
    } else {
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        (void)sqluvqdp(schema, table, kQuiesceExclusive, sd, ca);
        if (ca->sqlcode != 0)
            return fail(f, ca->sqlcode, restart ? "Failed to quiesce pools for table." : "Unable to quiesce pools for table.",
                        restart ? 50 : 70);
    }
    // The utility bit is set just for the duration of the fix and is cleared only if it was clear
    // before. Clearing it unconditionally would take away a bit that the caller had set.
    const bool mark = !(agent->utilityState & SQLE_UTILITY_TABLE_LOCK);
    if (mark) agent->utilityState |= SQLE_UTILITY_TABLE_LOCK;
    int rc = sqldFixTCB(agent, pool, tableId, 0, 4, &lb->tcb);
    if (mark) agent->utilityState &= ~uint32_t(SQLE_UTILITY_TABLE_LOCK);
    if (rc == 0 && lb->tcb && !lb->tcb->name) (void)sqldLoadTableName(agent, lb->tcb);
    if (rc != 0) {
        lb->tcb = nullptr;
        // For this code the sqlca is filled with the schema and table names first. fromCode()
        // afterwards leaves it alone if that produced a negative sqlcode.
        if (rc == kFixNeedsName) (void)sqldSetupSQLCA(rc, int16_t(pool), int16_t(tableId), 0, schema,
                                                      uint16_t(std::strlen(schema)), table,
                                                      uint16_t(std::strlen(table)), "sqldltcb", 0);
        return fromCode(rc, "Failed to fix TCB.", restart ? 60 : 90);
    }
    const SQLD_TCB* t = lb->tcb;
    // The table has an index object but its file is flagged as missing. The general mapping fills
    // the sqlca first, then the sqlcode is replaced by the one for a missing index, so the order
    // of the two assignments matters.
    if (t->indexObject && (t->objectFlags & SQLD_TCB_OBJ_INDEX_MISSING)) {
        setFromCode(ca, kIndexMissing, kStartProbe);
        ca->sqlcode = kSqlIndexMissing;
        return fail(f, kIndexMissing, "Index file does not exist, issue restart db to recreate", restart ? 65 : 95);
    }
    lb->tcbFixed = 1;
    // An empty first slot means that the object list has not been filled yet. A list that is
    // already there is kept.
    if (lb->objects[0].objectId == 0) (void)sqldGetTableObjects(agent, lb->tcb, lb->objects);
    return 0;
}

// Steps 9 to 11: the load start records around the objects' new life LSN.
int PoolStart::logAndLife() {
    // Must come first, since it supplies the start LSN that the life LSN changes below and the
    // state entries in setStates() use. The flag is 1 for the first record of a new load and 0 for
    // a restart.
    if (int rc = sqluvWriteLoadStartLogRec(agent, lb, pool, tableId, restart ? 0 : 1, startLsn))
        return fromCode(rc, restart ? "Failed to write load start log rec." : "Failed to write load start log rec.",
                        restart ? 200 : 170);
    lb->startLsn = *startLsn;
    if (int rc = sqlp_get_log_filepath_for_lsn(agent, 0, lb->logHeadFile))
        return fromCode(rc, restart ? "Failed to get log filepath for lsn." : "Failed to get log file path for lsn.",
                        restart ? 210 : 180);
    if (restart) return 0;
    SQLD_TCB* t = lb->tcb;
    // Pairs each object kind with whether the table has it and with its probe. A table with an
    // index and LOB allocation but no long object handles kinds 0, 1 and 4, under probes 190, 200
    // and 220.
    const struct {
        uint32_t kind;
        bool present;
        uint32_t probe;
    } objects[] = {{0, true, 190}, {1, t->indexObject != nullptr, 200}, {2, t->longObject != nullptr, 210},
                   {4, t->lobAllocObject != nullptr, 220}};
    for (const auto& o : objects)
        if (o.present)
            if (int rc = sqldChangeLifeLSN(agent, t, o.kind, startLsn, 4))
                return fromCode(rc, "Failed to change LifeLSN.", o.probe);
    // The second record's LSN is dropped on purpose: lb->startLsn and the caller's startLsn keep
    // the value from the first record.
    SQLP_LSN second{};
    if (int rc = sqluvWriteLoadStartLogRec(agent, lb, pool, tableId, 0, &second))
        return fromCode(rc, "Failed to write lod start log rec.", 230);
    return 0;
}

// Step 12: every table space's pages written out and purged.
int PoolStart::writeOut() {
    SQLP_LSN all;
    // All bytes 0xff make the highest value an LSN can hold, so as a limit it leaves no page out
    // for being too recent.
    std::memset(all.bytes, 0xff, sizeof all.bytes);
    for (uint32_t i = 0; i < lb->poolCount; ++i) {
        // Checked before each table space, since writing out many of them can take long. A forced
        // agent thus stops between two table spaces, and sqleqfrc picks which of the two codes is
        // reported.
        if (agent->forced) {
            const int32_t code = sqleqfrc(agent) ? kSqlForced : kSqlInterrupted;
            sqlegsca(code, 0, nullptr, nullptr, ca);
            return fail(f, code, "Agent interrupted.", restart ? 230 : 250);
        }
        // The flush has to precede the purge, so that changed pages are on disk before they are
        // dropped from the buffers.
        if (int rc = sqlbFlush(&all, 18, lb->poolIds[i])) return fromCode(rc, "Failed to flush pool.", restart ? 230 : 250);
        if (int rc = sqlbPurgePool(globals, lb->poolIds[i], 0))
            return fromCode(rc, "Failed to purge pool.", restart ? 240 : 260);
    }
    return 0;
}

// Step 13: each table space's state request, all or none.
int PoolStart::setStates() {
    std::vector<SQLB_POOL_STATE> states(lb->poolCount);
    if (int rc = sqlbGetDatapoolState(globals, lb->poolIds, lb->poolCount, states.data()))
        return fromCode(rc, "Failed to get pool state.", restart ? 245 : 280);
    // One entry more than there are table spaces, for the end-of-list mark. All entries are built
    // before the single call that sets them, so a table space in a wrong state ends the step with
    // no state changed.
    std::vector<SQLB_STATE_ENTRY> entries(lb->poolCount + 1);
    for (uint32_t i = 0; i < lb->poolCount; ++i) {
        const StateRule* r = ruleFor(states[i].state, action, restart);
        if (!r) {
            std::snprintf(message, sizeof message,
                          restart ? "Tablespace (%d) in wrong state (%d)" : "Tablespace (%d ) in wrong state (%d)",
                          int(lb->poolIds[i]), int(states[i].state));
            // No routine has failed at this point, so -1 is passed in place of a return code.
            sqluvMapZrcToSqlca(token, -1, ca);
            return fail(f, SQLU_SQLCODE_LOAD_ACTION, message, restart ? 245 : (action == 'R' ? 270 : 280));
        }
        SQLB_STATE_ENTRY& e = entries[i];
        e.poolId = lb->poolIds[i];
        e.setStates = r->bits;
        e.clearStates = r->clearsDelete ? uint32_t(SQLB_POOL_DELETE_PENDING) : 0;
        e.operation = SQLB_STATE_SET;
        // Carries the first six bytes of the start LSN in stored order: four go to the first
        // reserved field and the next two to the second.
        std::memcpy(&e.reserved[0], startLsn->bytes, 4);
        std::memcpy(&e.reserved[1], startLsn->bytes + 4, 2);
        e.quiescerPool = pool;
        e.quiescerTable = tableId;
    }
    entries[lb->poolCount].poolId = SQLB_STATE_END_OF_LIST;
    if (int rc = sqlbTestSetDatapoolState(globals, entries.data(), uint32_t(entries.size()))) {
        sqluvMapZrcToSqlca(token, rc, ca);
        return fail(f, rc, "Failed to set pool state.", restart ? 250 : 290);
    }
    return 0;
}

int PoolStart::run() {
    // The action token for messages equals the request kind, 0 or 1.
    token = restart ? 1 : 0;
    // The order carries dependencies: the lock comes before the state check, the fixed TCB before
    // its life LSNs change, the start LSN before the state entries, and the pages are written out
    // before load pending is set.
    if (int rc = locksAndChecks()) return rc;
    if (int rc = quiesceAndFix()) return rc;
    if (int rc = logAndLife()) return rc;
    if (int rc = writeOut()) return rc;
    if (int rc = setStates()) return rc;
    if (copy) {
        if (int rc = sqluvInitMediaHeader(agent, mediaHeader))
            return fromCode(rc, "Failed to init backup media header.", restart ? 260 : 300);
        // The control block points at the caller's buffer and does not copy it, so the buffer must
        // outlive this call. Without a copy the pointer is cleared, so that no header from earlier
        // use remains.
        lb->mediaHeader = mediaHeader;
    } else {
        lb->mediaHeader = nullptr;
    }
    return 0;
}

// Runs after success as well as failure, since the locks are held only for the length of the
// start. A failed unhold is recorded only if nothing failed before, and the loop still goes on to
// the remaining locks.
void PoolStart::exit() {
    for (uint32_t i = 0; i < locksTaken; ++i) {
        SQLP_LOCK_REQUEST r = tsLoadLock(lb->poolIds[i]);
        const int rc = sqlpluhd(agent, &r);
        if (rc < 0 && !f.failed) fromCode(rc, "Failed to unhold TSLoad lock.", restart ? 270 : 310);
    }
    if (f.failed && f.message) reportLoadError(f, restart ? kFnRestart : kFnStart, lb);
    // A new load asks for cleanup on any non-zero sqlcode, even a warning, whereas a restart asks
    // only when a step has failed.
    if (restart ? f.failed : ca->sqlcode != 0) lb->doCleanup = 1;
}

int start(bool restart, const char* schema, const char* table, char action, int32_t copy, sqle_agent_privatecb* agent,
          SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lb, uint16_t pool, uint16_t tableId, uint8_t* mediaHeader,
          SQLP_LSN* startLsn, sqlca* ca) {
    // Returns before anything is locked or recorded, so exit() is not needed. The media header
    // buffer is required even for a load without a copy.
    if (!schema || !table || !agent || !lb || !startLsn || !ca || !mediaHeader) return SQLO_CALL_FAILED;
    PoolStart s{schema, table, action, copy, agent, globals, lb, pool, tableId, mediaHeader, startLsn, ca, restart};
    const int rc = s.run();
    s.exit();
    // When run() succeeded, f.rc can still carry a failed unhold from exit(), and the caller
    // receives that.
    return rc ? rc : s.f.rc;
}

}  // namespace

// Gives the table's answer without changing any state. State 52 with 'R' returns 1, sets load and
// backup pending and clears delete pending; with 'I' it returns 0 and leaves both outputs
// untouched.
int sqluPoolLoadStateBits(uint32_t state, char action, int32_t restart, uint32_t* set, uint32_t* clear) {
    const StateRule* r = ruleFor(state, action, restart != 0);
    if (!r) return 0;
    *set = r->bits;
    *clear = r->clearsDelete ? uint32_t(SQLB_POOL_DELETE_PENDING) : 0;
    return 1;
}

int sqluLoadPoolsStart(const char* schema, const char* table, char action, int32_t copyFlag, sqle_agent_privatecb* agent,
                       SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId,
                       uint8_t* mediaHeader, SQLP_LSN* startLsn, sqlca* ca) {
    return start(false, schema, table, action, copyFlag, agent, globals, lifeboat, poolId, tableId, mediaHeader,
                 startLsn, ca);
}

int sqluLoadPoolsRestartStart(const char* schema, const char* table, char action, int32_t copyFlag,
                              sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat,
                              uint16_t poolId, uint16_t tableId, uint8_t* mediaHeader, SQLP_LSN* startLsn, sqlca* ca) {
    return start(true, schema, table, action, copyFlag, agent, globals, lifeboat, poolId, tableId, mediaHeader, startLsn,
                 ca);
}

// Each step runs only while rc is 0, so the first failure skips the rest, but reporting and the
// cleanup request at the bottom are always reached. Pending entries are queued before the commit
// because the commit is what carries them out.
int sqluLoadPoolsEnd(const char* schema, const char* table, int32_t copyFlag, sqlu_media_list* sourceList,
                     sqlu_media_list* copyList, int32_t skip, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                     sqlu_loadapi_load_cb* lb, uint8_t* mediaHeader, uint32_t* commitResult, sqlca* ca,
                     std::vector<uint32_t>* queued) {
    (void)schema;
    (void)table;
    StepFailure f{};
    auto fromCode = [&](int32_t rc, const char* text, uint32_t probe) {
        if (ca->sqlcode >= 0) setFromCode(ca, rc, kEndProbe);
        return fail(f, rc, text, probe);
    };
    lb->copyList = copyList;
    lb->sourceList = sourceList;
    lb->copyFlag = copyFlag;
    int rc = 0;
    // The header is prepared here only if the control block does not have one yet from the start.
    if (copyFlag && !skip && !lb->mediaHeader) {
        if ((rc = sqluvInitMediaHeader(agent, mediaHeader)) != 0) rc = fromCode(rc, "Failed to init backup media header.", 5);
        else lb->mediaHeader = mediaHeader;
    }
    if (rc == 0) {
        std::vector<SQLB_POOL_STATE> states(lb->poolCount);
        // The latch covers just the reading of the states. It is released before the result is
        // looked at, so the error path does not keep it.
        sqluvLatchPools(globals, lb->poolIds, lb->poolCount);
        rc = sqlbGetDatapoolState(globals, lb->poolIds, lb->poolCount, states.data());
        sqluvUnlatchPools(globals, lb->poolIds, lb->poolCount);
        if (rc) {
            rc = fromCode(rc, "Failed to get pool state.", 15);
        } else {
            // One table space without load pending is enough to refuse the end, and the search
            // stops there.
            for (const SQLB_POOL_STATE& s : states)
                if (!(s.state & SQLB_POOL_LOAD_PENDING)) {
                    tokens2(ca, 2, 1, kEndProbe);
                    rc = fail(f, SQLU_SQLCODE_LOAD_ACTION, "Not all pool s are in LOAD PENDING state!", 20);
                    break;
                }
        }
    }
    if (rc == 0 && (rc = sqlp_get_log_filepath_for_lsn(agent, 1, lb->logTailFile)) != 0)
        rc = fromCode(rc, "Failed to get log filepath for lsn.", 35);
    if (rc == 0 && copyFlag && !skip) {
        // The copy entry of a load copy comes with the copy of a table-space-level load.
        const char* token = "table space load copy";
        const uint16_t length = uint16_t(std::strlen(token));
        sqlegsca(SQLU_SQLCODE_INTERNAL, 1, &length, &token, ca);
        rc = fail(f, SQLU_SQLCODE_INTERNAL, "Failed to determine memory allocation for media list.", 40);
    }
    if (rc == 0) {
        // One entry image serves all the kinds; only the kind passed to sqlpwpen changes.
        std::vector<uint8_t> entry(SQLU_ENTRY_SIZE, 0);
        buildObjectList(lb, entry.data());
        // Each kind is paired with the probe reported if queuing it fails. With skip the probes
        // are 70, 105, 110; without it, in a recoverable database, they are 70, 75, 95, 100, 110.
        std::vector<std::pair<uint32_t, uint32_t>> kinds = {{SQLU_PENDING_LIFE_LSN, 70}};
        if (skip) {
            kinds.push_back({SQLU_PENDING_CLEAR_LOAD_PENDING, 105});
        } else {
            kinds.push_back({SQLU_PENDING_FLUSH_POOLS, 75});
            kinds.push_back({SQLU_PENDING_NO_COPY, 95});
            kinds.push_back(recoverable(agent) ? std::pair<uint32_t, uint32_t>{SQLU_PENDING_BACKUP_PENDING, 100}
                                               : std::pair<uint32_t, uint32_t>{SQLU_PENDING_CLEAR_LOAD_PENDING, 105});
        }
        kinds.push_back({SQLU_PENDING_RECOVERY_POINTS, 110});
        for (const auto& [kind, probe] : kinds) {
            if (int q = sqlpwpen(agent, entry.data(), kind, SQLU_ENTRY_SIZE)) {
                rc = fromCode(q, "Failed to queue pending entry.", probe);
                break;
            }
            // Lists only the kinds that were really queued, in order, for a caller that passes a
            // vector; null is accepted.
            if (queued) queued->push_back(kind);
        }
    }
    if (rc == 0) {
        for (uint32_t i = 0; i < SQLU_LOAD_OBJECT_SLOTS; ++i) {
            const SQLB_OBJECT_DESC& o = lb->objects[i];
            // Passes over empty slots and objects without flag 0x20.
            if (o.objectId == 0 || !(o.flags & 0x20)) continue;
            if (int fl = sqlbFlushObject(&o, 1, globals)) {
                rc = fromCode(fl, "Failed to flush table object.", 115);
                break;
            }
        }
    }
    if (rc == 0) {
        uint32_t out = 0;
        // Any non-zero sqlcode counts as failure here, warnings included. A caller that does not
        // want the commit result may pass null, and a local takes its place.
        if (int c = sqluv_commit(agent, commitResult ? commitResult : &out, ca, 0); c != 0 || ca->sqlcode != 0) {
            sqluReportErrToDiag("Commit with hold", ca->sqlcode, c, __LINE__, "sqluvtl3.C");
            rc = fail(f, c ? c : ca->sqlcode, "Commit with hold failed.", 120);
        }
    }
    if (f.failed && f.message) reportLoadError(f, kFnEnd, lb);
    // Cleanup is requested after a successful end too.
    lb->doCleanup = 1;
    return rc;
}

// Only the abort kind touches the table space states; the other kind goes straight to the
// rollback. If clearing the states fails, that code is returned and the rollback is not run.
int sqluLoadPoolsAbort(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lb,
                       uint32_t* rollbackResult, int32_t kind, sqlca* ca) {
    StepFailure f{};
    int rc = 0;
    if (kind == SQLU_LDKIND_ABORT) {
        std::vector<SQLB_STATE_ENTRY> entries(lb->poolCount + 1);
        for (uint32_t i = 0; i < lb->poolCount; ++i) {
            entries[i].poolId = lb->poolIds[i];
            // Both bits are requested for every table space, whichever of them is set.
            entries[i].clearStates = kAbortClear;
            entries[i].operation = SQLB_STATE_CLEAR;
        }
        entries[lb->poolCount].poolId = SQLB_STATE_END_OF_LIST;
        if ((rc = sqlbTestSetDatapoolState(globals, entries.data(), uint32_t(entries.size()))) != 0) {
            sqluvMapZrcToSqlca(kind, rc, ca);
            fail(f, rc, "Failed to set pool state.", 125);
        }
    }
    if (rc == 0) {
        uint32_t out = 0;
        (void)sqluv_rollback(agent, rollbackResult ? rollbackResult : &out, ca, 0);
        // The rollback's own return value is ignored; the sqlca decides.
        if (ca->sqlcode != 0) rc = fail(f, ca->sqlcode, "Failed to rollback.", 130);
    }
    if (f.failed && f.message) reportLoadError(f, kFnAbort, lb);
    lb->doCleanup = 1;
    return rc;
}
