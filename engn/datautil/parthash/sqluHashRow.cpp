// The row hasher over the engine's partitioning hash (sqlkbptn): the key
// columns point at the row-value array, so hashing a row allocates nothing.
#include "sqluHashRow.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlr.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

// Type code of a DECIMAL key, whose length word holds precision and scale instead of a byte
// length.
constexpr uint16_t kDecimal = 2;

// Key types whose row values may come in another form (a reader's text):
// converted into the column's type before the hash, which takes each only
// in its own form.
bool convertedKey(int32_t type) {
    // Set-up gives each key of these types a slot with a descriptor and a value area. Only
    // sqluHashRowVerify converts through the slots; sqluHashRow hashes the row values as they
    // stand.
    return type == kDecimal || type == SQLV_TYPE_DATE || type == SQLV_TYPE_TIME || type == SQLV_TYPE_TIMESTAMP;
}

// A DECIMAL packs its precision into the low byte and its scale into the high byte, so precision 9
// and scale 2 give 0x0209.
uint16_t lengthWord(const sqluGenColInfoRef& k) {
    if (k.type == kDecimal) return uint16_t((k.maxLength & 0xFF) | ((k.scale & 0xFF) << 8));
    return uint16_t(k.maxLength);
}

// Returns the negative SQL code that the mapping left in ca. Without a ca, or with a code of 0 or
// above in it, the result is 0.
int mapped(sqle_agent_privatecb* agent, sqlca* ca, int32_t code, const char* step, int line) {
    sqluMapReasonCode(agent, ca, SQLU_HASHROW_PROBE, code);
    (void)sqluReportErrToDiag(step, code, 0, line, SQLU_HASHROW_SOURCE);
    return ca && ca->sqlcode < 0 ? ca->sqlcode : 0;
}

// An error already in ca is kept, since the first failure tells more. The return value is the
// memory code either way, also without a ca.
int noMemory(sqlca* ca, const char* step, int line) {
    if (ca && ca->sqlcode >= 0) {
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, SQLU_HASHROW_PROBE);
    }
    (void)sqluReportErrToDiag(step, SQLU_SQLCODE_NO_MEMORY, 0, line, SQLU_HASHROW_SOURCE);
    return SQLU_SQLCODE_NO_MEMORY;
}

// Zeroed block for count items. A count of 0 still asks for one byte, so success gives a block
// even then; on failure *out is left as it was.
template <class T>
int take(SQLO_MEM_POOL pool, size_t count, T** out) {
    void* block = nullptr;
    if (sqlogmblk(pool, count * sizeof(T) ? count * sizeof(T) : 1, 0, &block) != 0) return -1;
    std::memset(block, 0, count * sizeof(T) ? count * sizeof(T) : 1);
    *out = static_cast<T*>(block);
    return 0;
}

// Clears the pointer after the free, so giving a member back twice, or one never taken, does
// nothing.
template <class T>
void give(T** p) {
    if (*p) (void)sqlofmblkEx(*p);
    *p = nullptr;
}

// Goes by the key's column index in the table, not by its position in the key: a first key column
// with index 5 reads rowValues[5].
sqlz_value* rowValue(const sqluRowHasher* h, uint16_t key) { return &h->rowValues[h->keys[key].columnIndex].value; }

// Hashes whatever the value pointers in h->columns point at now, in key order. sqluHashRowVerify
// relies on this when it swaps in converted values.
int hash(sqle_agent_privatecb* agent, sqluRowHasher* h, uint32_t* bucket) {
    if (int rc = sqlkbptn(agent, h->keyCount, h->columns, h->keyBuffer, 0, bucket, nullptr))
        return mapped(agent, h->ca, rc, "Error hashing row.", __LINE__);
    return 0;
}

}  // namespace

int16_t sqluMapBucket(const int16_t* map, int32_t bytes, uint32_t bucket) {
    // Map entries take two bytes, so a map of 8192 bytes covers buckets 0 to 4095 and bucket 4096
    // gives -1.
    const int32_t entries = bytes / 2;
    if (!map || entries < 1) return -1;
    if (entries == 1) return map[0];
    return bucket < uint32_t(entries) ? map[bucket] : int16_t(-1);
}

