// The cell table of an MDC load: what the load keeps per cell (ten 4-byte
// values) in a temporary table of the agent, one row per cell, with an
// index on the dimension columns that finds a row's cell. The index orders
// varying values with trailing blanks equal ("ab" and "ab "), which are two
// cells: it is not unique, and a find passes over rows whose varying
// dimensions differ in null state or length from the key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "sqli.h"
#include "sqluint.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_cell_table.C";
constexpr uint16_t kCellIndexId = 1;

// Hands rc back unchanged, so a caller reports and returns in one statement. The step number is
// what tells the stages apart in the log, since __LINE__ here is this function's own line whoever
// calls.
int failed(int step, int rc) {
    char text[64];
    std::snprintf(text, sizeof text, "The cell table failed at step %d", step);
    sqluReportErrToDiag(text, rc, step, __LINE__, kModule);
    return rc;
}

bool varying(uint16_t type) { return type == SQLV_TYPE_VARCHAR || type == SQLV_TYPE_VARGRAPHIC; }

// The fixed columns come first, so dimension d is column SQLU_MDC_FIXED_COLUMNS + d throughout;
// with two dimensions the table has 12 columns.
uint16_t columnCount(const sqluCellTableCB* h) { return uint16_t(SQLU_MDC_FIXED_COLUMNS + h->dims.count); }

// The ten fixed columns (binary 4, integer x3, binary x2, integer x4, not
// null) and one column per dimension as the loaded table has it.
void describeColumns(sqluCellTableCB* h) {
    static const uint16_t kTypes[SQLU_MDC_FIXED_COLUMNS] = {
        SQLV_TYPE_CHAR, SQLV_TYPE_INTEGER, SQLV_TYPE_INTEGER, SQLV_TYPE_INTEGER, SQLV_TYPE_CHAR,
        SQLV_TYPE_CHAR, SQLV_TYPE_INTEGER, SQLV_TYPE_INTEGER, SQLV_TYPE_INTEGER, SQLV_TYPE_INTEGER};
    for (uint16_t i = 0; i < SQLU_MDC_FIXED_COLUMNS; ++i) h->columns[i] = {kTypes[i], 4, SQLD_COLUMN_NOT_NULL, 0};
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        const SQLD_COLUMN& c = h->loaded->columns[h->dims.columns[d]];
        // Type and length come from the loaded table, so its values fit unchanged as keys and row
        // values; of the flags only the two lowest bits are taken over.
        h->columns[SQLU_MDC_FIXED_COLUMNS + d] = {c.type, c.length, uint16_t(c.flags & 3), 0};
        // One varying dimension is enough to make find compare shapes; without any, the first
        // index hit is the cell.
        if (varying(c.type)) h->varyingKey = 1;
    }
}

// Adds up column widths, with 4 more for a varying column and 1 for a nullable one. With a single
// nullable VARCHAR(20) dimension that is 40 + 20 + 4 + 1 = 65.
uint32_t estimatedRow(const sqluCellTableCB* h) {
    uint32_t n = 0;
    for (uint16_t i = 0; i < columnCount(h); ++i) {
        const SQLD_COLUMN& c = h->columns[i];
        n += c.type == SQLV_TYPE_DECIMAL ? uint32_t(sqlzPackedLength(c.length & 0xFF)) : uint32_t(c.length);
        if (varying(c.type)) n += 4;
        if (c.flags & SQLD_COLUMN_NULLABLE) n += 1;
    }
    return n;
}

// Needs the temporary table to exist already, because the index object's descriptor starts as a
// copy of the table's data object and differs from it in kind. Each failure is reported here, so
// the caller just passes the code on.
int createIndex(sqluCellTableCB* h, sqle_agent_privatecb* agent, SQLB_GLOBALS* globals) {
    h->indexObject = h->tcb.dataObject;
    h->indexObject.kind = SQLB_OBJ_INDEX;
    if (int rc = sqlbSetupObjDesc(&h->indexObject, globals)) return failed(25, rc);
    if (int rc = sqlbCreateObject(&h->indexObject, 2, globals)) return failed(25, rc);
    // Set as soon as the object exists, so that sqluCellTableDrop deletes it when one of the later
    // steps fails.
    h->indexMade = 1;
    if (int rc = kvtIndexFormatObject(globals, &h->indexObject, nullptr)) return failed(30, rc);
    SQLI_IXCB* ix = h->index;
    ix->object = &h->indexObject;
    ix->globals = globals;
    ix->indexId = kCellIndexId;
    ix->partCount = ix->keyColumnCount = h->dims.count;
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        const SQLD_COLUMN& c = h->columns[SQLU_MDC_FIXED_COLUMNS + d];
        SQLI_KEY_PART& p = ix->parts[d];
        // Key part d is dimension d, the same order in which h->keyValues is filled; scans and key
        // inserts depend on the two agreeing.
        p.column = uint16_t(SQLU_MDC_FIXED_COLUMNS + d);
        p.type = c.type;
        p.length = c.length;
        p.flags = (c.flags & SQLD_COLUMN_NULLABLE) ? SQLS_FIELD_NULLABLE : 0;
    }
    if (int rc = kvtIndexInitCB(ix)) return failed(40, rc);
    if (int rc = kvtIndexCreate(agent, ix)) return failed(50, rc);
    return 0;
}

