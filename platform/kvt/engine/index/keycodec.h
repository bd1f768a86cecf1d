// An index's keys as the bytes its entries hold, and their order. Each key
// column in turn: a null byte when the column is nullable (1 null, 0 not;
// a null has nothing more), a u16 length for the varying types, then the
// value's bytes. Entries order by the ordering parts (sqlvKeyCompareParts
// with the block's compare codes), then by the row id, unsigned.
#pragma once

#include <cstdint>
#include <vector>

#include "sqli.h"

namespace kvt::index {

class KeyCodec {
public:
    explicit KeyCodec(const SQLI_IXCB& index);

    // The key's bytes; SQLS_REQUEST_NOT_VALID for a null in a column that
    // has none or a value longer than its column, SQLI_KEY_TOO_LONG.
    int encode(const sqlz_value* key, std::vector<uint8_t>& out) const;
    // The values of a key's bytes (keyColumnCount of them, pointing into the
    // bytes): false when the bytes do not make a key of this index.
    bool decode(const uint8_t* bytes, uint32_t length, sqlz_value* out) const;
    // -1, 0 or 1 over the ordering parts (the first `parts` of them when given).
    int compareKeys(const sqlz_value* a, const sqlz_value* b, uint32_t parts = 0) const;
    // (key, rid) against an entry's: -1, 0 or 1; a key that does not decode
    // sets *bad and orders as 0.
    int compareEntry(const sqlz_value* key, uint32_t rid, const uint8_t* entry, bool* bad) const;
    // Only the ordering parts, against an entry's key.
    int compareEntryKey(const sqlz_value* key, const uint8_t* entry, bool* bad) const;
    uint32_t columns() const { return columns_; }
    uint32_t longestKey() const { return longest_; }

private:
    uint32_t columns_, parts_, longest_ = 0;
    bool int32Key_ = false;  // one ascending non-null 32-bit integer part: compared without decoding
    SQLI_KEY_PART fields_[SQLI_MAX_KEY_PARTS];
    SQLV_KEY_PART order_[SQLI_MAX_KEY_PARTS];
    const SQLRXNLS* nls_;
};

// The longest entry a page of `pageSize` takes: a quarter of its room, so
// that a split always leaves both halves at least one entry and room.
inline uint32_t longestEntry(uint32_t pageSize) { return (pageSize - 48 - SQLI_NODE_HEADER) / 4; }

}  // namespace kvt::index
