// One input for the data manager's readers of pages and rows, and the
// properties they must keep.
//
// Byte 0 picks what the rest is. Bits 0-1: 0 a data page, 1 page 0 of a
// data object, 2 a free-space control page (page 500), 3 a row alone. Bit 2
// seals a page: the page store's header (its lengths and page numbers) is
// written over it and its checksum stamped, so that the store reads it and
// the data manager's own checks are reached. Bit 3 takes the rows as the
// table's value-compression rows, else as its standard rows. The rest of the
// input is the page (cut at, or filled with zeros to, 4096 bytes) or the row.
//
// Properties: no reader reads outside the page or the row (the sanitizers
// see it). A page that the full check passes has every record inside its
// area and none overlapping, and stays so after a record is inserted,
// replaced and removed, each read back as written; its rows read into
// values within the row or the defaults, or are refused with
// SQLD_BAD_DATA_PAGE. Page 0 and the control page lead to their records
// only inside the page. Written as page 1 of a table, every row id of the
// page fetches as its row, or answers "no such row", or refuses the page
// (SQLD_BAD_DATA_PAGE, then SQLD_OBJECT_IN_ERROR, or the store's refusal
// of a page that fails its checksum), and a scan does the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DataPageCheck {
    bool accepted = false;  // the page passed the full check, or the row read
    std::string failure;    // empty when every property held
};

DataPageCheck checkDataPageInput(const std::uint8_t* data, std::size_t size);
