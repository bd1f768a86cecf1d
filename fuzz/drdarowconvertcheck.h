// One input for the DRDA wrapper's readers of fetched row texts: the bytes
// a remote server put into a column's data array, with their indicator,
// through the date, time, decimal and timestamp conversions.
//
// Byte 0: the conversion (low two bits: date, time, decimal, timestamp);
// bytes 1 and 2: the indicator (16-bit, little-endian, signed); byte 3: the
// bound width (1 to 64); then the data array's bytes (cut or zero-padded to
// the width, in a block of exactly that width). The bytes taken are within
// the width less the terminator; an accepted date or time is packed decimal
// digits, an accepted decimal prints, an accepted timestamp names one; a
// refusal raises its own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DrdaRowConvertCheck {
    int conversion = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

DrdaRowConvertCheck checkDrdaRowConvertInput(const std::uint8_t* data, std::size_t size);
