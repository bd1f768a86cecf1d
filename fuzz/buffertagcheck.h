// The receiving side of formatted data blocks over media held in memory,
// and the rules FormattedDataBuffer::read must keep for arbitrary bytes.
//
// Byte 0 picks the slot count (1 to 8) and the media count (1 to 3), bytes
// 1 and 2 the slot size S (64 to 65536); the rest is cut into that many
// media, each a run of blocks. Reads go on until read answers anything but
// 0: the answer must be SQLU_MEDIA_ALL_DONE, SQLUS_RC_SHORT_READ or
// SQLUS_RC_BAD_TAG, the last exactly when the tag just read breaks the
// rules; every delivered count lies within the sender's block, and the pool
// never holds more than the slots' 2S + 25 bytes and the array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sqluCMediaListIO.h"

// Media in memory: each a byte string read front to back; iSwitchMedia
// with SQLU_MEDIA_CURRENT takes the next medium not closed, round robin.
// Every 24-byte receive is kept as the tag it read.
class BufferTagMedia : public sqluCMediaListIO {
public:
    explicit BufferTagMedia(std::vector<std::string> media);
    virtual ~BufferTagMedia() = default;
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t index) override;
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override;
    int iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t mode) override;
    int iSwitchMedia(int32_t index, int32_t timeout) override;
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override;

    std::vector<std::string> media;
    std::vector<size_t> position;
    std::vector<bool> closed;
    std::string sent;     // what iSendBuffer wrote
    std::string lastTag;  // the bytes of the last 24-byte receive
    int current = -1;
    int closes = 0;
};

struct BufferTagCheck {
    int reads = 0;        // answers of 0
    int result = 0;       // the last answer
    std::string failure;  // empty when every rule held
};

BufferTagCheck checkBufferTagInput(const std::uint8_t* data, std::size_t size);

// The same bytes as user data under the record boundary finder and the raw
// reader. Byte 0 picks the format (bit 0 delimited, bit 1 doubled string
// delimiters, bit 2 the end-of-file character ignored, bit 3 characters of
// family 6, bit 4 a fixed record length of 1 + byte 1 % 64), byte 2 where
// the data split between two finder calls, byte 3 the raw buffer's size (16
// to 271); the rest is the data. The finder must give complete + partial =
// total with a record end (or the end-of-file character) at complete - 1
// when it found one; the raw reader's blocks, read back by a receiver, must
// be the data and nothing else (with a last record delimiter added to
// data that are not fixed-length), in order, within a pool of 2S + 25.
BufferTagCheck checkRecordBoundaryInput(const std::uint8_t* data, std::size_t size);
