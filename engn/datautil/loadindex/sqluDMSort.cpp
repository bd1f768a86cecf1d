// The data-manager sort: the six entry points of the sort interface over
// one engine sort per index. Each sort orders its index's keys by the
// ordering parts, then (a unique index of a clustered table) the origin
// byte, then the row id, which the row-id slot holds most significant byte
// first so that equal keys come back in load order and the earliest row of
// a unique key survives. Two fetch areas per unique index let the
// duplicate check compare a key with the one before without copying.
#include <algorithm>
#include <cstring>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqluloadindex.h"

namespace {

constexpr const char* kModule = "sqluDMSort";
constexpr int32_t kSqlNoIndexes = -6103, kSqlInternal = -2038;

// Returns null with the error in rc, or a cleared block. The clearing matters: null pointers and a
// zero sortOpen are what let dropAll take down an index that was only partly built.
void* allocate(SQLO_MEM_POOL pool, size_t bytes, int* rc) {
    void* block = nullptr;
    *rc = sqlogmblk(pool, bytes, SQLO_MEM_CLEAR, &block);
    return *rc ? nullptr : block;
}

// Accepts null, so freeIndex can release the members of a half-built index without checking each
// one.
void release(void* block) {
    if (block) (void)sqlofmblkEx(block);
}

// A failure into the handle's sqlca (one that holds an error keeps it).
int failed(sqluDMSortCB* cb, int rc, const char* probe, int32_t index, int line) {
    (void)sqluReportErrToDiag(probe, rc, index, line, kModule);
    // Only negative codes reach the sqlca. SQLU_SORT_DUPLICATE is an answer to the caller and not
    // a failure, so it is kept out, and without a handle there is no sqlca to write to.
    if (cb && cb->sqlca && rc < 0 && rc != SQLU_SORT_DUPLICATE) sqluMapReasonCode(cb->privatecb, cb->sqlca, probe, rc);
    return rc;
}

bool isVarying(uint16_t type) {
    switch (type) {
        case 257: case 258: case 259: case 260: case 264: case 265: case 269: case 270:
        case 513: case 514: case 515: case 516: case 517:
            return true;
        default:
            return false;
    }
}

// Decides which key parts carry the table's code page; other types get code page 0.
bool isCharacter(uint16_t type) { return type == SQLV_TYPE_CHAR || type == SQLV_TYPE_VARCHAR || type >= 512; }

// For a decimal the length word is not a byte count: its low byte is the precision, from which the
// packed size is computed. A negative length counts as zero bytes.
uint32_t dataSize(uint16_t type, int16_t length) {
    if (type == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(length & 0xFF));
    return length > 0 ? uint32_t(length) : 0;
}

// What the build steps need to know about one index. It only borrows the definition and the table,
// and lives for one pass of the loop in sqluDMSortInit.
struct Geometry {
    const SQLD_IDEF* def;
    const SQLD_TCB* table;
    int32_t ordering;
    bool tsRelative, mdc;
};

// A key column's type and length word: the table's column's, which the
// catalog's definition need not repeat (a fixed type's length there may be 0).
SQLS_FIELD fieldOf(const Geometry& g, int32_t i) {
    const SQLD_IDEF_KEY& key = g.def->keys[i];
    // With no table, or a column number beyond its columns, the definition's own type and length
    // are used and the column counts as not nullable.
    if (g.table && key.column < g.table->columnCount) {
        const SQLD_COLUMN& c = g.table->columns[key.column];
        return SQLS_FIELD{c.type, c.length, uint16_t((c.flags & SQLD_COLUMN_NULLABLE) ? SQLS_FIELD_NULLABLE : 0)};
    }
    return SQLS_FIELD{key.type, key.length, 0};
}

bool nullableKey(const Geometry& g, int32_t i) {
    const uint16_t column = g.def->keys[i].column;
    return g.table && column < g.table->columnCount && (g.table->columns[column].flags & SQLD_COLUMN_NULLABLE);
}

// Counts up to the first include column, so with keys A, B and an included C the answer is 2, and
// ordering columns must come before included ones. The bound on SQLD_IDEF_MAX_KEYS is needed
// because sqluDMSortInit calls this before prepIndex has checked keyCount.
int32_t orderingPartsOf(const SQLD_IDEF* def) {
    int32_t n = 0;
    while (n < def->keyCount && n < SQLD_IDEF_MAX_KEYS && !(def->keys[n].flags & SQLD_IDEF_KEY_INCLUDE)) ++n;
    return n;
}

// The key definition: the ordering parts, the origin part, the row id.
void buildKeyDef(sqluDMSortIndex* ix, const Geometry& g) {
    SQLS_KEY_DEF* k = ix->keyDefCopy;
    k->flags = ix->noDuplicates ? 2 : 19;
    k->keyColumnCount = k->partCount = uint16_t(ix->numOrderParts);
    for (int32_t i = 0; i < g.ordering; ++i) {
        const SQLD_IDEF_KEY& key = g.def->keys[i];
        const SQLS_FIELD f = fieldOf(g, i);
        SQLS_KEY_PART& p = k->parts[i];
        // Part i refers to sort column i, the position within the index key, and not to the column
        // number in the table.
        p.column = uint16_t(i);
        p.order = (key.flags & SQLD_IDEF_KEY_DESCENDING) ? 1 : 0;
        p.codepage = isCharacter(f.type) && g.table ? g.table->codepage : 0;
        p.type = f.type;
        p.length = f.length;
        p.flags = f.flags;
    }
    // The origin part goes just before the row id, so among equal keys entries with origin 0 come
    // ahead of those with origin 1 whatever their row ids. With two ordering parts numOrderParts
    // is 4, the origin is part 2 and the row id part 3.
    if (ix->noDuplicates && g.mdc) {
        SQLS_KEY_PART& p = k->parts[ix->numOrderParts - 2];
        p = SQLS_KEY_PART{uint16_t(ix->originCol), 0, 0, SQLV_TYPE_CHAR, 1, 2};
    }
    SQLS_KEY_PART& last = k->parts[ix->numOrderParts - 1];
    // The last sort column is the final tie-break. It is declared as five CHAR bytes with code
    // page 0, four of row id and one of flag, to match rowIdSlot.
    last = SQLS_KEY_PART{uint16_t(ix->numSortCols - 1), 0, 0, SQLV_TYPE_CHAR, 5, 2};
    // Here the last column is the four-byte integer from tsRowIdSlot instead, and the five-byte
    // row id in front of it is carried along without being an ordering part.
    if (ix->noDuplicates && g.tsRelative) {
        last.type = SQLV_TYPE_INTEGER;
        last.length = 4;
    }
}

// Must run after buildKeyDef, because the last column takes its type and length from the last key
// part. A unique index of two key columns with both options on has columns 0 and 1 for the key, 2
// for the origin, 3 for the five-byte row id and 4 for the integer row id.
void buildFields(sqluDMSortIndex* ix, const Geometry& g) {
    for (int32_t i = 0; i < ix->numKeyCols; ++i) ix->fieldDescs[i] = fieldOf(g, i);
    const SQLS_KEY_PART& last = ix->keyDefCopy->parts[ix->numOrderParts - 1];
    ix->fieldDescs[ix->numSortCols - 1] = SQLS_FIELD{last.type, last.length, 0};
    if (ix->noDuplicates && g.tsRelative) ix->fieldDescs[ix->numSortCols - 2] = SQLS_FIELD{SQLV_TYPE_CHAR, 5, 0};
    if (ix->noDuplicates && g.mdc) ix->fieldDescs[ix->originCol] = SQLS_FIELD{SQLV_TYPE_CHAR, 1, 0};
}

// The extra columns of a fetch area or a value point at the entry's slots.
void *slotOf(sqluDMSortIndex* ix, int32_t column, bool tsRelative) {
    // The tests follow the column layout from the end backwards: last column, then the five-byte
    // row id of a table-space-relative unique index. What remains can only be the origin byte, so
    // this must not be called for a key column.
    if (column == ix->numSortCols - 1) return ix->noDuplicates && tsRelative ? (void*)&ix->tsRowIdSlot : ix->rowIdSlot;
    if (ix->noDuplicates && tsRelative && column == ix->numSortCols - 2) return ix->rowIdSlot;
    return &ix->originByte;
}

// Adds up the same sizes by which buildArea advances its data pointer; the two must stay in step
// or the last columns would run past the block. A single nullable CHAR(10) needs 11 bytes, rounded
// up to 12.
uint32_t areaDataSize(const sqluDMSortIndex* ix) {
    uint32_t n = 0;
    for (int32_t i = 0; i < ix->numKeyCols; ++i)
        n += dataSize(ix->fieldDescs[i].type, ix->fieldDescs[i].length) + ((ix->fieldDescs[i].flags & 1) ? 1 : 0);
    return (n + 3) & ~3u;
}

// Builds one fetch area as a single block, column array first and key data behind it, so one
// release frees both. The extra columns point into the index entry, which means a fetch overwrites
// the same row-id and origin slots that the add phase filled.
int buildArea(SQLO_MEM_POOL pool, sqluDMSortIndex* ix, int which, bool tsRelative) {
    int rc = 0;
    const size_t head = sizeof(SQLS_FETCH_COLUMN) * size_t(ix->numSortCols);
    auto* area = static_cast<SQLS_FETCH_COLUMN*>(allocate(pool, head + areaDataSize(ix), &rc));
    if (!area) return rc;
    uint8_t* data = reinterpret_cast<uint8_t*>(area) + head;
    for (int32_t i = 0; i < ix->numSortCols; ++i) {
        SQLS_FETCH_COLUMN& c = area[i];
        c.column = uint16_t(i);
        c.marker = -1;
        c.value.type = ix->fieldDescs[i].type;
        c.value.length = ix->fieldDescs[i].length;
        // Only ordering parts have an entry in the key definition for this column number; reading
        // it for an included column would give the code page of the origin or row-id part, or run
        // past the array.
        c.value.codepage = i < ix->definedParts ? ix->keyDefCopy->parts[i].codepage : 0;
        if (i < ix->numKeyCols) {
            // Columns are packed without alignment, so a reader of numeric values has to copy them
            // out, as the key comparison does.
            c.value.data = data;
            data += dataSize(c.value.type, c.value.length) + ((ix->fieldDescs[i].flags & 1) ? 1 : 0);
        } else {
            c.value.data = slotOf(ix, i, tsRelative);
        }
    }
    ix->keyBuf[which] = area;
    return 0;
}

// Builds the value list for inserting and then the fetch areas. Pointers and values share one
// block, freed through valueRefs.
int buildValues(SQLO_MEM_POOL pool, sqluDMSortIndex* ix, bool tsRelative) {
    int rc = 0;
    const size_t n = size_t(ix->numSortCols);
    void* block = allocate(pool, n * (sizeof(SQLD_VALUE*) + sizeof(SQLD_VALUE)), &rc);
    if (!block) return rc;
    ix->valueRefs = static_cast<SQLD_VALUE**>(block);
    auto* values = reinterpret_cast<SQLD_VALUE*>(ix->valueRefs + n);
    for (size_t i = 0; i < n; ++i) {
        ix->valueRefs[i] = &values[i];
        values[i].column = uint16_t(i);
        values[i].value.type = ix->fieldDescs[i].type;
        values[i].value.length = ix->fieldDescs[i].length;
        // Only the extra columns get an address here, and they keep it for the life of the sort.
        // The key columns are pointed at the caller's data on each sqluDMSortAdd.
        if (int32_t(i) >= ix->numKeyCols) values[i].value.data = slotOf(ix, int32_t(i), tsRelative);
    }
    if ((rc = buildArea(pool, ix, 0, tsRelative))) return rc;
    // A plain index is never compared with the key before, so it needs only one area.
    return ix->noDuplicates ? buildArea(pool, ix, 1, tsRelative) : 0;
}

// The duplicate check's parts: the definition's ordering parts only.
void buildOrder(sqluDMSortIndex* ix, const SQLRXNLS* nls) {
    // The collation is derived from the same nls that is stored in the descriptor below, so the
    // compare codes and the weights used with them agree.
    const int32_t collation = sqluSortCollationOf(nls);
    // The origin and the row id are left out on purpose: the row id differs from row to row, and
    // with it in the comparison no two entries would count as duplicates.
    for (int32_t i = 0; i < ix->definedParts; ++i) {
        const SQLS_FIELD& f = ix->fieldDescs[i];
        ix->orderParts[i] = SQLV_KEY_PART{uint16_t(i), ix->keyDefCopy->parts[i].order,
                                          sqlvCompareTypeOf(f.type, f.flags & SQLS_FIELD_NULLABLE, collation)};
    }
    // The descriptor points at the orderParts array inside this same index entry, so the entry
    // must not be copied or moved.
    ix->order = sqluDMSortKeyDesc{uint32_t(ix->definedParts), ix->orderParts, nls};
}

// The key length the page size is chosen for.
uint32_t keyLengthOf(const sqluDMSortIndex* ix) {
    uint32_t n = 0;
    for (int32_t i = 0; i < ix->numKeyCols; ++i) {
        const SQLS_FIELD& f = ix->fieldDescs[i];
        n += dataSize(f.type, f.length) + (isVarying(f.type) ? 4 : 0) + ((f.flags & 1) ? 1 : 0);
    }
    return n;
}

// Builds everything for one index except the engine sort itself. The entry is handed out as soon
// as it exists, so after a later failure dropAll finds it through the handle and frees whatever
// was allocated.
int prepIndex(sqluDMSortCB* cb, int32_t i, const Geometry& g, sqluDMSortIndex** out) {
    int rc = 0;
    // Checked before any array is filled, since the key columns go into tables of fixed size.
    if (g.def->keyCount > SQLU_DMSORT_MAX_KEY_COLUMNS || g.def->keyCount > SQLD_IDEF_MAX_KEYS || g.def->keyCount < 1) {
        (void)sqluReportErrToDiag("Index key column count outside the sort's table", g.def->keyCount, i, __LINE__, kModule);
        return kSqlInternal;
    }
    auto* ix = static_cast<sqluDMSortIndex*>(allocate(cb->memPool, sizeof(sqluDMSortIndex), &rc));
    if (!ix) return rc;
    *out = ix;
    ix->fetchMode = 2;
    ix->numKeyCols = g.def->keyCount;
    ix->definedParts = g.ordering;
    ix->noDuplicates = (g.def->flags & SQLD_IDEF_UNIQUE) ? 1 : 0;
    // Both extra columns exist only for a unique index; for any other index the options leave the
    // layout at key columns plus row id.
    const int32_t extraTs = ix->noDuplicates && g.tsRelative, extraMdc = ix->noDuplicates && g.mdc;
    ix->numSortCols = ix->numKeyCols + 1 + extraTs + extraMdc;
    ix->numOrderParts = g.ordering + 1 + extraMdc;
    // Counted from the end: one row-id column follows the origin, or two when the
    // table-space-relative one is present. With two key columns and both options, numSortCols is 5
    // and the origin is column 2.
    ix->originCol = extraMdc ? ix->numSortCols - (extraTs ? 3 : 2) : -1;
    const size_t defBytes = 8 + sizeof(SQLS_KEY_PART) * size_t(ix->numOrderParts);
    ix->keyDefCopy = static_cast<SQLS_KEY_DEF*>(allocate(cb->memPool, defBytes, &rc));
    if (!ix->keyDefCopy) return rc;
    // The order of the build steps is fixed: buildFields reads the key definition, buildValues
    // reads both, and buildOrder needs the field descriptions.
    buildKeyDef(ix, g);
    ix->fieldDescs = static_cast<SQLS_FIELD*>(allocate(cb->memPool, sizeof(SQLS_FIELD) * size_t(ix->numSortCols), &rc));
    if (!ix->fieldDescs) return rc;
    buildFields(ix, g);
    if ((rc = buildValues(cb->memPool, ix, g.tsRelative))) return rc;
    buildOrder(ix, cb->nls);
    return 0;
}

// Closes the cursor, if one was opened, and then drops the sort. The drop is tried even after a
// failed close, and the first failure is returned. The entry is marked closed in any case, so
// sqluDMSortTerminate does not drop it a second time after a fetch has reached the end.
int closeIndex(sqluDMSortCB* cb, sqluDMSortIndex* ix) {
    if (!ix->sortOpen) return 0;
    int rc = ix->fetchCursor ? sqlsclos(cb->privatecb, &ix->fetchCursor, ix->sortId) : 0;
    const int drop = sqlsdrop(cb->privatecb, ix->sortId);
    ix->sortOpen = 0;
    ix->sortId = nullptr;
    ix->fetchCursor = nullptr;
    if (!rc) rc = drop;
    return rc;
}

void freeIndex(sqluDMSortIndex* ix) {
    if (!ix) return;
    release(ix->keyDefCopy);
    release(ix->fieldDescs);
    release(ix->valueRefs);
    release(ix->keyBuf[0]);
    release(ix->keyBuf[1]);
    release(ix);
}

// Drops every open sort and frees all: the first failure.
int dropAll(sqluDMSortCB* cb) {
    int first = 0;
    for (int32_t i = 0; i < cb->sortIdxCount; ++i) {
        sqluDMSortIndex* ix = cb->indexes[i];
        // A slot is null when sqluDMSortInit failed before reaching that index.
        if (!ix) continue;
        if (const int rc = closeIndex(cb, ix); rc && !first) {
            first = rc;
            (void)sqluReportErrToDiag("sqluDMSortCloseIndex failed", rc, i, __LINE__, kModule);
        }
        freeIndex(ix);
        cb->indexes[i] = nullptr;
    }
    // Comes last because the array of index pointers lies in the same block as the handle.
    release(cb);
    return first;
}

sqluDMSortCB* handleOf(void* handle) { return static_cast<sqluDMSortCB*>(handle); }

}  // namespace

