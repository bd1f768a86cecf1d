// One input for the receiving side of a section transfer, and the rules
// its answer must keep.
//
// Byte 0 picks the channel: even, the bytes as one flat form (the control
// file's way); odd, the bytes split into messages, each a 2-byte length
// and that many bytes (the partitioned load's way). The test sections of
// sectiontestclasses.h receive the tree, which is then ended: the answer
// must be 0, the classes' bound code, the pool's code or 0x820f0002, and
// the pool must hold afterwards exactly what it held before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SectionTransferCheck {
    int reader = 0;
    bool accepted = false;
    std::string failure;  // empty when every rule held
};

SectionTransferCheck checkSectionTransferInput(const std::uint8_t* data, std::size_t size);
