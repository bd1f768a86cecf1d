// The delete phase's removal of one row, through the cursor on it: the
// row locked, then inside savepoint 2 the row deleted through the data
// manager, whose row delete also removes the row's entry from every index
// of the table (the keys built from the row as stored, either row format),
// and its long-field and LOB values freed; a failure rolls the savepoint
// back, so a row goes whole or not at all. The table's other cursors on
// the row lose their position.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sqldlob.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqluldel.h"

namespace {

constexpr const char* kModule = "sqluLoadDelete.C";
constexpr uint32_t kSavepoint = 2;
constexpr uint32_t kFunction = 651;

// The component byte of an engine code.
uint32_t componentOf(int32_t rc) { return (uint32_t(rc) >> 16) & 0xFF; }

// Step 14: an engine failure of the data (6) or index (7) component, or a
// damaged object, goes into the diagnostic log with the cursor and table.
void reportFailure(sqle_agent_privatecb* agent, const SQLD_CCB* cursor, int32_t rc) {
    const uint32_t component = componentOf(rc);
    if (component != 6 && component != 7 && uint32_t(rc) != 0x80100079u) return;
    (void)sqlt_logerr_zrc(SQLU_COMPONENT, kFunction, 1, rc, SQLT_LEVEL_ERROR, 0);
    if (cursor) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "ccbptr=%p, poolID=%d, objectID=%d, class=%d,\nrecid=%08lX, waPrivFlags=%08lX, "
                      "waMdcFlags=%08lX, rdsIudoFlags=%08lX\n",
                      static_cast<const void*>(cursor), int(cursor->poolId), int(cursor->objectId),
                      int(cursor->accessMode), static_cast<unsigned long>(cursor->rid),
                      static_cast<unsigned long>(cursor->privateFlags), static_cast<unsigned long>(cursor->clusterFlags),
                      static_cast<unsigned long>(cursor->iudFlags));
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, 2, line, nullptr, 0, SQLT_LEVEL_ERROR);
        (void)sqldDumpCCB(cursor, 1);
        if (cursor->table) (void)sqldDumpTCB(cursor->table, 1);
    }
    (void)sqldDumpContext(agent, sizeof *agent);
}

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }
bool isLob(uint16_t t) { return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB; }

}  // namespace

extern "C" int sqluDeleteRowLongs(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb, const uint8_t* record,
                                  uint32_t length) {
    if (tcb->lobColumnCount == 0 && tcb->longColumnCount == 0) return 0;
    std::vector<sqlz_value> values(tcb->columnCount);
    if (int rc = sqldRowToValues(tcb, record, length, values.data(), tcb->columnCount)) return rc;
    SQLDX_LOB_WORKAREA lob{};
    SQLD_LF_WORKAREA lf{};
    bool lobOpen = false, lfOpen = false;
    int rc = 0;
    for (uint16_t c = 0; c < tcb->columnCount && rc == 0; ++c) {
        const uint16_t type = tcb->columns[c].type;
        const sqlz_value& v = values[c];
        if ((!isLob(type) && !isLongField(type)) || (v.flags & SQLZ_VALUE_NULL)) continue;
        uint32_t n = 0;
        int empty = 0;
        if (isLongField(type)) {
            if (sqldlDescriptorLength(v.data, &n) || n == 0) continue;
            if (!lfOpen && (rc = sqldlInitWorkArea(agent, tcb, 0, &lf)) == 0) lfOpen = true;
            if (rc == 0) rc = sqldldl(&lf, v.data);
        } else {
            if (sqldxDescriptorLength(v.data, &n, &empty) || empty || n == 0) continue;
            if (!lobOpen && (rc = sqldxInitWorkArea(agent, tcb, 0, &lob)) == 0) lobOpen = true;
            if (rc == 0) rc = sqldxLobDelete(&lob, v.data);
        }
    }
    if (lobOpen) (void)sqldxTermWorkArea(&lob);
    if (lfOpen) (void)sqldlTermWorkArea(&lf);
    return rc;
}

