// sqluLoadTableRestartStart: LOAD RESTART and LOAD TERMINATE of a table a
// failed load left load pending, on the agent inside the new unit of work:
// the locks load start takes, the check that the table is load pending,
// the control file found through the location file (for TERMINATE made
// again when the location file is gone), the working files moved when the
// RESTART names another temporary path, and the control file's state bits
// checked. sqluRecreateLoadCtrlFile: the control file of a TERMINATE whose
// location file is lost.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "kvtfault.h"
#include "loadsteps.h"
#include "sqlofolder.h"
#include "sqluvtld.h"
#include "sqlz.h"

namespace {

using namespace sqluvtl;

constexpr uint32_t kFunction = 542;
constexpr const char* kProbeName = "SQLUVTL2";
constexpr uint32_t kFixFlags = 0x7000, kAttrForce = 0x400, kAttrCatalog = 0x1;
// 0x8404007E does not fit a signed 32-bit value, so the cast makes it negative. exit() relies on
// this, because it takes a negative rc for a failure.
constexpr int32_t kIndexMissing = int32_t(0x8404007E);
constexpr int32_t kSqlIndexMissing = -3218, kSqlInternal = -3012;
constexpr int kBitTempDir = 25, kBitOnline = 28, kBitMarkIndexBad = 29;
constexpr int32_t kReasonBackupPending = 6;
constexpr size_t kStemLength = 4;  // "load"


// The folder of a stem: the stem without its "load" (and node number),
// which must follow a separator; empty when it does not.
std::string folderOf(const char* stem, bool partitioned) {
    // With "/tmp/x/load", n is 11 and cut is 4, so the separator sits at index 6 and the result is
    // "/tmp/x". On a partitioned database "/tmp/x/load0003" has n 15 and cut 8 and gives the same
    // folder. A bare "load" fails the length test and gives an empty string.
    const size_t cut = kStemLength + (partitioned ? 4 : 0), n = std::strlen(stem);
    if (n <= cut || (stem[n - cut - 1] != '/' && stem[n - cut - 1] != '\\')) return {};
    return std::string(stem, n - cut - 1);
}

// The state of one RESTART or TERMINATE. run() goes through the steps in a fixed order and stops
// at the first nonzero return; exit() must follow whatever run() returned, since it closes the
// control file and gives up the locks. The members up to loadPending are filled by position in
// sqluLoadTableRestartStart, so their order here must match that initialiser; later members need
// default values.
struct Restart {
    const char* schema;
    const char* table;
    SQLU_LOAD_DRIVER_OPTIONS& d;
    const SQLU_LOAD_TABLE_OPTIONS& o;
    char action;
    int32_t copy;
    sqle_agent_privatecb* agent;
    SQLB_GLOBALS* globals;
    sqlu_loadapi_load_cb* lb;
    uint16_t pool, tableId, indexCopyPool;
    sqlca* ca;
    int32_t* loadPending;
    StepFailure f{};
    int32_t token = 1;
    // noCopyLocks ties two steps together: lockTable() takes the table space locks in mode U under
    // it, and otherLocks() brings them down to IN under the same flag.
    bool terminate = false, recoverable = false, noCopyLocks = false;
    uint32_t attr = 0;
    sqlulCtrlFileMgr mgr{};
    // These two flags tell exit() what is left to undo. They change right beside the manager
    // calls, so that an early return neither skips a close nor repeats one.
    bool mgrInitialised = false, ctlOpen = false;
    char stem[SQLU_NAME_SIZE] = {};
    char minName[SQLU_NAME_SIZE] = {};

