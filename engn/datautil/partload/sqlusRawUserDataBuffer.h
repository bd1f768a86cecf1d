// The raw single-buffer reader of a partitioned load: one data buffer
// filled straight from the user's input medium and cut at record
// boundaries (fixed-length records by their length, other data by the
// record boundary finder), whose complete records go on as formatted
// blocks.
#pragma once

#include <stdint.h>

#include "sqluRecordFormat.h"
#include "sqlusBufferFormat.h"

#define SQLUS_RAW_BUFFER_SIZE 32768

class sqlusCRawUserDataBuffer {
public:
    virtual ~sqlusCRawUserDataBuffer() { (void)term(); }

    // One buffer of 32768 bytes (`capacity`) rounded down to a multiple of
    // the record length r (32768 for r <= 0): 0 or -3011 ("Failed to
    // initialize data buffer").
    int init(const sqluRecordFormat* format, int32_t recordLength, SQLO_MEM_POOL pool,
             uint32_t capacity = SQLUS_RAW_BUFFER_SIZE);
    // Slot 0: frees the buffer.
    virtual int term();
    // Slot 1: fills the buffer from the current medium and cuts it: 0 with
    // `*got` the bytes read, SQLU_MEDIA_END_OF_DATA at the medium's end
    // (the buffer then holds whole records only), or a failure.
    virtual int iFill(sqluCMediaListIO* media, uint32_t* got);
    // The whole buffer with its tag, then the next medium.
    int flushAndSwitch(sqluCMediaListIO* media, uint32_t flags);
    // The complete records with their tag; the partial record kept.
    int sendComplete(sqluCMediaListIO* media);
    // Every medium: the buffer with its tag and the end mark.
    int drain(sqluCMediaListIO* media);

    sqlusDataBuffer& buffer() { return m_buffer; }
    const sqlusRecordBoundary& boundary() const { return m_state; }
    uint32_t completeBytes() const { return m_complete; }

private:
    void cut(bool endOfData);

    sqlusDataBuffer m_buffer;
    sqlusRecordBoundary m_state;
    int32_t m_recordLength = 0;
    uint32_t m_complete = 0;  // the current block's record part
    int32_t m_lastByte = -1;  // the input's last byte so far (-1: none yet)
};
