// One input for the readers of backup images, and the properties they keep.
//
// The input is one or more media: byte 0 picks their count (1 + byte % 3);
// then, for every medium but the last, a 32-bit little-endian length (cut
// to what is left) and its bytes; the last medium takes the rest. Each
// medium and each buffer lies in an allocation of its own exact size, so
// that a read past it is seen by the sanitizers.
//
// The utility library's side: the media header reader and upgrade (0,
// -2068 or -2570), the acceptance check against a fixed restore request
// (0 or one of its refusals), the buffer walk of every buffer of a medium
// whose transfer size a reader accepts (0 or -2054; every piece's data
// within the buffer's used bytes), the object header reader at each level
// and the pool list and compression head readers. kvtimg's side: its walk
// answers 0, -2068, -2570, -2054 or -2538. Where kvtimg's reading of the
// media found nothing wrong and the library read every header and walked
// every buffer without damage, both report the same pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageWalkCheck {
    bool accepted = false;  // kvtimg took the image whole (code 0)
    std::string failure;    // empty when every property held
};

ImageWalkCheck checkImageWalkInput(const std::uint8_t* data, std::size_t size);