    uint16_t schemaLength() const { return uint16_t(std::strlen(schema)); }
    uint16_t tableLength() const { return uint16_t(std::strlen(table)); }
    // A null message still records the failure, but exit() then writes no report for it.
    int mapped(int32_t rc, const char* message, uint32_t probe) {
        sqluMapReasonCode(agent, ca, kProbeName, rc);
        return fail(f, rc, message, probe);
    }
    // A negative sqlcode already set by the called routine is kept, as it says more than one
    // derived from rc.
    int fromCode(int32_t rc, const char* message, uint32_t probe) {
        if (ca->sqlcode >= 0) setFromCode(ca, rc, kProbeName);
        return fail(f, rc, message, probe);
    }
    int internal(const char* message, uint32_t probe) {
        setSqlcode(ca, kSqlInternal, kProbeName);
        return fail(f, kSqlInternal, message, probe);
    }
    int ctlFailure(int rc, const char* message, uint32_t probe) {
        if (ca->sqlcode >= 0) (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), stem, ca, nullptr);
        return fail(f, rc, message, probe);
    }
    // Takes at most three texts, the size of the two arrays. The lengths are handed over
    // separately from the pointers, and the texts must stay alive until sqlegsca returns, which is
    // why callers keep their number strings in named locals.
    int tokens(int32_t sqlcode, std::initializer_list<const char*> texts, const char* message, uint32_t probe) {
        uint16_t lengths[3] = {};
        const char* t[3] = {};
        int n = 0;
        for (const char* text : texts) {
            lengths[n] = uint16_t(std::strlen(text));
            t[n++] = text;
        }
        sqlegsca(sqlcode, n, lengths, t, ca);
        sqluCopyProbe(ca->sqlerrp, kProbeName);
        return fail(f, sqlcode, message, probe);
    }

    int lockTable();
    int checkTable();
    int poolIntents();
    int otherLocks();
    int findControlFile();
    int openControlFile();
    int moveIfAsked();
    int checkBits();
    int run();
    void exit();
};

// Steps 2 to 5.
int Restart::lockTable() {
    // The table spaces are locked before the table. Mode U is kept while checkTable() may put them
    // in backup pending.
    if (noCopyLocks)
        if (int rc = sqlulckp(agent, lb->poolIds, lb->poolCount, SQLP_MODE_U, o.force, ca))
            return fromCode(rc, "Unable to lock pools for load with copy no", 20);
    // Force wins over the catalog attribute. Without force, bit 1 of catalogFlags counts only
    // together with catalogKind 0 or 2. The value is used again for the table space locks in
    // otherLocks() and poolIntents(), so lockTable() has to run first.
    attr = o.force ? kAttrForce : ((o.catalogFlags & 1) && (o.catalogKind == 0 || o.catalogKind == 2)) ? kAttrCatalog : 0;
    TableLockFailure failure;
    // An online load takes the table in U, an offline one in X. The lines after this read lb->tcb,
    // so the table descriptor must be in the lifeboat once this succeeds.
    if (int rc = lockLoadTable(agent, lb, schema, table, pool, tableId, o.online, o.online ? SQLP_MODE_U : SQLP_MODE_X,
                               attr, kFixFlags, &failure))
        return mapped(rc, failure.message, failure.loadObject ? 25 : 60);
    *loadPending = (lb->tcb->flags & SQLD_TCB_LOAD_PENDING) ? 1 : 0;
    return 0;
}

// Steps 5 to 8.
int Restart::checkTable() {
    const SQLD_TCB* t = lb->tcb;
    // Holds for both actions: a table that is not load pending has nothing to restart or
    // terminate.
    if (!*loadPending) return tokens(SQLU_SQLCODE_NOT_PENDING, {}, "Load restart/terminate is not necessary.", 80);
    if (!terminate && (t->flags & SQLU_TCB_RFW_STOPPED))
        return tokens(SQLU_SQLCODE_RFW_STOPPED, {}, "Load restart not allowed after rollforward stop in the middle of load",
                      90);
    // A TERMINATE leaves here, so a missing index file, a backup pending table space or a stopped
    // rollforward does not keep it from ending the load.
    if (terminate) return 0;
    if (t->indexObject && (t->objectFlags & SQLD_TCB_OBJ_INDEX_MISSING)) {
        // setFromCode fills the sqlca from the reason code, then the sqlcode alone is replaced by
        // -3218; the reason code is still what f records.
        setFromCode(ca, kIndexMissing, kProbeName);
        ca->sqlcode = kSqlIndexMissing;
        return fail(f, kIndexMissing, "Index file does not exist, issue restart db to recreate", 100);
    }
    if (!recoverable) return 0;
    // A load with copy refuses table spaces that are already backup pending, with tokens 1 and 6.
    // Without a copy, a recoverable load puts them in that state itself in the branch below,
    // unless it was asked to be nonrecoverable.
    if (copy) {
        int32_t noneBackupPending = 1, latched = 0;
        if (int rc = sqluCheckPoolStates(agent, globals, pool, tableId, lb->poolCount, &latched, lb->poolIds,
                                         &noneBackupPending, nullptr, nullptr, nullptr, nullptr, nullptr))
            return fromCode(rc, "Failed to check pool state.", 102);
        if (!noneBackupPending) {
            const std::string a = std::to_string(token), r = std::to_string(kReasonBackupPending);
            return tokens(SQLU_SQLCODE_LOAD_ACTION, {a.c_str(), r.c_str()}, "Backup pending, load with copy not allowed",
                          105);
        }
    } else if (!o.nonRecoverable) {
        const std::string a = std::to_string(token);
        if (int rc = sqluSetPoolsBackupPending(agent, o.tableInfo, o.force, a.c_str(), ca))
            return fromCode(rc, "Unable to place tablespace in backup pending", 110);
    }
    return 0;
}

