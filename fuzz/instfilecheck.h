// One input for the readers of an instance's INI and directory files, and
// the properties they must keep.
//
// Byte 0 picks the reader (modulo 5: the INI reader, then the node,
// administration node, database and DCS directories); the rest is the
// file's content. The INI reader never fails, and what it read, written
// and read again, is the same. A directory is refused whole (no entries)
// or yields entries that pass their schema and that, written and read
// again, are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kInstFileReaders = 5;

struct InstFileCheck {
    int reader = -1;      // -1: the input is too short to name one
    bool accepted = false;
    std::string failure;  // empty when every property held
};

InstFileCheck checkInstFileInput(const std::uint8_t* data, std::size_t size);