// Accepts whatever level string it is given.
extern "C" int sqluDMSortCheckLvl(const char*) { return 0; }

extern "C" int sqluDMSortInit(void** handle, const SQLU_SORT_KEYDESC*, int32_t, char* const*, int32_t sortPages,
                              const char*, int32_t, uint32_t options, void*, void* memPool,
                              const SQLU_SORT_INDEX_SET* indexes, struct sqlca* ca, uint32_t, uint32_t,
                              struct sqle_agent_privatecb* agent) {
    const int32_t count = indexes ? indexes->indexCount : 0;
    if (count < 1) {
        (void)sqluReportErrToDiag("load sort invoked with num of inxs =", kSqlNoIndexes, count, __LINE__, kModule);
        return kSqlNoIndexes;
    }
    if (!handle || !indexes->indexDefs) return failed(nullptr, SQLO_CALL_FAILED, "SQLUSINI", 0, __LINE__);
    int rc = 0;
    SQLO_MEM_POOL pool = static_cast<SQLO_MEM_POOL>(memPool);
    // The pointer array follows the control block in one allocation, cleared, so indexes not yet
    // prepared read as null in dropAll.
    const size_t bytes = sizeof(sqluDMSortCB) + sizeof(sqluDMSortIndex*) * size_t(count);
    auto* cb = static_cast<sqluDMSortCB*>(allocate(pool, bytes, &rc));
    if (!cb) return rc;  // no handle, no sqlca to put it in: the caller maps it
    cb->privatecb = agent;
    cb->memPool = pool;
    cb->sortIdxCount = count;
    cb->indexes = reinterpret_cast<sqluDMSortIndex**>(cb + 1);
    cb->tsRelativeOpt = (options & SQLU_SORT_OPT_TS_RELATIVE) != 0;
    cb->shadowOpt = (options & SQLU_SORT_OPT_SHADOW) != 0;
    cb->mdcOpt = (options & SQLU_SORT_OPT_MDC) != 0;
    cb->sqlca = ca;
    cb->nls = agent ? agent->nls : nullptr;
    const auto* defs = static_cast<const SQLD_IDEF*>(indexes->indexDefs);
    const auto* table = static_cast<const SQLD_TCB*>(indexes->table);
    uint32_t longest = 0;
    // All indexes are prepared before any sort is created, because the page size is chosen once,
    // for the longest key among them. The loop condition stops at the first failure.
    for (int32_t i = 0; i < count && !rc; ++i) {
        const Geometry g{&defs[i], table, orderingPartsOf(&defs[i]), cb->tsRelativeOpt != 0, cb->mdcOpt != 0};
        if ((rc = prepIndex(cb, i, g, &cb->indexes[i])) == 0) longest = std::max(longest, keyLengthOf(cb->indexes[i]));
        else (void)failed(cb, rc, "SQLUSINI", i, __LINE__);
    }
    uint32_t pageSize = 0;
    if (!rc && (rc = sqlra_choose_pagesize(&pageSize, longest))) (void)failed(cb, rc, "SQLUSINI", 0, __LINE__);
    for (int32_t i = 0; i < count && !rc; ++i) {
        sqluDMSortIndex* ix = cb->indexes[i];
        rc = sqlscrea(agent, uint32_t(ix->numSortCols), ix->fieldDescs, ix->keyDefCopy, &ix->sortId, nullptr, 255,
                      nullptr, 0, 0, 0, 0x10000, pageSize, uint32_t(std::max(sortPages, 0)), cb->nls);
        if (rc) (void)failed(cb, rc, "SQLUSINI", i, __LINE__);
        else ix->sortOpen = 1;
    }
    // Cleans up completely, so after a failure the caller's handle is left unset and there is
    // nothing to terminate. Failures of the cleanup are only logged and the original code is
    // returned.
    if (rc) {
        (void)dropAll(cb);
        return rc;
    }
    *handle = cb;
    return 0;
}