int Restart::poolIntents() {
    if (!o.online) return 0;
    return sqluOnlineLoadPoolIntents(agent, lb, attr);
}

// Steps 9 to 13.
int Restart::otherLocks() {
    // The null message leaves the failure in the sqlca and the return code without a report from
    // exit().
    if (int rc = lockSecondTable(agent, o)) return mapped(rc, nullptr, 0);
    if (o.online && indexCopyPool) {
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, indexCopyPool, 0, SQLP_MODE_IS, SQLP_DURATION_HELD, attr);
        if (int rc = sqlplrq(agent, &r); rc < 0) return mapped(rc, nullptr, 0);
    }
    // By now the table lock is held and backup pending has been set, so the stronger table space
    // locks can be lowered.
    if (noCopyLocks)
        if (int rc = sqludplk(agent, lb->poolIds, lb->poolCount, SQLP_MODE_IN, ca))
            return fromCode(rc, "Pool lock downgrade failed", 111);
    // The intents must come before sqluHoldLocks, so that the holds cover them too.
    if (int rc = poolIntents()) return mapped(rc, "Unable to hold locks for load", 112);
    if (int rc = sqluHoldLocks(agent)) return mapped(rc, "Unable to hold locks for load", 112);
    // An online load flushes and purges the table here; an offline one does it as the last step of
    // checkBits().
    if (o.online) {
        if (int rc = sqluFlushPurgeTable(agent, lb->tcb, 1)) return mapped(rc, "Flush attempt failed", 115);
        if (int rc = sqluPurgeTablePages(agent, lb->tcb)) return mapped(rc, "Purge attempt failed", 117);
    }
    // checkBits() looks this element up again to put the progress in it, so it has to exist before
    // that step.
    if (int rc = sqluCreateLoadListElement(agent, schema, schemaLength(), table, tableLength(), pool, tableId)) {
        ca->sqlcode = 0;
        setFromCode(ca, rc, kProbeName);
        return fail(f, rc, "Unable to create load list element", 119);
    }
    return 0;
}

// Step 14.
int Restart::findControlFile() {
    // On success stem names the working files and everything later builds on it. A lost location
    // file ends a RESTART, which needs the old working files, while a TERMINATE goes on with a new
    // control file.
    if (sqluReadLocFile(stem, pool, tableId, agent) == 0) return 0;
    if (!terminate) {
        // The message needs some file name, so when reading left stem empty the location file's
        // own name is built.
        if (!stem[0]) sqluBuildLocFileName(stem, pool, tableId, agent);
        // The tokens share sqlerrmc: 22 characters for the first text, 1 for "1" and 2 for
        // separators. With its 70 bytes that leaves 45 for the name. A longer name loses its
        // front, as its end tells more.
        const size_t n = strnlen(stem, sizeof stem), room = sizeof ca->sqlerrmc - 22 - 1 - 2;
        const char* name = n > room ? stem + (n - room) : stem;
        return tokens(SQLU_SQLCODE_CTLFILE, {"RESTART/TERMINATE INFO", "1", name},
                      "Failed to set temporary file path (locfile).", 130);
    }
    char folder[SQLU_NAME_SIZE] = {}, name[SQLU_NAME_SIZE] = {};
    // On failure name holds either the stem that could not be used or the MIN file's name,
    // whichever step was reached.
    if (sqluRecreateLoadCtrlFile(agent, &o, lb, folder, name, ca) != 0) {
        const size_t n = strnlen(name, sizeof name), room = sizeof ca->sqlerrmc - 22 - 1 - 2;
        // Clears the code the routine left, so that the message with the file name takes its
        // place.
        ca->sqlcode = 0;
        return tokens(SQLU_SQLCODE_CTLFILE, {"RESTART/TERMINATE INFO", "1", n > room ? name + (n - room) : name},
                      "Unable to re-create load control file", 120);
    }
    std::memcpy(stem, folder, sizeof stem);
    return 0;
}

