// One input for the backup's long-field reader: a random first allocation
// page through the object's size computation and the walk of its groups.
//
// Byte 0 picks the page size (2048 << (byte % 5)); the rest is the page,
// cut or zero-filled to that size, in an allocation of exactly its size so
// that a read past the page is seen. The size is 0 with a figure that
// follows from the page's own header position and segment count, or -1
// exactly when that position leaves no header inside the page or the size
// does not fit 32 bits; the walk
// gives groups from page 0, each starting on a multiple of the group size,
// one after the other, the last ending at the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LfAllocPageCheck {
    bool sized = false;     // the page gave a size
    uint64_t groups = 0;    // the groups the walk gave
    std::string failure;    // empty when every property held
};

LfAllocPageCheck checkLfAllocPageInput(const std::uint8_t* data, std::size_t size);