// Puts the row id into the slots of every index. It has to run before the sqluDMSortAdd calls for
// that row, because the insert reads the slots through pointers set up once in buildValues.
extern "C" void sqluDMSortSetRowId(sqluDMSortCB* cb, uint32_t rid, uint8_t flag, int32_t tsRid) {
    for (int32_t i = 0; i < cb->sortIdxCount; ++i) {
        sqluDMSortIndex* ix = cb->indexes[i];
        // Most significant byte first makes byte order equal numeric order: 0x00FF is stored as 00
        // 00 00 FF and 0x0100 as 00 00 01 00, which compares higher.
        ix->rowIdSlot[0] = uint8_t(rid >> 24);
        ix->rowIdSlot[1] = uint8_t(rid >> 16);
        ix->rowIdSlot[2] = uint8_t(rid >> 8);
        ix->rowIdSlot[3] = uint8_t(rid);
        ix->rowIdSlot[4] = flag;
        ix->tsRowIdSlot = tsRid;
    }
}

// Sets the slot of one index only and leaves its tsRowIdSlot as it was. An index out of range is
// ignored.
extern "C" void sqluDMSortSetIndexRowId(sqluDMSortCB* cb, int32_t index, uint32_t rid, uint8_t flag) {
    if (index < 0 || index >= cb->sortIdxCount) return;
    uint8_t* s = cb->indexes[index]->rowIdSlot;
    s[0] = uint8_t(rid >> 24);
    s[1] = uint8_t(rid >> 16);
    s[2] = uint8_t(rid >> 8);
    s[3] = uint8_t(rid);
    s[4] = flag;
}

