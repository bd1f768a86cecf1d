// Generated key columns of the partitioning sub-agent: the values array,
// the key bytes put into it, the computation and the row hash per record.
#include "sqlusPartGenCol.h"

#include <string.h>

#include <initializer_list>

#include "sqlk.h"
#include "sqlr.h"
#include "sqluGenColMgr.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"
#include "sqlusPartitioningSA.h"

namespace {

// Turns one record's key fields into typed column values, has the generated columns computed from
// them and hashes the result to a bucket and partition. The arrays are built once by init and
// indexed by table column number. For each record the caller asks forcedNull and calls setValue
// per key column, then computeAndHash once, then restoreValues before the next record; term ends
// it all. The values point into data blocks owned here, and the hasher reads a second array filled
// from the values after the computation.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, SQLUS_PARTSA_MODULE);
    return rc;
}

bool isLong(int32_t type) { return type == 260 || type == 264 || type == 265 || type == 514 || type == 515; }

// The memory comes cleared, so the pointers in a fresh array are null; allocValues, setValue and
// term rely on that to tell a column without a block.
template <class T>
int take(SQLO_MEM_POOL pool, size_t count, T** out) {
    void* block = nullptr;
    *out = nullptr;
    // A table without columns still gets a block, so that a null pointer means failure and not an
    // empty array.
    if (count == 0) count = 1;
    if (sqlogmblk(pool, count * sizeof(T), SQLO_MEM_CLEAR, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    *out = static_cast<T*>(block);
    return 0;
}

void release(void* block) {
    if (block) (void)sqlofmblkEx(block);
}

// Big-endian key bytes into the machine's order, in place.
void toMachineOrder(uint8_t* bytes, uint32_t n) {
    // Swaps from both ends inward, which gives the order of a little-endian machine: 00 00 01 02
    // becomes 02 01 00 00, the integer 258. The middle byte of an odd length stays where it is.
    for (uint32_t i = 0; i < n / 2; ++i) {
        const uint8_t t = bytes[i];
        bytes[i] = bytes[n - 1 - i];
        bytes[n - 1 - i] = t;
    }
}

}  // namespace

bool sqlusPartGenCol::needed(const sqluTableInfo* info) {
    return info && (info->hasPartKeyGenCols != 0 || info->identityInPartKey != 0);
}

// Gives each column read its type, its length and one data block sized for the longest value
// setValue puts there. Blocks taken before a failure stay in blocks_, from where term frees them.
int sqlusPartGenCol::allocValues(const sqlusPartCacheEntry* entries, uint32_t count, sqlca* ca) {
    if (take(pool_, columnCount_, &rows_) || take(pool_, columnCount_, &values_) ||
        take(pool_, columnCount_, &saved_) || take(pool_, columnCount_, &blocks_) ||
        take(pool_, columnCount_, &canonicalTypes_)) {
        sqlegsca(SQLUS_RC_NO_MEMORY, 0, nullptr, nullptr, ca);
        return report("Error allocating part SA gencol values array.", SQLUS_RC_NO_MEMORY, __LINE__);
    }
    // A column the sub-agent does not read has no input value: null, so that
    // the computation generates what it must.
    for (uint32_t c = 0; c < columnCount_; ++c) {
        rows_[c].column = uint16_t(c);
        values_[c].flags = SQLZ_VALUE_NULL;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const sqlusPartCacheEntry& e = entries[i];
        const uint32_t c = uint32_t(e.columnNumber);
        // A negative column number becomes a huge unsigned one and is skipped with those past the
        // table's end. When a column is listed twice, the first entry decides type and block.
        if (c >= columnCount_ || blocks_[c]) continue;
        sqlz_value& v = values_[c];
        uint32_t bytes = 0;
        if (isLong(e.sqlType)) {
            v.type = uint16_t(e.sqlType);
            v.length = SQLUS_GENCOL_LOB_DESCRIPTOR;
            // Room for the inline data after the descriptor, with 52 bytes as the least: a field
            // width of 100 gives 148 bytes, a width of 0 gives 52, which leaves the 4 data bytes
            // setValue assumes in that case.
            const uint32_t inline_ = e.fieldWidth > 0 ? uint32_t(e.fieldWidth) : 0;
            bytes = SQLUS_GENCOL_LOB_DESCRIPTOR + inline_ > SQLUS_GENCOL_LOB_MIN ? SQLUS_GENCOL_LOB_DESCRIPTOR + inline_
                                                                                  : SQLUS_GENCOL_LOB_MIN;
        } else if (e.sqlType == 270) {
            // Type 270 keeps its own type and length and does not go through sqlkbcan.
            v.type = uint16_t(e.sqlType);
            v.length = int16_t(e.length);
            bytes = uint32_t(e.length);
        } else {
            // For type 2 the word carries two numbers, the length in the low byte and the scale in
            // the high one: length 10 and scale 2 give 0x020A.
            const uint16_t word = e.sqlType == 2 ? uint16_t((e.length & 0xFF) | ((e.scale & 0xFF) << 8))
                                                 : uint16_t(e.length);
            uint16_t type = 0, length = 0;
            if (int rc = sqlkbcan(uint16_t(e.sqlType), word, &type, &length)) {
                sqlegsca(-901, 0, nullptr, nullptr, ca);
                sqluCopyProbe(ca->sqlerrp, "SQLUPART");
                return report("Error getting canonical length, type.", rc, __LINE__);
            }
            v.type = type;
            v.length = int16_t(length);
            // The length that comes back for type 2 is read as such a word too, so only the low
            // byte is a size: 0x020A asks for 10 bytes, not 522.
            bytes = type == 2 ? uint32_t(length & 0xFF) : length;
        }
        // Kept apart from the value because setValue may change the value's type for a single
        // record and needs the set-up type again for the next.
        canonicalTypes_[c] = v.type;
        if (take(pool_, bytes ? bytes : 1, &blocks_[c])) {
            sqlegsca(SQLUS_RC_NO_MEMORY, 0, nullptr, nullptr, ca);
            return report("Error allocating data pointers in gencol Values array.", SQLUS_RC_NO_MEMORY, __LINE__);
        }
        v.data = blocks_[c];
        if (isLong(e.sqlType)) {
            // Written once only: setValue fills the block from byte 32 on, and restoreValues
            // copies the value structures, not the blocks they point to.
            const uint32_t marker = 1;
            memcpy(blocks_[c], &marker, 4);
        }
    }
    return 0;
}

// The arrays come first because the hasher is given rows_ and the formatter values_; neither may
// be reallocated afterwards. After a failure the caller has to call term.
int sqlusPartGenCol::init(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqluTableInfo* info, LdReqDesc* request,
                          const sqluFileTModOptions* modifiers, const sqlusPartCacheEntry* entries, uint32_t count,
                          int16_t node, sqlca* ca) {
    agent_ = agent;
    pool_ = pool;
    info_ = info;
    node_ = node;
    columnCount_ = info->numColumns > 0 ? uint32_t(info->numColumns) : 0;
    if (int rc = allocValues(entries, count, ca)) return report("Error allocating Values array in part. agent.", rc, __LINE__);
    const auto* keys = reinterpret_cast<const sqluGenColInfoRef*>(info->partKeyColumns);
    if (int rc = sqluHashRowInit(agent, pool, keys, info->numPartKeyColumns, rows_, nullptr, &hasher_, ca))
        return report("Error initializing row hasher.", rc, __LINE__);
    if (int rc = sqluGenColInit(agent, nullptr, pool, info, request, info->partGenColDefs, modifiers,
                                SQLU_GENCOL_MODE_PARTITION, 1, &manager_, ca))
        return report("Error allocating and initializing gencol mgr.", rc, __LINE__);
    if (int rc = sqluGenColFormatterInit(manager_, agent, pool, 0, values_, info, modifiers, request, 3, ca))
        return report("Error initializing gencol data formatter.", rc, __LINE__);
    // Set only after success, so that term does not end a formatter that never started.
    formatterStarted_ = 1;
    if (manager_->generatedCount > 0 && take(pool, columnCount_, &gendata_)) {
        sqlegsca(SQLUS_RC_NO_MEMORY, 0, nullptr, nullptr, ca);
        return report("Error allocate gendata vector.", SQLUS_RC_NO_MEMORY, __LINE__);
    }
    // The snapshot is taken last, so it includes whatever the manager's and formatter's set-up did
    // to the values.
    memcpy(saved_, values_, sizeof(sqlz_value) * columnCount_);
    return 0;
}

// The caller must ask this before converting the field, since a true answer means the field's
// content is to be ignored. A column generated only when it has no input is null just when the
// field is absent; without manager flags nothing is forced.
bool sqlusPartGenCol::forcedNull(const sqlusPartCacheEntry& key) const {
    const uint32_t c = uint32_t(key.columnNumber);
    if (!manager_ || !manager_->GenColFlags || c >= columnCount_) return false;
    const int32_t flags = manager_->GenColFlags[c];
    return (flags & SQLU_GENCOL_GENERATE) || (!key.fieldAddress && (flags & SQLU_GENCOL_GENERATED));
}

int sqlusPartGenCol::setValue(const sqlusPartCacheEntry& key, bool isNull, const uint8_t* bytes, uint32_t length,
                              bool asItStands) {
    const uint32_t c = uint32_t(key.columnNumber);
    if (c >= columnCount_ || !blocks_[c]) return report("Partitioning column outside the table", -901, __LINE__);
    sqlz_value& v = values_[c];
    // Only the flag changes; type, length and old block content stay and have no meaning while it
    // is set.
    if (isNull) {
        v.flags |= SQLZ_VALUE_NULL;
        return 0;
    }
    v.flags &= uint16_t(~SQLZ_VALUE_NULL);
    uint8_t* block = blocks_[c];
    if (isLong(key.sqlType)) {
        // The descriptor: marker 1, kind, partition, the lengths; the data
        // follow 48 bytes in.
        const uint16_t kind = SQLUS_GENCOL_LOB_KIND;
        // Both the exact length and the length rounded up to a multiple of 4 are stored: 5 bytes
        // give 5 at offset 32 and 8 at offset 36.
        const uint32_t total = length, rounded = (length + 3) & ~3u;
        memcpy(block + 40, &kind, 2);
        memcpy(block + 42, &node_, 2);
        memcpy(block + 32, &total, 4);
        memcpy(block + 36, &rounded, 4);
        // The same room allocValues reserved behind the descriptor, so a longer field is cut and
        // does not run past the block.
        const uint32_t room = uint32_t(key.fieldWidth > 0 ? key.fieldWidth : 4);
        memcpy(block + SQLUS_GENCOL_LOB_DESCRIPTOR, bytes, length < room ? length : room);
        v.length = SQLUS_GENCOL_LOB_MIN;
        return 0;
    }
    v.type = canonicalTypes_[c];
    memcpy(block, bytes, length);
    v.data = block;
    // Types above 255 take the actual length of this record's value. Lower ones keep the length
    // from set-up, which for type 2 also holds the scale; type 5 is handled next.
    if (v.type > 255) v.length = int16_t(length);
    if (v.type == 5) {
        // A BIGINT key of 4 bytes is an INTEGER value.
        v.type = length == 4 ? 1 : 5;
        v.length = int16_t(length);
    }
    // Bytes taken as they stand are not swapped.
    if (asItStands) return 0;
    // Tests the type as just adjusted, so a type 5 value of 4 bytes, now type 1, is swapped here
    // as an integer.
    if (v.type == 1 && length == 4) toMachineOrder(block, 4);
    if ((v.type == 3 || v.type == 5) && length == 8) toMachineOrder(block, 8);
    return 0;
}

// When the row is refused, bucket and partition are left unwritten, so the caller must look at the
// refused flag before using them.
int sqlusPartGenCol::computeAndHash(uint64_t row, uint32_t* bucket, int16_t* partition, int32_t* refused,
                                    sqlca* rowCa) {
    *refused = 0;
    int32_t reject = 0;
    if (int rc = sqluGenColCompute(manager_, agent_, info_, nullptr, nullptr, values_, row, 0, rowCa, &reject, nullptr,
                                   gendata_))
        return report("Error computing generated columns.", rc, __LINE__);
    if (reject) {
        *refused = 1;
        return 0;
    }
    // The hasher was bound to rows_ at set-up, so the values are copied over once the computation
    // has filled in the generated columns; copying earlier would hash the input state.
    for (uint32_t c = 0; c < columnCount_; ++c) rows_[c].value = values_[c];
    if (int rc = sqluHashRow(agent_, &hasher_, info_, bucket, partition)) return report("Error hashing row.", rc, __LINE__);
    return 0;
}

// Puts back type, length, flags and data pointer of each column. Key columns must therefore be set
// anew for every record.
void sqlusPartGenCol::restoreValues() {
    if (values_) memcpy(values_, saved_, sizeof(sqlz_value) * columnCount_);
}

// Goes on after a failure, so that one failing step does not keep the rest from being released;
// the first code is the one returned.
int sqlusPartGenCol::term() {
    int result = 0;
    const auto keep = [&result](int rc) {
        if (rc != 0 && result == 0) result = rc;
    };
    restoreValues();
    if (manager_) {
        if (formatterStarted_) {
            if (int rc = sqluGenColFormatterTerm(manager_, agent_, 0)) keep(report("Error during gencol formatter cleanup.", rc, __LINE__));
            formatterStarted_ = 0;
        }
        if (int rc = sqluGenColTerm(manager_)) keep(report("Error cleaning up gencol mgr object.", rc, __LINE__));
        release(manager_);
        manager_ = nullptr;
    }
    if (int rc = sqluHashRowTerm(&hasher_)) keep(report("Error cleaning up row hasher object.", rc, __LINE__));
    // The blocks go before the array that holds their addresses.
    if (blocks_)
        for (uint32_t c = 0; c < columnCount_; ++c) release(blocks_[c]);
    for (void* b : {static_cast<void*>(rows_), static_cast<void*>(values_), static_cast<void*>(saved_),
                    static_cast<void*>(blocks_), static_cast<void*>(canonicalTypes_), static_cast<void*>(gendata_)})
        release(b);
    rows_ = nullptr;
    values_ = saved_ = nullptr;
    blocks_ = nullptr;
    canonicalTypes_ = nullptr;
    gendata_ = nullptr;
    return result;
}
