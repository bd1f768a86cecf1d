// The restore's half of a buffer manipulator's block: the walk over the
// held buffer, the current object header with the fields taken from it,
// and the direct-I/O request of the writes. The queues (listenQ, fullQ,
// emptyQ) and the compression library with its work buffer (compr) are
// the block's own. SQLU_BUFMAN_CB holds one.
#pragma once

#include <cstdint>

#include "bufferwalk.h"
#include "imageformat.h"
#include "sqlb.h"
#include "sqloque.h"
#include "utilqueues.h"

// Decompresses `length` bytes into `out` (`room` bytes): 0 with the bytes
// produced and the piece's checksum, or the library's result.
using sqludDecompressFn = int (*)(void* context, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t room,
                                  uint32_t* produced, uint32_t* checksum);

struct SQLUD_RESTORE_BUFMAN {
    // The image: its level word and transfer size, from its media header.
    uint16_t level = KVT_IMG_ENGINE_LEVEL;
    uint32_t imageTransferSize = 0;
    // The walk over the held buffer.
    sqluBufferWalk walk;
    sqluWalkItem item;
    int32_t positioned = 0;  // at a header the walk found, not yet read
    int32_t notABuffer = 0;  // the listen queue holds a message: the caller handles it
    // The current object (its header with the compressed bit taken out).
    sqluboh header;
    int32_t compressed = 0;
    uint8_t kind = 0;        // 13 at the tail
    const uint8_t* data = nullptr;
    uint32_t dataLength = 0;
    // A decompressor in the library's place (tests).
    sqludDecompressFn decompress = nullptr;
    void* decompressContext = nullptr;
    // The writes.
    SQLB_OBJECT_DESC object = {};
    SQLB_DIRECT_IO_CB io = {};
    int32_t engineResult = 0;  // the last failing engine result
    int32_t loadCopy = 0;      // a load copy's restore (the rebalance wait)
    uint32_t rebalanceWaitMs = 60000;
    // The restore's thread: its operation (1 restore, 3 a load copy's), its
    // state, the INITIATE kept, the terminate heard, and the restore
    // bitmap (bit 0x80 >> (n & 7) of byte n / 8: table space n restored).
    int32_t operation = 1;
    int32_t state = 0;
    uint8_t initiate[32] = {};
    int32_t terminated = 0;
    uint8_t restoreBitmap[4096] = {};
    // Test hook: the rebalance state of a pool (there is no rebalancer).
    int (*rebalancing)(void* context, uint16_t poolId) = nullptr;
    void* rebalancingContext = nullptr;
};
