// The formatters' cell directory: while a formatter builds a record list
// for an MDC table it links each record next to the records of its cell,
// so that the list holds the cells one after another, each in input order
// and the cells in the order of their first rows. A hash table over the
// dimension values (the engine's partitioning hash), the last bucket for
// the records without dimension values.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sqlomem.h"
#include "sqluint.h"
#include "sqlulfrm.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlulcelldir.C";
constexpr uint32_t kRowOverhead = 52;

template <typename T>
T* zeroed(size_t count) {
    // A count of zero still asks for one element, so a null result means only that memory ran out,
    // even for a table without dimensions.
    return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

// The canonical bytes a dimension's key takes (a packed decimal's (length
// byte + 2) / 2).
uint32_t keyBytes(uint16_t canonicalType, uint16_t canonicalLength) {
    // Only the low byte of a decimal's length counts here: 0x0205 gives 5, and (5 + 2) / 2 is 3
    // bytes.
    if (canonicalType == SQLV_TYPE_DECIMAL) return uint32_t(sqlzPackedLength(canonicalLength & 0xFF));
    return canonicalLength;
}

int compareType(const SQLD_TCB* table, uint16_t column, const SQLRXNLS* nls) {
    const SQLD_COLUMN& c = table->columns[column];
    return sqlvCompareTypeOf(c.type, c.flags & SQLD_COLUMN_NULLABLE, nls ? SQLV_COLLATE_WEIGHTS : SQLV_COLLATE_BINARY);
}

bool isNull(const sqlz_value& v) { return (v.flags & SQLZ_VALUE_NULL) != 0; }

}  // namespace

extern "C" int sqlulDimensionTypesKnown(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims) {
    for (uint16_t d = 0; d < dims->count; ++d) {
        // Checked before the column array is indexed below; a column number equal to columnCount
        // is already out of range.
        if (dims->columns[d] >= table->columnCount) return SQLU_RC_MDC_INTERNAL;
        const uint16_t type = table->columns[dims->columns[d]].type;
        uint16_t ct = 0, cl = 0;
        // The canonical type and length are dropped here; only whether the conversion succeeds
        // matters. sqlulCellDirCreate repeats it to keep the results.
        if (sqlkbcan(type, uint16_t(table->columns[dims->columns[d]].length), &ct, &cl) != 0) {
            char text[48];
            std::snprintf(text, sizeof text, "Unsupported data type (%d)", int(type));
            sqluReportErrToDiag(text, SQLU_RC_MDC_INTERNAL, type, __LINE__, kModule);
            return SQLU_RC_MDC_INTERNAL;
        }
    }
    return 0;
}

// Overwrites *dir without releasing anything, so a directory in use must go through
// sqlulCellDirFree first. On failure *dir is left zeroed and owns nothing.
extern "C" int sqlulCellDirCreate(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, uint32_t dataBufferSize,
                                  const SQLRXNLS* nls, SQLU_CELL_DIR* dir) {
    *dir = SQLU_CELL_DIR{};
    if (int rc = sqlulDimensionTypesKnown(table, dims)) return rc;
    // A row that does not fit the buffer would give one bucket, and the
    // hash divides by the buckets less the no-dimension one: two at least.
    const uint64_t n = uint64_t(dataBufferSize) / (uint64_t(table->maxRecordLength) + kRowOverhead) + 1;
    // With a 65536-byte buffer and records of up to 148 bytes, n is 65536 / 200 + 1 = 328: buckets
    // 0 to 326 are hashed and 327 takes the records without dimension values.
    dir->bucketCount = uint32_t(std::clamp<uint64_t>(n, 2, SQLU_MDC_MAX_BUCKETS));
    dir->table = table;
    dir->nls = nls;
    dir->columnCount = table->columnCount;
    dir->buckets = zeroed<SQLU_CELL_DIR_ENTRY*>(dir->bucketCount);
    dir->keyColumns = zeroed<SQLK_KEY_COLUMN>(dims->count);
    dir->values = zeroed<sqlz_value>(table->columnCount);
    if (!dir->buckets || !dir->keyColumns || !dir->values) {
        // Works on a half-made directory because *dir was zeroed at the start: pointers not yet
        // set are null, which both the clearing and free accept.
        sqlulCellDirFree(dir);
        return SQLO_NO_MEMORY;
    }
    for (uint16_t d = 0; d < dims->count; ++d) {
        const SQLD_COLUMN& c = table->columns[dims->columns[d]];
        SQLK_KEY_COLUMN& k = dir->keyColumns[d];
        if (int rc = sqlkbcan(c.type, uint16_t(c.length), &k.type, &k.length)) {
            sqluReportErrToDiag("sqlkbcan", rc, c.type, __LINE__, kModule);
            sqlulCellDirFree(dir);
            return rc;
        }
        // Sums the canonical lengths only. Dimensions of 4 and 3 bytes give 7, while the buffer
        // allocated below gets 7 + 2 * 16 = 39.
        dir->keyBufferLength += keyBytes(k.type, k.length);
    }
    // Room beside the canonical lengths for a null's marker bytes.
    dir->keyBuffer = zeroed<uint8_t>(dir->keyBufferLength + 16u * dims->count);
    if (!dir->keyBuffer) {
        sqlulCellDirFree(dir);
        return SQLO_NO_MEMORY;
    }
    return 0;
}

