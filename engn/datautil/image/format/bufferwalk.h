// The walk of a restore over the pieces of its transfer buffers, and the
// media reader's search for the tail in a block it has read.
//
// The walk reads only the buffer's used bytes: a piece whose length passes
// them, or a buffer of the image that starts with neither an object header
// nor the tail, is a damaged image (-2054; the buffer is dumped to the
// diagnostic log as "pBuffer"). A reader buffer larger than the image's
// transfer size holds several of the image's buffers one after another:
// the walk moves on to the next of them past the zero bytes that end one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageformat.h"

struct sqluBufferWalk {
    const uint8_t* data = nullptr;  // the buffer
    uint32_t used = 0;              // its used bytes
    uint32_t bufferSize = 0;        // the reader's buffer size
    uint32_t transferSize = 0;      // the image's transfer size (a divisor of bufferSize)
    uint16_t level = KVT_IMG_ENGINE_LEVEL;  // the image's level word
    uint32_t position = 0;          // where the next step reads
};

enum sqluWalkKind { SQLU_WALK_PIECE = 1, SQLU_WALK_TAIL = 2, SQLU_WALK_NEXT_BUFFER = 3 };

struct sqluWalkItem {
    sqluWalkKind kind = SQLU_WALK_NEXT_BUFFER;
    uint32_t offset = 0;            // where the slot starts in the buffer
    sqluboh object;                 // a piece's header
    const uint8_t* pieceData = nullptr;  // its data (object.pieceLength bytes)
    uint32_t mediaCount = 0;        // the tail's media count
};

// Starts a walk of a buffer.
void sqluWalkStart(sqluBufferWalk& walk, const uint8_t* data, uint32_t used, uint32_t bufferSize,
                   uint32_t transferSize, uint16_t levelWord);
// The next piece, the tail, or the end of the buffer: 0 with `item`, or
// -2054 for a damaged buffer (the walk then stays where it is).
int sqluWalkNext(sqluBufferWalk& walk, sqluWalkItem& item);

// After a block of `length` bytes was read from a medium: looks at the
// start of the last transfer unit, skips the object pieces there and tells
// whether a tail record follows (1, its 24 bytes in `tail`); otherwise
// (0) `cutLength` is the length cut to whole transfer units.
int sqluFindTail(const uint8_t* block, uint32_t length, uint32_t transferSize, uint8_t tail[KVT_IMG_TAIL],
                 uint32_t& cutLength);
