// The partitioning hash of a one-partition
// database (sqlk.h). The bucket is a 64-bit FNV-1a hash of the key's
// canonical bytes, folded to the bucket count, so equal keys always meet.
#include "sqlk.h"

#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sortrecord.h"

namespace {

// The canonical bytes of a column: a DECIMAL's packed digits, otherwise
// what the type's values hold; -1 for a type no key holds.
int32_t canonicalBytes(uint16_t type, uint16_t length) {
    if (type == SQLV_TYPE_DECIMAL) return ((length & 0xFF) + 2) / 2;
    return kvt::sort::valueBytes(type, int16_t(length));
}

uint32_t bucketOf(const uint8_t* bytes, size_t length) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return uint32_t((h ^ (h >> 32)) % SQLK_BUCKETS);
}

}  // namespace

extern "C" KVT_EXPORT int sqlkbcan(uint16_t type, uint16_t length, uint16_t* canonicalType,
                                   uint16_t* canonicalLength) {
    if (!canonicalType || !canonicalLength || canonicalBytes(type, length) < 0) return SQLS_REQUEST_NOT_VALID;
    *canonicalType = type;
    *canonicalLength = length;
    return 0;
}

extern "C" KVT_EXPORT int sqlkbptn(struct sqle_agent_privatecb*, uint32_t count, const SQLK_KEY_COLUMN* columns,
                                   uint8_t* work, uint32_t bytesOnly, uint32_t* bucket, uint32_t* keyLength) {
    if ((count && !columns) || !work || (!bytesOnly && !bucket)) return SQLS_REQUEST_NOT_VALID;
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t n = canonicalBytes(columns[i].type, columns[i].length);
        if (n < 0 || (n > 0 && !columns[i].value)) return SQLS_REQUEST_NOT_VALID;
        std::memcpy(work + at, columns[i].value, size_t(n));
        at += size_t(n);
    }
    if (keyLength) *keyLength = uint32_t(at);
    if (!bytesOnly) *bucket = bucketOf(work, at);
    return 0;
}

