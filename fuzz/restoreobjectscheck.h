// One input for the restore's readers of image buffers and of the ".BRI"
// file, and the properties they keep.
//
// Byte 0 chooses: even, buffers; odd, a ".BRI" file. Buffers: byte 1 picks
// the image level (0x600, 0x900, 0xA00 or an unknown one), whether the
// restore's buffers are four times the image's transfer size, and whether
// pieces carry checksums; the rest is cut into up to eight buffers (a
// 16-bit little-endian length each, cut to what is left; the last takes
// the rest), each in an allocation of its own exact size, and walked
// through sqludGetNextObject over real queues with a decompressor that
// doubles each byte. Every answer is 0, -2054, -2079 or -2044; an object's
// data lies within its buffer's used bytes or the work buffer, and the
// walk ends (the tail, a failure, or no further buffer). A ".BRI": the
// bytes as the file, read by sqludReadBRIFile: 0 (with a count whose
// entries the file holds, or absent for an empty file) or -2024.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RestoreObjectsCheck {
    int walked = 0;        // objects the walk gave
    bool tail = false;     // it reached the tail
    std::string failure;   // empty when every property held
};

RestoreObjectsCheck checkRestoreObjectsInput(const std::uint8_t* data, std::size_t size);