// Step 15. The MIN file is the one beside the working files when there is
// one (a restart moved it there), else the database's.
int Restart::openControlFile() {
    // Works from stem as it stands, so it serves both the first opening and the reopening after a
    // move.
    sqluRestartMinFileName(stem, pool, tableId, agent, minName);
    (void)mgr.init(nullptr, nullptr, stem, 0, minName);
    // Set before create() is tried, so that exit() ends the manager even when the file cannot be
    // opened.
    mgrInitialised = true;
    if (int rc = mgr.create(2, pool, tableId, ' ', 0, 0, nullptr, nullptr, nullptr))
        return ctlFailure(rc, "Failed to open Ctrl File.", 140);
    ctlOpen = true;
    return 0;
}

// Step 16: a RESTART that names another temporary path takes its working
// files there.
int Restart::moveIfAsked() {
    // Without a path in the options, the folder sqluGetLoadTempPath picks for a null path is
    // compared in the same way, so the files can move then too.
    const char* user = o.tempPath && *o.tempPath ? o.tempPath : nullptr;
    char wanted[SQLU_TEMP_PATH_SIZE] = {};
    int32_t created = 0;
    if (sqluGetLoadTempPath(&user, 1, &created, agent, wanted, pool, tableId, 0) || !wanted[0])
        return internal("Failed to set temporary file path (user specified).", 180);
    const bool partitioned = sqluIsPartitioned(agent) != 0;
    const std::string oldFolder = folderOf(stem, partitioned), newFolder = folderOf(wanted, partitioned);
    if (oldFolder.empty()) return internal("locfile path invalid.", 200);
    if (newFolder.empty()) return internal("user specified path invalid.", 220);
    char oldQualified[SQLU_TEMP_PATH_SIZE] = {}, newQualified[SQLU_TEMP_PATH_SIZE] = {};
    if (sqloqualifydir(oldFolder.c_str(), oldQualified, sizeof oldQualified))
        return internal("Failed to qualify tempfiles basename (locfile).", 260);
    if (sqloqualifydir(newFolder.c_str(), newQualified, sizeof newQualified))
        return internal("Failed to qualify path (user specified).", 240);
    // Both folders are qualified first, so that two spellings of one directory do not start a
    // move.
    if (std::strcmp(oldQualified, newQualified) == 0) return 0;
    // Must be read before the manager is closed, since the bit lives in its image.
    const int32_t oldCreated = sqlulCtlTestBit(mgr.image(), kBitTempDir);
    (void)mgr.close();
    // From here until the reopening, exit() finds nothing to close or end if the move fails.
    ctlOpen = false;
    (void)mgr.term();
    mgrInitialised = false;
    KVT_KILLPOINT("loadrestart.move");
    if (int rc = sqluMoveLoadTempFiles(stem, wanted, oldCreated, created, pool, tableId, agent, ca)) {
        // The old files are whole and the location file names them still.
        setSqlcode(ca, kSqlInternal, kProbeName);
        return fail(f, rc, "Failed to move tempfiles.", 300);
    }
    KVT_KILLPOINT("loadrestart.moved");
    // openControlFile() reads stem, so it must name the new folder first.
    std::memcpy(stem, wanted, sizeof wanted);
    if (int rc = openControlFile()) return fail(f, rc, "Failed to open Ctrl File.", 320);
    // The bit described the old folder; it now has to say whether this request created the new
    // one.
    if (int rc = mgr.setFlag(kBitTempDir, 1, created)) return ctlFailure(rc, "Failed to change state to created tempdir.", 340);
    return 0;
}

