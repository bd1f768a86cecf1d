// One input for the recovery history file's readers, and the properties
// they must keep.
//
// The input is the bytes of a "kvtrhist.asc": its header is read, then its
// entries one by one from offset 1028, once with room for 2 table spaces
// and once with room for 64; then as a file of the old record layout, its
// main records and the records behind each read from offset 512.
//
// Properties: every answer is 0, 2165, the end of the file or -2161; no
// reader reads outside the file or keeps a buffer larger than the file and
// the read buffer's first size (the sanitizers see the rest). An entry read
// whole is written again and reads back to the same fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HistoryFileCheck {
    bool accepted = false;  // a header or an entry was read
    std::string failure;    // empty when every property held
};

HistoryFileCheck checkHistoryFileInput(const std::uint8_t* data, std::size_t size);