// Expects h->dims, h->loaded and h->fetchRoom to be set. On failure nothing is freed here: the
// block was zeroed, so the caller can run freeBuffers over whatever mix of pointers and nulls is
// left.
int allocate(sqluCellTableCB* h) {
    const uint16_t n = columnCount(h);
    h->columns = static_cast<SQLD_COLUMN*>(std::calloc(n, sizeof(SQLD_COLUMN)));
    h->values = static_cast<SQLD_VALUE*>(std::calloc(n, sizeof(SQLD_VALUE)));
    h->valuePtrs = static_cast<SQLD_VALUE**>(std::calloc(n, sizeof(SQLD_VALUE*)));
    h->valueArea = static_cast<uint8_t*>(std::calloc(SQLU_MDC_FIXED_COLUMNS, 4));
    // The extra element keeps the size above zero, as calloc of nothing may return null and would
    // pass for lack of memory.
    h->keyValues = static_cast<sqlz_value*>(std::calloc(h->dims.count + 1u, sizeof(sqlz_value)));
    // Sized by the loaded table's columns, not the cell table's, because the key setters index it
    // by the loaded table's column numbers.
    h->rowValues = static_cast<sqlz_value*>(std::calloc(h->loaded->columnCount + 1u, sizeof(sqlz_value)));
    h->fetched = static_cast<uint8_t*>(std::calloc(1, h->fetchRoom));
    h->fetchedValues = static_cast<sqlz_value*>(std::calloc(n, sizeof(sqlz_value)));
    h->index = static_cast<SQLI_IXCB*>(std::calloc(1, sizeof(SQLI_IXCB)));
    return h->columns && h->values && h->valuePtrs && h->valueArea && h->keyValues && h->rowValues && h->fetched &&
                   h->fetchedValues && h->index
               ? 0
               : SQLO_NO_MEMORY;
}

// The pointers are not reset, so the control block itself has to be freed right after.
void freeBuffers(sqluCellTableCB* h) {
    for (void* p :
         {static_cast<void*>(h->columns), static_cast<void*>(h->values), static_cast<void*>(h->valuePtrs),
          static_cast<void*>(h->valueArea), static_cast<void*>(h->keyValues), static_cast<void*>(h->rowValues),
          static_cast<void*>(h->fetched), static_cast<void*>(h->fetchedValues), static_cast<void*>(h->index)})
        std::free(p);
}

// The value array: the fixed columns over the value area, the dimensions
// filled per row.
void bindValues(sqluCellTableCB* h) {
    for (uint16_t i = 0; i < columnCount(h); ++i) {
        SQLD_VALUE& v = h->values[i];
        v.column = i;
        v.value.type = h->columns[i].type;
        if (i < SQLU_MDC_FIXED_COLUMNS) {
            v.value.length = 4;
            // Each fixed value has its own 4 bytes, column 3 at byte 12 for instance. The binding
            // is permanent: writing to the value area is all it takes to change what an insert or
            // update sends.
            v.value.data = h->valueArea + 4 * i;
        }
        h->valuePtrs[i] = &v;
    }
}

// Whether a fetched row's varying dimensions have the key's null states and lengths.
bool sameShape(const sqluCellTableCB* h) {
    for (uint16_t d = 0; d < h->dims.count; ++d) {
        // Only null state and length are compared, since the index has already matched the
        // contents. For "ab" against "ab " the lengths 2 and 3 differ, so the row belongs to
        // another cell; two nulls match whatever their lengths.
        if (!varying(h->columns[SQLU_MDC_FIXED_COLUMNS + d].type)) continue;
        const sqlz_value& k = h->keyValues[d];
        const sqlz_value& r = h->fetchedValues[SQLU_MDC_FIXED_COLUMNS + d];
        const bool kn = k.flags & SQLZ_VALUE_NULL, rn = r.flags & SQLZ_VALUE_NULL;
        if (kn != rn || (!kn && k.length != r.length)) return false;
    }
    return true;
}

