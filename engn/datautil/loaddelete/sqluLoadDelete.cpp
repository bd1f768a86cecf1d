// The delete phase's removal of one row, through the cursor on it: the
// row locked, then inside savepoint 2 the row deleted through the data
// manager, whose row delete also removes the row's entry from every index
// of the table (the keys built from the row as stored, either row format),
// and its long-field and LOB values freed; a failure rolls the savepoint
// back, so a row goes whole or not at all. On a table with dimensions the
// delete that takes the last row of a block (an extent of the data object)
// frees the block in the table's block map. The table's other cursors on
// the row lose their position, and those in a freed block are marked.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sqldbmap.h"
#include "sqldlob.h"
#include "sqldz.h"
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

// Step 9 on a table with dimensions: when the delete of `rid` left its
// block without a row, the block's bits in the block map are cleared (its
// log record in the caller's savepoint) and `firstRid` gets the block's
// first row id; else it stays SQLD_NO_RID. The data manager's row delete
// has already taken the block's entries out of the block indexes: an entry
// goes with the last row of its block that gives its key.
int freeEmptiedBlock(sqle_agent_privatecb* agent, SQLD_TCB* t, uint32_t rid, uint32_t* firstRid) {
    *firstRid = uint32_t(SQLD_NO_RID);
    if (!(t->flags & SQLD_TCB_MDC) || t->extentSize == 0) return 0;
    const uint32_t block = (rid >> SQLD_RID_SLOT_BITS) / t->extentSize;
    const uint32_t first = block * t->extentSize << SQLD_RID_SLOT_BITS;
    const uint64_t end = uint64_t(block + 1) * t->extentSize << SQLD_RID_SLOT_BITS;
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, first, &scan)) return rc;
    SQLD_ROW row{};
    const int fetched = sqldRowFetch(scan, &row);
    (void)sqldmclo(scan);
    if (fetched == 0 && row.rid < end) return 0;  // a row of the block is left
    if (fetched != 0 && fetched != int(SQLD_NO_MORE_ROWS)) return fetched;
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, t, &work)) return rc;
    uint8_t bits = 0;
    const int rc = sqldbBlockBits(&work, block, &bits);
    if (rc == int(SQLD_RECORD_NOT_FOUND)) return 0;  // a block past the map holds no bits
    if (rc) return rc;
    if (bits) {
        if (int cleared = sqldb_updateBitsForBlockNum(&work, block, uint8_t(SQLDB_IN_USE_ALL | SQLDB_FULL), 0))
            return cleared;
    }
    *firstRid = first;
    return 0;
}

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }
bool isLob(uint16_t t) { return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB; }
// A column whose value holds more than its bytes in the row: a long field,
// a LOB, a structured value (its LOBs) or a DATALINK (its file's link).
bool holdsMore(uint16_t t) {
    return isLob(t) || isLongField(t) || t == SQLV_TYPE_STRUCTURED || t == SQLV_TYPE_DATALINK;
}

// The DATALINK value's link type (a 32-bit word at byte 4 of its head of
// 12 bytes): only a URL link (3) has a link to give up.
constexpr uint32_t kLinkTypeAt = 4, kDatalinkHead = 12, kLinkUrl = 3;

bool isDigits(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}
uint32_t decimal(const char* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + uint32_t(p[i] - '0');
    return v;
}

}  // namespace

// Step 1 of the long values' walk: the columns the caller's list in the
// agent's request text names. A violation text with link columns carries
// the list: at byte 11 when byte 5 is 'L' ("00001L%.5d"), at byte 25 when
// byte 4 is '2' ("00002I00005%.5d : L%.5d"); a 4-digit count, then 9-byte
// entries whose first 4 digits are a column number (the descriptor's, from
// 0). The text is read only as far as it goes: a count that is not digits
// marks nothing, and an entry the text does not hold whole, or whose
// number is not digits or names no column of the table, is passed over.
std::vector<bool> sqluMarkedLinkColumns(const char* text, uint16_t columns) {
    std::vector<bool> marked(columns, false);
    if (!text) return marked;
    constexpr size_t kCount = 4, kEntry = 9, kNumber = 4;
    const size_t length = strnlen(text, 25 + kCount + kEntry * size_t(SQLD_MAX_COLUMNS) + 1);
    size_t at = 0;
    if (length > 5 && text[5] == 'L') at = 11;
    else if (length > 4 && text[4] == '2') at = 25;
    else return marked;
    if (length < at + kCount || !isDigits(text + at, kCount)) return marked;
    const uint32_t count = decimal(text + at, kCount);
    at += kCount;
    for (uint32_t i = 0; i < count && at + kEntry <= length; ++i, at += kEntry) {
        if (!isDigits(text + at, kNumber)) continue;
        const uint32_t column = decimal(text + at, kNumber);
        if (column < columns) marked[column] = true;
    }
    return marked;
}

