// sqluLoadTableStart: the start of a table-level load (INSERT, REPLACE,
// 'A') on the agent, inside the load's unit of work, before any row moves:
// the checks, the locks that keep other work off the table across the
// load's commits, the load-pending and backup-pending states, the load
// start and LOADLOC records, the load list, and the working folder with
// its location file and control file.
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "loadsteps.h"
#include "sqli.h"
#include "sqlolatch.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlz.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 541;
constexpr uint32_t kFixInsert = 0x5000, kFixOther = 0x7000;
constexpr uint32_t kAttrCatalog = 0x1, kAttrForce = 0x400, kUpgradeAttr = 0x200, kUpgradeForce = 0x600;
constexpr int32_t kIndexMissing = int32_t(0x8404007E);
constexpr int32_t kSqlIndexMissing = -3218, kSqlNotType2 = -2205, kSqlLoadAction = -3805, kSqlInternal = -3012;
constexpr int32_t kReasonHoldCursor = 2, kReasonBackupPending = 6;
constexpr int kBitTempDir = 25, kBitCopyYes = SQLUL_CTL_BIT_COPY_YES, kBitOnline = 28;
// The pool lock after backup pending is set: the weakest mode, which keeps
// the table space from being dropped.
constexpr uint32_t kPoolModeAfter = SQLP_MODE_IN;


void tokens2(sqlca* ca, int32_t sqlcode, int32_t action, int32_t reason) {
    const std::string a = std::to_string(action), r = std::to_string(reason);
    const uint16_t lengths[] = {uint16_t(a.size()), uint16_t(r.size())};
    const char* t[] = {a.c_str(), r.c_str()};
    sqlegsca(sqlcode, 2, lengths, t, ca);
    sqluCopyProbe(ca->sqlerrp, kStartProbeName);
}

struct Start {
    const char* schema;
    const char* table;
    const SQLU_LOAD_TABLE_OPTIONS& o;
    char action;
    int32_t copy;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlu_loadapi_load_cb* lb;
    uint16_t pool, tableId, indexCopyPool;
    SQLP_LSN* lsn;
    sqlca* ca;
    int32_t* loadPending;
    StepFailure f{};
    uint32_t attr = 0, tableMode = SQLP_MODE_X;
    bool recoverable = false, noCopyLocks = false;
    sqlulCtrlFileMgr mgr{};
    bool mgrInitialised = false, ctlOpen = false;
    char path[SQLU_TEMP_PATH_SIZE] = {};

    uint16_t schemaLength() const { return uint16_t(std::strlen(schema)); }
    uint16_t tableLength() const { return uint16_t(std::strlen(table)); }
    int mapped(int32_t rc, const char* message, uint32_t probe) {
        sqluMapReasonCode(agent, ca, kStartProbeName, rc);
        return fail(f, rc, message, probe);
    }
    int fromCode(int32_t rc, const char* message, uint32_t probe) {
        if (ca->sqlcode >= 0) setFromCode(ca, rc, kStartProbeName);
        return fail(f, rc, message, probe);
    }
    int ctlFailure(int rc, const char* message, uint32_t probe) {
        (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), path, ca, nullptr);
        return fail(f, rc, message, probe);
    }

    int checkHoldCursors();
    int lockTable();
    int checkTable();
    int poolStates();
    int otherLocks();
    int logAndAlter();
    int poolIntents();
    int registerLoad();
    int makeFiles();
    uint32_t pagesBefore() const;
    int run();
    void exit();
};

// Step 2: a REPLACE would close the cursors its application holds open.
int Start::checkHoldCursors() {
    sqle_appcb* app = agent->application;
    const auto* list = app ? static_cast<const SQLE_HOLD_CURSOR_LIST*>(app->holdCursors) : nullptr;
    if (!list) return 0;
    const bool latched = list->latched != 0;
    if (latched) (void)sqloxltcEx(&app->holdCursorLatch);
    bool conflict = false;
    for (const SQLE_HOLD_CURSOR* c = list->first; c && !conflict; c = c->next)
        conflict = c->poolId == pool && (tableId == 0 || c->tableId == tableId);
    if (latched) (void)sqloxultEx(&app->holdCursorLatch);
    if (!conflict) return 0;
    tokens2(ca, kSqlLoadAction, 0, kReasonHoldCursor);
    return fail(f, kSqlLoadAction,
                "Invalid load action. Open WITH HOLD cursor will be closed.\nPlease reissue the Load command.", 10);
}

