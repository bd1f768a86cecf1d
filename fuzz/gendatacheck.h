// One input for the gendata caches and the identity shrink of a load.
// Byte 0 picks the path. Gendata (bit 0 clear): byte 1 the carried
// identity column's type (SMALLINT, INTEGER, BIGINT or DECIMAL of byte 2's
// precision), then operations: 0x00-0x7F a buffer whose gendata block has
// the next two bytes' length (up to and past the 34,816-byte cache), its
// bytes taken from the input; 0x80-0xFF a row read (bit 0: skipping). Every
// answer is 0 or -2038 with one of the caches' texts; the unread counts
// stay within their caches. Shrink (bit 0 set): byte 1 the type, byte 2
// whether the value is the type's system default, the rest a
// value-compressed row in a block of exactly its length; the answer is 0
// or the internal error with the row and its length untouched, and a
// shrink takes exactly the value's length - 1 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct GenDataCheck {
    std::string failure;  // empty when every rule held
};

GenDataCheck checkGenData(const std::uint8_t* data, std::size_t size);
