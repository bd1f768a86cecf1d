// sqluLoadTableRestartDelete: the RESTART of a load that stopped in its
// delete phase, on the agent inside the new unit of work: the load list
// element, the control file and life boat (sqluvtl4), the locks of load
// start, the backup-pending rule of a COPY NO load, the holds, the
// element's progress from the control file and the control file's state
// checked; the table is left locked, fixed and load pending, the life
// boat's copy header in the caller's buffer.
#include <cstring>
#include <string>

#include "loadsteps.h"
#include "sqluvtld.h"
#include "sqlz.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 545;
constexpr const char* kProbeName = "SQLUVTL4";
constexpr uint32_t kFixFlags = 0x7000, kAttrForce = 0x400;
constexpr int32_t kSqlInternal = -3012;
constexpr int kBitOnline = 28;
constexpr uint32_t kNoDeleteObjectBits = 0xFF00;
constexpr const char* kActionToken = "5";
constexpr const char* kReasonNoDelete = "7";
constexpr size_t kProgressAt = 48;

bool zeroLsn(const SQLP_LSN& a) {
    static const SQLP_LSN none{};
    return std::memcmp(a.bytes, none.bytes, sizeof a.bytes) == 0;
}

struct RestartDelete {
    const char* schema;
    const char* table;
    SQLU_LOAD_DRIVER_OPTIONS& d;
    const SQLU_LOAD_TABLE_OPTIONS& o;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlu_loadapi_load_cb* lb;
    uint16_t pool, tableId;
    uint8_t* copyHeader;
    sqlca* ca;
    StepFailure f{};
    bool recoverable = false, noCopyLocks = false;
    sqlulCtrlFileMgr mgr{};
    int32_t opened = 0;

    uint16_t schemaLength() const { return uint16_t(std::strlen(schema)); }
    uint16_t tableLength() const { return uint16_t(std::strlen(table)); }
    int mapped(int32_t rc, const char* message, uint32_t probe) {
        sqluMapReasonCode(agent, ca, kProbeName, rc);
        return fail(f, rc, message, probe);
    }
    int fromCode(int32_t rc, const char* message, uint32_t probe) {
        if (ca->sqlcode >= 0) setFromCode(ca, rc, kProbeName);
        return fail(f, rc, message, probe);
    }
    int internal(const char* message, uint32_t probe) {
        setSqlcode(ca, kSqlInternal, kProbeName);
        return fail(f, kSqlInternal, message, probe);
    }
    int ctlFailure(int rc, const char* message, uint32_t probe) {
        if (ca->sqlcode >= 0) (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), mgr.prefix(), ca, nullptr);
        return fail(f, rc, message, probe);
    }
    int tokens(int32_t sqlcode, std::initializer_list<const char*> texts, const char* message, uint32_t probe) {
        uint16_t lengths[2] = {};
        const char* t[2] = {};
        int n = 0;
        for (const char* text : texts) {
            lengths[n] = uint16_t(std::strlen(text));
            t[n++] = text;
        }
        sqlegsca(sqlcode, n, lengths, t, ca);
        sqluCopyProbe(ca->sqlerrp, kProbeName);
        return fail(f, sqlcode, message, probe);
    }

    bool continues() const;
    int setUp();
    int lockTable();
    int otherLocks();
    int progressAndBits();
    int finish();
    int finalCheck();
    int run();
    void exit();
};

// Step 1: load end's life boat form ran in this life of the database (its
// LSN is the database's still): the delete phase goes on from there. A
// block the life boat form never filled carries no LSN and never skips the
// set-up.
bool RestartDelete::continues() const {
    return !zeroLsn(lb->databaseLsn) && sqluvEqualsDbLSN(agent, &lb->databaseLsn) == 1;
}

// Steps 2 and 3.
int RestartDelete::setUp() {
    if (int rc = sqluCreateLoadListElement(agent, schema, schemaLength(), table, tableLength(), pool, tableId)) {
        ca->sqlcode = 0;
        setFromCode(ca, rc, kProbeName);
        return fail(f, rc, "Unable to create load list element", 20);
    }
    // sqluvtl4 sets the sqlca itself and writes no line.
    if (int rc = sqluvtl4(lb, agent, &mgr, pool, tableId, &opened, ca)) return fail(f, rc, nullptr, 0);
    return 0;
}

// Steps 4 to 7.
int RestartDelete::lockTable() {
    if (noCopyLocks)
        if (int rc = sqlulckp(agent, lb->poolIds, lb->poolCount, SQLP_MODE_U, o.force, ca))
            return fromCode(rc, "Unable to lock pools for load with copy no", 40);
    const uint32_t attr = o.force ? kAttrForce : 0;
    TableLockFailure failure;
    if (int rc = lockLoadTable(agent, lb, schema, table, pool, tableId, o.online, o.online ? SQLP_MODE_U : SQLP_MODE_X,
                               attr, kFixFlags, &failure))
        return mapped(rc, failure.message, failure.loadObject ? 50 : 60);
    if (lb->tcb->flags & SQLU_TCB_RFW_STOPPED)
        return tokens(SQLU_SQLCODE_RFW_STOPPED, {}, "Load restart not allowed after rollforward stop in the middle of load",
                      220);
    return 0;
}