// Steps 3 to 7.
int Start::lockTable() {
    if (noCopyLocks)
        if (int rc = sqlulckp(agent, lb->poolIds, lb->poolCount, SQLP_MODE_U, o.force, ca))
            return fromCode(rc, "Unable to lock pools for load with copy no", 20);
    const uint32_t fixFlags = action == 'I' ? kFixInsert : kFixOther;
    attr = o.force ? kAttrForce : ((o.catalogFlags & 1) && (o.catalogKind == 0 || o.catalogKind == 2)) ? kAttrCatalog : 0;
    tableMode = o.online ? SQLP_MODE_U : SQLP_MODE_X;
    TableLockFailure failure;
    if (int rc = lockLoadTable(agent, lb, schema, table, pool, tableId, o.online, tableMode, attr, fixFlags, &failure))
        return mapped(rc, failure.message, failure.loadObject ? 25 : 30);
    *loadPending = (lb->tcb->flags & SQLD_TCB_LOAD_PENDING) ? 1 : 0;
    return 0;
}

// Steps 8 and 9.
int Start::checkTable() {
    const SQLD_TCB* t = lb->tcb;
    if (t->indexObject && (t->objectFlags & SQLD_TCB_OBJ_INDEX_MISSING)) {
        setFromCode(ca, kIndexMissing, kStartProbeName);
        ca->sqlcode = kSqlIndexMissing;
        return fail(f, kIndexMissing, "Index file does not exist, issue restart db to recreate", 40);
    }
    if (o.online && hasIndexObject(t) && !(t->flags & SQLD_TCB_TYPE2_INDEXES)) {
        const char* token = "3";
        const uint16_t length = 1;
        sqlegsca(kSqlNotType2, 1, &length, &token, ca);
        return fail(f, kSqlNotType2, "Index has to be type 2 for online load", 41);
    }
    return 0;
}

// Step 10.
int Start::poolStates() {
    if (!recoverable) return 0;
    if (copy) {
        int32_t noneBackupPending = 1, latched = 0;
        if (int rc = sqluCheckPoolStates(agent, globals, pool, tableId, lb->poolCount, &latched, lb->poolIds,
                                         &noneBackupPending, nullptr, nullptr, nullptr, nullptr, nullptr))
            return fromCode(rc, "Failed to check pool state.", 42);
        if (!noneBackupPending) {
            tokens2(ca, kSqlLoadAction, 0, kReasonBackupPending);
            return fail(f, kSqlLoadAction, "Backup pending, load with copy not allowed", 44);
        }
        return 0;
    }
    if (o.nonRecoverable) return 0;
    if (int rc = sqluSetPoolsBackupPending(agent, o.tableInfo, o.force, "0", ca))
        return fromCode(rc, "Unable to place tablespace in backup pending", 46);
    return 0;
}

// Steps 11 to 13.
int Start::otherLocks() {
    if (int rc = lockSecondTable(agent, o)) return mapped(rc, nullptr, 0);
    if (o.online && indexCopyPool) {
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, indexCopyPool, 0, SQLP_MODE_IS, SQLP_DURATION_HELD, attr);
        if (int rc = sqlplrq(agent, &r); rc < 0) return mapped(rc, nullptr, 0);
    }
    if (noCopyLocks)
        if (int rc = sqludplk(agent, lb->poolIds, lb->poolCount, kPoolModeAfter, ca))
            return fromCode(rc, "Pool lock downgrade failed", 48);
    return 0;
}

