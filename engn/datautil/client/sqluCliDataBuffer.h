// The CLI load's data buffer of the partitioned load: the single-buffer
// reader's two operations (term, iFill) for a source that gives one CLI
// segment per read, whose first 4 bytes are the segment's flag word (bit
// 0: it ends on a row; clear: the row goes on in the next segment) and
// whose rest are transfer rows.
#pragma once

#include <stdint.h>

#include "sqlusRawUserDataBuffer.h"

class sqluCliDataBuffer : public sqlusCRawUserDataBuffer {
public:
    // Slot 0: the base's end; a failure is reported.
    int term() override;
    // Slot 1: one segment from the current medium (its reads give one
    // segment each): 0, or SQLU_MEDIA_END_OF_DATA, with `*got` the bytes
    // read; the buffer's data are the segment's rows, its tag says whether
    // they end on a row (SQLUS_TAG_COMPLETE_RECORD, the last complete byte
    // at length - 1) or inside one (SQLUS_TAG_NO_RECORD_END). A piece
    // shorter than the flag word is a broken stream (-3012); the medium's
    // other failures are reported and returned.
    int iFill(sqluCMediaListIO* media, uint32_t* got) override;
    // The rows' bytes of the last segment (the source's record length).
    uint32_t recordLength() const { return m_recordLength; }

private:
    uint32_t m_recordLength = 0;
};