// Steps 17 to 22.
int Restart::checkBits() {
    // Fetched here and not earlier, because moveIfAsked() may have closed the manager and opened
    // it again.
    uint8_t* image = mgr.image();
    // A load whose TERMINATE has begun can no longer be restarted. f.rc is set directly, without a
    // message: the negative code still makes exit() give up the held locks, but nothing is
    // reported.
    if (!terminate && sqlulCtlTestBit(image, SQLUL_CTL_BIT_TERMINATED)) {
        sqlegsca(SQLU_SQLCODE_TERMINATED, 0, nullptr, nullptr, ca);
        f.rc = SQLU_SQLCODE_TERMINATED;
        return SQLU_SQLCODE_TERMINATED;  // no log line
    }
    // An offline load cannot go on as online, but an online one can go on offline, and then its
    // online bit is cleared in the control file.
    if (o.online && !sqlulCtlTestBit(image, kBitOnline))
        return tokens(SQLU_SQLCODE_ONLINE, {"5"}, "Restarting an offline load as online", 370);
    if (!o.online && sqlulCtlTestBit(image, kBitOnline))
        if (int rc = mgr.setFlag(kBitOnline, 1, 0)) return ctlFailure(rc, "Failed to reset online load flag", 380);
    // The shadow information is cleared in the image first, and the pending record is written
    // after it.
    if (terminate) {
        sqlulCtlClearShadowInfo(image, 3);
        if (int rc = mgr.writeRecord(SQLUL_CTL_PENDING))
            return ctlFailure(rc, "Failed to reset pend list entry in terminate", 390);
    }
    // Restarts in another phase than 'L' take over the progress saved at offset 48 of the image.
    if (!terminate && d.restartPhase != 'L') {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, pool, tableId, 0, &e);
        if (e) std::memcpy(e->progress, image + 48, sizeof e->progress);
        // Released whether or not an element was found, and after the copy. Past this line e is
        // only compared with null and no longer followed.
        sqlullstRelease(agent->database);
        if (!e) return internal("Unable to find load list element", 530);
    }
    if (!terminate)
        if (int rc = sqlp_get_log_filepath_for_lsn(agent, 0, lb->logHeadFile))
            return fromCode(rc, "Failed to get log filepath for lsn.", 420);
    if (!o.online)
        if (int rc = sqluFlushPurgeTable(agent, lb->tcb, 0)) return mapped(rc, "Failed to flush/purge.", 430);
    return 0;
}

int Restart::run() {
    terminate = action == 'T';
    // The action token of the -3805 messages and of the backup pending call.
    token = terminate ? 9 : 1;
    *loadPending = 0;
    lb->copyFlag = copy;
    lb->operationType = action;
    recoverable = sqluvtl::recoverable(agent);
    // True for a load that ends in backup pending: a recoverable database, no copy and no
    // nonrecoverable option. With a copy, or with that option, no table space locks are taken up
    // front.
    noCopyLocks = recoverable && !copy && !o.nonRecoverable;
    if (int rc = lockTable()) return rc;
    if (int rc = checkTable()) return rc;
    if (int rc = otherLocks()) return rc;
    if (int rc = findControlFile()) return rc;
    if (int rc = openControlFile()) return rc;
    // A TERMINATE works on the files where they are.
    if (!terminate)
        if (int rc = moveIfAsked()) return rc;
    return checkBits();
}

void Restart::exit() {
    // Settled before the close, so that an error in closing does not replace an earlier failure.
    const bool failed = f.rc < 0 || f.failed;
    if (failed) (void)sqluUnholdLocks(agent);
    // The file is closed before its manager is ended. With no earlier failure, an error here is
    // recorded in f and reaches the caller through f.rc.
    if (ctlOpen)
        if (int rc = mgr.close(); rc && !failed) ctlFailure(rc, "Failed to close Ctrl File.", 500);
    if (mgrInitialised)
        if (int rc = mgr.term(); rc && !failed) ctlFailure(rc, "Failed to cleanup Ctrl File Mgr.", 520);
    if (f.failed && f.message) reportLoadError(f, kFunction, lb);
    // Tests for any nonzero sqlcode, so a warning asks for the clean-up as well.
    if (ca->sqlcode != 0) lb->doCleanup = 1;
}

}  // namespace

// An online load holds its table spaces in the mode the agent has them;
// this engine's table lock takes none, so the intent (IX) the holds need is
// taken where the agent holds nothing yet, as load start does.
int sqluOnlineLoadPoolIntents(sqle_agent_privatecb* agent, const sqlu_loadapi_load_cb* lb, uint32_t attributes) {
    for (uint32_t i = 0; i < lb->poolCount; ++i) {
        // A request of instant duration keeps no lock; it is made to learn from heldMode whether
        // the agent already holds this table space.
        SQLP_LOCK_REQUEST q = sqluLockRequest(SQLP_KIND_POOL, lb->poolIds[i], 0, SQLP_MODE_SIX, SQLP_DURATION_HELD, 0);
        q.duration = SQLP_DURATION_INSTANT;
        if (int rc = sqlplrq(agent, &q); rc < 0) return rc;
        if (q.heldMode) continue;
        SQLP_LOCK_REQUEST r = sqluLockRequest(SQLP_KIND_POOL, lb->poolIds[i], 0, SQLP_MODE_IX, SQLP_DURATION_HELD, attributes);
        // Lasts for the unit of work; sqluHoldLocks, which otherLocks() calls next, extends it.
        // Return codes of 0 and above count as granted.
        r.duration = SQLP_DURATION_UNIT;
        if (int rc = sqlplrq(agent, &r); rc < 0) return rc;
    }
    return 0;
}

