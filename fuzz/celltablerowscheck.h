// One input for the MDC load's readers of formatted records: byte 0 picks
// a fixture table (dimension types, nullability, row format), byte 1 whether
// the rest is the record itself or mutations (offset, value pairs) of a
// valid row of the fixture. sqlulRecordValues and the cell table's key
// building answer 0 or the internal error; on 0 every dimension value lies
// inside the record or the table's defaults, and nothing is read past the
// record (it lies in a heap block of its exact length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CellTableRowsCheck {
    std::string failure;  // empty when every rule held
};

CellTableRowsCheck checkCellTableRows(const std::uint8_t* data, std::size_t size);
