// The partition cache entries: their travelling members and the default
// reduced to its canonical key bytes.
#include "sqlusPartCache.h"

#include <cstring>

#include "kvtnumbers.h"
#include "sqlk.h"
#include "sqlr.h"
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

// A negative code already in the sqlca stays there as the first failure; only zero or a warning is
// replaced. The return value is the no-memory code either way, so a caller without an sqlca still
// stops.
int noMemory(sqlca* ca, const char* step, int line) {
    if (ca && ca->sqlcode >= 0) {
        sqlegsca(SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, ca);
        sqluCopyProbe(ca->sqlerrp, SQLUS_PCACHE_PROBE);
    }
    (void)sqluReportErrToDiag(step, SQLU_SQLCODE_NO_MEMORY, 0, line, SQLUS_PCACHE_SOURCE);
    return SQLU_SQLCODE_NO_MEMORY;
}

}  // namespace

// DECIMAL has a class of its own, so a test for SQLUS_CLASS_NUMERIC is false for it and init tests
// type 2 separately. The double-byte types 512 to 515 share the character class; isGraphicType
// tells them apart.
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

namespace {

bool isGraphicType(int32_t t) { return t >= 512 && t <= 515; }
// Narrower than SQLUS_CLASS_CHARACTER: 264 and 265 belong to that class but not here, so outside
// positional input init gives them field width 0.
bool isCharType(int32_t t) { return t == 256 || t == 257 || t == 260; }

// The default's bytes as the value form keeps them.
int32_t valueForm(const sqlz_value& v, int32_t type, int32_t precision, uint8_t* out) {
    if (v.flags & SQLZ_VALUE_NULL || !v.data) return 0;
    if (type == 0) {  // SMALLINT widened to 32 bits
        int16_t s;
        std::memcpy(&s, v.data, 2);
        const int32_t w = s;
        std::memcpy(out, &w, 4);
        return 4;
    }
    if (type == 4) {  // the 4-byte float widened to a double
        float f;
        std::memcpy(&f, v.data, 4);
        const double d = f;
        std::memcpy(out, &d, 8);
        return 8;
    }
    // A DECIMAL's size follows from its precision, two digits a byte plus the half-byte of the
    // sign: precision 5 gives (5 + 2) / 2 = 3 bytes. Other types copy the value's own length,
    // which the caller must have checked against the room in out.
    const int32_t n = type == 2 ? (precision + 2) / 2 : v.length;
    if (n > 0) std::memcpy(out, v.data, size_t(n));
    return n > 0 ? n : 0;
}

}  // namespace

int sqlusPartCacheEntry::init(sqle_agent_privatecb* agent, SQLO_MEM_POOL memoryPool, const sqlusCacheColumn& c,
                              uint32_t fileTypeFlags, uint32_t modifiers, int32_t textConversion,
                              const SQLD_TCB* table, int32_t genColumns, sqlca* ca) {
    // The base section comes first because allocDefault and hashDefault take their blocks from its
    // pool.
    if (int rc = sqluCTwoPartSection::init(memoryPool)) return rc;
    flags = 0;
    sqlType = c.type;
    columnNumber = c.columnNumber;
    typeClass = sqlusTypeClass(c.type);
    const bool numeric = typeClass == SQLUS_CLASS_NUMERIC, decimal = c.type == 2;
    const bool binNumerics = (modifiers & 0x4) != 0, packed = (modifiers & 0x8) != 0;
    binary = (binNumerics && numeric) || (packed && decimal) || c.binaryMarked ? 1 : 0;
    if (c.nullable) flags |= SQLUS_PCF_NULLABLE;
    // Code-page conversion is left out where the field is not text. Numbers and date-time fields
    // also need textConversion to get it, but an unpacked DECIMAL that is not marked binary gets
    // it whatever textConversion says.
    const bool noText = c.binaryMarked || c.type == 264 || (packed && decimal) || (binNumerics && numeric) ||
                        ((numeric || typeClass == SQLUS_CLASS_DATETIME) && !textConversion);
    if (!noText) flags |= SQLUS_PCF_CONVERT;
    length = c.length;
    scale = decimal ? c.scale : 0;
    // Double-byte columns count their length in characters, so a length of 10 takes 20 bytes.
    const int32_t bytes = isGraphicType(c.type) ? 2 * c.length : c.length;
    if (fileTypeFlags & SQLUS_PCACHE_POSITIONAL) {
        // Both ends belong to the field: start 5 and end 14 give a width of 10. Without an input
        // field the column's byte length stands in and the position is 0.
        fieldWidth = c.start > 0 ? c.end - c.start + 1 : bytes;
        position = c.start > 0 ? c.start : 0;
        nullIndicatorPosition = c.start > 0 && c.nullIndicator > 0 ? c.nullIndicator : -1;
    } else {
        fieldWidth = isCharType(c.type) || isGraphicType(c.type) ? bytes : 0;
        // Field numbers count from 0 and are stored one higher, so that position 0 can mean no
        // input field.
        position = c.field >= 0 ? c.field + 1 : 0;
        nullIndicatorPosition = -1;
    }
    if ((c.defaultKind & 0xC) && !c.noDefault) {
        sqlz_value v{};
        if (int rc = sqlrGetDefault(agent, table, uint32_t(c.columnNumber), &v)) {
            return mapped(agent, ca, rc, "sqlrGetDefault", __LINE__);
        }
        if (genColumns) {
            uint8_t form[SQLUS_PCACHE_MAX_DEFAULT + 8];
            // The length is tested before the copy because form is a fixed buffer; a longer value
            // is kept as an empty default.
            const int32_t n = v.length > SQLUS_PCACHE_MAX_DEFAULT ? 0 : valueForm(v, c.type, c.length, form);
            if (allocDefault(n) != 0) return noMemory(ca, "sqlogblk", __LINE__);
            if (n) std::memcpy(defaultBytes, form, size_t(n));
            defaultLength = n;
        } else {
            uint8_t* canonical = nullptr;
            int32_t n = 0;
            // hashDefault reads sqlType, length and scale from this entry, so they must be set
            // before this call. The old block is freed only once the new one is there, and the
            // entry then owns the new one.
            if (int rc = hashDefault(agent, &v, &canonical, &n, ca)) return rc;
            if (defaultBytes) (void)sqlofmblkEx(defaultBytes);
            defaultBytes = canonical;
            defaultLength = n;
        }
        flags |= SQLUS_PCF_HAS_DEFAULT;
        const bool dateTime = typeClass == SQLUS_CLASS_DATETIME;
        if (c.listKind == 4 || c.listKind == 5 || ((c.defaultKind & 0x8) && c.listKind == 0 && dateTime))
            flags |= SQLUS_PCF_DEFAULT_KIND;
    }
    fieldAddress = nullptr;
    fieldLength = 0;
    // Set last, so an entry whose set-up ended early does not carry it. The working flags start as
    // a copy of the finished flags, which is why that copy follows.
    flags |= SQLUS_PCF_SET;
    workingFlags = flags;
    return 0;
}