// Steps 8 to 10.
int RestartDelete::otherLocks() {
    if (noCopyLocks) {
        if (int rc = sqluSetPoolsBackupPending(agent, o.tableInfo, o.force, kActionToken, ca))
            return fromCode(rc, "Unable to place tablespace in backup pending", 240);
        if (int rc = sqludplk(agent, lb->poolIds, lb->poolCount, SQLP_MODE_IN, ca))
            return fromCode(rc, "Pool lock downgrade failed", 260);
    }
    if (int rc = lockSecondTable(agent, o)) return mapped(rc, nullptr, 0);
    if (o.online)
        if (int rc = sqluOnlineLoadPoolIntents(agent, lb, o.force ? kAttrForce : 0))
            return mapped(rc, "Unable to hold locks for load", 80);
    if (int rc = sqluHoldLocks(agent)) return mapped(rc, "Unable to hold locks for load", 80);
    return 0;
}

// Step 11.
int RestartDelete::progressAndBits() {
    uint8_t* image = mgr.image();
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    (void)sqlullstFind(agent->database, pool, tableId, 0, &e);
    if (e) std::memcpy(e->progress, image + kProgressAt, sizeof e->progress);
    sqlullstRelease(agent->database);
    if (!e) return internal("Unable to find load list element", 100);
    if (sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATED)) {
        sqlegsca(SQLU_SQLCODE_TERMINATED, 0, nullptr, nullptr, ca);
        f.rc = SQLU_SQLCODE_TERMINATED;
        return SQLU_SQLCODE_TERMINATED;  // no log line
    }
    // The delete phase works through the table's index: without one, or
    // with an object that keeps no such phase, there is nothing to resume.
    if (!hasIndexObject(lb->tcb) || (lb->tcb->objectFlags & kNoDeleteObjectBits))
        return tokens(SQLU_SQLCODE_LOAD_ACTION, {kActionToken, kReasonNoDelete}, nullptr, 0);
    if (o.online && !sqlulCtlTestBit(image, kBitOnline))
        return tokens(SQLU_SQLCODE_ONLINE, {"5"}, "Restarting an offline load as online", 120);
    if (!o.online && sqlulCtlTestBit(image, kBitOnline))
        if (int rc = mgr.setFlag(kBitOnline, 1, 0)) return ctlFailure(rc, "Failed to reset online load flag", 140);
    return 0;
}

// Step 12.
int RestartDelete::finish() {
    lb->operationType = ' ';
    if (o.online) {
        if (int rc = sqluFlushPurgeTable(agent, lb->tcb, 1)) return mapped(rc, "Flush attempt failed", 150);
        if (int rc = sqluPurgeTablePages(agent, lb->tcb)) return mapped(rc, "Purge attempt failed", 160);
    }
    if (copyHeader) {
        if (lb->mediaHeader) std::memcpy(copyHeader, lb->mediaHeader, SQLU_MEDIA_HEADER_SIZE);
        else std::memset(copyHeader, 0, SQLU_MEDIA_HEADER_SIZE);
    }
    return 0;
}

// Step 13.
int RestartDelete::finalCheck() {
    if (!lb->tcbFixed || !lb->tcb || !(lb->tcb->flags & SQLD_TCB_LOAD_PENDING))
        return internal("Incorrect table state at end of load", 200);
    return 0;
}

int RestartDelete::run() {
    if (continues()) {
        if (copyHeader) lb->mediaHeader = copyHeader;
        return finalCheck();
    }
    recoverable = sqluvtl::recoverable(agent);
    if (int rc = setUp()) return rc;
    noCopyLocks = recoverable && !lb->copyFlag && !o.nonRecoverable;
    if (int rc = lockTable()) return rc;
    if (int rc = otherLocks()) return rc;
    if (int rc = progressAndBits()) return rc;
    if (int rc = finish()) return rc;
    return finalCheck();
}

void RestartDelete::exit() {
    const bool failed = f.rc < 0 || f.failed;
    if (failed) (void)sqluUnholdLocks(agent);
    if (opened) {
        if (int rc = mgr.close(); rc && !failed) ctlFailure(rc, "Failed to close Ctrl File.", 300);
        if (int rc = mgr.term(); rc && !failed) ctlFailure(rc, "Failed to cleanup Ctrl File Mgr.", 320);
    }
    if (f.failed && f.message) reportLoadError(f, kFunction, lb);
    if (f.rc != 0 || ca->sqlcode < 0) lb->doCleanup = 1;
}

}  // namespace

int sqluLoadTableRestartDelete(const char* schema, const char* table, SQLU_LOAD_DRIVER_OPTIONS* options,
                               sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, sqlu_loadapi_load_cb* lifeboat,
                               uint16_t poolId, uint16_t tableId, uint8_t* copyHeader, sqlca* ca) {
    if (!schema || !table || !options || !agent || !lifeboat || !ca) return SQLO_CALL_FAILED;
    RestartDelete r{schema, table, *options, options->table, agent, globals, lifeboat, poolId, tableId, copyHeader, ca};
    const int rc = r.run();
    r.exit();
    return rc ? rc : r.f.rc;
}
