// The raw single-buffer reader.
#include "sqlusRawUserDataBuffer.h"

#include <string.h>

#include "sqlusBufferReport.h"

namespace {

// Turns raw input into tagged blocks of whole records, with one buffer as both the read and the
// send area. After init, a caller alternates iFill, which reads and then cuts, with sendComplete,
// which sends the cut part and moves the rest to the front for the next read. The tag written by
// the cut steers the send, and the scan state lives on between fills, so a record may span blocks.
// At the end, drain closes the media.
int report(const char* text, int32_t number, int32_t line) { return sqlusBufferReport(text, number, line); }

}  // namespace

int sqlusCRawUserDataBuffer::init(const sqluRecordFormat* format, int32_t recordLength, SQLO_MEM_POOL pool,
                                  uint32_t capacity) {
    m_recordLength = recordLength > 0 ? recordLength : 0;
    uint32_t size = capacity;
    // With 100-byte records, 32768 becomes 32700. A record longer than the capacity leaves 0,
    // which is reported below as no memory.
    if (m_recordLength > 0) size -= size % uint32_t(m_recordLength);
    m_state = sqlusRecordBoundary{};
    if (format) m_state.chars = format->boundary.chars;
    m_complete = 0;
    m_lastByte = -1;
    if (size == 0 || m_buffer.init(size, pool) != 0) {
        report("Failed to initialize data buffer", SQLUS_RC_NO_MEMORY, __LINE__);
        return SQLUS_RC_NO_MEMORY;
    }
    return 0;
}

int sqlusCRawUserDataBuffer::term() { return m_buffer.memory ? m_buffer.free() : 0; }

// The complete part of the buffer's bytes and the tag that says so.
void sqlusCRawUserDataBuffer::cut(bool endOfData) {
    const uint32_t length = m_buffer.length();
    bool ended = true;
    if (m_recordLength > 0) {
        // For example, 250 bytes of 100-byte records give 200 complete; at the end of data all 250
        // count.
        m_complete = endOfData ? length : length - length % uint32_t(m_recordLength);
        ended = m_complete > 0;
    } else {
        // Bytes kept from the last block were scanned already, so the finder resumes behind them
        // in its saved state.
        const uint32_t kept = m_state.partial <= length ? m_state.partial : 0;
        m_state.set(m_buffer.data(), length, kept);
        m_state.endOfData = endOfData ? 1 : 0;
        (void)sqlusFindRecordBoundary(&m_state);
        m_complete = m_state.complete;
        // Without a boundary the finder still counts all bytes as complete, so they go out as a
        // piece of a longer record; only the tag tells the difference.
        ended = !m_state.noBoundary;
    }
    int32_t* tag = m_buffer.tag;
    tag[SQLUS_TAG_FLAGS] = ended ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END;
    tag[SQLUS_TAG_DATA_BYTES] = tag[SQLUS_TAG_RECORD_BYTES] = int32_t(length);
    tag[SQLUS_TAG_LAST_COMPLETE] = ended && m_complete ? int32_t(m_complete) - 1 : 0;
    tag[SQLUS_TAG_TRAILER] = 0;
}

int sqlusCRawUserDataBuffer::iFill(sqluCMediaListIO* media, uint32_t* got) {
    *got = 0;
    if (!m_buffer.memory) return SQLUS_RC_NO_MEMORY;
    int rc = m_buffer.fill(media, got, -1);
    // End of data is no failure here: the last bytes still have to be cut, and the code is
    // returned afterwards.
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA) {
        report("Error found in iFill", rc, __LINE__);
        return rc;
    }
    const bool end = rc == SQLU_MEDIA_END_OF_DATA;
    if (m_buffer.length() > 0) m_lastByte = m_buffer.memory[m_buffer.end - 1];
    if (end && m_recordLength > 0) {
        if (const uint32_t left = m_buffer.length() % uint32_t(m_recordLength))
            report("Warning, Bytes left over > 0!", int32_t(left), __LINE__);
    } else if (end && m_lastByte >= 0 && m_lastByte != m_state.chars.recordDelimiter &&
               m_buffer.end < 2 * m_buffer.size + SQLUS_TAG_SIZE) {
        // A last record without its delimiter gets one, also when its
        // bytes went out before as pieces: it is whole.
        m_buffer.memory[m_buffer.end++] = m_state.chars.recordDelimiter;
    }
    // Taken again because a delimiter may just have been added; a further call at the end then
    // does not add a second one.
    if (m_buffer.length() > 0) m_lastByte = m_buffer.memory[m_buffer.end - 1];
    cut(end);
    return rc;
}

