/*
 * Hands one input to one of seven decoders and tests what an accepted answer claims against the
 * geometry of the page or object. Three leading bytes choose the kind, page size and page number;
 * the rest is cut or padded to the length the reader takes. The two descriptor kinds have
 * functions of their own, and the page kinds share a switch. A refusal is a valid outcome and
 * gives a default result, neither accepted nor failed. Descriptors, control pages and map pages
 * are also encoded again; the other kinds are not.
 */
#include "lobobjectcheck.h"

#include <cstring>
#include <vector>

#include "blockmapformat.h"
#include "kvtnumbers.h"
#include "lfformat.h"
#include "lobformat.h"

namespace {

constexpr uint32_t kPageSizes[] = {2048, 4096, 8192, 16384, 32768};

// A broken rule always reports `accepted` as false, even though the decoder took the bytes.
LobObjectCheck fail(const std::string& why) { return {false, why}; }

// The bytes the reader takes: exactly `n`, the input's first ones.
std::vector<uint8_t> bytesOf(const uint8_t* data, size_t size, size_t n) {
    std::vector<uint8_t> b(n, 0);
    std::memcpy(b.data(), data, std::min(size, n));
    return b;
}

LobObjectCheck lobDescriptor(const std::vector<uint8_t>& in, uint32_t pageSize) {
    using namespace kvt::lob;
    // The number of blocks that fit in one page. A descriptor may not start below it, as the first
    // page is not for data.
    const uint32_t firstData = pageSize / SQLD_LOB_BLOCK;
    // The object's size comes from the input too, in steps of 256 blocks: the bytes 1 and 2 give
    // 65536 + 512 = 66048.
    const uint64_t objectBlocks = uint64_t(in[25]) << 16 | uint64_t(in[26]) << 8;
    LobDescriptor d;
    // A nonzero answer is a refusal, here and for the other decoders that fill a structure.
    if (decodeDescriptor(in.data(), firstData, objectBlocks, d)) return {};
    if (!d.empty()) {
        // Multiplied in 64 bits, because a large block count times the block size could wrap in 32
        // and hide a length that is not covered.
        if (uint64_t(d.blocks) * SQLD_LOB_BLOCK < d.length) return fail("a descriptor's blocks do not cover its length");
        if (d.firstBlock < firstData || uint64_t(d.firstBlock) + d.blocks > objectBlocks)
            return fail("a descriptor's blocks lie outside the object");
    }
    uint8_t again[SQLD_LOB_DESCRIPTOR_SIZE];
    encodeDescriptor(d, again);
    // Comparing bytes, not fields, also catches an accepted descriptor with stray values in places
    // that the decoder ignores.
    if (std::memcmp(again, in.data(), sizeof again)) return fail("an accepted LOB descriptor encodes otherwise");
    return {true, ""};
}

LobObjectCheck longDescriptor(const std::vector<uint8_t>& in, uint32_t pageSize) {
    using namespace kvt::longfield;
    SQLD_LF_GEOMETRY g{};
    // Every size in `kPageSizes` must have a layout, so a refusal here is a failure, unlike one
    // from a decoder.
    if (geometryOf(pageSize, g)) return fail("no layout for a page size");
    // High byte first: 1 and 2 give 258 segments.
    const uint32_t segments = uint32_t(in[21]) << 8 | in[22];
    LongDescriptor d;
    if (decodeDescriptor(in.data(), &g, segments, d)) return {};
    if (!d.empty()) {
        uint32_t segment = 0, at = 0;
        // `at` is the sector's place within its segment. The run must end inside that same
        // segment, so it may not cross into the next even if that one exists.
        if (!segmentOfSector(g, d.firstSector, segment, at) || segment >= segments ||
            at + d.sectors > SQLD_LF_SEGMENT_SECTORS)
            return fail("a long-field descriptor's sectors lie outside a segment");
        if (uint64_t(d.sectors) * SQLD_LF_SECTOR < d.length || d.length > SQLD_LF_MAX_LENGTH)
            return fail("a long-field descriptor's sectors do not cover its length");
        // Pages whose number is a multiple of `pagesPerGroup` hold allocation data, so no segment
        // may begin on one.
        if (kvt::longfield::segmentPageOf(g, segment) % g.pagesPerGroup == 0)
            return fail("a segment starts on its allocation page");
    }
    uint8_t again[SQLD_LONG_DESCRIPTOR_SIZE];
    encodeDescriptor(d, again);
    if (std::memcmp(again, in.data(), sizeof again)) return fail("an accepted long-field descriptor encodes otherwise");
    return {true, ""};
}

LobObjectCheck page(uint8_t kind, const std::vector<uint8_t>& body, uint32_t pageSize, uint32_t number) {
    // As long as the body, so a page encoded into it can be decoded again with the same page size.
    std::vector<uint8_t> again(body.size(), 0);
    switch (kind) {
    case 2: {
        kvt::lob::LobControl c;
        if (kvt::lob::decodeControl(body.data(), pageSize, c)) return {};
        if (c.version != SQLD_LOB_VERSION || c.blocksPerUnit == 0) return fail("a control page of another version");
        kvt::lob::encodeControl(c, again.data());
        kvt::lob::LobControl back;
        // Only the block total is compared, so the bytes of the two pages may differ.
        if (kvt::lob::decodeControl(again.data(), pageSize, back) || back.blocks() != c.blocks())
            return fail("a control page does not read back");
        return {true, ""};
    }
    case 3: {
        const kvt::lob::BitmapGeometry g = kvt::lob::bitmapGeometry(pageSize);
        // Does not depend on the input's bytes: the header and both bitmaps must fit in what the
        // page header leaves, for each page size.
        if (kvt::lob::kBitmapHeader + 2 * g.mapBytes > pageSize - SQLB_PAGE_HEADER_SIZE)
            return fail("the bitmaps pass the page");
        kvt::lob::BitmapHeader h;
        if (kvt::lob::decodeBitmapHeader(body.data(), g, number, h)) return {};
        if (h.used > g.blocksPerPage) return fail("a bitmap page counts more blocks than it holds");
        return {true, ""};
    }
    case 4: {
        kvt::mdc::MapHeader h;
        if (kvt::mdc::decodeMapHeader(body.data(), pageSize, number, h)) return {};
        // The limit per page is applied to pages other than 0. Page 0 must instead count at least
        // one map page, itself.
        if (number && h.entries > kvt::mdc::entriesPerPage(pageSize)) return fail("a map page holds too many entries");
        if (number == 0 && h.mapPages == 0) return fail("a map without its page 0");
        kvt::mdc::encodeMapHeader(h, again.data());
        kvt::mdc::MapHeader back;
        if (kvt::mdc::decodeMapHeader(again.data(), pageSize, number, back) || back.entries != h.entries ||
            back.mapPages != h.mapPages)
            return fail("a map page's counts do not read back");
        return {true, ""};
    }
    case 5:
        // There is nothing to compare beyond the answer; the call is made for its reads.
        return {kvt::lob::checkDataHeader(body.data(), pageSize) == 0, ""};
    // Only kind 6 gets here, as the caller has reduced the kind modulo 7 and dealt with 0 and 1.
    default: {
        kvt::longfield::AllocHeader h;
        if (kvt::longfield::decodeAllocHeader(body.data(), h)) return {};
        if (h.segments > kvt::longfield::kMaxSegments) return fail("an allocation page counts too many segments");
        return {true, ""};
    }
    }
}

}  // namespace

LobObjectCheck checkLobObjectInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return {};
    // Folding with a modulo makes every byte a valid choice: 9 picks kind 2.
    const uint8_t kind = data[0] % 7;
    const uint32_t pageSize = kPageSizes[data[1] % 5];
    const uint32_t number = data[2];
    data += 3;
    size -= 3;
    // 32 bytes hold the descriptor as well as the bytes up to index 26 from which the object's
    // size is taken.
    if (kind == 0) return lobDescriptor(bytesOf(data, size, 32), pageSize);
    if (kind == 1) return longDescriptor(bytesOf(data, size, 32), pageSize);
    return page(kind, bytesOf(data, size, pageSize - SQLB_PAGE_HEADER_SIZE), pageSize, number);
}
