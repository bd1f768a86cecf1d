// The partition cache entries: their travelling members and the default
// reduced to its canonical key bytes.
#include "sqlusPartCache.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqlk.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr int32_t kDecimal = 2;

// The reason-code rule of the cache: the sqlca's code when negative, else 0.
int mapped(sqle_agent_privatecb* agent, sqlca* ca, int32_t code, const char* step, int line) {
    sqluMapReasonCode(agent, ca, SQLUS_PCACHE_PROBE, code);
    (void)sqluReportErrToDiag(step, code, 0, line, SQLUS_PCACHE_SOURCE);
    return ca && ca->sqlcode < 0 ? ca->sqlcode : 0;
}

int noMemory(sqlca* ca, const char* step, int line) {
    if (ca && ca->sqlcode >= 0) {
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, SQLUS_PCACHE_PROBE);
    }
    (void)sqluReportErrToDiag(step, SQLU_SQLCODE_NO_MEMORY, 0, line, SQLUS_PCACHE_SOURCE);
    return SQLU_SQLCODE_NO_MEMORY;
}

}  // namespace

int32_t sqlusTypeClass(int32_t type) {
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5: return SQLUS_CLASS_NUMERIC;
    case 2: return SQLUS_CLASS_DECIMAL;
    case 261:
    case 262:
    case 263: return SQLUS_CLASS_DATETIME;
    case 256:
    case 257:
    case 260:
    case 264:
    case 265:
    case 512:
    case 513:
    case 514:
    case 515: return SQLUS_CLASS_CHARACTER;
    default: return 0;
    }
}

sqlusPartCacheEntry::sqlusPartCacheEntry() = default;

int sqlusPartCacheEntry::allocDefault(int32_t bytes) {
    if (bytes < 0 || bytes > SQLUS_PCACHE_MAX_DEFAULT) return SQLU_SQLCODE_NO_MEMORY;
    if (defaultBytes) (void)sqlofmblkEx(defaultBytes);
    defaultBytes = nullptr;
    void* block = nullptr;
    if (sqlogmblk(pool(), size_t(bytes ? bytes : 1), 0, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(block, 0, size_t(bytes ? bytes : 1));
    defaultBytes = static_cast<uint8_t*>(block);
    return 0;
}

int sqlusPartCacheEntry::hashDefault(sqle_agent_privatecb* agent, const sqlz_value* value, uint8_t** bytes,
                                     int32_t* n, sqlca* ca) {
    *bytes = nullptr;
    *n = 0;
    const uint16_t word = sqlType == kDecimal ? uint16_t((length & 0xFF) | ((scale & 0xFF) << 8)) : uint16_t(length);
    uint16_t canonicalType = 0, canonicalLength = 0;
    if (int rc = sqlkbcan(uint16_t(sqlType), word, &canonicalType, &canonicalLength))
        return mapped(agent, ca, rc, "Error getting canonical length, type.", __LINE__);
    const uint32_t room = sqlType == kDecimal ? uint32_t((canonicalLength & 0xFF) + 2) / 2 : canonicalLength;
    void* block = nullptr;
    if (sqlogmblk(pool(), room ? room : 1, 0, &block) != 0)
        return noMemory(ca, "Error allocating work area for hashing.", __LINE__);
    std::memset(block, 0, room ? room : 1);
    const SQLK_KEY_COLUMN column{value, canonicalType, canonicalLength};
    uint32_t keyLength = 0;
    if (int rc = sqlkbptn(agent, 1, &column, static_cast<uint8_t*>(block), 1, nullptr, &keyLength)) {
        (void)sqlofmblkEx(block);
        return mapped(agent, ca, rc, "Error hashing row.", __LINE__);
    }
    *bytes = static_cast<uint8_t*>(block);
    *n = int32_t(keyLength);
    return 0;
}

int sqlusPartCacheEntry::iAddPart1(sqluSectionEntryList* l) {
    int32_t* const words[] = {&sqlType, &columnNumber, &typeClass, &binary,   &flags,         &length,
                              &fieldWidth, &scale,   &position,  &nullIndicatorPosition, &defaultLength, &workingFlags};
    for (int32_t* w : words)
        if (int rc = addTriplet(l, sizeof *w, w)) return rc;
    return 0;
}

int sqlusPartCacheEntry::iPreparePart2(uint32_t) {
    if (!(flags & SQLUS_PCF_HAS_DEFAULT)) {
        (void)iTermMembers();
        return 0;
    }
    // The length is the sender's: never more than a column holds.
    if (defaultLength < 0 || defaultLength > SQLUS_PCACHE_MAX_DEFAULT ||
        (length > 0 && defaultLength > length * 2 && defaultLength > 16))
        return SQLU_SECTION_RC_NO_NODE;
    return allocDefault(defaultLength);
}

int sqlusPartCacheEntry::iAddPart2(sqluSectionEntryList* l) {
    if (!(flags & SQLUS_PCF_HAS_DEFAULT) || !defaultBytes) return 0;
    return addTriplet(l, defaultLength ? defaultLength : 1, defaultBytes);
}

int sqlusPartCacheEntry::iTermMembers() {
    if (defaultBytes) (void)sqlofmblkEx(defaultBytes);
    defaultBytes = nullptr;
    return 0;
}

void sqlusPartCacheEntry::iResetMembers() {
    (void)iTermMembers();
    sqlType = columnNumber = typeClass = binary = flags = length = fieldWidth = scale = position = 0;
    nullIndicatorPosition = -1;
    defaultLength = workingFlags = 0;
    fieldAddress = nullptr;
    fieldLength = 0;
}