int sqlusCRawUserDataBuffer::flushAndSwitch(sqluCMediaListIO* media, uint32_t) {
    m_buffer.tag[SQLUS_TAG_DATA_BYTES] = int32_t(m_buffer.length());
    if (const int rc = m_buffer.sendTagged(media, false)) {
        report("Flush error", rc, __LINE__);
        return rc;
    }
    m_buffer.reset();
    // The buffer is empty now, so the next scan must not skip bytes or resume inside a string.
    m_state.partial = 0;
    m_state.state = SQLUS_SCAN_FIELD_START;
    if (const int rc = media->iSwitchMedia(SQLU_MEDIA_NEXT_WRAP, -1)) {
        report("Failed to switch to the next data channel", rc, __LINE__);
        return rc;
    }
    return 0;
}

int sqlusCRawUserDataBuffer::sendComplete(sqluCMediaListIO* media) {
    const uint32_t complete = m_complete <= m_buffer.length() ? m_complete : m_buffer.length();
    const bool ended = (m_buffer.tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD) != 0;
    if (complete > 0) {
        const uint32_t end = m_buffer.end;
        // The end is pulled in only for the send: with 250 bytes and 200 complete, the other 50
        // stay out of the block and reappear once the end is restored.
        m_buffer.end = m_buffer.start + complete;
        m_buffer.tag[SQLUS_TAG_DATA_BYTES] = m_buffer.tag[SQLUS_TAG_RECORD_BYTES] = int32_t(complete);
        const int rc = m_buffer.sendTagged(media, false);
        m_buffer.end = end;
        if (rc != 0) {
            report("Failed to send data", rc, __LINE__);
            return rc;
        }
    }
    // A block that ended with a whole record lets the next one go to
    // another medium; a piece of a longer record keeps its receiver.
    if (ended) {
        if (const int rc = media->iSwitchMedia(SQLU_MEDIA_NEXT_WRAP, -1)) {
            report("Failed to switch to the next data channel", rc, __LINE__);
            return rc;
        }
    }
    // The partial record begins the next block, at S + 24 (its head first
    // as a piece when it is longer than a block).
    if (const int rc = m_buffer.keepTail(media, m_buffer.start + complete)) {
        report("Failed to send data", rc, __LINE__);
        return rc;
    }
    // Measured after the move, since part of the tail may have been sent.
    m_state.partial = m_buffer.length();
    m_complete = 0;
    return 0;
}

int sqlusCRawUserDataBuffer::drain(sqluCMediaListIO* media) {
    int rc = media->iSwitchMedia(SQLU_MEDIA_NOTHING, -1);
    while (rc == 0) {
        m_buffer.tag[SQLUS_TAG_DATA_BYTES] = int32_t(m_buffer.length());
        rc = m_buffer.sendTagged(media, true);
        // The first medium gets the remaining bytes, later ones an empty block with the end mark.
        m_buffer.reset();
        if (rc == 0) rc = media->iSwitchMedia(SQLU_MEDIA_NEXT, -1);
    }
    // Running out of media is the loop's normal way out.
    if (rc == SQLU_MEDIA_NO_MORE) return 0;
    report("Error detected", rc, __LINE__);
    return rc;
}
