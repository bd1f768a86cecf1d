// The sending side of the formatted data buffers: record bytes copied into
// a slot's block, full blocks sent with their tag, the complete records of
// a block sent and its partial record kept, the end mark.
#include <string.h>

#include "sqlusBufferFormat.h"
#include "sqlusBufferReport.h"

namespace {

// Moves record bytes from the slots' blocks to a medium or a memory area. copyPiece adds a piece
// to a slot's block, and copySpilling and sendFull send blocks as they fill; flush, flushAll and
// sendComplete send what is left. The tag words are kept up to date during copying and go into the
// 24 bytes before start just before a send, so tag and data leave in one write. Whatever empties a
// block goes through reset, which leaves tag word 0, the sender id, in place.
int report(const char* text, int32_t number, int32_t line) { return sqlusBufferReport(text, number, line); }

// A medium that reports success but took fewer bytes than given counts as a failure here, so
// callers need to test only for a nonzero code.
int sendAll(sqluCMediaListIO* media, const uint8_t* bytes, uint32_t length) {
    uint32_t written = 0;
    const int rc = media->iSendBuffer(bytes, length, &written);
    if (rc == 0 && written < length) return SQLUS_RC_SHORT_READ;
    return rc;
}

}  // namespace

// ------------------------------------------------------------ data buffer

void sqlusDataBuffer::writeTag() { memcpy(memory + start - SQLUS_TAG_SIZE, tag, SQLUS_TAG_SIZE); }

int sqlusDataBuffer::sendRaw(sqluCMediaListIO* media) {
    return length() ? sendAll(media, memory + start, length()) : 0;
}

// The mark is built on the stack, so the slot's own tag stays as it is; just the sender word is
// taken from it.
int sqlusDataBuffer::sendEndMark(sqluCMediaListIO* media) {
    const int32_t mark[SQLUS_TAG_WORDS] = {tag[SQLUS_TAG_SENDER], SQLUS_TAG_END_MARK, 0, 0, 0, 0};
    return sendAll(media, reinterpret_cast<const uint8_t*>(mark), SQLUS_TAG_SIZE);
}

// The words go out as they stand, so the caller must have set word 2 to the byte count first. The
// end mark is sent even for an empty block, but not after a failed send of the data.
int sqlusDataBuffer::sendTagged(sqluCMediaListIO* media, bool final) {
    if (length()) {
        // There is room for the tag because start is never below 24: reset puts it at S + 24, and
        // keepTail moves it down by at most S.
        writeTag();
        if (const int rc = sendAll(media, memory + start - SQLUS_TAG_SIZE, length() + SQLUS_TAG_SIZE)) return rc;
    }
    return final ? sendEndMark(media) : 0;
}

// start does not move, so a second call sends the same bytes again. With too few valid bytes
// nothing is sent at all.
int sqlusDataBuffer::sendExactly(sqluCMediaListIO* media, uint32_t n) {
    if (n > length()) return SQLUS_RC_SHORT_DATA;
    return n ? sendAll(media, memory + start, n) : 0;
}

// Example with S = 100, start 64, end 224 and from 104: the tail is 120 bytes, 20 more than fit
// before S + 24. Those 20 go out as a piece, from becomes 124, and the other 100 bytes move to
// start 24.
int sqlusDataBuffer::keepTail(sqluCMediaListIO* media, uint32_t from) {
    uint32_t tail = end - from;
    if (tail > size) {
        if (!media) return SQLUS_RC_BAD_FILL;
        const uint32_t head = tail - size;
        const int32_t piece[SQLUS_TAG_WORDS] = {tag[SQLUS_TAG_SENDER], SQLUS_TAG_NO_RECORD_END, int32_t(head),
                                                int32_t(head), 0, 0};
        // The piece's tag overwrites the 24 bytes before from, so the records lying there must
        // already have been sent or copied away.
        memcpy(memory + from - SQLUS_TAG_SIZE, piece, SQLUS_TAG_SIZE);
        if (const int rc = sendAll(media, memory + from - SQLUS_TAG_SIZE, head + SQLUS_TAG_SIZE)) return rc;
        from += head;
        tail = size;
    }
    // reset comes before start and the two count words are set, since it would otherwise clear
    // them. It changes offsets and tag words, and the tail is still read through the saved from.
    reset();
    start = size + SQLUS_TAG_SIZE - tail;
    // Source and destination can overlap when the tail is long, hence memmove.
    memmove(memory + start, memory + from, tail);
    tag[SQLUS_TAG_RECORD_BYTES] = tag[SQLUS_TAG_DATA_BYTES] = int32_t(tail);
    return 0;
}

