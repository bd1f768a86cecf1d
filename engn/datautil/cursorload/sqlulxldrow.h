// The transfer row of a load from a cursor or a CLI application: the one
// format the fetch side writes (sqlulxldFormatRow) and the parsers read
// (sqluixrr), all integers in the machine's byte order, no alignment.
//
//   row    {u16 status, u32 length or column number, entries...}
//          status 0x1 a formatted row whose u32 is the row's whole length;
//          0x2 a rejected row (exactly 6 bytes) whose u32 is the 1-based
//          target column that failed (0: none named); 0x4 the row holds a
//          locator entry; 0x8 the partitioned load's buffer layer's.
//   entry  {u16 flags, ...}: 0x1 null (nothing follows); 0 with the
//          column's fixed length n: n bytes; 0 without: u32 L, L bytes;
//          0x2 a 16-byte locator record; 0x4 a 16-byte LOB file reference.
//   locator record {u16 id1, u16 id2, u32 distance to the next locator
//          entry (from this record's last byte to the next entry's flags),
//          u32 next locator column's map index, u16 flags (bit 0: last),
//          two zero bytes}.
//   LOB file reference {u64 offset, u32 length, u32 file number}.
#pragma once

#include <stdint.h>
#include <string.h>

#define SQLU_XROW_FORMATTED 0x1
#define SQLU_XROW_REJECTED 0x2
#define SQLU_XROW_LOCATORS 0x4
#define SQLU_XROW_PARTITIONED 0x8
#define SQLU_XROW_HEADER 6

#define SQLU_XCOL_NULL 0x1
#define SQLU_XCOL_LOCATOR 0x2
#define SQLU_XCOL_LOBFILE 0x4
#define SQLU_XCOL_FLAGS 2
#define SQLU_XCOL_LENGTH 4

#define SQLU_XLOC_RECORD 16
#define SQLU_XLOC_ENTRY (SQLU_XCOL_FLAGS + SQLU_XLOC_RECORD)  // 18 bytes in all
#define SQLU_XLOC_LAST 0x1
#define SQLU_XLOBFILE_RECORD 16
// LOB files are numbered 000 to 999.
#define SQLU_XLOBFILE_LAST 999

// The distance field's rule: (start of this entry) - (start of the
// previous one) - 18, so that the previous record's end plus the distance
// is this entry's flags word.
#define SQLU_XLOC_DISTANCE(previous, current) ((uint32_t)((current) - (previous)) - SQLU_XLOC_ENTRY)

#ifdef __cplusplus
namespace sqlulxrow {

inline uint16_t get16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline uint32_t get32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint64_t get64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
inline void put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
inline void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
inline void put64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }

// A locator record as its fields.
struct Locator {
    uint16_t id1 = 0, id2 = 0;
    uint32_t distance = 0, nextColumn = 0;
    uint16_t flags = 0;
    uint32_t handle() const { return uint32_t(id1) | uint32_t(id2) << 16; }
};
inline Locator getLocator(const uint8_t* p) {
    return Locator{get16(p), get16(p + 2), get32(p + 4), get32(p + 8), get16(p + 12)};
}
inline void putLocator(uint8_t* p, const Locator& l) {
    put16(p, l.id1);
    put16(p + 2, l.id2);
    put32(p + 4, l.distance);
    put32(p + 8, l.nextColumn);
    put16(p + 12, l.flags);
    put16(p + 14, 0);
}

}  // namespace sqlulxrow
#endif
