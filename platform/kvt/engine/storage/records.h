// The page store's records on disk (tables/storagerecords.def): each field
// a constant SQLBF_<field> of its offset and width, read and written with
// the bounded accessors of kvtrecord.h; and the LSN's big-endian bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kvtrecord.h"
#include "sqlb.h"

#define KVT_FIELD(field, record, offset, width, meaning) inline constexpr kvtRecordField SQLBF_##field = {offset, width};
#include "storagerecords.def"
#undef KVT_FIELD

namespace kvt::storage {

// The sizes of the records whose fields the table gives.
inline constexpr uint32_t kQuiescerSize = 8;
inline constexpr uint32_t kContainerSize = 212;
inline constexpr uint32_t kBufferPoolFileHeader = 16;
inline constexpr uint32_t kBufferPoolEntrySize = 32;
inline constexpr uint32_t kTagSize = 64;
inline constexpr uint32_t kObjectTableHeader = 32;
inline constexpr uint32_t kObjectEntrySize = 24;

// A field moved by `offset` bytes: an entry of a list inside a record.
inline kvtRecordField at(kvtRecordField field, uint32_t offset) { return {field.offset + offset, field.width}; }

// Raw bytes of a field: its place in `record`.
inline uint8_t* place(uint8_t* record, kvtRecordField field) { return record + field.offset; }
inline const uint8_t* place(const uint8_t* record, kvtRecordField field) { return record + field.offset; }

// A text field as a string (up to its zero), and whether the field holds a
// zero at all: a text that fills its field has lost its end.
std::string textOf(const uint8_t* record, kvtRecordField field, bool* terminated = nullptr);

// Whether `size` is a page size of the store (2048 to 32768, a power of two).
inline bool validPageSize(uint32_t size) { return size >= 2048 && size <= 32768 && (size & (size - 1)) == 0; }

// LSNs: the 48-bit number and its bytes.
inline uint64_t lsnValue(const SQLP_LSN& lsn) {
    uint64_t v = 0;
    for (uint8_t b : lsn.bytes) v = (v << 8) | b;
    return v;
}
inline SQLP_LSN lsnOf(uint64_t value) {
    SQLP_LSN lsn{};
    for (int i = 5; i >= 0; --i, value >>= 8) lsn.bytes[i] = static_cast<uint8_t>(value);
    return lsn;
}
inline constexpr uint64_t kMaxLsn = 0xFFFFFFFFFFFFull;
inline SQLP_LSN readLsn(const uint8_t* at) {
    SQLP_LSN lsn;
    std::memcpy(lsn.bytes, at, 6);
    return lsn;
}
inline void writeLsn(uint8_t* at, const SQLP_LSN& lsn) { std::memcpy(at, lsn.bytes, 6); }

}  // namespace kvt::storage