int sqluLoadTableRestartStart(const char* schema, const char* table, SQLU_LOAD_DRIVER_OPTIONS* options, char action,
                              int32_t copyFlag, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals,
                              sqlu_loadapi_load_cb* lifeboat, uint16_t poolId, uint16_t tableId,
                              uint16_t indexCopyPoolId, sqlca* ca, int32_t* loadPending) {
    // Returns before anything is locked or written to the sqlca.
    if (!schema || !table || !options || !agent || !lifeboat || !ca || !loadPending) return SQLO_CALL_FAILED;
    Restart r{schema,  table,   *options, options->table, action,  copyFlag,        agent,
              globals, lifeboat, poolId,  tableId,        indexCopyPoolId, ca,    loadPending};
    const int rc = r.run();
    r.exit();
    // When run() succeeded, f.rc can still carry a failure from closing the control file in
    // exit().
    return rc ? rc : r.f.rc;
}

int sqluRecreateLoadCtrlFile(sqle_agent_privatecb* agent, const SQLU_LOAD_TABLE_OPTIONS* options,
                             sqlu_loadapi_load_cb* lifeboat, char* folder, char* name, sqlca* ca) {
    const uint16_t pool = uint16_t(lifeboat->poolId), id = uint16_t(lifeboat->objectId);
    const char* user = options && options->tempPath && *options->tempPath ? options->tempPath : nullptr;
    int32_t created = 0;
    char stem[SQLU_TEMP_PATH_SIZE] = {};
    // An empty stem with a zero code is a failure too and is answered as a path that is too long.
    // The caller gets the stem in name for its message.
    if (int rc = sqluGetLoadTempPath(&user, 1, &created, agent, stem, pool, id, 0); rc || !stem[0]) {
        std::snprintf(name, SQLU_NAME_SIZE, "%s", stem);
        return rc ? rc : SQLU_TEMP_PATH_TOO_LONG;
    }
    std::snprintf(folder, SQLU_NAME_SIZE, "%s", stem);
    sqluGetMinFileName(name, pool, id, agent);
    // The location file is written before the control file is made; if that fails, no manager has
    // been set up and there is nothing to undo here.
    if (int rc = sqluWriteLocFile(stem, pool, id, agent, ca)) return rc;
    sqlulCtrlFileMgr mgr{};
    (void)mgr.init(nullptr, nullptr, stem, 0, name);
    // A missing object gives page size 0. For long and LOB data a null pointer is passed to
    // create() instead of a zero size.
    const SQLD_TCB* t = lifeboat->tcb;
    const uint32_t datPage = t ? t->pageSize : 0, inxPage = t && t->indexObject ? t->indexObject->pageSize : 0;
    const uint32_t lfPage = t && t->longObject ? t->longObject->pageSize : 0;
    const uint32_t lobPage = t && t->lobAllocObject ? t->lobAllocObject->pageSize : 0;
    const std::string source = sourceNameOf(options ? options->sourceList : nullptr);
    int rc = mgr.create(SQLUL_CTL_CREATE_NEW, pool, id, 'I', datPage, inxPage, t && t->longObject ? &lfPage : nullptr,
                        t && t->lobAllocObject ? &lobPage : nullptr, source.c_str());
    // The results of the first three flags are dropped; the last call, which alone passes 1 as
    // second argument, decides whether the marking worked.
    if (rc == 0) {
        (void)mgr.setFlag(kBitTempDir, 0, created);
        (void)mgr.setFlag(SQLUL_CTL_BIT_TABLE_CHANGED, 0, 1);
        (void)mgr.setFlag(kBitMarkIndexBad, 0, 1);
        rc = mgr.setFlag(SQLUL_CTL_BIT_MIN_RECV_ON, 1, 1);
    }
    if (rc) (void)sqlulSetTempFileSqlca(rc, mgr.firstError(), stem, ca, nullptr);
    // Both calls are made even after a failed create(), and their codes count only when nothing
    // failed before, the close's ahead of the manager's.
    const int closed = mgr.close(), ended = mgr.term();
    if (rc == 0) rc = closed ? closed : ended;
    return rc;
}
