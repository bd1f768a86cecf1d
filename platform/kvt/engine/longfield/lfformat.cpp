/*
 * Turns long-field descriptors and allocation-page headers into bytes and back, and converts
 * between segment numbers and object sectors. Nothing here does I/O or keeps state: callers pass
 * in the bytes, the geometry and the segment count. geometryOf has to fill the geometry first,
 * because the sector arithmetic divides by its fields. Decoding a descriptor recomputes the check
 * that encoding stored and then tests the ranges; given a geometry, it also requires the sectors
 * to lie inside one existing segment.
 */
#include "lfformat.h"

#include <cstring>

#include "crc32c.h"
#include "datapage.h"
#include "kvtnumbers.h"

namespace kvt::longfield {

using kvt::dm::get16;
using kvt::dm::get32;
using kvt::dm::put16;
using kvt::dm::put32;

namespace {

constexpr uint32_t kMagic = 0x464C4B;  // "KLF" in the data header's word at 16
constexpr uint32_t kMagicAt = 16, kGroupSegmentsAt = 24;

// Covers the 16 bytes before the check word, so encodeDescriptor has to store the check after all
// the other fields.
uint32_t checkOf(const uint8_t* in) { return kvt::storage::crc32c(0, in, 16); }

}  // namespace

void encodeDescriptor(const LongDescriptor& d, uint8_t* out) {
    std::memset(out, 0, SQLD_LONG_DESCRIPTOR_SIZE);
    if (d.empty()) return;
    put32(out, d.length);
    put32(out + 4, d.firstSector);
    put16(out + 8, d.sectors);
    put16(out + 10, d.column);
    put32(out + 12, d.flags);
    put32(out + 16, checkOf(out));
}

int decodeDescriptor(const uint8_t* in, const SQLD_LF_GEOMETRY* g, uint32_t segments, LongDescriptor& d) {
    d = {};
    d.flags = get32(in + 12);
    // The empty form is all zero bytes with no check word, just as encodeDescriptor leaves it, so
    // a single stray byte is refused.
    if (d.empty()) {
        for (uint32_t i = 0; i < SQLD_LONG_DESCRIPTOR_SIZE; ++i)
            if (in[i]) return SQLD_BAD_LOB_DESCRIPTOR;
        return 0;
    }
    d.length = get32(in);
    d.firstSector = get32(in + 4);
    d.sectors = uint16_t(get16(in + 8));
    d.column = uint16_t(get16(in + 10));
    if (d.flags != kStored || get32(in + 16) != checkOf(in)) return SQLD_BAD_LOB_DESCRIPTOR;
    // Three sectors hold 1536 bytes, so a length of 1537 with three sectors is refused.
    if (d.length > SQLD_LF_MAX_LENGTH || d.sectors == 0 || d.sectors > SQLD_LF_SEGMENT_SECTORS ||
        uint64_t(d.sectors) * SQLD_LF_SECTOR < d.length)
        return SQLD_BAD_LOB_DESCRIPTOR;
    uint32_t segment = 0, at = 0;
    if (g && (!segmentOfSector(*g, d.firstSector, segment, at) || segment >= segments ||
              at + d.sectors > SQLD_LF_SEGMENT_SECTORS))
        return SQLD_BAD_LOB_DESCRIPTOR;
    return 0;
}

int geometryOf(uint32_t pageSize, SQLD_LF_GEOMETRY& geometry) {
    static const struct {
        uint32_t pageSize, segments;
    } kLayouts[] = {{2048, 43}, {4096, 90}, {8192, 180}, {16384, 360}, {32768, 720}};
    for (const auto& l : kLayouts) {
        if (l.pageSize != pageSize) continue;
        geometry.pageSize = pageSize;
        geometry.segmentsPerGroup = l.segments;
        geometry.pagesPerSegment = 32768 / pageSize;
        // For 4096-byte pages: 90 segments of 64 sectors at 8 sectors a page are 720 data pages,
        // and the allocation page makes 721.
        geometry.pagesPerGroup = l.segments * SQLD_LF_SEGMENT_SECTORS / (pageSize / SQLD_LF_SECTOR) + 1;
        return 0;
    }
    return SQLB_REQUEST_NOT_VALID;
}

uint64_t firstSectorOf(const SQLD_LF_GEOMETRY& g, uint32_t segment) {
    return uint64_t(segmentPageOf(g, segment)) * (g.pageSize / SQLD_LF_SECTOR);
}

bool segmentOfSector(const SQLD_LF_GEOMETRY& g, uint64_t sector, uint32_t& segment, uint32_t& at) {
    const uint64_t page = sector / (g.pageSize / SQLD_LF_SECTOR);
    // With 4096-byte pages, sector 5779 is on page 722, which is group 1 and page 1 within it.
    // That gives segment 90, whose first sector is 5776, so `at` is 3.
    const uint64_t group = page / g.pagesPerGroup, inGroup = page % g.pagesPerGroup;
    if (inGroup == 0) return false;  // the group's allocation page
    const uint64_t n = group * g.segmentsPerGroup + (inGroup - 1) / g.pagesPerSegment;
    if (n >= kMaxSegments) return false;
    segment = uint32_t(n);
    at = uint32_t(sector - firstSectorOf(g, segment));
    return true;
}

int decodeAllocHeader(const uint8_t* body, AllocHeader& h) {
    h = {};
    if (get32(body) == 0 && get32(body + 4) == 0 && get32(body + kMagicAt) == 0) return 0;  // never written
    if (get32(body + kMagicAt) != kMagic || get32(body + 4) != get32(body)) return SQLD_BAD_LOB_OBJECT;
    h.segments = get32(body);
    h.freeingUnit = uint64_t(get32(body + 8)) | uint64_t(get32(body + 12)) << 32;
    return h.segments > kMaxSegments ? SQLD_BAD_LOB_OBJECT : 0;
}

void encodeAllocHeader(const AllocHeader& h, const SQLD_LF_GEOMETRY& g, uint8_t* body) {
    put32(body, h.segments);
    put32(body + 4, h.segments);
    put32(body + 8, uint32_t(h.freeingUnit));
    put32(body + 12, uint32_t(h.freeingUnit >> 32));
    put32(body + kMagicAt, kMagic);
    put16(body + kGroupSegmentsAt, uint16_t(g.segmentsPerGroup));
}

}  // namespace kvt::longfield