// Reads back what the last fetch put into the slot, so it must be called before the next fetch on
// the same index. This holds after SQLU_SORT_DUPLICATE too, when the slot identifies the rejected
// row. The index is not checked here.
extern "C" uint32_t sqluDMSortFetchedRowId(const sqluDMSortCB* cb, int32_t index, uint8_t* flag) {
    const uint8_t* s = cb->indexes[index]->rowIdSlot;
    if (flag) *flag = s[4];
    return uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3];
}

// Inserts one key, with the row id taken from the slots and the origin from the handle. Length,
// flags and data pointer come from the caller's values; the type stays the one from the field
// description, so the caller must pass values in key column order and of those types.
extern "C" int sqluDMSortAdd(void* handle, sqlz_value* keyValues, uint8_t*, int32_t, int32_t, int32_t index) {
    sqluDMSortCB* cb = handleOf(handle);
    if (!cb || index < 0 || index >= cb->sortIdxCount || !keyValues)
        return failed(cb, SQLO_CALL_FAILED, "SQLUSADD", index, __LINE__);
    sqluDMSortIndex* ix = cb->indexes[index];
    for (int32_t i = 0; i < ix->numKeyCols; ++i) {
        sqlz_value& v = ix->valueRefs[i]->value;
        v.length = keyValues[i].length;
        v.flags = keyValues[i].flags;
        v.data = keyValues[i].data;
    }
    // Reduced to 0 or 1, the single byte that the origin key part sorts on.
    ix->originByte = cb->rowOrigin ? 1 : 0;
    const int rc = sqlsinsr(cb->privatecb, ix->sortId, nullptr, nullptr, ix->valueRefs);
    return rc ? failed(cb, rc, "SQLUSADD", index, __LINE__) : 0;
}