// Finds the row of the key in h->keyValues: 0 (h->lastRid, h->fetchedValues),
// SQLU_RC_CELL_NOT_FOUND, or the engine's failure.
int find(sqluCellTableCB* h, sqle_agent_privatecb* agent) {
    KVT_INDEX_SCAN* scan = nullptr;
    // The key is both start and stop, which limits the scan to entries the index holds equal to
    // it.
    if (int rc = kvtIndexScanOpen(agent, h->index, h->keyValues, 1, h->keyValues, 1, &scan)) return rc;
    int rc = 0;
    // Leaves on a match, on the end of the scan or on a failure; a row of the wrong shape just
    // moves on to the next entry. Every exit is a break, so the scan is closed below in each case.
    for (;;) {
        std::vector<sqlz_value> key(h->dims.count + 1u);
        uint32_t rid = 0;
        rc = kvtIndexScanNext(scan, key.data(), &rid);
        if (rc == SQLD_NO_MORE_ROWS) {
            rc = SQLU_RC_CELL_NOT_FOUND;
            break;
        }
        if (rc) break;
        uint32_t length = 0;
        if ((rc = sqldFetchDirect(agent, &h->tcb, rid, h->fetched, h->fetchRoom, &length))) break;
        if ((rc = sqldRowToValues(&h->tcb, h->fetched, length, h->fetchedValues, columnCount(h)))) break;
        if (!h->varyingKey || sameShape(h)) {
            h->lastRid = rid;
            break;
        }
    }
    (void)kvtIndexScanClose(scan);
    return rc;
}

void putWord(uint8_t* to, uint32_t v) { std::memcpy(to, &v, 4); }

}  // namespace

// Picks the dimension values out of the record's columns into h->keyValues, where find reads them.
// Update and lookup call this themselves and so replace a key set earlier.
extern "C" int sqluCellTableSetKey(sqluCellTableCB* h, const uint8_t* record, uint32_t length) {
    if (int rc = sqlulRecordValues(h->loaded, &h->dims, record, length, h->rowValues)) return rc;
    for (uint16_t d = 0; d < h->dims.count; ++d) h->keyValues[d] = h->rowValues[h->dims.columns[d]];
    return 0;
}

// Leaves the key in the same place as sqluCellTableSetKey, but reads the bytes through
// sqlulDimensionValues.
extern "C" int sqluCellTableSetKeyOfRow(sqluCellTableCB* h, const uint8_t* record, uint32_t length) {
    if (int rc = sqlulDimensionValues(h->loaded, &h->dims, record, length, h->rowValues)) return rc;
    for (uint16_t d = 0; d < h->dims.count; ++d) h->keyValues[d] = h->rowValues[h->dims.columns[d]];
    return 0;
}

extern "C" int sqluCellTableCreate(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, const SQLD_TCB* loaded,
                                   const SQLU_MDC_DIMS* dims, sqluCellTableCB** out) {
    *out = nullptr;
    if (int rc = sqlulDimensionTypesKnown(loaded, dims)) return failed(5, rc);
    auto* h = static_cast<sqluCellTableCB*>(std::calloc(1, sizeof(sqluCellTableCB)));
    if (!h) return failed(5, SQLO_NO_MEMORY);
    // The pointer is kept, not a copy, so the loaded table's control block must outlive the cell
    // table; the dimensions are copied.
    h->loaded = loaded;
    h->globals = globals;
    h->dims = *dims;
    // A first size for the fetch buffer, needed before allocate; it is replaced once the cell
    // table's own row width is known.
    h->fetchRoom = loaded->maxRecordLength + 256;
    if (int rc = allocate(h)) {
        freeBuffers(h);
        std::free(h);
        return failed(10, rc);
    }
    describeColumns(h);
    h->tcb.columnCount = columnCount(h);
    h->tcb.columns = h->columns;
    if (int rc = sqldLayoutColumns(h->columns, h->tcb.columnCount, &h->tcb.fixedLength)) {
        (void)sqluCellTableDrop(agent, h);
        return failed(10, rc);
    }
    // Room for the row plus 2 bytes per column and 16 more. For the estimate of 65 with 11 columns
    // this gives 65 + 22 + 16 = 103, and a fetch buffer of 359.
    h->tcb.maxRecordLength = estimatedRow(h) + 2u * h->tcb.columnCount + 16;
    h->fetchRoom = h->tcb.maxRecordLength + 256;
    std::free(h->fetched);
    h->fetched = static_cast<uint8_t*>(std::calloc(1, h->fetchRoom));
    if (!h->fetched) {
        (void)sqluCellTableDrop(agent, h);
        return failed(10, SQLO_NO_MEMORY);
    }
    if (int rc = sqldTableCreateTemp(agent, &h->tcb)) {
        (void)sqluCellTableDrop(agent, h);
        return failed(20, rc);
    }
    // From here on a failure must also undo the table, which sqluCellTableDrop does by looking at
    // the state and flags in h; the code returned stays that of the step that failed.
    if (int rc = createIndex(h, agent, globals)) {
        (void)sqluCellTableDrop(agent, h);
        return rc;
    }
    SQLD_SCAN* cursor = nullptr;
    if (int rc = sqldScanOpen(agent, &h->tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &cursor)) {
        (void)sqluCellTableDrop(agent, h);
        return failed(70, rc);
    }
    h->cursor = cursor;
    h->cursorOpen = 1;
    bindValues(h);
    *out = h;
    return 0;
}

