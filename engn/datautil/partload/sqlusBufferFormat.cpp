// Data buffers and formatted data buffers: the receiving side's block read
// and its tag check.
#include "sqlusBufferFormat.h"
#include "sqlusBufferReport.h"

#include <string.h>

#include <new>

#include "sqluint.h"
#include "sqlt.h"

int sqlusBufferReport(const char* text, int32_t number, int32_t line) {
    (void)sqluReportErrToDiag(text, number, 0, line, "sqlusBufferFormat");
    return 0;
}

namespace {

int report(const char* text, int32_t number, int32_t line) { return sqlusBufferReport(text, number, line); }

// Tag words hold byte counts up to 2S, so S stays where 2S + 24 fits them.
constexpr uint32_t kMaxSize = (0x7FFFFFFFu - 25u) / 2u;

}  // namespace

// ------------------------------------------------------------ data buffer

int sqlusDataBuffer::init(uint32_t capacity, SQLO_MEM_POOL memoryPool) {
    if (capacity == 0 || capacity > kMaxSize) return SQLUS_RC_NO_MEMORY;
    void* block = nullptr;
    if (sqlogmblk(memoryPool, size_t(2) * capacity + 25, 0, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    pool = memoryPool;
    owned = 1;
    size = capacity;
    memory = static_cast<uint8_t*>(block);
    fillCount = 0;
    memset(tag, 0, sizeof tag);
    reset();
    return 0;
}

int sqlusDataBuffer::free() {
    int rc = 0;
    if (memory) rc = sqlofmblkEx(memory);
    memory = nullptr;
    owned = 0;
    start = end = limit = 0;
    return rc;
}

void sqlusDataBuffer::reset() {
    start = end = size + SQLUS_TAG_SIZE;
    limit = 2 * size + SQLUS_TAG_SIZE;
    for (int word = SQLUS_TAG_FLAGS; word < SQLUS_TAG_WORDS; ++word) tag[word] = 0;
}

int sqlusDataBuffer::fill(sqluCMediaListIO* media, uint32_t* got, int32_t wanted) {
    *got = 0;
    const uint32_t n = wanted < 0 ? size : uint32_t(wanted);
    if (!memory || n > 2 * size) return SQLUS_RC_BAD_FILL;
    // New bytes go at S + 24, or for a large fill as far down as they must;
    // the kept bytes end right before them, never inside the tag's room.
    const uint32_t at = n <= size ? size + SQLUS_TAG_SIZE : 2 * size + SQLUS_TAG_SIZE - n;
    const uint32_t kept = end - start;
    if (kept > at - SQLUS_TAG_SIZE) return SQLUS_RC_BAD_FILL;
    if (kept && start != at - kept) memmove(memory + at - kept, memory + start, kept);
    start = at - kept;
    end = at;
    ++fillCount;
    if (n == 0) return 0;
    const int rc = media->iReceiveBuffer(memory + at, n, got, SQLU_MEDIA_RECEIVE_FULL);
    if (*got > n) *got = n;  // a medium never gives more than asked
    end = at + *got;
    return rc;
}

// ---------------------------------------------------- formatted data buffer

int FormattedDataBuffer::alloc(uint32_t slots, uint32_t size, SQLO_MEM_POOL memoryPool) {
    pool_ = memoryPool;
    owned_ = 1;
    memset(lastTag_, 0, sizeof lastTag_);
    errorText_ = nullptr;
    void* array = nullptr;
    if (slots == 0 || sqlogmblk(memoryPool, sizeof(sqlusDataBuffer*) * slots, SQLO_MEM_CLEAR, &array) != 0 || !array) {
        report("Failed to allocate data buffer pointer array", SQLUS_RC_NO_MEMORY, __LINE__);
        return SQLUS_RC_NO_MEMORY;
    }
    slots_ = static_cast<sqlusDataBuffer**>(array);
    slotCount_ = slots;
    for (uint32_t index = 0; index < slots; ++index) {
        void* object = nullptr;
        if (sqlogmblk(memoryPool, sizeof(sqlusDataBuffer), 0, &object) != 0 || !object) {
            report("Failed to allocate data buffer object", SQLUS_RC_NO_MEMORY, __LINE__);
            return SQLUS_RC_NO_MEMORY;
        }
        slots_[index] = new (object) sqlusDataBuffer;
        if (slots_[index]->init(size, memoryPool) != 0) {
            report("Failed to allocate data buffer object", SQLUS_RC_NO_MEMORY, __LINE__);
            return SQLUS_RC_NO_MEMORY;
        }
    }
    return 0;
}

int FormattedDataBuffer::cleanup() {
    int first = 0;
    for (uint32_t index = 0; slots_ && index < slotCount_; ++index) {
        sqlusDataBuffer* buffer = slots_[index];
        if (!buffer) continue;
        int rc = buffer->free();
        buffer->~sqlusDataBuffer();
        if (const int freed = sqlofmblkEx(buffer); rc == 0) rc = freed;
        if (rc && !first) first = rc;
    }
    if (slots_) {
        if (const int rc = sqlofmblkEx(slots_); rc && !first) first = rc;
    }
    slots_ = nullptr;
    slotCount_ = 0;
    owned_ = 0;
    if (first) report("Failed in FormattedDataBuffer cleanup", first, __LINE__);
    return first;
}

int FormattedDataBuffer::resetSlot(uint32_t slot) {
    if (slot < slotCount_) slots_[slot]->tag[SQLUS_TAG_FLAGS] = 0;
    return 0;
}

bool FormattedDataBuffer::tagIsValid(const int32_t* words) const {
    for (int word = 0; word < SQLUS_TAG_WORDS; ++word)
        if (words[word] < 0) return false;
    if (uint32_t(words[SQLUS_TAG_SENDER]) >= slotCount_) return false;
    if (words[SQLUS_TAG_FLAGS] & ~SQLUS_TAG_KNOWN_FLAGS) return false;
    const int64_t dataBytes = words[SQLUS_TAG_DATA_BYTES];
    const int64_t blockRoom = 2 * int64_t(slots_[words[SQLUS_TAG_SENDER]]->size);
    return words[SQLUS_TAG_RECORD_BYTES] <= dataBytes && dataBytes <= blockRoom &&
           words[SQLUS_TAG_LAST_COMPLETE] <= dataBytes && words[SQLUS_TAG_TRAILER] <= dataBytes;
}

// The three lines of an invalid tag and the agent's error text.
int FormattedDataBuffer::reportBadTag(const uint8_t* bytes) {
    const int32_t sender = lastTag_[SQLUS_TAG_SENDER];
    report("Invalid buffer tag encountered. Sender ID =", sender, __LINE__);
    if (sender >= 0 && uint32_t(sender) < slotCount_)
        report("HalfRecBufSz =", int32_t(slots_[sender]->size), __LINE__);
    (void)sqluLogErrData("Buffer tag:", bytes, SQLUS_TAG_SIZE, SQLT_LEVEL_ERROR);
    errorText_ = SQLUS_BAD_TAG_TEXT;
    return SQLUS_RC_BAD_TAG;
}

// Steps 2 and 3: exactly 24 bytes of tag, taken only when valid.
int FormattedDataBuffer::readTag(sqluCMediaListIO* media) {
    uint8_t bytes[SQLUS_TAG_SIZE] = {};
    uint32_t got = 0;
    const int rc = media->iReceiveBuffer(bytes, SQLUS_TAG_SIZE, &got, SQLU_MEDIA_RECEIVE_FULL);
    // The medium's end before a whole tag is a short tag, not the data's
    // end: the sender's end mark never came.
    if ((rc == 0 || rc == SQLU_MEDIA_END_OF_DATA) && got < SQLUS_TAG_SIZE) {
        report("Failed to read data", SQLUS_RC_SHORT_READ, __LINE__);
        return SQLUS_RC_SHORT_READ;
    }
    if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA) {
        report("Failed to read data", rc, __LINE__);
        return rc;
    }
    for (int word = 0; word < SQLUS_TAG_WORDS; ++word) memcpy(&lastTag_[word], bytes + 4 * word, 4);
    return tagIsValid(lastTag_) ? 0 : reportBadTag(bytes);
}

// Steps 4 and 5: the block's bytes into the sender's slot; an end mark
// closes the medium.
int FormattedDataBuffer::takeBlock(sqluCMediaListIO* media, uint32_t* recordBytes) {
    const int32_t* tag = lastTag_;
    sqlusDataBuffer* buffer = slots_[tag[SQLUS_TAG_SENDER]];
    memcpy(buffer->tag, tag, sizeof buffer->tag);
    // The sender counts its last complete record from its block's first
    // byte; the partial record kept from its previous block comes first.
    if (tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD)
        buffer->tag[SQLUS_TAG_LAST_COMPLETE] += int32_t(buffer->length());
    if (const uint32_t dataBytes = uint32_t(tag[SQLUS_TAG_DATA_BYTES]); dataBytes) {
        uint32_t got = 0;
        int rc = buffer->fill(media, &got, int32_t(dataBytes));
        // A block cut short would hand on fewer bytes than its tag counts.
        if ((rc == 0 || rc == SQLU_MEDIA_END_OF_DATA) && got < dataBytes) rc = SQLUS_RC_SHORT_READ;
        if (rc != 0 && rc != SQLU_MEDIA_END_OF_DATA) {
            report("Failed to fill buffer", rc, __LINE__);
            return rc;
        }
        *recordBytes = dataBytes;
        if (tag[SQLUS_TAG_TRAILER] != 0) *recordBytes = uint32_t(tag[SQLUS_TAG_RECORD_BYTES]);
        if (*recordBytes == 0) {
            // Key values without records: nothing to hand on, and kept they
            // would crowd out the next block.
            buffer->end -= got;
        } else if (tag[SQLUS_TAG_TRAILER] != 0) {
            buffer->limit = *recordBytes + buffer->size + SQLUS_TAG_SIZE;
        }
    }
    if (tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_END_MARK) {
        if (const int rc = media->iCloseMedia(SQLU_MEDIA_CURRENT); rc != 0) {
            report("Failed to close data channels", rc, __LINE__);
            return rc;
        }
    }
    return 0;
}

int FormattedDataBuffer::read(sqluCMediaListIO* media, uint32_t* recordBytes) {
    *recordBytes = 0;
    errorText_ = nullptr;
    while (*recordBytes == 0) {
        // A block that continues its record comes on the same medium, unless
        // that medium has just ended.
        const int32_t flags = lastTag_[SQLUS_TAG_FLAGS];
        if (!(flags & SQLUS_TAG_NO_RECORD_END) || (flags & SQLUS_TAG_END_MARK)) {
            const int rc = media->iSwitchMedia(SQLU_MEDIA_CURRENT, -1);
            if (rc == SQLU_MEDIA_ALL_DONE) return rc;
            if (rc != 0) {
                report("Failed to switch data channel", rc, __LINE__);
                return rc;
            }
        }
        if (const int rc = readTag(media); rc != 0) return rc;
        if (const int rc = takeBlock(media, recordBytes); rc != 0) return rc;
    }
    return 0;
}