uint32_t sqlusDataBuffer::copyTo(uint8_t* area, bool withTag) {
    if (withTag) {
        writeTag();
        memcpy(area, memory + start - SQLUS_TAG_SIZE, length() + SQLUS_TAG_SIZE);
        return length() + SQLUS_TAG_SIZE;
    }
    memcpy(area, memory + start, length());
    return length();
}

// Both counts are cut to what the memory holds: n to the valid bytes, and tail to 0 if it would
// reach back over end. The result can therefore be less than n + tail.
uint32_t sqlusDataBuffer::copyWithTail(uint8_t* area, uint32_t n, uint32_t tail) const {
    n = n < length() ? n : length();
    tail = tail <= 2 * size + SQLUS_TAG_SIZE - end ? tail : 0;
    memcpy(area, memory + start, n);
    memcpy(area + n, memory + 2 * size + SQLUS_TAG_SIZE - tail, tail);
    return n + tail;
}

// ---------------------------------------------------- formatted data buffer

void FormattedDataBuffer::setSenderId(int32_t id) {
    // Reaches just the slots that exist now, so it must be called after alloc.
    for (uint32_t slot = 0; slot < slotCount_; ++slot) slots_[slot]->tag[SQLUS_TAG_SENDER] = id;
}

// The key values behind the records, at the end of the memory; word 5 then
// counts them and the room between, and the block is sent as S bytes.
void FormattedDataBuffer::placeKeys(sqlusDataBuffer* b, const sqlusKeyValues* keys) {
    if (!keys || keys->length == 0) return;
    // Keys are stacked downwards from the end of the memory. With S = 100 and 8 key bytes per
    // record, the first call moves limit from 224 to 216 and sets word 5 to 8; the second moves it
    // to 208 and sets word 5 to 16.
    const uint32_t oldLimit = b->limit;
    b->limit -= keys->length;
    memcpy(b->memory + b->limit, keys->bytes, keys->length);
    b->tag[SQLUS_TAG_TRAILER] = int32_t(keys->length + 2 * b->size - oldLimit + SQLUS_TAG_SIZE);
    b->tag[SQLUS_TAG_DATA_BYTES] = int32_t(b->size);
}

// A full block on the current medium; the slot starts again empty.
int FormattedDataBuffer::sendFull(sqlusDataBuffer* b, uint32_t slot, sqluCMediaListIO* media,
                                  FormattedDataBuffer* hooks) {
    // No record ends in this block, so word 4 has no position to give; flag 4 tells the receiver
    // that the whole block is a piece of a longer record.
    if (!(b->tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD)) {
        b->tag[SQLUS_TAG_LAST_COMPLETE] = 0;
        b->tag[SQLUS_TAG_FLAGS] |= SQLUS_TAG_NO_RECORD_END;
    }
    // With key values behind the records the block runs to the end of the
    // memory: its data bytes are what lies between start and there.
    const uint32_t sent = b->tag[SQLUS_TAG_TRAILER] ? 2 * b->size + SQLUS_TAG_SIZE - b->start : b->length();
    b->tag[SQLUS_TAG_DATA_BYTES] = int32_t(sent);
    b->writeTag();
    // After a failed send the block is not reset and still holds its bytes.
    if (const int rc = sendAll(media, b->memory + b->start - SQLUS_TAG_SIZE, sent + SQLUS_TAG_SIZE)) {
        report("Failed to send buffer", rc, __LINE__);
        return rc;
    }
    b->reset();
    if (hooks && hooks->resetSlot(slot) != 0) {
        report("Failed to reset buffer", 0, __LINE__);
        return SQLUS_RC_BAD_FILL;
    }
    return 0;
}

int FormattedDataBuffer::beforeCopyFailed(int rc) {
    report("Failed in iBeforeCopy", rc, __LINE__);
    return rc;
}

