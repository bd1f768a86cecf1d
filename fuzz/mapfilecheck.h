// One input for the reader of a partitioning map file (kvteng set-map) and
// the properties it must keep.
//
// The input is the file's text as it stands.
//
// Properties: the reader reads nothing outside the text (the sanitizers see
// it); a refusal leaves no node numbers and says why; an accepted text gives
// exactly 4096 node numbers from 0 to 999, and those numbers written one a
// line read back the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MapFileCheck {
    bool accepted = false;  // the text read whole
    std::string failure;    // empty when every property held
};

MapFileCheck checkMapFileInput(const std::uint8_t* data, std::size_t size);
