/*
 * Turns an object table into one checksummed run of bytes and back, and keeps its entries sorted
 * by object and kind in between. Lookup and insertion both rely on that order, and the decoder
 * refuses bytes that break it. Encoding lays out a header, the extent map and then each entry with
 * its extent list. Decoding checks from the outside in: marker and length, checksum, map size,
 * entries, extent use. It ends by encoding the result again and comparing the bytes, so a change
 * to the layout has to be made on both sides.
 */
#include "objecttable.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "crc32c.h"
#include "records.h"

namespace kvt::storage {

namespace {

constexpr char kMarker[8] = {'K', 'V', 'T', 'O', 'B', 'J', 'T', 'B'};

bool before(const ObjectEntry& a, uint16_t object, uint8_t kind) {
    return std::tie(a.object, a.kind) < std::tie(object, kind);
}

uint32_t get32(const uint8_t* data, size_t size, kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(data, size, field, &v);
    return v;
}

}  // namespace

bool ObjectEntry::operator==(const ObjectEntry& o) const {
    return object == o.object && kind == o.kind && wordA == o.wordA && wordB == o.wordB &&
           std::memcmp(lsn.bytes, o.lsn.bytes, 6) == 0 && state == o.state && extents == o.extents;
}

ObjectEntry* ObjectTable::find(uint16_t object, uint8_t kind) {
    // The 0 is a dummy: the comparator ignores it and compares with the captured key. The pointer
    // returned lasts only until entries are next inserted or erased.
    auto it = std::lower_bound(entries.begin(), entries.end(), 0, [&](const ObjectEntry& e, int) { return before(e, object, kind); });
    return it != entries.end() && it->object == object && it->kind == kind ? &*it : nullptr;
}

const ObjectEntry* ObjectTable::find(uint16_t object, uint8_t kind) const {
    return const_cast<ObjectTable*>(this)->find(object, kind);
}

// A second entry with the same key would be stored without complaint, but the encoded table would
// then fail to decode, since the order there is strict.
ObjectEntry& ObjectTable::insert(ObjectEntry entry) {
    auto it = std::lower_bound(entries.begin(), entries.end(), 0,
                               [&](const ObjectEntry& e, int) { return before(e, entry.object, entry.kind); });
    return *entries.insert(it, std::move(entry));
}

void ObjectTable::erase(uint16_t object, uint8_t kind) {
    std::erase_if(entries, [&](const ObjectEntry& e) { return e.object == object && e.kind == kind; });
}

bool ObjectTable::holdsObject(uint16_t object) const {
    return std::any_of(entries.begin(), entries.end(), [&](const ObjectEntry& e) { return e.object == object; });
}

std::vector<uint8_t> encodeObjectTable(const ObjectTable& table, size_t capacity) {
    // The exact size is summed first, so the buffer is allocated once and a table that does not
    // fit is refused before anything is written.
    size_t length = kObjectTableHeader + table.extentMap.size();
    for (const ObjectEntry& e : table.entries) length += kObjectEntrySize + 4 * e.extents.size();
    if (length > capacity) return {};
    // Zero-filled, so bytes that no field covers are the same on every encoding; the decoder's
    // final comparison depends on it.
    std::vector<uint8_t> data(length);
    uint8_t* d = data.data();
    std::memcpy(d, kMarker, sizeof kMarker);
    kvtPut32(d, length, SQLBF_otab_length, static_cast<uint32_t>(length));
    kvtPut64(d, length, SQLBF_otab_sequence, table.sequence);
    kvtPut32(d, length, SQLBF_otab_entries, static_cast<uint32_t>(table.entries.size()));
    kvtPut32(d, length, SQLBF_otab_map_bytes, static_cast<uint32_t>(table.extentMap.size()));
    std::copy(table.extentMap.begin(), table.extentMap.end(), d + kObjectTableHeader);
    size_t at = kObjectTableHeader + table.extentMap.size();
    for (const ObjectEntry& e : table.entries) {
        uint8_t* p = d + at;
        const size_t room = length - at;
        kvtPut16(p, room, SQLBF_ote_object, e.object);
        kvtPut8(p, room, SQLBF_ote_kind, e.kind);
        kvtPut32(p, room, SQLBF_ote_word_a, e.wordA);
        kvtPut32(p, room, SQLBF_ote_word_b, e.wordB);
        writeLsn(place(p, SQLBF_ote_lsn), e.lsn);
        kvtPut16(p, room, SQLBF_ote_state, e.state);
        kvtPut32(p, room, SQLBF_ote_extents, static_cast<uint32_t>(e.extents.size()));
        // Extent numbers follow the fixed part, four bytes each: the third one (i = 2) lies at
        // kObjectEntrySize + 8.
        for (size_t i = 0; i < e.extents.size(); ++i)
            kvtPut32(p, room, {kObjectEntrySize + uint32_t(i) * 4, 4}, e.extents[i]);
        at += kObjectEntrySize + 4 * e.extents.size();
    }
    // Stored last, because the sum covers the whole copy with this field still zero.
    kvtPut32(d, length, SQLBF_otab_checksum, crc32c(0, d, length));
    return data;
}

namespace {

// The entries of a copy whose header and checksum held.
std::string readEntries(const uint8_t* d, uint32_t length, uint32_t count, size_t at, ObjectTable& table) {
    for (uint32_t i = 0; i < count; ++i) {
        // Everything below relies on this: the subtraction from room cannot wrap, and the LSN,
        // read without a bound, lies inside the copy.
        if (at + kObjectEntrySize > length) return "an entry past the copy's end";
        const uint8_t* p = d + at;
        const size_t room = length - at;
        ObjectEntry e;
        uint32_t extents = 0;
        kvtGet16(p, room, SQLBF_ote_object, &e.object);
        kvtGet8(p, room, SQLBF_ote_kind, &e.kind);
        kvtGet32(p, room, SQLBF_ote_word_a, &e.wordA);
        kvtGet32(p, room, SQLBF_ote_word_b, &e.wordB);
        e.lsn = readLsn(place(p, SQLBF_ote_lsn));
        kvtGet16(p, room, SQLBF_ote_state, &e.state);
        kvtGet32(p, room, SQLBF_ote_extents, &extents);
        // Dividing the room avoids multiplying an unchecked count: 0x40000000 extents times 4
        // would wrap to 0 in 32 bits and pass.
        if (extents > (room - kObjectEntrySize) / 4) return "an entry's extents past the copy's end";
        for (uint32_t x = 0; x < extents; ++x) e.extents.push_back(get32(p, room, {kObjectEntrySize + x * 4, 4}));
        if (e.kind > SQLB_OBJ_BLOCK_MAP) return "an object kind";
        // Strictly ascending, so a repeated (object, kind) is refused as well.
        if (!table.entries.empty() && !before(table.entries.back(), e.object, e.kind)) return "entries out of order";
        at += kObjectEntrySize + 4 * size_t(extents);
        table.entries.push_back(std::move(e));
    }
    return at == length ? "" : "bytes after the entries";
}

// The extents in use: within the pool, not reserved, each once, and the
// map's bits exactly those and the reserved ones.
std::string checkExtents(const ObjectTable& table, uint32_t extents, const std::vector<uint32_t>& reserved) {
    // Rounded up to whole bytes: 10 extents take 2 bytes, and the 6 spare bits must be zero for
    // the maps to match.
    std::vector<uint8_t> used((extents + 7) / 8);
    // Marked before the entries, so one test below catches both a reserved extent and a repeated
    // one.
    for (uint32_t r : reserved) setBit(used, r, true);
    for (const ObjectEntry& e : table.entries)
        for (uint32_t x : e.extents) {
            // Must come before the bit is touched: with 10 extents, number 12 still falls in the
            // map's second byte and would be accepted.
            if (x >= extents) return "an extent past the containers";
            if (bitOf(used, x)) return "an extent given twice or a reserved one";
            setBit(used, x, true);
        }
    return used == table.extentMap ? "" : "an extent map that is not the extents in use";
}

}  // namespace

int decodeObjectTable(const uint8_t* d, size_t capacity, uint32_t extents, const std::vector<uint32_t>& reserved,
                      ObjectTable& table, std::string& why) {
    // Cleared at once, so a caller that gets an error holds an empty table, not a stale or
    // half-read one.
    table = ObjectTable{};
    const uint32_t length = capacity >= kObjectTableHeader ? get32(d, capacity, SQLBF_otab_length) : 0;
    if (capacity < kObjectTableHeader || std::memcmp(d, kMarker, sizeof kMarker) != 0 || length < kObjectTableHeader ||
        length > capacity) {
        why = "no object table";
        return SQLB_OBJECT_TABLE_NOT_VALID;
    }
    // The checksum was taken with its own field zero, so that field is zeroed in a private copy
    // and the input stays untouched.
    std::vector<uint8_t> copy(d, d + length);
    kvtPut32(copy.data(), length, SQLBF_otab_checksum, 0);
    if (crc32c(0, copy.data(), length) != get32(d, length, SQLBF_otab_checksum)) {
        why = "checksum";
        return SQLB_OBJECT_TABLE_NOT_VALID;
    }
    uint64_t sequence = 0;
    kvtGet64(d, length, SQLBF_otab_sequence, &sequence);
    const uint32_t count = get32(d, length, SQLBF_otab_entries), mapBytes = get32(d, length, SQLBF_otab_map_bytes);
    // With no extents the expected map size is 0, so a table without extents must not carry a map.
    if (mapBytes != (extents + 7) / 8 || kObjectTableHeader + size_t(mapBytes) > length) {
        why = "extent map size";
        return SQLB_OBJECT_TABLE_NOT_VALID;
    }
    ObjectTable read;
    read.sequence = sequence;
    read.extentMap.assign(d + kObjectTableHeader, d + kObjectTableHeader + mapBytes);
    why = readEntries(d, length, count, kObjectTableHeader + mapBytes, read);
    if (why.empty() && extents == 0 &&
        std::any_of(read.entries.begin(), read.entries.end(), [](const ObjectEntry& e) { return !e.extents.empty(); }))
        why = "extents in a table without any";
    if (why.empty() && extents > 0) why = checkExtents(read, extents, reserved);
    if (why.empty()) {
        // Catches what the field checks cannot see, such as a nonzero byte between fields.
        const std::vector<uint8_t> again = encodeObjectTable(read, capacity);
        if (again.size() != length || std::memcmp(again.data(), d, length) != 0) why = "bytes that no writer stores";
    }
    if (!why.empty()) return SQLB_OBJECT_TABLE_NOT_VALID;
    table = std::move(read);
    return 0;
}

}  // namespace kvt::storage
