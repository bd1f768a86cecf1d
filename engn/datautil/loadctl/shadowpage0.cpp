// Page 0 of a shadow object: its object header laid out at creation, and
// the header fields the preparation and the switch read and change.
#include "shadowpage0.h"

#include <cstring>

#include "kvtexport.h"
#include "kvtrecord.h"
#include "sqluint.h"

namespace sqlushadow {

namespace {

constexpr uint32_t kBody = SQLB_PAGE_HEADER_SIZE;
constexpr uint32_t kPageLsn = 10;  // the page header's 6-byte LSN
// These header lengths double as layout marks: page0Of recognises a page by finding one of them at
// the start of the body.
constexpr uint32_t kIndexHeader = 80, kOtherHeader = 40;
constexpr uint32_t kIndexMagic = 0x01000210;
// Counted from the start of the body. The flags fill bytes 36 to 39, the last four of the 40-byte
// header, so the creation LSN at 54 has room only in the 80-byte one.
constexpr uint32_t kLsnAt = 26, kFlagsAt = 36, kCreationAt = 54;
constexpr uint32_t kFallbackLsn = 4018, kFallbackFlags = 4028;

void put16(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
// Stored byte by byte, low byte first, so neither alignment nor the host's byte order matters;
// offsets such as 26 are not multiples of four.
void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

}  // namespace

Page0 page0Of(SQLB_PAGE* page, uint32_t pageSize) {
    Page0 p;
    p.page = reinterpret_cast<uint8_t*>(page);
    p.pageSize = pageSize;
    const uint8_t* body = p.page + kBody;
    const uint16_t indexLength = uint16_t(body[0] | body[1] << 8);
    // The index length is compared as 16 bits because the letters FR follow it: bytes 50 00 46 52
    // read as 32 bits give 0x52460050, not 80. The other layout keeps its 40 in all four bytes.
    const bool known = indexLength == kIndexHeader || get32(body) == kOtherHeader;
    p.lsnOffset = kBody + (known ? kLsnAt : kFallbackLsn);
    p.flagsOffset = kBody + (known ? kFlagsAt : kFallbackFlags);
    // At the fallback offsets the flags end at kBody + 4032. On a smaller page flagsOf answers 0
    // and the setters of the object header write nothing.
    p.fits = p.flagsOffset + 4 <= pageSize && p.lsnOffset + 6 <= pageSize;
    return p;
}

uint32_t flagsOf(const Page0& p) { return p.fits ? get32(p.page + p.flagsOffset) : 0; }
void setFlags(const Page0& p, uint32_t flags) {
    if (p.fits) put32(p.page + p.flagsOffset, flags);
}
void setObjectLsn(const Page0& p, const SQLP_LSN& lsn) {
    if (p.fits) putLsnWords(p.page + p.lsnOffset, lsn);
}

// The page header holds the six LSN bytes in their own order, so they are copied as they are, not
// through getLsnWords.
SQLP_LSN pageLsnOf(const SQLB_PAGE* page) {
    SQLP_LSN lsn;
    std::memcpy(lsn.bytes, reinterpret_cast<const uint8_t*>(page) + kPageLsn, sizeof lsn.bytes);
    return lsn;
}
void setPageLsn(SQLB_PAGE* page, const SQLP_LSN& lsn) {
    std::memcpy(reinterpret_cast<uint8_t*>(page) + kPageLsn, lsn.bytes, sizeof lsn.bytes);
}
bool sameLsn(const SQLP_LSN& a, const SQLP_LSN& b) { return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0; }

void putLsnWords(uint8_t* at, const SQLP_LSN& lsn) {
    const uint8_t* b = lsn.bytes;
    // The LSN bytes run from high to low. For 00 01 12 34 56 78 the low word is 0x12345678, stored
    // as 78 56 34 12, and the high word 0x0001 follows as 01 00; getLsnWords reverses this.
    put32(at, uint32_t(b[2]) << 24 | uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5]);
    put16(at + 4, uint16_t(b[0] << 8 | b[1]));
}
SQLP_LSN getLsnWords(const uint8_t* at) {
    const uint32_t low = get32(at);
    SQLP_LSN lsn{{at[5], at[4], uint8_t(low >> 24), uint8_t(low >> 16), uint8_t(low >> 8), uint8_t(low)}};
    return lsn;
}

int report(const char* text, int rc, int probe) {
    (void)sqluReportErrToDiag(text, rc, probe, __LINE__, kModule);
    return rc;
}

}  // namespace sqlushadow

using namespace sqlushadow;

extern "C" KVT_EXPORT int sqluShadowInitPage0(SQLB_OBJECT_DESC* object, uint32_t kind, const SQLP_LSN* creationLSN,
                                              int systemManaged, const SQLP_LSN* pageLSN, SQLB_GLOBALS* globals) {
    if (!object || !pageLSN) return SQLO_CALL_FAILED;
    if (int rc = object->poolType ? 0 : sqlbSetupObjDesc(object, globals)) return report("sqlbSetupObjDesc failed", rc, 180);
    SQLB_PAGE* page = nullptr;
    if (int rc = kvtStorageAllocPages(1, object->pageSize, &page)) return report("Failed to allocate SMP page0.", rc, 188);
    uint32_t poolPage = 0;
    int rc = sqlbLoadGetExtent(globals, object, 0, &poolPage, nullptr);
    // Needs the pool page number found by the step before; if either step fails, nothing is laid
    // out or written.
    if (rc == 0) rc = sqlbpini(page, object, 0, poolPage);
    if (rc == 0) {
        uint8_t* body = reinterpret_cast<uint8_t*>(page) + kBody;
        if (kind == SQLU_SHADOW_KIND_INDEX) {
            put16(body, kIndexHeader);
            std::memcpy(body + 2, "FR", 2);
            put32(body + 4, kIndexMagic);
            if (creationLSN) putLsnWords(body + kCreationAt, *creationLSN);
        } else {
            put32(body, kOtherHeader);
            std::memcpy(body + 4, "FREE", 4);
        }
        // Has to follow the header writes above, because page0Of picks the offsets from the length
        // just stored. The object header then takes the object's lifeLSN, while the page header
        // takes the caller's pageLSN.
        const Page0 p0 = page0Of(page, object->pageSize);
        setObjectLsn(p0, object->lifeLSN);
        setFlags(p0, systemManaged ? SQLU_PAGE0_SMS_FLAG : 0);
        setPageLsn(page, *pageLSN);
        rc = sqluDirectWrite(globals, object, page, 0, nullptr);
        if (rc) report("Failed to write SMP page0 to disk.", rc, 228);
    } else {
        report("Failed to lay out SMP page0.", rc, 200);
    }
    kvtStorageFreePages(page);
    return rc;
}
