// A pool's object table (tables/storagerecords.def, OTAB and OTE): per
// object and kind its descriptor words, LSN and state (its object table
// record) and, in a DMS pool, its extents and the pool's extent map. A DMS
// pool keeps two copies in its object table extent and writes the older,
// so that a crash during a write leaves the other whole; an SMS pool keeps
// one in objects.tbl through the safe writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sqlb.h"

namespace kvt::storage {

struct ObjectEntry {
    uint16_t object = 0;
    uint8_t kind = 0;
    uint32_t wordA = 0;
    uint32_t wordB = 0;
    SQLP_LSN lsn{};
    uint16_t state = 0;
    std::vector<uint32_t> extents;  // pool extents in object order (DMS)

    bool operator==(const ObjectEntry& o) const;
};

struct ObjectTable {
    uint64_t sequence = 0;
    std::vector<ObjectEntry> entries;  // in (object, kind) order
    std::vector<uint8_t> extentMap;    // DMS: a bit per pool extent, most significant first

    ObjectEntry* find(uint16_t object, uint8_t kind);
    const ObjectEntry* find(uint16_t object, uint8_t kind) const;
    // Adds an entry in its place; the caller knows it is not there.
    ObjectEntry& insert(ObjectEntry entry);
    void erase(uint16_t object, uint8_t kind);
    bool holdsObject(uint16_t object) const;
};

// The bit of `index` in a map of most-significant-first bits.
inline bool bitOf(const std::vector<uint8_t>& map, uint32_t index) {
    return index / 8 < map.size() && (map[index / 8] & (0x80 >> (index % 8))) != 0;
}
inline void setBit(std::vector<uint8_t>& map, uint32_t index, bool on) {
    if (index / 8 >= map.size()) return;
    if (on)
        map[index / 8] |= static_cast<uint8_t>(0x80 >> (index % 8));
    else
        map[index / 8] &= static_cast<uint8_t>(~(0x80 >> (index % 8)));
}

// The copy's bytes (header, map, entries); empty when they exceed `capacity`.
std::vector<uint8_t> encodeObjectTable(const ObjectTable& table, size_t capacity);
// Reads a copy of at most `capacity` bytes. `extents` is the pool's extent
// count (0 for an SMS table: no map, no extents) and `reserved` its extents
// that hold no object (the tags and the object table). A copy that fails
// its checksum, holds what no writer stores, an entry past the extents, an
// extent given twice or a map that is not the extents in use answers
// SQLB_OBJECT_TABLE_NOT_VALID with `why`.
int decodeObjectTable(const uint8_t* data, size_t capacity, uint32_t extents, const std::vector<uint32_t>& reserved,
                      ObjectTable& table, std::string& why);

}  // namespace kvt::storage