extern "C" int sqlulRecordValues(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, const uint8_t* record,
                                 uint32_t length, sqlz_value* values) {
    if (int rc = sqlulDimensionTypesKnown(table, dims)) return rc;
    const int rc = sqldRowToValues(table, record, length, values, table->columnCount);
    if (rc != 0) {
        // Never a guessed value: the row is not linked and the load ends.
        sqluReportErrToDiag("The record's values cannot be read", rc, 0, __LINE__, kModule);
        return SQLU_RC_MDC_INTERNAL;
    }
    return 0;
}

extern "C" int sqlulDimensionValues(const SQLD_TCB* table, const SQLU_MDC_DIMS* dims, const uint8_t* record,
                                    uint32_t length, sqlz_value* values) {
    uint32_t count = 0;
    // The count reaches one past the highest dimension column, in whatever order they are listed:
    // columns 4 and 1 give 5, so columns 0 to 4 are read.
    for (uint16_t d = 0; d < dims->count; ++d) count = std::max<uint32_t>(count, dims->columns[d] + 1u);
    if (count > table->columnCount) return SQLU_RC_MDC_INTERNAL;
    const int rc = sqldRowToValues(table, record, length, values, count);
    if (rc != 0) {
        sqluReportErrToDiag("The record's values cannot be read", rc, 0, __LINE__, kModule);
        return SQLU_RC_MDC_INTERNAL;
    }
    return 0;
}

extern "C" int sqlulCellDirCompare(const SQLRXNLS* nls, const SQLD_TCB* table, const SQLU_MDC_DIMS* dims,
                                   const sqlz_value* entryValues, const sqlz_value* rowValues) {
    // Without dimensions the loop would call all rows equal, so this answers with a failure code
    // instead.
    if (dims->count == 0) return SQLU_RC_CELL_NO_HASH;
    for (uint16_t d = 0; d < dims->count; ++d) {
        const uint16_t col = dims->columns[d];
        const sqlz_value& row = rowValues[col];
        const sqlz_value& ent = entryValues[col];
        int r = 0;
        if (isNull(row) || isNull(ent)) {
            // Two nulls are equal here, so rows with a null in the same dimension can share a
            // cell. Otherwise the result is the row's position relative to the entry: a null row
            // value sorts above any other.
            r = isNull(row) && isNull(ent) ? SQLV_EQUAL : (isNull(row) ? SQLV_GREATER : SQLV_LESS);
        } else {
            r = sqlvKeyCompare(nls, compareType(table, col, nls), &row, &ent);
            // Values that the collation calls equal still belong to different cells when their
            // lengths differ. A row of length 2 against an entry of length 3 gives 3; both codes
            // are positive, so sqlulCellDirLookup goes on along the chain.
            if (r == SQLV_EQUAL && table->columns[col].type == SQLV_TYPE_VARCHAR && row.length != ent.length)
                r = row.length < ent.length ? 3 : 2;
        }
        if (r != SQLV_EQUAL) return r;
    }
    return SQLV_EQUAL;
}

extern "C" int sqlulCellDirLookup(sqle_agent_privatecb* agent, const SQLU_MDC_DIMS* dims, const sqlz_value* values,
                                  SQLU_CELL_DIR* dir, uint32_t* hash, SQLU_CELL_DIR_ENTRY** entry,
                                  int32_t noDimension) {
    *entry = nullptr;
    // This bucket needs no comparison: its first entry stands for the whole group, and neither
    // `dims` nor `values` is read.
    if (noDimension) {
        *hash = dir->bucketCount - 1;
        *entry = dir->buckets[*hash];
        return *entry ? 1 : 2;
    }
    // The key columns point into the caller's array, so they are set again for each lookup and
    // mean nothing once that array is gone.
    for (uint16_t d = 0; d < dims->count; ++d) dir->keyColumns[d].value = &values[dims->columns[d]];
    // The remainder is taken by bucketCount - 1, which keeps hashed cells out of the last bucket:
    // with 328 buckets, 1000 becomes 1000 % 327 = 19.
    uint32_t bucket = 0, keyLength = 0;
    if (sqlkbptn(agent, dims->count, dir->keyColumns, dir->keyBuffer, 0, &bucket, &keyLength) != 0)
        return SQLU_RC_CELL_NO_HASH;
    *hash = bucket % (dir->bucketCount - 1);
    for (SQLU_CELL_DIR_ENTRY* e = dir->buckets[*hash]; e; e = e->next) {
        const int r = sqlulCellDirCompare(dir->nls, dir->table, dims, e->values, values);
        if (r == SQLV_EQUAL) {
            *entry = e;
            return 1;
        }
        if (r < 0) return r;  // a comparison that failed
    }
    return 2;
}

