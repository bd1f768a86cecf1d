/*
 * Turns the LOB descriptor and the fixed parts of the LOB pages into bytes and back, and works out
 * bitmap geometry and block counts, with no I/O and no state kept between calls. The encoders and
 * their readers share fixed offsets, so a layout change has to be made on both sides. The decoders
 * fill their output before the checks are finished, so its fields count after a return of 0 and
 * not after an error.
 */
#include "lobformat.h"

#include <cstring>

#include "crc32c.h"
#include "datapage.h"
#include "kvtnumbers.h"

namespace kvt::lob {

using kvt::dm::get16;
using kvt::dm::get32;
using kvt::dm::put16;
using kvt::dm::put32;

namespace {

constexpr uint32_t kDataMagic = 0x424F4C4B;  // "KLOB" on the data object's first page

// The low 16 bits of a CRC over bytes 0 to 19; the check itself at 20 and the length word at 22
// lie outside it.
uint16_t checkOf(const uint8_t* in) { return uint16_t(kvt::storage::crc32c(0, in, 20)); }

uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

bool zeros(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace

void encodeDescriptor(const LobDescriptor& d, uint8_t* out) {
    std::memset(out, 0, SQLD_LOB_DESCRIPTOR_SIZE);
    // Written ahead of the empty return, since the decoder demands this word of empty descriptors
    // too.
    put16(out + 22, SQLD_LOB_DESCRIPTOR_SIZE);
    if (d.empty()) return;  // the system default area's empty descriptor
    out[0] = d.flags;
    out[1] = kDescriptorVersion;
    put16(out + 2, d.column);
    put32(out + 8, d.length);
    put32(out + 12, d.firstBlock);
    put32(out + 16, d.blocks);
    // Comes last, because it covers the fields stored above.
    put16(out + 20, checkOf(out));
}

int decodeDescriptor(const uint8_t* in, uint32_t firstDataBlock, uint64_t objectBlocks, LobDescriptor& d) {
    d = {};
    if (get16(in + 22) != SQLD_LOB_DESCRIPTOR_SIZE) return SQLD_BAD_LOB_DESCRIPTOR;
    d.flags = in[0];
    // Without the stored flag, any nonzero byte before the length word, the check included, is
    // refused.
    if (d.empty()) return zeros(in, 22) ? 0 : SQLD_BAD_LOB_DESCRIPTOR;
    if ((d.flags & ~kFlagMask) || in[1] != kDescriptorVersion || get32(in + 4) != 0 || get16(in + 20) != checkOf(in))
        return SQLD_BAD_LOB_DESCRIPTOR;
    d.column = uint16_t(get16(in + 2));
    d.length = get32(in + 8);
    d.firstBlock = get32(in + 12);
    d.blocks = get32(in + 16);
    // Summed in 64 bits so a length near 4 GB cannot wrap. 2049 bytes need 3 blocks of 1024;
    // length 0 needs none, hence the separate test for zero blocks.
    const uint64_t needed = (uint64_t(d.length) + SQLD_LOB_BLOCK - 1) / SQLD_LOB_BLOCK;
    if (d.length > SQLD_LOB_MAX_LENGTH || d.blocks == 0 || d.blocks < needed || d.firstBlock < firstDataBlock ||
        uint64_t(d.firstBlock) + d.blocks > objectBlocks)
        return SQLD_BAD_LOB_DESCRIPTOR;
    return 0;
}

void encodeControl(const LobControl& c, uint8_t* body) {
    put32(body, kControlKind);
    put32(body + 4, c.version);
    put32(body + 8, c.units);
    put32(body + 12, c.blocksPerUnit);
    put32(body + 16, c.pageSize);
}

int decodeControl(const uint8_t* body, uint32_t pageSize, LobControl& c) {
    c.version = get32(body + 4);
    c.units = get32(body + 8);
    c.blocksPerUnit = get32(body + 12);
    c.pageSize = get32(body + 16);
    // A version other than this manager's is a damaged object, never a guess.
    if (get32(body) != kControlKind || c.version != SQLD_LOB_VERSION || c.blocksPerUnit == 0 ||
        c.pageSize != pageSize || c.blocks() > uint64_t(SQLB_MAX_POOL_PAGE) * (pageSize / SQLD_LOB_BLOCK))
        return SQLD_BAD_LOB_OBJECT;
    return 0;
}

BitmapGeometry bitmapGeometry(uint32_t pageSize) {
    BitmapGeometry g;
    // The two maps split what the headers leave, each rounded down to a multiple of 8 bytes: 2029
    // bytes left would give 1014, then 1008 per map, so 8064 blocks a page.
    g.mapBytes = ((pageSize - SQLB_PAGE_HEADER_SIZE - kBitmapHeader) / 2) & ~7u;
    g.blocksPerPage = g.mapBytes * 8;
    g.firstDataBlock = pageSize / SQLD_LOB_BLOCK;
    return g;
}

void encodeBitmapHeader(const BitmapHeader& h, uint8_t* body) {
    put32(body, kBitmapKind);
    put32(body + 4, h.page);
    put32(body + 8, h.used);
    put64(body + 16, h.freeingUnit);
}

int decodeBitmapHeader(const uint8_t* body, const BitmapGeometry& g, uint32_t page, BitmapHeader& h) {
    h = {};
    h.page = page;
    // A written header has a nonzero kind, so it cannot be mistaken for this case.
    if (zeros(body, kBitmapHeader)) return 0;  // never written: nothing in use
    h.used = get32(body + 8);
    h.freeingUnit = get64(body + 16);
    if (get32(body) != kBitmapKind || get32(body + 4) != page || h.used > g.blocksPerPage) return SQLD_BAD_LOB_OBJECT;
    return 0;
}

void encodeDataHeader(uint32_t pageSize, uint8_t* body) {
    put32(body, kDataMagic);
    put32(body + 4, SQLD_LOB_VERSION);
    put32(body + 8, pageSize);
    put32(body + 12, SQLD_LOB_BLOCK);
}

int checkDataHeader(const uint8_t* body, uint32_t pageSize) {
    if (get32(body) != kDataMagic || get32(body + 4) != SQLD_LOB_VERSION || get32(body + 8) != pageSize ||
        get32(body + 12) != SQLD_LOB_BLOCK)
        return SQLD_BAD_LOB_OBJECT;
    return 0;
}

uint32_t blocksFor(uint32_t length, bool compact) {
    // An empty value still takes one block, as decodeDescriptor refuses a stored value with none.
    const uint32_t blocks = length == 0 ? 1 : uint32_t((uint64_t(length) + SQLD_LOB_BLOCK - 1) / SQLD_LOB_BLOCK);
    if (compact) return blocks;
    if (blocks >= SQLD_LOB_SEGMENT_BLOCKS)
        return (blocks + SQLD_LOB_SEGMENT_BLOCKS - 1) / SQLD_LOB_SEGMENT_BLOCKS * SQLD_LOB_SEGMENT_BLOCKS;
    uint32_t p = 1;
    while (p < blocks) p <<= 1;
    // Reached below one segment: 3 blocks become 4, 5 become 8.
    return p;
}

}  // namespace kvt::lob
