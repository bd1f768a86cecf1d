// The partition cache array: the entries of the partitioning key's columns
// and of the generated columns' inputs.
#include "sqlusPartCacheArray.h"

#include <string.h>

#include "sqluCGenColSection.h"
#include "sqluLoadParms.h"
#include "sqlusPartSA.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusPartCache.h"
#include "sqlz.h"

namespace {

// Records are plain bytes, so the value is copied out rather than read through a cast pointer that
// might be misaligned.
int32_t word(const uint8_t* record, size_t at) {
    int32_t v = 0;
    memcpy(&v, record + at, 4);
    return v;
}

// What the coordinator knows of a column from its 188-byte record, its
// input position among the load's fields and, for positional input, the
// load's location pair of that field.
sqlusCacheColumn columnOf(const sqluTableInfo* info, const uint8_t* record, bool keyRecord, const sqluLoadParms* parms) {
    // Both kinds of record begin with this structure. The fields at the SQLU_PARTCOL offsets exist
    // only in a key record, so `keyRecord` guards every read of them.
    sqluGenColInfoRef ref;
    memcpy(&ref, record, sizeof ref);
    sqlusCacheColumn c;
    c.type = ref.type;
    c.length = ref.maxLength;
    c.scale = ref.scale;
    c.columnNumber = ref.columnIndex;
    uint16_t nullable = 0;
    if (keyRecord) memcpy(&nullable, record + SQLU_PARTCOL_NULLABLE, 2);
    const bool columnNullable = info->columnFlags && ref.columnIndex >= 0 && ref.columnIndex < info->numColumns &&
                                (info->columnFlags[ref.columnIndex] & SQLR_COLUMN_NULLABLE);
    // Either source is enough: bit 0x4 or 0x8 of the key record, or the table's flag for the
    // column.
    c.nullable = (nullable & 0xC) || columnNullable ? 1 : 0;
    const int32_t field = keyRecord ? word(record, SQLU_PARTCOL_POSITION) : ref.columnIndex;
    c.field = field;
    // Locations are stored in pairs: field 3 uses elements 6 and 7. A field outside the load's
    // columns keeps the default start and end.
    if (parms && parms->locations && field >= 0 && field < parms->columnCount) {
        c.start = parms->locations[2 * field];
        c.end = parms->locations[2 * field + 1];
    }
    return c;
}

}  // namespace

// Null entries are skipped, so a partly filled array can be passed. Each entry is ended before its
// memory is freed, and the pointer array goes last because it holds their addresses.
void sqluFreePartCacheArray(sqlusPartCacheEntry** array, int32_t count) {
    if (!array) return;
    for (int32_t i = 0; i < count; ++i)
        if (array[i]) {
            (void)array[i]->term();
            (void)sqlofmblkEx(array[i]);
        }
    (void)sqlofmblkEx(array);
}

// Replaces the array in `*array` with one entry for each key column, followed by one for each
// input of the generated columns that is not itself a key column. Without `info` it does nothing
// and returns 0.
int sqluInitializePartCacheArray(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqlusPartCacheEntry*** array,
                                 sqluTableInfo* info, uint32_t fileTypeFlags, int32_t textConversion,
                                 const sqluLoadParms* parms, sqlca* ca) {
    if (!info) return 0;
    // The old array's length is known only from this count, so it is freed before the count is
    // cleared. A failure further down then leaves a null array and a count of 0.
    sqluFreePartCacheArray(*array, info->numPartColumnsTotal);
    *array = nullptr;
    info->numPartColumnsTotal = 0;
    // The inputs of the key's generated columns that are not key columns.
    const sqluCGenColDefs* defs = info->partGenColDefs ? &info->partGenColDefs->defs : nullptr;
    int32_t inputs = 0;
    // A position below 1 marks an input that is not a key column: positions 2, 0, 0 add two
    // entries.
    for (int32_t r = 0; defs && r < defs->refCount; ++r) inputs += defs->refs[r].position < 1;
    const int32_t keys = info->numPartKeyColumns;
    const int32_t total = keys + inputs;
    void* block = nullptr;
    // At least one pointer is requested, so a table without such columns still gets an array. The
    // block is cleared, so unmade entries are null.
    if (sqlogmblk(pool, sizeof(sqlusPartCacheEntry*) * size_t(total > 0 ? total : 1), SQLO_MEM_CLEAR, &block) != 0 ||
        !block) {
        (void)sqluReportErrToDiag("sqlogblk failed.", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__, "sqlusPartSA");
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto** entries = static_cast<sqlusPartCacheEntry**>(block);
    const uint32_t kinds = fileTypeFlags & (SQLUS_PCACHE_POSITIONAL | SQLUS_PCACHE_DELIMITED | SQLUS_PCACHE_CURSOR);
    const int32_t generated = info->hasPartKeyGenCols || info->identityInPartKey ? 1 : 0;
    int rc = 0;
    int32_t made = 0;
    for (int32_t i = 0; i < total && rc == 0; ++i) {
        const bool key = i < keys;
        const uint8_t* record = nullptr;
        if (key) {
            record = info->partKey(i);
        } else {
            // Finds the n-th input with a position below 1. With 2 keys, i = 3 and positions 2, 0,
            // 0, n starts at 1, the second reference lowers it to 0 and the third is taken.
            int32_t n = i - keys;
            for (int32_t r = 0; r < defs->refCount; ++r)
                if (defs->refs[r].position < 1 && n-- == 0) record = reinterpret_cast<const uint8_t*>(&defs->refs[r]);
        }
        if ((rc = sqluCreateChild(pool, &entries[i])) != 0) break;
        // Counted before init(), so an entry whose init() fails is also ended and freed below.
        ++made;
        rc = entries[i]->init(agent, pool, columnOf(info, record, key, parms), kinds, 0, textConversion, nullptr,
                              generated, ca);
    }
    if (rc != 0) {
        sqluFreePartCacheArray(entries, made);
        // A negative code already in `ca` is more specific and is kept; otherwise `rc` is entered.
        if (ca && ca->sqlcode >= 0) sqlegsca(rc, 0, nullptr, nullptr, ca);
        return rc;
    }
    *array = entries;
    // The array and its count are set together, and only once every entry is ready.
    info->numPartColumnsTotal = total;
    return 0;
}

// The same work behind an untyped pointer: `*cache` must be null or hold an array built here
// earlier, because it is freed first.
int sqlusPartSAGetDefaults(struct sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, void** cache, sqluTableInfo* info,
                           uint32_t flags, int32_t codePageSwitch, sqluLoadParms* parms, struct sqlca* ca) {
    return sqluInitializePartCacheArray(agent, pool, reinterpret_cast<sqlusPartCacheEntry***>(cache), info, flags,
                                        codePageSwitch, parms, ca);
}