// Does not look for an equal cell, so call it only after sqlulCellDirLookup returned 2, with the
// hash that gave. The caller must set lastRecord, which starts out null.
extern "C" int sqlulCellDirNewEntry(SQLU_CELL_DIR* dir, const SQLU_MDC_DIMS* dims, uint32_t hash,
                                    const sqlz_value* values, SQLU_CELL_DIR_ENTRY** entry, int32_t noDimension) {
    // The entry and its value array in one block.
    const size_t bytes = sizeof(SQLU_CELL_DIR_ENTRY) + sizeof(sqlz_value) * dir->columnCount;
    auto* e = static_cast<SQLU_CELL_DIR_ENTRY*>(std::calloc(1, bytes));
    if (!e) return SQLO_NO_MEMORY;
    // The array starts right behind the entry, so the single free in sqlulCellDirClear releases
    // both.
    e->values = reinterpret_cast<sqlz_value*>(e + 1);
    SQLU_CELL_DIR_ENTRY** at = &dir->buckets[hash];
    while (*at) at = &(*at)->next;
    *at = e;
    // Values sit at their table column numbers, as sqlulCellDirCompare expects; other columns stay
    // zero. The assignment is shallow: any data a value points to must outlive the entry.
    if (!noDimension)
        for (uint16_t d = 0; d < dims->count; ++d) e->values[dims->columns[d]] = values[dims->columns[d]];
    *entry = e;
    return 0;
}

// Expects dir->listHead to be the list that the entries' lastRecord pointers belong to; clear the
// buckets before starting another list, or records would be linked behind those of the old one.
extern "C" int sqlulCellDirInsert(SQLU_RECLIST_REC* rec, sqle_agent_privatecb* agent, SQLU_CELL_DIR* dir,
                                  const SQLU_MDC_DIMS* dims, int32_t noDimension) {
    if (!noDimension) {
        // The row is 4 bytes shorter than the record's length; the test keeps a length below 4
        // from wrapping to a huge unsigned value.
        const uint32_t length = rec->length > 4 ? uint32_t(rec->length - 4) : 0;
        if (int rc = sqlulRecordValues(dir->table, dims, sqlulRecRow(rec), length, dir->values)) {
            // Only the directory's own pointers are dropped. No link has changed yet, so
            // sqluMDCLinkRecord can still append the record to the list it holds in frm->listHead.
            dir->listHead = dir->lastLinked = nullptr;
            return rc;
        }
    }
    rec->next = nullptr;
    rec->listTail = nullptr;
    uint32_t hash = 0;
    SQLU_CELL_DIR_ENTRY* cell = nullptr;
    const int found = sqlulCellDirLookup(agent, dims, dir->values, dir, &hash, &cell, noDimension);
    if (found == 1) {
        SQLU_RECLIST_REC* after = cell->lastRecord;
        // Goes in behind the cell's last record: with A1, B1 in the list, A2 gives A1, A2, B1 and
        // the tail stays B1. B2 then has no successor, so the head's listTail must move to it.
        rec->next = after->next;
        after->next = rec;
        if (!rec->next) dir->listHead->listTail = rec;
        rec->reserved0 = 0;
        cell->lastRecord = rec;
    } else if (found == 2) {
        // The entry is made before the list is touched, so running out of memory leaves the chain
        // as it was.
        if (int rc = sqlulCellDirNewEntry(dir, dims, hash, dir->values, &cell, noDimension)) return rc;
        if (!dir->listHead) {
            dir->listHead = rec;
        } else {
            dir->listHead->listTail->next = rec;
        }
        // Only the head's listTail is kept current. For the first record, head and tail are the
        // same record.
        dir->listHead->listTail = rec;
        rec->reserved0 = SQLU_CELL_HEAD;
        cell->lastRecord = rec;
    } else {
        dir->listHead = dir->lastLinked = nullptr;
        return found;
    }
    dir->lastLinked = rec;
    return 0;
}

// Frees the entries but neither the bucket array nor the records they point to, so the directory
// can serve the next list at once.
extern "C" void sqlulCellDirClear(SQLU_CELL_DIR_ENTRY** buckets, uint32_t n) {
    if (!buckets) return;
    for (uint32_t i = 0; i < n; ++i) {
        for (SQLU_CELL_DIR_ENTRY* e = buckets[i]; e;) {
            // Read before the entry is freed, since the link lies inside it.
            SQLU_CELL_DIR_ENTRY* next = e->next;
            std::free(e);
            e = next;
        }
        buckets[i] = nullptr;
    }
}

// The final reset makes a second call harmless, which sqluMDCFormatterCells relies on when it
// frees a directory whose creation failed.
extern "C" void sqlulCellDirFree(SQLU_CELL_DIR* dir) {
    sqlulCellDirClear(dir->buckets, dir->bucketCount);
    std::free(dir->buckets);
    std::free(dir->keyColumns);
    std::free(dir->keyBuffer);
    std::free(dir->values);
    *dir = SQLU_CELL_DIR{};
}