int FormattedDataBuffer::copyPiece(uint32_t slot, const uint8_t* data, uint32_t length, bool completes,
                                   uint32_t threshold, const sqlusKeyValues* keys, sqluCMediaListIO* media,
                                   FormattedDataBuffer* hooks) {
    if (slot >= slotCount_) return SQLUS_RC_BAD_FILL;
    sqlusDataBuffer* b = slots_[slot];
    currentSlot_ = slot;
    const uint32_t k = keys ? keys->length : 0;
    // An emptied block has S bytes of room, and copySpilling copies only when the room exceeds k +
    // 1. A smaller S would make it copy nothing and loop without end.
    if (k + 2 > b->size) return SQLUS_RC_BAD_FILL;  // no record byte would ever fit beside the keys
    // The hook runs once per piece, before any byte is copied, so a nonzero code leaves the block
    // unchanged. The sum is taken in 64 bits so that a large length cannot wrap.
    if (hooks) {
        const bool fills = uint64_t(length) + b->length() >= b->size;
        if (const int rc = hooks->iBeforeCopy(data, length, threshold, completes, fills, b->tag); rc != 0)
            return beforeCopyFailed(rc);
    }
    // A piece that fits the block as it stands: one copy, no block sent.
    const uint32_t room = b->limit - b->end;
    if (room > k + 1 && length <= room - k) [[likely]] {
        memcpy(b->memory + b->end, data, length);
        b->end += length;
        b->tag[SQLUS_TAG_RECORD_BYTES] += int32_t(length);
        if (!b->tag[SQLUS_TAG_TRAILER]) b->tag[SQLUS_TAG_DATA_BYTES] += int32_t(length);
    } else if (const int rc = copySpilling(b, slot, data, length, k, media, hooks)) {
        return rc;
    }
    // Word 4 moves only with a record's end: a piece that ends no record
    // leaves the last complete record where it was.
    if (completes && length > 0) {
        // Word 4 is the offset of the record's last byte, counted from start and including kept
        // bytes: 30 kept and 70 new bytes give 99.
        b->tag[SQLUS_TAG_FLAGS] = (b->tag[SQLUS_TAG_FLAGS] | SQLUS_TAG_COMPLETE_RECORD) & ~SQLUS_TAG_NO_RECORD_END;
        b->tag[SQLUS_TAG_LAST_COMPLETE] = b->tag[SQLUS_TAG_RECORD_BYTES] - 1;
        if (k) placeKeys(b, keys);
    }
    // Tested after the record's end is marked and the keys are placed, so that a block sent here
    // carries both.
    if (threshold > 0 && b->length() >= threshold) {
        if (const int rc = sendFull(b, slot, media, hooks)) return rc;
    }
    ++b->fillCount;
    return 0;
}

// A piece that fills the block: as much as fits beside the keys, the full
// block sent, and on into the emptied block until the piece is in.
int FormattedDataBuffer::copySpilling(sqlusDataBuffer* b, uint32_t slot, const uint8_t* data, uint32_t length,
                                      uint32_t k, sqluCMediaListIO* media, FormattedDataBuffer* hooks) {
    // Example with S = 100, an empty block, 10 key bytes and a piece of 250: 90 bytes are copied
    // and sent, 90 more are copied and sent, and the last 70 stay in the block with room for the
    // keys.
    uint32_t left = length;
    while (left > 0) {
        const uint32_t room = b->limit - b->end;
        const uint32_t n = room > k + 1 ? (left < room - k ? left : room - k) : 0;
        memcpy(b->memory + b->end, data, n);
        b->end += n;
        data += n;
        left -= n;
        b->tag[SQLUS_TAG_RECORD_BYTES] += int32_t(n);
        if (!b->tag[SQLUS_TAG_TRAILER]) b->tag[SQLUS_TAG_DATA_BYTES] += int32_t(n);
        // The block with the last bytes is not sent here, because copyPiece still has to mark the
        // record's end and place the keys in it.
        if (left == 0) break;
        if (const int rc = sendFull(b, slot, media, hooks)) return rc;
    }
    return 0;
}

int FormattedDataBuffer::sendToSlot(uint32_t slot, const uint8_t* data, uint32_t length, uint32_t flags,
                                    sqluCMediaListIO* media) {
    if (const int rc = media->iSwitchMedia(int32_t(slot), -1); rc != 0) {
        if (rc != SQLU_MEDIA_GONE) {
            report("Error getting data.", rc, __LINE__);
            return rc;
        }
        // A gone medium is skipped while another still serves.
        if (media->iCountMedia(0x1, 0x44) < 1) {
            report("All media failed.", SQLUS_RC_SHORT_READ, __LINE__);
            return SQLUS_RC_SHORT_READ;
        }
        return 0;
    }
    // Passing this as the hooks makes a derived class's own iBeforeCopy and resetSlot run.
    const int rc = copyIn(slot, data, length, (flags & SQLUS_SEND_COMPLETES) != 0, 0, nullptr, media, this);
    if (rc != 0 && rc != SQLUS_RC_SHORT_READ) {
        report("Error sending out buffer.", rc, __LINE__);
        return rc;
    }
    return 0;
}

