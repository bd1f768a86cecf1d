// One input for the configuration block's reader, and the properties it
// must keep.
//
// Byte 0 picks the scope (bit 0: the database's, else the manager's) and
// whether the block is sealed (bit 1: the mark, the format version and the
// CRC are written over the input, so that the values themselves are read);
// the next 4096 bytes (zeros where the input ends) are the block. A refused
// block leaves the one read into as it was. An accepted block reads every
// parameter, writes the same bytes again, and its values set as text on a
// block of defaults give the same values back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ConfigBlockCheck {
    bool accepted = false;
    std::string failure;  // empty when every property held
};

ConfigBlockCheck checkConfigBlockInput(const std::uint8_t* data, std::size_t size);