// Ends the add phase by opening a fetch cursor on each sort. It stops at the first failure;
// cursors already open stay in their entries and are closed by sqluDMSortTerminate.
extern "C" int sqluDMSortComplete(void* handle) {
    sqluDMSortCB* cb = handleOf(handle);
    if (!cb) return failed(nullptr, SQLO_CALL_FAILED, "SQLUSCOM", 0, __LINE__);
    for (int32_t i = 0; i < cb->sortIdxCount; ++i) {
        sqluDMSortIndex* ix = cb->indexes[i];
        const int rc = sqlsopen(cb->privatecb, 1, 1, nullptr, 2, &ix->fetchCursor, ix->sortId, nullptr, nullptr, nullptr);
        if (rc) return failed(cb, rc, "SQLUSCOM", i, __LINE__);
    }
    return 0;
}

extern "C" int sqluDMSortFetch(void* handle, sqlz_value* keyValues, uint8_t*, void*, int32_t index) {
    sqluDMSortCB* cb = handleOf(handle);
    if (!cb || index < 0 || index >= cb->sortIdxCount || !keyValues)
        return failed(cb, SQLO_CALL_FAILED, "SQLUSFET", index, __LINE__);
    sqluDMSortIndex* ix = cb->indexes[index];
    // The sort was already closed and dropped by the fetch that hit the end, so further calls
    // repeat the end answer without touching the engine.
    if (!ix->sortOpen) return SQLU_SORT_END;
    // A unique index fetches into its current area while the other one still holds the key before.
    SQLS_FETCH_COLUMN* area = ix->keyBuf[ix->noDuplicates ? ix->curKeyBuf : 0];
    uint32_t count = 0;
    int rc = sqlsfetc(cb->privatecb, ix->fetchCursor, uint32_t(ix->fetchMode), nullptr, area, &count, ix->sortId);
    if (rc == int(SQLD_NO_MORE_ROWS)) {
        // Drops the sort at once and not only at terminate. A failure while closing takes the
        // place of the end answer.
        rc = closeIndex(cb, ix);
        return rc ? failed(cb, rc, "SQLUSFET", index, __LINE__) : SQLU_SORT_END;
    }
    if (rc) return failed(cb, rc, "SQLUSFET", index, __LINE__);
    // Fetch mode 2 is used for the first fetch only, so it also tells that there is no earlier key
    // yet. It must be read before the next line changes it.
    const bool checkDuplicate = ix->noDuplicates && ix->fetchMode != 2;
    ix->fetchMode = 3;
    if (ix->noDuplicates) {
        const SQLS_FETCH_COLUMN* before = ix->keyBuf[1 - ix->curKeyBuf];
        // Swapped even when the key turns out to be a duplicate. With keys 5, 5, 5 the third is
        // compared with the second, which is just as good because both are equal.
        ix->curKeyBuf = 1 - ix->curKeyBuf;
        if (checkDuplicate && sqluDMSortKeyCompare(cb->privatecb, &ix->order, area, before, ix->order.partCount) ==
                                  SQLU_CMP_EQUAL)
            return SQLU_SORT_DUPLICATE;
    }
    // Reached only for a key that is kept; a duplicate leaves the caller's values unchanged. The
    // pointers lead into the fetch area, so the caller must use the key before that area is filled
    // again, which for a plain index is the next fetch.
    for (int32_t i = 0; i < ix->numKeyCols; ++i) {
        keyValues[i].length = area[i].value.length;
        keyValues[i].flags = area[i].value.flags;
        keyValues[i].data = area[i].value.data;
    }
    return 0;
}

extern "C" int sqluDMSortTerminate(void** handle) {
    // A null or already cleared handle is fine, so calling this twice does no harm.
    if (!handle || !*handle) return 0;
    sqluDMSortCB* cb = handleOf(*handle);
    // Saved first because dropAll frees the control block, and the error mapping below still needs
    // both.
    struct sqle_agent_privatecb* agent = cb->privatecb;
    struct sqlca* ca = cb->sqlca;
    *handle = nullptr;
    const int rc = dropAll(cb);
    if (rc) {
        (void)sqluReportErrToDiag("SQLUSTRM", rc, 0, __LINE__, kModule);
        if (ca) sqluMapReasonCode(agent, ca, "SQLUSTRM", rc);
    }
    return rc;
}