// Sends on whichever medium is current; unlike flushAll it does not switch to the slot's own.
int FormattedDataBuffer::flush(sqluCMediaListIO* media, uint32_t flags) {
    if (currentSlot_ >= slotCount_) return 0;
    sqlusDataBuffer* b = slots_[currentSlot_];
    b->tag[SQLUS_TAG_DATA_BYTES] = int32_t(b->length());
    if (const int rc = b->sendTagged(media, (flags & SQLUS_FLUSH_FINAL) != 0)) {
        report("Failed to flush", rc, __LINE__);
        return rc;
    }
    b->reset();
    return resetSlot(currentSlot_);
}

// The area must hold up to 2S bytes, plus 24 with the tag. An empty block copies nothing, not even
// a tag.
int FormattedDataBuffer::flushToArea(uint8_t* area, bool withTag, uint32_t* copied) {
    *copied = 0;
    if (currentSlot_ >= slotCount_) return 0;
    sqlusDataBuffer* b = slots_[currentSlot_];
    b->tag[SQLUS_TAG_DATA_BYTES] = int32_t(b->length());
    if (b->length()) *copied = b->copyTo(area, withTag);
    b->reset();
    return resetSlot(currentSlot_);
}

int FormattedDataBuffer::flushAll(sqluCMediaListIO* media, uint32_t flags) {
    int first = 0;
    for (uint32_t slot = 0; slot < slotCount_; ++slot) {
        int rc = media->iSwitchMedia(int32_t(slot), -1);
        // A gone medium's slot keeps its bytes and does not count as a failure.
        if (rc == SQLU_MEDIA_GONE) continue;
        if (rc != 0) {
            report("Failed to switch data channel", rc, __LINE__);
        } else {
            sqlusDataBuffer* b = slots_[slot];
            b->tag[SQLUS_TAG_DATA_BYTES] = int32_t(b->length());
            rc = b->sendTagged(media, (flags & SQLUS_FLUSH_FINAL) != 0);
            if (rc != 0) report("Failed to flush data buffer", rc, __LINE__);
            // The block is emptied even when its send failed, whereas flush keeps it.
            b->reset();
            (void)resetSlot(slot);
        }
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

// The complete records of the block: word 4 + 1 bytes, never more than the
// record bytes (a tag may say word 4 >= word 3).
uint32_t FormattedDataBuffer::completePart(const sqlusDataBuffer* b) const {
    // Widened to 64 bits so that adding 1 to the largest word cannot overflow. In a block of 160
    // bytes, word 4 = 39 gives 40, and word 4 = 500 gives 160.
    const int64_t complete = int64_t(b->tag[SQLUS_TAG_LAST_COMPLETE]) + 1;
    const int64_t records = b->length();
    return uint32_t(complete < 0 ? 0 : complete > records ? records : complete);
}

int FormattedDataBuffer::sendComplete(sqluCMediaListIO* media, uint32_t) {
    if (currentSlot_ >= slotCount_) return 0;
    sqlusDataBuffer* b = slots_[currentSlot_];
    // Without a record's end there is nothing to send yet, and the block goes on growing.
    if (!(b->tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD)) return 0;
    const uint32_t complete = completePart(b);
    const uint32_t end = b->end;
    // end is pulled back so that sendTagged covers just the whole records, then restored, because
    // keepTail measures the partial rest from it.
    b->end = b->start + complete;
    b->tag[SQLUS_TAG_DATA_BYTES] = b->tag[SQLUS_TAG_RECORD_BYTES] = int32_t(complete);
    b->tag[SQLUS_TAG_LAST_COMPLETE] = int32_t(complete) - 1;
    const int rc = b->sendTagged(media, false);
    b->end = end;
    if (rc != 0) {
        report("Failed to send complete records", rc, __LINE__);
        return rc;
    }
    if (const int kept = b->keepTail(media, b->start + complete)) {
        report("Failed to send complete records", kept, __LINE__);
        return kept;
    }
    return resetSlot(currentSlot_);
}

int FormattedDataBuffer::sendCompleteToArea(uint8_t* area, uint32_t* copied) {
    *copied = 0;
    if (currentSlot_ >= slotCount_) return 0;
    sqlusDataBuffer* b = slots_[currentSlot_];
    if (!(b->tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD)) return 0;
    const uint32_t complete = completePart(b);
    // Checked before anything is copied: keepTail has no medium here and would refuse a longer
    // tail, so after this test its result can be ignored.
    if (b->length() - complete > b->size) return SQLUS_RC_BAD_FILL;
    memcpy(area, b->memory + b->start, complete);
    *copied = complete;
    (void)b->keepTail(nullptr, b->start + complete);
    return resetSlot(currentSlot_);
}

// The text goes out without a tag.
int FormattedDataBuffer::writeHeader(sqluCMediaListIO* media, const char* text, uint32_t length) {
    return length ? sendAll(media, reinterpret_cast<const uint8_t*>(text), length) : 0;
}