// Steps 14 to 16.
int Start::logAndAlter() {
    if (int rc = sqluvWriteLoadStartLogRec(agent, lb, pool, tableId, 1, lsn))
        return fromCode(rc, "Failed to write load start log rec.", 50);
    lb->startLsn = *lsn;
    if (int rc = sqlp_get_log_filepath_for_lsn(agent, 0, lb->logHeadFile))
        return fromCode(rc, "Failed to get log file path for lsn.", 60);
    if (*loadPending || action == 'A') return 0;
    SQLD_TCB* t = lb->tcb;
    uint32_t flags = SQLD_TCB_LOAD_PENDING, flags2 = 0;
    if (o.online && t->indexObject) {
        if (int rc = sqliWritePILSN(agent, t->indexObject, nullptr, 1, 0, lsn))
            return mapped(rc, "Unable to update the index object", 70);
        flags |= SQLD_TCB_ONLINE_LOAD;
        flags2 |= 0x8;
    }
    if (int rc = sqldTableAlter(agent, pool, tableId, 0, SQLD_ALTER_LOAD_STATE, flags, flags2, t, schema,
                                schemaLength(), table, tableLength()))
        return mapped(rc, "Unable to change table state", 80);
    if (!o.online) return 0;
    if (int rc = sqluFlushPurgeTable(agent, t, 1)) return mapped(rc, "Flush attempt failed", 82);
    if (int rc = sqluPurgeTablePages(agent, t)) return mapped(rc, "Purge attempt failed", 86);
    SQLP_LOCK_REQUEST up = sqluLockRequest(SQLP_KIND_TABLE, pool, tableId, SQLP_MODE_X, SQLP_DURATION_HELD,
                                  o.force ? kUpgradeForce : kUpgradeAttr);
    if (int rc = sqlpUpgradeLock(agent, &up); rc < 0) return mapped(rc, "Table lock upgrade failed", 90);
    return 0;
}

// An online load holds its table spaces in the mode the agent has them;
// the table lock of this engine takes none, so the intent the table's
// change needs (IX) is taken here where the agent holds nothing yet.
int Start::poolIntents() {
    if (!o.online) return 0;
    for (uint32_t i = 0; i < lb->poolCount; ++i) {
        SQLP_LOCK_REQUEST q = sqluLockRequest(SQLP_KIND_POOL, lb->poolIds[i], 0, SQLP_MODE_SIX, SQLP_DURATION_INSTANT, 0);
        if (int rc = sqlplrq(agent, &q); rc < 0) return rc;
        if (q.heldMode) continue;
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, lb->poolIds[i], 0, SQLP_MODE_IX, SQLP_DURATION_UNIT, attr);
        if (int rc = sqlplrq(agent, &r); rc < 0) return rc;
    }
    return 0;
}

// Steps 17 to 19.
int Start::registerLoad() {
    if (int rc = poolIntents()) return mapped(rc, "Unable to hold locks for load", 105);
    if (int rc = sqluHoldLocks(agent)) return mapped(rc, "Unable to hold locks for load", 105);
    if (int rc = sqluCreateLoadListElement(agent, schema, schemaLength(), table, tableLength(), pool, tableId)) {
        ca->sqlcode = 0;
        setFromCode(ca, rc, kStartProbeName);
        return fail(f, rc, "Unable to create load list element", 110);
    }
    const SQLD_TCB* t = lb->tcb;
    if (int rc = sqluWriteLoadLocLogRecord(agent, uint16_t(t->poolId), uint16_t(t->tableId)))
        return fromCode(rc, "Failed to write loc log record.", 108);
    return 0;
}

// The data object's pages the load starts from; 0 when page 0 does not say.
uint32_t Start::pagesBefore() const {
    if (action == 'R') return 1;
    // An earlier load wrote page 0 past the table's state (its pages grew
    // there): the count is read anew, or a TERMINATE would cut those pages.
    if (sqldTableReload(lb->tcb) != 0) return 0;
    uint32_t pages = 0;
    if (sqldTablePageCount(lb->tcb, &pages) != 0) return 0;
    return pages;
}

