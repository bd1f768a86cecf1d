// The pages of an index object, pure: the free-page map pages (page 0 with
// the object header, and one every mapSpan pages after it), the index pages
// of the trees and the meta-index, their fields and their checks. Offsets
// count from the page's start; the page store's 48-byte header comes first,
// the body after it.
//
// Index page body: u16 kind, u16 level (0 a leaf), u16 entry count, u16
// data start (where the entries' bytes begin; they fill the page's end),
// u32 left and u32 right sibling (0 none), u16 index id, u16 flags
// (SQLI_IPG_*), u32 first child (interior pages), then a root's vector
// (u16 minimum percent used, u16 free space, 6-byte LSN) and u32 levels;
// from body offset 48 the slot array, u16 entry offsets in key order.
// Entry: u16 key length, the key's bytes, u32 row id, and on an interior
// page u32 child (the subtree of entries from this one up to the next).
// The meta-index's keys are the index id, two bytes big-endian; its row
// id is the root page.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kvtnumbers.h"

namespace kvt::index {

constexpr uint32_t kBody = SQLB_PAGE_HEADER_SIZE;

inline uint16_t get16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t get32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline void put16(uint8_t* p, uint32_t v) { const uint16_t x = uint16_t(v); std::memcpy(p, &x, 2); }
inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Free-page map pages.
namespace map {
constexpr uint32_t kUsedPages = 8, kUsedPages2 = 12, kEntries = 16, kNextMap = 20, kLsnLow = 26, kLsnHigh = 30,
                   kObjectFlags = 36, kIndexFlags = 40, kLifeA = 44, kLifeB = 48, kCreateLow = 54, kCreateHigh = 58,
                   kHighWater = 60, kSequence = 64;
// The pages one map page covers (itself the first of them).
inline uint32_t span(uint32_t pageSize) { return pageSize - kBody - SQLI_MAP_HEADER; }
inline bool isNewFormat(const uint8_t* page) {
    return get16(page + kBody) == SQLI_MAP_HEADER && std::memcmp(page + kBody + 2, "FR", 2) == 0 &&
           get32(page + kBody + 4) == SQLI_MAP_MAGIC;
}
inline bool isOldFormat(const uint8_t* page) {
    return get32(page + kBody) == SQLI_OLD_MAP_HEADER && std::memcmp(page + kBody + 4, "FREE", 4) == 0;
}
inline uint8_t* entries(uint8_t* page) { return page + kBody + SQLI_MAP_HEADER; }
inline const uint8_t* entries(const uint8_t* page) { return page + kBody + SQLI_MAP_HEADER; }
// Formats the body of map page number `sequence` (0 is page 0): every entry
// free but the map page itself.
void format(uint8_t* page, uint32_t pageSize, uint32_t sequence);
// Rewrites an older-format page 0 in the newer format, its pages in use kept.
void convertOld(uint8_t* page, uint32_t pageSize);
// A map page's header checks: "" when sound.
std::string check(const uint8_t* page, uint32_t pageSize, uint32_t sequence);
}  // namespace map

// Index pages.
namespace node {
constexpr uint32_t kKind = 0, kLevel = 2, kCount = 4, kDataStart = 6, kLeft = 8, kRight = 12, kIndexId = 16,
                   kFlags = 18, kFirstChild = 20, kMinPct = 24, kPctFree = 26, kLsn = 28, kLevels = 34;

inline uint16_t field16(const uint8_t* page, uint32_t at) { return get16(page + kBody + at); }
inline uint32_t field32(const uint8_t* page, uint32_t at) { return get32(page + kBody + at); }
inline void set16(uint8_t* page, uint32_t at, uint32_t v) { put16(page + kBody + at, v); }
inline void set32(uint8_t* page, uint32_t at, uint32_t v) { put32(page + kBody + at, v); }

inline uint16_t kind(const uint8_t* p) { return field16(p, kKind); }
inline uint16_t level(const uint8_t* p) { return field16(p, kLevel); }
inline uint16_t count(const uint8_t* p) { return field16(p, kCount); }
inline bool isLeaf(const uint8_t* p) { return kind(p) != SQLI_PAGE_INTERIOR; }
inline uint32_t slotsStart() { return kBody + SQLI_NODE_HEADER; }
inline uint16_t slot(const uint8_t* p, uint32_t i) { return get16(p + slotsStart() + 2 * i); }
inline const uint8_t* entry(const uint8_t* p, uint32_t i) { return p + slot(p, i); }
inline uint8_t* entry(uint8_t* p, uint32_t i) { return p + slot(p, i); }
// An entry's parts.
inline uint16_t keyLength(const uint8_t* e) { return get16(e); }
inline const uint8_t* keyBytes(const uint8_t* e) { return e + 2; }
inline uint32_t rid(const uint8_t* e) { return get32(e + 2 + keyLength(e)); }
inline uint32_t child(const uint8_t* e) { return get32(e + 6 + keyLength(e)); }
inline uint32_t entrySize(uint32_t keyLength, bool interior) { return 2 + keyLength + 4 + (interior ? 4 : 0); }

// Bytes free for one more entry and its slot.
inline uint32_t freeBytes(const uint8_t* p) {
    const uint32_t used = slotsStart() + 2 * count(p);
    const uint32_t start = field16(p, kDataStart);
    return start > used ? start - used : 0;
}
// An empty index page's body: kind, level, index id, flags.
void format(uint8_t* page, uint32_t pageSize, uint16_t kind, uint16_t level, uint16_t indexId, uint16_t flags);
// Puts an entry (its bytes built by the caller) at slot i; false when the
// page lacks the room.
bool insert(uint8_t* page, uint32_t i, const uint8_t* bytes, uint32_t size);
// Removes the entry at slot i; the page's bytes are compacted.
void remove(uint8_t* page, uint32_t pageSize, uint32_t i);
// Keeps slots [0, keep) and moves the rest, in order, to the empty page `to`.
void moveTail(uint8_t* page, uint32_t pageSize, uint32_t keep, uint8_t* to);
// Bytes the entries take (with their slots).
uint32_t usedBytes(const uint8_t* page);
// The page's structure checked against the object's `pages`: "" when
// sound. Keys are checked by the key codec (they need the index's parts).
std::string check(const uint8_t* page, uint32_t pageSize, uint32_t pages);
}  // namespace node

}  // namespace kvt::index