// Writes the cell's row, or adds it if the cell is new. Column 0 takes first and column i takes
// values[i - 1], so include[3] puts values[2] in column 3. In an existing row the columns not
// included keep their contents.
extern "C" int sqluCellTableUpdate(sqluCellTableCB* h, sqle_agent_privatecb* agent, const uint8_t* record,
                                   uint32_t length, uint32_t first, const uint32_t values[9],
                                   const uint8_t include[10]) {
    if (include[0]) putWord(h->valueArea, first);
    for (int i = 1; i < SQLU_MDC_FIXED_COLUMNS; ++i)
        if (include[i]) putWord(h->valueArea + 4 * i, values[i - 1]);
    if (int rc = sqluCellTableSetKey(h, record, length)) return rc;
    int rc = find(h, agent);
    if (rc == 0) {
        SQLD_VALUE* given[SQLU_MDC_FIXED_COLUMNS];
        uint32_t n = 0;
        for (int i = 0; i < SQLU_MDC_FIXED_COLUMNS; ++i)
            if (include[i]) given[n++] = h->valuePtrs[i];
        // With nothing included, a cell that exists is left alone and the call succeeds.
        rc = n ? sqldRowUpdate(agent, &h->tcb, h->lastRid, given, n) : 0;
        if (rc) sqluReportErrToDiag("sqldRowUpdate", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (rc != SQLU_RC_CELL_NOT_FOUND) {
        sqluReportErrToDiag("sqluCellTableFind", rc, 0, __LINE__, kModule);
        return rc;
    }
    // The whole value is copied, null flag and length included, so that sameShape can later tell
    // this row from its neighbours in the index.
    for (uint16_t d = 0; d < h->dims.count; ++d) h->values[SQLU_MDC_FIXED_COLUMNS + d].value = h->keyValues[d];
    uint32_t rid = 0;
    rc = sqldRowInsert(agent, &h->tcb, h->valuePtrs, columnCount(h), &rid);
    // The index entry needs the row's rid, so the row goes in first.
    if (rc == 0) rc = sqliaddk(agent, h->index, h->keyValues, rid, 0);
    if (rc) sqluReportErrToDiag("sqldRowInsert", rc, 0, __LINE__, kModule);
    return rc;
}

extern "C" int sqluCellTableLookup(sqluCellTableCB* h, sqle_agent_privatecb* agent, const uint8_t* record,
                                   uint32_t length, SQLU_CELL_ENTRY* entry) {
    if (int rc = sqluCellTableSetKey(h, record, length)) return rc;
    // SQLU_RC_CELL_NOT_FOUND comes back unreported as an ordinary answer, and entry is then
    // untouched.
    if (int rc = find(h, agent)) return rc;
    for (int i = 0; i < SQLU_MDC_FIXED_COLUMNS; ++i) {
        const sqlz_value& v = h->fetchedValues[i];
        entry->word[i] = 0;
        if (v.data && v.length >= 4) std::memcpy(&entry->word[i], v.data, 4);
    }
    h->entry = *entry;
    return 0;
}

// Works from the cursor back to the memory. A failure returns with h still allocated, and steps
// already done are not repeated if the caller tries again. Null is accepted.
extern "C" int sqluCellTableDrop(sqle_agent_privatecb* agent, sqluCellTableCB* h) {
    if (!h) return 0;
    if (h->cursorOpen) {
        // A code placed in failCursorClose stands in for one failed close; it is cleared at once,
        // so the next call really closes the cursor.
        int rc = h->failCursorClose;
        h->failCursorClose = 0;
        if (rc == 0) rc = sqldmclo(h->cursor);
        if (rc) {
            sqluReportErrToDiag("The cursor is not closed", rc, 0, __LINE__, kModule);
            return rc;
        }
        h->cursorOpen = 0;
        h->cursor = nullptr;
    }
    int rc = 0;
    if (h->tcb.state) {
        if (h->indexMade) {
            if (int d = sqlbDMSDeleteObject(&h->indexObject, h->globals)) rc = d;
            h->indexMade = 0;
        }
        // Tried even if deleting the index object failed; when both fail, the table's code is the
        // one returned.
        if (int d = sqldTableDrop(agent, &h->tcb)) rc = d;
        if (rc) {
            sqluReportErrToDiag("The temp table is not dropped", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    freeBuffers(h);
    std::free(h);
    return 0;
}
