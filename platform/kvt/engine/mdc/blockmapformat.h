// The bytes of the block map's pages, pure: page 0's count of map pages,
// each map page's entry count and entries. The readers check the counts
// against the page before anything follows them.
#pragma once

#include <cstdint>

namespace kvt::mdc {

// The entries a map page holds: its body from byte 16 on.
uint32_t entriesPerPage(uint32_t pageSize);

struct MapHeader {
    uint32_t number = 0;   // the page's own number
    uint32_t mapPages = 0; // page 0: the map's pages, page 0 included
    uint32_t entries = 0;  // pages 1 on: the entries in use
};
void encodeMapHeader(const MapHeader& h, uint8_t* body);
// SQLD_BAD_LOB_OBJECT for another mark or page number, page 0 with no map
// pages or more than a pool holds, a page with more entries than it holds.
// A page never written reads as empty (page 0 as a map of itself alone).
int decodeMapHeader(const uint8_t* body, uint32_t pageSize, uint32_t number, MapHeader& h);

// The map page and entry of a block.
inline uint32_t mapPageOf(uint32_t block, uint32_t perPage) { return block / perPage + 1; }
inline uint32_t entryOf(uint32_t block, uint32_t perPage) { return block % perPage; }

}  // namespace kvt::mdc