// Steps 20 to 23.
int Start::makeFiles() {
    const SQLD_TCB* t = lb->tcb;
    const uint16_t p = uint16_t(t->poolId), id = uint16_t(t->tableId);
    const char* user = o.tempPath && *o.tempPath ? o.tempPath : nullptr;
    int32_t created = 0;
    if (sqluGetLoadTempPath(&user, 1, &created, agent, path, p, id, 0) || !path[0]) {
        setSqlcode(ca, kSqlInternal, kStartProbeName);
        return fail(f, kSqlInternal, "Failed to set temporary file path.", 110);
    }
    char minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, p, id, agent);
    if (int rc = sqluWriteLocFile(path, p, id, agent, ca)) {
        (void)sqluReportErrToDiag("Failed to write .loc file.", rc, 0, __LINE__, "sqluvtl2");
        return fail(f, rc, nullptr, 0);
    }
    (void)mgr.init(nullptr, nullptr, path, 0, minName);
    mgrInitialised = true;
    const uint32_t inxPage = t->indexObject ? t->indexObject->pageSize : 0;
    const uint32_t lfPage = t->longObject ? t->longObject->pageSize : 0;
    const uint32_t lobPage = t->lobAllocObject ? t->lobAllocObject->pageSize : 0;
    const std::string source = sourceNameOf(o.sourceList);
    // Step 23's three bits, the key commit LSN of the phase record and the
    // table's pages before the load (a TERMINATE gives the table back that
    // many; a REPLACE empties it, page 0 alone stays) go out with the
    // creation's commit: the file is never on disk without them, and its
    // three syncs serve both steps.
    const uint32_t pages = pagesBefore();
    auto startState = [&](uint8_t* image) {
        if (created) sqlulCtlSetBit(image, kBitTempDir);
        if (copy) sqlulCtlSetBit(image, kBitCopyYes);
        if (o.online) sqlulCtlSetBit(image, kBitOnline);
        setKeyCommitLsn(image, *lsn);
        ctlPut32(image, ctlfield::initialDatPages, pages);
    };
    if (int rc = mgr.create(SQLUL_CTL_CREATE_NEW, p, id, action, t->pageSize, inxPage, t->longObject ? &lfPage : nullptr,
                            t->lobAllocObject ? &lobPage : nullptr, source.c_str(), startState))
        return ctlFailure(rc, "Failed to create Ctrl File.", 130);
    ctlOpen = true;
    return 0;
}

int Start::run() {
    *loadPending = 0;
    lb->copyFlag = copy;
    lb->operationType = action;
    recoverable = sqluvtl::recoverable(agent);
    noCopyLocks = recoverable && !copy && !o.nonRecoverable;
    if (action == 'R')
        if (int rc = checkHoldCursors()) return rc;
    if (int rc = lockTable()) return rc;
    if (int rc = checkTable()) return rc;
    if (int rc = poolStates()) return rc;
    if (int rc = otherLocks()) return rc;
    if (int rc = logAndAlter()) return rc;
    if (int rc = registerLoad()) return rc;
    if (int rc = makeFiles()) return rc;
    if (action != 'A' && !o.online)
        if (int rc = sqluFlushPurgeTable(agent, lb->tcb, 0)) return mapped(rc, "Failed to flush/purge.", 190);
    return 0;
}

void Start::exit() {
    if (f.failed) (void)sqluUnholdLocks(agent);
    if (ctlOpen)
        if (int rc = mgr.close(); rc && !f.failed) ctlFailure(rc, "Failed to close Ctrl File.", 320);
    if (mgrInitialised)
        if (int rc = mgr.term(); rc && !f.failed) ctlFailure(rc, "Failed to cleanup Ctrl File Mgr.", 330);
    if (f.failed) reportLoadError(f, kFunction, lb);
    if (ca->sqlcode != 0) lb->doCleanup = 1;
}

}  // namespace

extern "C" KVT_EXPORT int sqluLoadTableStart(const char* schema, const char* table, const SQLU_LOAD_TABLE_OPTIONS* options,
                                  char action, int32_t copyFlag, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                                  sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId,
                                  uint16_t indexCopyPoolId, SQLP_LSN* startLsn, sqlca* ca, int32_t* loadPending) {
    if (!schema || !table || !options || !agent || !lifeboat || !startLsn || !ca || !loadPending)
        return SQLO_CALL_FAILED;
    Start s{schema, table, *options, action, copyFlag, agent, globals, lifeboat, poolId, tableId, indexCopyPoolId,
            startLsn, ca, loadPending};
    const int rc = s.run();
    s.exit();
    return rc ? rc : s.f.rc;
}