// A length out of range is refused before the old block is touched; a failed allocation leaves
// defaultBytes null. defaultLength is left to the caller.
int sqlusPartCacheEntry::allocDefault(int32_t bytes) {
    if (bytes < 0 || bytes > SQLUS_PCACHE_MAX_DEFAULT) return SQLU_SQLCODE_NO_MEMORY;
    if (defaultBytes) (void)sqlofmblkEx(defaultBytes);
    defaultBytes = nullptr;
    void* block = nullptr;
    // Length 0 still gets one byte, so defaultBytes is not null and iAddPart2 has a byte to send
    // for an empty default.
    if (sqlogmblk(pool(), size_t(bytes ? bytes : 1), 0, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(block, 0, size_t(bytes ? bytes : 1));
    defaultBytes = static_cast<uint8_t*>(block);
    return 0;
}

int sqlusPartCacheEntry::hashDefault(sqle_agent_privatecb* agent, const sqlz_value* value, uint8_t** bytes,
                                     int32_t* n, sqlca* ca) {
    *bytes = nullptr;
    *n = 0;
    // A DECIMAL packs precision into the low byte and scale into the high byte: precision 9, scale
    // 2 becomes 9 + 2 * 256 = 521.
    const uint16_t word = sqlType == kDecimal ? uint16_t((length & 0xFF) | ((scale & 0xFF) << 8)) : uint16_t(length);
    uint16_t canonicalType = 0, canonicalLength = 0;
    if (int rc = sqlkbcan(uint16_t(sqlType), word, &canonicalType, &canonicalLength))
        return mapped(agent, ca, rc, "Error getting canonical length, type.", __LINE__);
    // The canonical length of a DECIMAL is packed the same way, so only its low byte counts here:
    // precision 9 needs (9 + 2) / 2 = 5 bytes.
    const uint32_t room = sqlType == kDecimal ? uint32_t((canonicalLength & 0xFF) + 2) / 2 : canonicalLength;
    void* block = nullptr;
    if (sqlogmblk(pool(), room ? room : 1, 0, &block) != 0)
        return noMemory(ca, "Error allocating work area for hashing.", __LINE__);
    std::memset(block, 0, room ? room : 1);
    const SQLK_KEY_COLUMN column{value, canonicalType, canonicalLength};
    uint32_t keyLength = 0;
    // On failure the block is freed here and *bytes stays null; on success the caller owns it and
    // frees it with sqlofmblkEx.
    if (int rc = sqlkbptn(agent, 1, &column, static_cast<uint8_t*>(block), 1, nullptr, &keyLength)) {
        (void)sqlofmblkEx(block);
        return mapped(agent, ca, rc, "Error hashing row.", __LINE__);
    }
    *bytes = static_cast<uint8_t*>(block);
    *n = int32_t(keyLength);
    return 0;
}

// Both ends must list the same words in the same order, so a change here changes the exchange
// format. flags and defaultLength have to be in this pass, since iPreparePart2 sizes the second
// one from them. The field address and length are set per record and do not travel.
int sqlusPartCacheEntry::iAddPart1(sqluSectionEntryList* l) {
    int32_t* const words[] = {&sqlType, &columnNumber, &typeClass, &binary,   &flags,         &length,
                              &fieldWidth, &scale,   &position,  &nullIndicatorPosition, &defaultLength, &workingFlags};
    for (int32_t* w : words)
        if (int rc = addTriplet(l, sizeof *w, w)) return rc;
    return 0;
}

// Runs between the passes, when the words are filled but the default bytes are not. Up to 16 bytes
// pass for any column; above that the limit is twice the column length, as for double-byte
// characters. A column length of 10 accepts 20 bytes and refuses 21.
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
    // The one byte sent for an empty default matches the one byte allocDefault reserves for length
    // 0.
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
    // Not zeroed with the rest: -1 is the mark for no null indicator.
    nullIndicatorPosition = -1;
    defaultLength = workingFlags = 0;
    fieldAddress = nullptr;
    fieldLength = 0;
}
