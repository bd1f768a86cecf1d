/*
 * Writes and checks a block map page's header, whose second word means two things: the map's page
 * count on page 0, the page's own number on every other page. Encoding checks nothing, so the
 * limits are enforced when a page is decoded.
 */
#include "blockmapformat.h"

#include "datapage.h"
#include "kvtnumbers.h"
#include "sqldbmap.h"

namespace kvt::mdc {

namespace {

constexpr uint32_t kMark = 0x504D424B;  // "KBMP"

}  // namespace

uint32_t entriesPerPage(uint32_t pageSize) { return pageSize - SQLB_PAGE_HEADER_SIZE - SQLDB_ENTRIES_AT; }

void encodeMapHeader(const MapHeader& h, uint8_t* body) {
    kvt::dm::put32(body, kMark);
    kvt::dm::put32(body + 4, h.number == 0 ? h.mapPages : h.number);
    kvt::dm::put32(body + 8, h.number == 0 ? 0 : h.entries);
    kvt::dm::put32(body + 12, 0);
}

int decodeMapHeader(const uint8_t* body, uint32_t pageSize, uint32_t number, MapHeader& h) {
    h = {};
    h.number = number;
    const uint32_t mark = kvt::dm::get32(body);
    // A zero mark alone does not make a page unwritten: with a nonzero second or third word it
    // falls to the mark test below and is refused.
    if (mark == 0 && kvt::dm::get32(body + 4) == 0 && kvt::dm::get32(body + 8) == 0) {
        if (number == 0) h.mapPages = 1;
        return 0;
    }
    if (mark != kMark) return SQLD_BAD_LOB_OBJECT;
    if (number == 0) {
        h.mapPages = kvt::dm::get32(body + 4);
        return h.mapPages == 0 || h.mapPages > uint32_t(SQLB_MAX_POOL_PAGE) ? SQLD_BAD_LOB_OBJECT : 0;
    }
    h.entries = kvt::dm::get32(body + 8);
    if (kvt::dm::get32(body + 4) != number || h.entries > entriesPerPage(pageSize)) return SQLD_BAD_LOB_OBJECT;
    return 0;
}

}  // namespace kvt::mdc
