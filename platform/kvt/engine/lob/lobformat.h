// The bytes of the LOB manager, pure: the LOB descriptor, the pages of the
// LOB allocation object (page 0 the control page, kind 4; pages 1 on the
// block bitmaps, kind 2) and the LOB data object's first-page header.
// Every reader checks before it trusts: the fuzzer and the tests take these
// as the engine does.
#pragma once

#include <cstdint>

#include "sqldlob.h"

namespace kvt::lob {

inline constexpr uint32_t kDescriptorVersion = 1;
inline constexpr uint8_t kStored = 0x01;   // descriptor flag: the value has blocks
inline constexpr uint8_t kLogged = 0x02;
inline constexpr uint8_t kCompact = 0x04;
inline constexpr uint8_t kFlagMask = kStored | kLogged | kCompact;

struct LobDescriptor {
    uint8_t flags = 0;
    uint16_t column = 0;
    uint32_t length = 0;      // bytes
    uint32_t firstBlock = 0;  // object-relative 1 KB block
    uint32_t blocks = 0;      // blocks allocated
    bool empty() const { return !(flags & kStored); }
};

// Writes the 24 bytes (their check and length word included).
void encodeDescriptor(const LobDescriptor& d, uint8_t* out);
// 0, or SQLD_BAD_LOB_DESCRIPTOR for bytes no writer made: a length word
// other than 24, unknown flags or version, a wrong check, blocks too few
// for the length or ending past `objectBlocks` (the blocks in use), a
// first block inside the header page.
int decodeDescriptor(const uint8_t* in, uint32_t firstDataBlock, uint64_t objectBlocks, LobDescriptor& d);

// The page kinds of the LOB allocation object, at body offset 0.
inline constexpr uint32_t kControlKind = 4;
inline constexpr uint32_t kBitmapKind = 2;

// The control page (allocation page 0): the version, the blocks in use as
// a count of units and the unit's blocks (the unload reads the object's
// size as their product), the data object's page size.
struct LobControl {
    uint32_t version = SQLD_LOB_VERSION;
    uint32_t units = 0;           // the high-water mark, in units
    uint32_t blocksPerUnit = 1;
    uint32_t pageSize = 0;
    uint64_t blocks() const { return uint64_t(units) * blocksPerUnit; }
};
void encodeControl(const LobControl& c, uint8_t* body);
// SQLD_BAD_LOB_OBJECT for a kind other than 4, a version other than 810, a
// zero unit size or a page size other than the pool's.
int decodeControl(const uint8_t* body, uint32_t pageSize, LobControl& c);

// A bitmap page: the blocks it covers, the unit of work that freed blocks
// of it and has not been seen to end, then two bitmaps of equal size.
struct BitmapGeometry {
    uint32_t mapBytes = 0;        // bytes of each bitmap
    uint32_t blocksPerPage = 0;   // mapBytes * 8
    uint32_t firstDataBlock = 0;  // the data object's blocks before the first value: its header page
};
inline constexpr uint32_t kBitmapHeader = 32;
BitmapGeometry bitmapGeometry(uint32_t pageSize);
// Where bitmap page p (from 1) starts covering.
inline uint64_t firstBlockOf(const BitmapGeometry& g, uint32_t page) {
    return g.firstDataBlock + uint64_t(page - 1) * g.blocksPerPage;
}
struct BitmapHeader {
    uint32_t page = 0;
    uint32_t used = 0;        // bits set in the used map
    uint64_t freeingUnit = 0; // 0: none
};
void encodeBitmapHeader(const BitmapHeader& h, uint8_t* body);
// SQLD_BAD_LOB_OBJECT for a kind other than 2, another page number, a used
// count past the page's blocks. Formats a never-written (zero) body as empty.
int decodeBitmapHeader(const uint8_t* body, const BitmapGeometry& g, uint32_t page, BitmapHeader& h);

// The data object's first page: the version and the page size.
void encodeDataHeader(uint32_t pageSize, uint8_t* body);
int checkDataHeader(const uint8_t* body, uint32_t pageSize);

// The blocks a value takes: COMPACT its length in whole blocks; else a
// power of two of blocks up to a segment, then whole segments; at least one.
uint32_t blocksFor(uint32_t length, bool compact);

}  // namespace kvt::lob