extern "C" int sqluDeleteRowLongs(struct sqle_agent_privatecb* agent, SQLD_TCB* tcb, const uint8_t* record,
                                  uint32_t length) {
    bool any = false;
    for (uint16_t c = 0; c < tcb->columnCount && !any; ++c) any = holdsMore(tcb->columns[c].type);
    if (!any) return 0;
    std::vector<sqlz_value> values(tcb->columnCount);
    if (int rc = sqldRowToValues(tcb, record, length, values.data(), tcb->columnCount)) return rc;
    const std::vector<bool> keepLink =
        tcb->datalinkColumnCount ? sqluMarkedLinkColumns(agent->requestText, tcb->columnCount)
                                 : std::vector<bool>(tcb->columnCount, false);
    SQLDX_LOB_WORKAREA lob{};
    SQLD_LF_WORKAREA lf{};
    bool lobOpen = false, lfOpen = false;
    int rc = 0;
    for (uint16_t c = 0; c < tcb->columnCount && rc == 0; ++c) {
        const uint16_t type = tcb->columns[c].type;
        const sqlz_value& v = values[c];
        if (!holdsMore(type) || (v.flags & SQLZ_VALUE_NULL)) continue;
        uint32_t n = 0;
        int empty = 0;
        if (isLongField(type)) {
            if (sqldlDescriptorLength(v.data, &n) || n == 0) continue;
            if (!lfOpen && (rc = sqldlInitWorkArea(agent, tcb, 0, &lf)) == 0) lfOpen = true;
            if (rc == 0) rc = sqldldl(&lf, v.data);
        } else if (isLob(type)) {
            if (sqldxDescriptorLength(v.data, &n, &empty) || empty || n == 0) continue;
            if (!lobOpen && (rc = sqldxInitWorkArea(agent, tcb, 0, &lob)) == 0) lobOpen = true;
            if (rc == 0) rc = sqldxLobDelete(&lob, v.data);
        } else if (type == SQLV_TYPE_STRUCTURED) {
            rc = sqlydDelobNDeleteLobInADT(agent, tcb, c, &v);
        } else if (!keepLink[c]) {
            // A DATALINK the caller's list does not keep: its link goes.
            uint32_t link = 0;
            if (v.data && v.length >= int16_t(kDatalinkHead))
                std::memcpy(&link, static_cast<const uint8_t*>(v.data) + kLinkTypeAt, sizeof link);
            rc = link == kLinkUrl ? sqldzdurl_delete_column(agent, tcb, c, &v) : int(SQLD_DATALINK_SUBTYPE);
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
    // Step 3: a table in a state that restricts changes (a load pending on
    // it, above all) asks the data manager whether this agent may delete.
    int rc = 0;
    if (t->flags & SQLD_TCB_ACCESS_CHECKED) rc = sqldCheckTableAccess(agent, t, SQLD_ACCESS_DELETE, c.accessMode, iudFlags);
    // Step 7's agent latch is not taken: our agent block is served by one
    // thread at a time, and its latch guards only its progress word and NLS
    // blocks, which a row delete does not touch.
    // Step 4: no row lock on an agent's temporary table.
    if (rc == 0 && !(t->flags & SQLD_TCB_TEMPORARY)) rc = sqldLockForWrite(agent, t, c.rid, &c.lockInfo);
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
    const bool needsImage = t->lobColumnCount || t->longColumnCount || t->datalinkColumnCount;
    if (rc == 0 && (t->indexCount || needsImage)) {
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
    // Steps 8 to 10: the row with its index entries, its block freed when
    // it was the block's last, then its long values.
    if (rc == 0) rc = sqldDeleteRow(agent, t, c.rid);
    uint32_t blockFirstRid = uint32_t(SQLD_NO_RID);
    if (rc == 0) rc = freeEmptiedBlock(agent, t, c.rid, &blockFirstRid);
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
    // Step 13: the other cursors on the row lose their position; those in
    // a freed block are marked.
    if (rc == 0) (void)sqldRepositionCursors(&c, blockFirstRid);
    if (rc != 0) reportFailure(agent, &c, rc);
    // Step 15: the cursor free for its next change.
    c.boundAgent = nullptr;
    c.boundApplication = 0;
    c.boundUnitOfWork = 0;
    c.privateFlags &= ~uint32_t(SQLD_CCB_PRIV_BUSY);
    return rc;
}
