// The bytes of the long-field manager, pure: the object's layout by page
// size, the 20-byte descriptor, and the allocation pages (the data header
// with the segment count on page 0 and the unit that freed sectors, then
// an entry per segment: the sectors in use and those freed). The readers
// check before they trust; the fuzzer and the tests take them as the engine does.
#pragma once

#include <cstdint>

#include "sqldlob.h"

namespace kvt::longfield {

inline constexpr uint32_t kStored = 0x1;  // descriptor flag: the value has sectors

struct LongDescriptor {
    uint32_t length = 0;
    uint32_t firstSector = 0;
    uint16_t sectors = 0;
    uint16_t column = 0;
    uint32_t flags = 0;
    bool empty() const { return !(flags & kStored); }
};
void encodeDescriptor(const LongDescriptor& d, uint8_t* out);
// SQLD_BAD_LOB_DESCRIPTOR for bytes no writer made: a wrong check, a length
// past 32700 or past its sectors, sectors outside one segment, a first
// sector on an allocation page or past the object's `segments` (the
// placement is not checked without a layout).
int decodeDescriptor(const uint8_t* in, const SQLD_LF_GEOMETRY* g, uint32_t segments, LongDescriptor& d);

// The layout by page size: G = E x 64 / (page size / 512) + 1;
// SQLB_REQUEST_NOT_VALID for a page size other than 2, 4, 8, 16 or 32 KB.
int geometryOf(uint32_t pageSize, SQLD_LF_GEOMETRY& geometry);
// Segment n's allocation page G x (n / E) and first page n x P + n / E + 1.
inline uint32_t allocPageOf(const SQLD_LF_GEOMETRY& g, uint32_t segment) {
    return g.pagesPerGroup * (segment / g.segmentsPerGroup);
}
inline uint32_t segmentPageOf(const SQLD_LF_GEOMETRY& g, uint32_t segment) {
    return segment * g.pagesPerSegment + segment / g.segmentsPerGroup + 1;
}

// The segment of an object sector, and whether the sector lies in one (not
// on an allocation page); sector `at` within it.
bool segmentOfSector(const SQLD_LF_GEOMETRY& g, uint64_t sector, uint32_t& segment, uint32_t& at);
uint64_t firstSectorOf(const SQLD_LF_GEOMETRY& g, uint32_t segment);

// An allocation page's data header: the segment count (page 0's) at 0 and
// again at 4, the unit that freed sectors on the page and has not been seen
// to end at 8, the check word at 16 and the segments per allocation page
// (E) at 24. From the page header's first word (the body's offset) a
// reader of page 0 finds the count at 0 or 4 and E at 24, which size the
// object without the layout table.
struct AllocHeader {
    uint32_t segments = 0;
    uint64_t freeingUnit = 0;
};
// SQLD_BAD_LOB_OBJECT for a segment count no object of the page size
// holds, a wrong check word or two counts that differ; a never-written
// (zero) header reads as empty.
int decodeAllocHeader(const uint8_t* body, AllocHeader& h);
void encodeAllocHeader(const AllocHeader& h, const SQLD_LF_GEOMETRY& g, uint8_t* body);
// The entry of segment n on its allocation page's body.
inline uint32_t entryOffset(const SQLD_LF_GEOMETRY& g, uint32_t segment) {
    return SQLD_LF_ENTRIES_AT + SQLD_LF_ENTRY_SIZE * (segment % g.segmentsPerGroup);
}
inline constexpr uint32_t kMaxSegments = 1u << 24;

}  // namespace kvt::longfield
