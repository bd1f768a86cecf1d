// sqlulIndexCopyStart: the first step of a load resumed after its delete
// phase to copy its indexes. The phase is announced, the table lock raised
// to the mode the copy needs, the table's data written out and given a new
// life LSN at the log's end, the index object's cached pages dropped, and
// the data object's first page read into a page buffer of the load.
#include <cstring>

#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlp.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulicopy.C";
constexpr const char* kProbe = "SQLUVTLD";
constexpr uint32_t kPhaseIndexCopy = 4;
constexpr size_t kWordPhase = 10;  // the phase word of the element's progress record
constexpr uint32_t kCopyLockAttr = 0x1000, kCopyLockForced = 0x1400;
constexpr uint32_t kFlushOption = 1, kPurgeOption = 18, kLifeLsnOption = 4;

// The load-list element's phase words, under its latch.
void setPhase(SQLU_LOAD_LIST_ELEM* e) {
    if (!e) return;
    (void)sqloxltcEx(&e->latch);
    e->word1 = kPhaseIndexCopy;
    std::memcpy(e->progress + 4 * kWordPhase, &kPhaseIndexCopy, sizeof kPhaseIndexCopy);
    (void)sqloxultEx(&e->latch);
}

SQLP_LOCK_REQUEST copyLock(uint16_t pool, uint16_t table, const SQLU_LOAD_TABLE_OPTIONS* o) {
    SQLP_LOCK_REQUEST r{};
    r.poolId = pool;
    r.objectId = table;
    r.kind = SQLP_KIND_TABLE;
    r.mode = SQLP_MODE_U;
    r.duration = SQLP_DURATION_HELD;
    r.attributes = o && o->force == 1 ? kCopyLockForced : kCopyLockAttr;
    r.timeout = SQLP_WAIT_NO_LIMIT;
    r.mark = SQLP_REQUEST_MARK;
    return r;
}

// A failed step: its diagnostic, the reason code into the sqlca by the
// load steps' rule, and the step's result.
int failed(sqle_agent_privatecb* agent, struct sqlca* ca, const char* what, int rc) {
    sqluReportErrToDiag(what, rc, 0, __LINE__, kModule);
    sqluMapReasonCode(agent, ca, kProbe, rc);
    return ca->sqlcode < 0 ? ca->sqlcode : rc;
}

}  // namespace

extern "C" int sqlulIndexCopyStart(sqlucacb* c, sqle_agent_privatecb* agent, const SQLU_LOAD_TABLE_OPTIONS* o,
                                   uint16_t poolId, uint16_t tableId, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    SQLD_TCB* tcb = c->tableTCB;
    if (!agent || !agent->database || !tcb) return failed(agent, ca, "index copy without a table", SQLU_RC_SEVERE);
    SQLB_GLOBALS* globals = agent->database->globals;
    setPhase(acb->pListElt);
    if (int rc = sqlulPhaseMessage(c, "INDEX COPY", 1, ca); rc < 0) {
        sqluReportErrToDiag("INDEX COPY phase message", rc, 0, __LINE__, kModule);
        return rc;
    }
    // The index copy makes no load copy of its own.
    acb->copyRequested = 0;
    SQLP_LOCK_REQUEST lock = copyLock(poolId, tableId, o);
    if (int rc = sqlpUpgradeLock(agent, &lock); rc < 0) return failed(agent, ca, "Table lock upgrade failed", rc);
    if (int rc = sqlbFlushObject(&tcb->dataObject, kFlushOption, globals)) return failed(agent, ca, "flush", rc);
    // The log's end, read as its writer keeps it (never half a position).
    const uint64_t position = kvtLogNextPosition(agent->database->dm);
    SQLP_LSN zero{}, lsn{};
    if (int rc = sqlpalsn(&lsn, &zero, position)) return failed(agent, ca, "log end", rc);
    if (int rc = sqldChangeLifeLSN(agent, tcb, SQLB_OBJ_DATA, &lsn, kLifeLsnOption))
        return failed(agent, ca, "life LSN", rc);
    if (int rc = sqlbPurgeObject(&tcb->indexDesc, kPurgeOption, globals)) return failed(agent, ca, "index purge", rc);
    void* page = nullptr;
    if (int rc = sqlogmblk(acb->memPool, tcb->pageSize, 0, &page)) return failed(agent, ca, "page buffer", rc);
    acb->indexCopyPage = static_cast<SQLB_PAGE*>(page);
    if (int rc = sqluDirectRead(globals, &tcb->dataObject, acb->indexCopyPage, 0, 1, SQLB_ADDR_OBJECT, 0, 0))
        return failed(agent, ca, "first data page", rc);
    return ca->sqlcode < 0 ? ca->sqlcode : 0;
}
