// The index build's walk over the records of a data page the load built.
#include "kvtnumbers.h"
#include "sqlulbm.h"

namespace {

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

constexpr uint8_t kTypeFlag = 0x10;  // a flag bit of the type byte, not part of the type

bool qualifies(uint8_t type, uint32_t options) {
    if (type == SQLD_RECORD_ROW) return true;
    // This system keeps no target for a pointer: the record itself is taken.
    if (type == SQLD_RECORD_POINTER) return true;
    return (type == 4 || type == 132) && !(options & SQLU_NEXTREC_PLAIN_ONLY);
}

}  // namespace

extern "C" int sqluNextRecOnPage(const uint8_t* page, uint32_t pageSize, uint32_t options, uint32_t* position,
                                 const uint8_t** record, uint32_t* pointerTarget) {
    if (pointerTarget) *pointerTarget = uint32_t(SQLD_NO_RID);
    // Every offset is checked against the page: it may come from disk.
    const uint32_t header = get16(page);
    if (pageSize < SQLB_PAGE_HEADER_SIZE + SQLD_DATA_HEADER_SIZE || header != SQLB_PAGE_HEADER_SIZE)
        return SQLU_NEXTREC_END;
    const uint8_t* dph = page + header;
    const uint8_t* area = dph + SQLD_DATA_HEADER_SIZE;
    const uint32_t areaLength = pageSize - header - SQLD_DATA_HEADER_SIZE;
    const uint32_t slots = get16(dph);
    for (uint32_t slot = *position; slot < slots && slot < SQLD_MAX_SLOTS && 2 * slot + 2 <= areaLength; ++slot) {
        const uint32_t at = get16(area + 2 * slot);
        if (int16_t(at) <= 0 || at + SQLD_RECORD_HEADER_SIZE > areaLength) continue;
        const uint8_t* r = area + at;
        const uint32_t length = get16(r + 2);
        if (length > areaLength - at) continue;
        const uint8_t type = uint8_t(r[0] & ~kTypeFlag);
        if (!qualifies(type, options)) continue;
        // A record qualifies only with a row behind its header; the row's
        // first byte is data here and may be 0, so it is not tested.
        if (length <= SQLD_RECORD_HEADER_SIZE) continue;
        *position = slot;
        *record = r;
        return 0;
    }
    return SQLU_NEXTREC_END;
}