// Overwrites the hasher without freeing, so one already set up must go through sqluHashRowTerm
// first. The keys, the row values and the sqlca are kept as pointers and must outlive it. After a
// failure the blocks taken so far stay in the hasher until sqluHashRowTerm.
int sqluHashRowInit(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, const sqluGenColInfoRef* keys, uint16_t keyCount,
                    SQLD_VALUE* rowValues, uint8_t* keyBuffer, sqluRowHasher* h, sqlca* ca) {
    *h = sqluRowHasher{};
    h->pool = pool;
    // Set before the first allocation, because sqluHashRowTerm ignores a hasher without it and
    // would leave the blocks of a failed set-up behind.
    h->initialised = 1;
    h->keyCount = keyCount;
    h->keys = keys;
    h->ca = ca;
    h->rowValues = rowValues;
    h->ownNode = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    if (take(pool, keyCount, &h->columns)) return noMemory(ca, "Error allocating column info array.", __LINE__);
    uint32_t bytes = 0;
    for (uint16_t i = 0; i < keyCount; ++i) {
        const sqluGenColInfoRef& k = keys[i];
        if (convertedKey(k.type)) {
            // Taken at the first key that needs conversion, with room for all keys. Slot d then
            // serves key decimalKeys[d].
            if (!h->decimalKeys && take(pool, keyCount, &h->decimalKeys))
                return noMemory(ca, "Error allocating work area for hashing.", __LINE__);
            h->decimalKeys[h->decimalCount++] = i;
        }
        SQLK_KEY_COLUMN& c = h->columns[i];
        if (int rc = sqlkbcan(uint16_t(k.type), lengthWord(k), &c.type, &c.length))
            return mapped(agent, ca, rc, "Error getting canonical length, type.", __LINE__);
        c.value = rowValue(h, i);
        // A packed DECIMAL takes half a byte per digit plus one for the sign: precision 9 needs (9
        // + 2) / 2 = 5 bytes, precision 10 needs 6.
        bytes += k.type == kDecimal ? uint32_t((c.length & 0xFF) + 2) / 2 : c.length;
    }
    if (h->decimalCount) {
        if (take(pool, size_t(h->decimalCount), &h->decimalValues) ||
            take(pool, size_t(h->decimalCount) * SQLU_HASHROW_DECIMAL_AREA, &h->decimalAreas))
            return noMemory(ca, "Error allocating work area for hashing.", __LINE__);
        for (int32_t d = 0; d < h->decimalCount; ++d) {
            sqlz_value& v = h->decimalValues[d];
            const sqluGenColInfoRef& k = keys[h->decimalKeys[d]];
            v.type = uint16_t(k.type);
            // A DECIMAL's precision and scale; a date or time its stored length.
            v.length = int16_t(k.type == kDecimal ? lengthWord(k) : h->columns[h->decimalKeys[d]].length);
            v.data = h->decimalAreas + size_t(d) * SQLU_HASHROW_DECIMAL_AREA;
        }
    }
    // A caller's buffer needs room for the bytes summed above. It stays the caller's, as
    // ownsKeyBuffer remains 0.
    if (keyBuffer) {
        h->keyBuffer = keyBuffer;
        return 0;
    }
    if (take(pool, bytes, &h->keyBuffer)) return noMemory(ca, "Error allocating work area for hashing.", __LINE__);
    h->keyBufferBytes = bytes;
    h->ownsKeyBuffer = 1;
    return 0;
}

int sqluHashRow(sqle_agent_privatecb* agent, sqluRowHasher* h, const sqluTableInfo* table, uint32_t* bucket,
                int16_t* partition) {
    *bucket = 0;
    *partition = -1;
    uint32_t b = 0;
    // A result of 0 can still come with partition -1, when the map has no entry for the bucket.
    if (int rc = hash(agent, h, &b)) return rc;
    *bucket = b;
    *partition = sqluMapBucket(table->partitionMap, table->partitionMapBytes, b);
    return 0;
}

int sqluHashRowVerify(sqle_agent_privatecb* agent, sqluRowHasher* h, const sqluTableInfo* table, int32_t* belongs) {
    return sqluHashRowVerify(agent, h, table->partitionMap, table->partitionMapBytes, belongs);
}

int sqluHashRowVerify(sqle_agent_privatecb* agent, sqluRowHasher* h, const int16_t* map, int32_t mapBytes,
                      int32_t* belongs) {
    *belongs = 0;
    int rc = 0;
    // Each DECIMAL value into its column's precision and scale first, and a
    // DATE, TIME or TIMESTAMP into its type: the hash takes them only in
    // their column's shape.
    for (int32_t d = 0; d < h->decimalCount && rc == 0; ++d) {
        const uint16_t key = uint16_t(h->decimalKeys[d]);
        const sqlz_value* value = rowValue(h, key);
        sqlz_value& target = h->decimalValues[d];
        target.flags = value->flags;  // a null stays null
        target.codepage = 0;
        const SQLRXNLS* nls = agent && agent->database ? &agent->database->nls : nullptr;
        if (int c = sqlrxciu(nls, value, &target)) {
            rc = mapped(agent, h->ca, c, "Error converting decimal value.", __LINE__);
            if (rc == 0) rc = -2038;  // a code the mapping left without an SQL code
            break;
        }
        // The hash now reads the converted value; the row value itself is not changed.
        h->columns[key].value = &target;
    }
    uint32_t bucket = 0;
    if (rc == 0) rc = hash(agent, h, &bucket);
    if (rc == 0) *belongs = sqluMapBucket(map, mapBytes, bucket) == h->ownNode;
    // Runs after a failure too. sqluHashRow uses the same column array and would otherwise hash
    // the converted values of an earlier row.
    for (int32_t d = 0; d < h->decimalCount; ++d) {
        const uint16_t key = uint16_t(h->decimalKeys[d]);
        h->columns[key].value = rowValue(h, key);
    }
    return rc;
}

int sqluHashRowTerm(sqluRowHasher* h) {
    if (!h || !h->initialised) return 0;
    give(&h->columns);
    // Must come before the flag is cleared below; a buffer from the caller is only forgotten, not
    // freed.
    if (h->ownsKeyBuffer) give(&h->keyBuffer);
    h->keyBuffer = nullptr;
    h->ownsKeyBuffer = 0;
    give(&h->decimalKeys);
    give(&h->decimalAreas);
    give(&h->decimalValues);
    h->decimalCount = 0;
    h->initialised = 0;
    return 0;
}
