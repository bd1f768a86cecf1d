// One input for the load's row builders, and the properties they must keep.
//
// Byte 0 is the column count (1 to 255; 0 asks for 1012 INTEGER columns),
// byte 1 and 2 the table's maximum record length (little-endian), then per
// column three bytes: its type (modulo the builders' types), its length and
// its flags (bit 0 nullable, bit 1 compress system default). The rest is
// values, each a column byte (modulo the count, or past it when bit 7 of the
// next byte is set), a byte of flags (bit 0 null, bit 1 another type than
// the column's), a length byte and that many bytes. Both builders must
// answer 0 or a reason code, never write past the maximum + 4 bytes, give
// the data manager's own builders' bytes and answers where no LOB or
// long-field value is given, and every record they build must read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RowFormatCheck {
    int result = 0;       // the standard builder's answer
    std::string failure;  // empty when every property held
};

RowFormatCheck checkRowFormatInput(const std::uint8_t* data, std::size_t size);