extern "C" int sqluLoadDelete(struct sqle_agent_privatecb* agent, SQLD_CCB* cursor, uint32_t iudFlags,
                              const SQLB_OBJECT_DESC* /*object*/) {
    // Step 1: a change already under way through the cursor refuses the call
    // and leaves the cursor as it is.
    if (!agent || !cursor || !cursor->table || (cursor->privateFlags & SQLD_CCB_PRIV_BUSY))
        return SQLD_INTERNAL_ERROR;
    SQLD_CCB& c = *cursor;
    SQLD_TCB* t = c.table;
    // Step 2: the cursor marked as deleting, its agent binding recorded.
    c.privateFlags |= SQLD_CCB_PRIV_DELETING;
    if (c.privateFlags & SQLD_CCB_PRIV_AGENT_BOUND) {
        c.boundAgent = agent;
        c.boundApplication = agent->application ? agent->application->handle : 0;
        c.boundUnitOfWork = agent->unitOfWorkNumber;
    }
    c.privateFlags &= ~uint32_t(SQLD_CCB_PRIV_REFETCH);
    c.clusterFlags &= ~uint32_t(SQLD_CCB_MDC_BLOCK_CHANGED | SQLD_CCB_MDC_BLOCK_EMPTIED);
    c.iudFlags = iudFlags;
    // Our data manager keeps no per-table access rule for a delete and no
    // agent latch block, so there is no access check and no agent latch; its
    // row delete marks no emptied clustering block, so no block bit is
    // cleared here (the block indexes are not built yet).
    int rc = 0;
    // Step 4: no row lock on an agent's temporary table.
    if (!(t->flags & SQLD_TCB_TEMPORARY)) rc = sqldLockForWrite(agent, t, c.rid, &c.lockInfo);
    bool savepoint = false;
    uint8_t modes[3];
    std::memcpy(modes, c.deleteModes, sizeof modes);
    if (rc == 0 && (rc = sqlpSpReq(agent, kSavepoint)) == 0) {
        savepoint = true;
        c.deleteModes[0] = 2;
        c.deleteModes[1] = 3;
        c.deleteModes[2] = 3;
    }
    // Step 6: the row's image in a nested work area of the agent, unless the
    // cursor's owner fetched it.
    void* area = nullptr;
    const uint8_t* image = c.record;
    uint32_t imageLength = c.recordLength;
    const bool needsImage = t->lobColumnCount || t->longColumnCount;
    if (rc == 0 && (t->indexCount || needsImage || t->datalinkColumnCount)) {
        const uint32_t size = t->maxRecordLength + 64;
        rc = sqldGetWorkArea(agent, size, &area);
        if (rc == int(SQLD_WORKAREA_NESTING_TOO_DEEP)) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFunction, 3, "Error acquiring work area - Too many nested requests!",
                                  nullptr, 0, SQLT_LEVEL_ERROR);
            sqloDumpEDU(0);
        }
        if (rc == 0 && !image && needsImage) {
            rc = sqldFetchDirect(agent, t, c.rid, static_cast<uint8_t*>(area), size, &imageLength);
            image = static_cast<const uint8_t*>(area);
        }
    }
    // Steps 8 and 10: the row with its index entries, then its long values.
    if (rc == 0) rc = sqldDeleteRow(agent, t, c.rid);
    if (rc == 0 && needsImage) rc = sqluDeleteRowLongs(agent, t, image, imageLength);
    // Step 11: the table's delete counter.
    if (rc == 0) __atomic_fetch_add(&t->deleteCount, 1, __ATOMIC_RELAXED);
    // Step 12.
    std::memcpy(c.deleteModes, modes, sizeof modes);
    if (area) (void)sqldFreeWorkArea(agent, area);
    if (savepoint) {
        if (rc == 0) {
            rc = sqlpSpEnd(agent, kSavepoint, 0);
        } else {
            sqluReportErrToDiag("row delete failed, savepoint rolled back", rc, int32_t(c.rid), __LINE__, kModule);
            if (int back = sqlpSpRb(agent, kSavepoint))
                sqluReportErrToDiag("savepoint rollback failed", back, 0, __LINE__, kModule);
        }
    }
    // Step 13: the other cursors on the row lose their position.
    if (rc == 0) (void)sqldRepositionCursors(&c, uint32_t(SQLD_NO_RID));
    if (rc != 0) reportFailure(agent, &c, rc);
    // Step 15: the cursor free for its next change.
    c.boundAgent = nullptr;
    c.boundApplication = 0;
    c.boundUnitOfWork = 0;
    c.privateFlags &= ~uint32_t(SQLD_CCB_PRIV_BUSY);
    return rc;
}
