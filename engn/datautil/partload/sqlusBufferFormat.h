// Formatted data blocks of a partitioned load: runs of whole records behind
// a 24-byte tag, kept per sender or destination in data buffers whose room
// in front of the data takes a carried-over partial record, so that a
// record is always contiguous and a receiver never sees half of one.
#pragma once

#include <stdint.h>
#include <string.h>

#include "sqlomem.h"
#include "sqluCMediaListIO.h"

// The tag: six signed 32-bit words in the machine's byte order.
#define SQLUS_TAG_SIZE 24
#define SQLUS_TAG_WORDS 6
#define SQLUS_TAG_SENDER 0
#define SQLUS_TAG_FLAGS 1
#define SQLUS_TAG_DATA_BYTES 2
#define SQLUS_TAG_RECORD_BYTES 3
#define SQLUS_TAG_LAST_COMPLETE 4
#define SQLUS_TAG_TRAILER 5
// Tag flags.
#define SQLUS_TAG_END_MARK 0x1        // nothing more follows on this medium
#define SQLUS_TAG_COMPLETE_RECORD 0x2 // the block ends with a whole record
#define SQLUS_TAG_NO_RECORD_END 0x4   // a piece of a record longer than the block
#define SQLUS_TAG_KNOWN_FLAGS 0x7

// flush's and sendToSlot's flags.
#define SQLUS_FLUSH_FINAL 0x1          // an end mark follows the block
#define SQLUS_SEND_COMPLETES 0x2       // the piece ends its record

// Codes of the buffers.
#define SQLUS_RC_NO_MEMORY (-3011)
#define SQLUS_RC_SHORT_DATA (-3002)   // fewer valid bytes than asked
#define SQLUS_RC_BAD_FILL (-3012)     // a fill that the buffer cannot hold
#define SQLUS_RC_SHORT_READ (-6555)   // a short tag or block, or every medium failed
#define SQLUS_RC_BAD_TAG (-6103)

// What read sets as the agent's error text for an invalid tag.
#define SQLUS_BAD_TAG_TEXT "Buffer tag is invalid or corrupt!"

// One slot's buffer: 2S + 25 bytes; the data are [start, end), new data
// come at S + 24, and the S bytes before that take a kept partial record.
struct sqlusDataBuffer {
    SQLO_MEM_POOL pool = nullptr;
    int32_t owned = 0;       // 1 while the memory is held
    uint32_t size = 0;       // S, "HalfRecBufSz"
    uint8_t* memory = nullptr;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t limit = 0;
    uint64_t fillCount = 0;  // one per fill or copy
    int32_t tag[SQLUS_TAG_WORDS] = {};

    // Takes 2S + 25 bytes from the pool: 0, or SQLUS_RC_NO_MEMORY (also for
    // an S of 0 or one whose tag words could not count 2S bytes).
    int init(uint32_t capacity, SQLO_MEM_POOL memoryPool);
    // Gives the memory back: 0, or the pool's code.
    int free();
    // Empties the buffer: start = end = S + 24, limit 2S + 24, tag words 1
    // to 5 cleared.
    void reset();
    // Reads `wanted` bytes (S for -1) from the current medium behind the kept
    // bytes, which move first to end at S + 24 (at 2S + 24 - n for n > S):
    // the medium's code with `*got` the bytes read, or SQLUS_RC_BAD_FILL for
    // more than 2S or kept plus new bytes that do not fit.
    int fill(sqluCMediaListIO* media, uint32_t* got, int32_t wanted);
    // The valid bytes.
    uint32_t length() const { return end - start; }
    const uint8_t* data() const { return memory + start; }

    // The send primitives. [start, end) as it is; the tag written into the
    // 24 bytes before start and sent with the data (an empty block sends
    // nothing), then with `final` an end mark; exactly n bytes
    // (SQLUS_RC_SHORT_DATA when fewer are valid).
    int sendRaw(sqluCMediaListIO* media);
    int sendTagged(sqluCMediaListIO* media, bool final);
    int sendEndMark(sqluCMediaListIO* media);
    int sendExactly(sqluCMediaListIO* media, uint32_t n);
    // The block into `area` (with its tag: length + 24 bytes): the bytes
    // copied; n bytes and a tail of `tail` bytes from the end of the memory.
    uint32_t copyTo(uint8_t* area, bool withTag);
    uint32_t copyWithTail(uint8_t* area, uint32_t n, uint32_t tail) const;
    void writeTag();
    // The bytes from `from` to the end begin the next block: moved to end at
    // S + 24, the tag words 1 to 5 cleared. More than S of them cannot be
    // kept: their head goes first on `media` as a piece of a record (flag
    // 4, word 4 = 0), or, without a medium, SQLUS_RC_BAD_FILL and nothing
    // moves.
    int keepTail(sqluCMediaListIO* media, uint32_t from);
};

// The key values a record carries to its destination (the converted key
// columns, each with its byte), placed behind the records of a block.
struct sqlusKeyValues {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
};

// One data buffer per slot (a destination when sending, a sender when
// receiving) and the last tag read.
class FormattedDataBuffer {
public:
    virtual ~FormattedDataBuffer() = default;
    // n slots of S bytes each: 0, or -3011 with its diagnostic line.
    int alloc(uint32_t slots, uint32_t size, SQLO_MEM_POOL memoryPool);
    // The id every block of this side carries in its tag word 0 (the slot
    // the receiver keeps for it).
    void setSenderId(int32_t id);

    // Slot 0: the complete records of the current slot (when its tag says
    // the block ends with one), the partial rest kept for the next block.
    virtual int sendComplete(sqluCMediaListIO* media, uint32_t flags);
    // Slot 1: the current slot's block with its tag, then the slot reset;
    // SQLUS_FLUSH_FINAL adds the end mark.
    virtual int flush(sqluCMediaListIO* media, uint32_t flags);
    // Slot 2: called before record bytes are copied; 0 goes on.
    virtual int iBeforeCopy(const uint8_t*, uint32_t, uint32_t, bool, bool, const int32_t*) { return 0; }
    // Slot 5: the partition file header text through the current medium.
    virtual int writeHeader(sqluCMediaListIO* media, const char* text, uint32_t length);

    // Copies a piece of a record into the slot's block, sending every block
    // that fills (and, with a threshold, every block that reaches it) on
    // the current medium; the key values go behind the records of the
    // block that completes the record.
    // The most frequent piece, a record that fits its block as it stands
    // with no key values and below any threshold, is copied here, in the
    // caller's loop; every other piece goes through copyPiece.
    int copyIn(uint32_t slot, const uint8_t* data, uint32_t length, bool completes, uint32_t threshold,
               const sqlusKeyValues* keys, sqluCMediaListIO* media, FormattedDataBuffer* hooks) {
        if (slot < slotCount_ && (!keys || keys->length == 0)) [[likely]] {
            sqlusDataBuffer* b = slots_[slot];
            const uint32_t room = b->limit - b->end;
            if (room > 1 && length <= room && b->size >= 2 &&
                (threshold == 0 || uint64_t(b->length()) + length < threshold)) [[likely]] {
                currentSlot_ = slot;
                if (hooks) {
                    const bool fills = uint64_t(length) + b->length() >= b->size;
                    if (const int rc = hooks->iBeforeCopy(data, length, threshold, completes, fills, b->tag))
                        return beforeCopyFailed(rc);
                }
                copyFitting(b, data, length, completes);
                return 0;
            }
        }
        return copyPiece(slot, data, length, completes, threshold, keys, media, hooks);
    }
    // Any piece: as copyIn, without its short way.
    int copyPiece(uint32_t slot, const uint8_t* data, uint32_t length, bool completes, uint32_t threshold,
                  const sqlusKeyValues* keys, sqluCMediaListIO* media, FormattedDataBuffer* hooks);
    // The slot's medium made current, then copyIn of a whole record.
    int sendToSlot(uint32_t slot, const uint8_t* data, uint32_t length, uint32_t flags, sqluCMediaListIO* media);
    // As flush and sendComplete, into `area` instead of a medium: the bytes.
    int flushToArea(uint8_t* area, bool withTag, uint32_t* copied);
    int sendCompleteToArea(uint8_t* area, uint32_t* copied);
    // Every slot's block on its own medium (a gone medium skipped); the
    // first failure, after all were tried.
    int flushAll(sqluCMediaListIO* media, uint32_t flags = 0);
    uint32_t currentSlot() const { return currentSlot_; }
    void setCurrentSlot(uint32_t slot) { currentSlot_ = slot < slotCount_ ? slot : currentSlot_; }
    // Slot 4: frees every slot and the array: 0, or the first failure.
    virtual int cleanup();
    // Slot 3: clears the slot's tag flags.
    virtual int resetSlot(uint32_t slot);
    // Reads blocks until one delivers record bytes: 0 with `*recordBytes`,
    // SQLU_MEDIA_ALL_DONE when every medium is done, or a failure (an
    // invalid tag SQLUS_RC_BAD_TAG, a short tag or block SQLUS_RC_SHORT_READ).
    int read(sqluCMediaListIO* media, uint32_t* recordBytes);

    // Whether a received tag may be taken: every word at least 0, the
    // sender below the slot count, only known flags, the byte counts within
    // the sender's block.
    bool tagIsValid(const int32_t* words) const;

    uint32_t slotCount() const { return slotCount_; }
    sqlusDataBuffer* slot(uint32_t index) const { return slots_[index]; }
    const int32_t* lastTag() const { return lastTag_; }
    // The agent's error text of the last failure, or null.
    const char* errorText() const { return errorText_; }

private:
    int readTag(sqluCMediaListIO* media);
    int reportBadTag(const uint8_t* bytes);
    int takeBlock(sqluCMediaListIO* media, uint32_t* recordBytes);
    int sendFull(sqlusDataBuffer* buffer, uint32_t slot, sqluCMediaListIO* media, FormattedDataBuffer* hooks);
    void placeKeys(sqlusDataBuffer* buffer, const sqlusKeyValues* keys);
    int copySpilling(sqlusDataBuffer* buffer, uint32_t slot, const uint8_t* data, uint32_t length, uint32_t keyBytes,
                     sqluCMediaListIO* media, FormattedDataBuffer* hooks);
    uint32_t completePart(const sqlusDataBuffer* buffer) const;
    int beforeCopyFailed(int rc);
    // A piece that fits the block beside no key values: copied, counted,
    // and a record's end marked.
    static void copyFitting(sqlusDataBuffer* b, const uint8_t* data, uint32_t length, bool completes) {
        memcpy(b->memory + b->end, data, length);
        b->end += length;
        b->tag[SQLUS_TAG_RECORD_BYTES] += int32_t(length);
        if (!b->tag[SQLUS_TAG_TRAILER]) b->tag[SQLUS_TAG_DATA_BYTES] += int32_t(length);
        if (completes && length > 0) {
            b->tag[SQLUS_TAG_FLAGS] = (b->tag[SQLUS_TAG_FLAGS] | SQLUS_TAG_COMPLETE_RECORD) & ~SQLUS_TAG_NO_RECORD_END;
            b->tag[SQLUS_TAG_LAST_COMPLETE] = b->tag[SQLUS_TAG_RECORD_BYTES] - 1;
        }
        ++b->fillCount;
    }

    SQLO_MEM_POOL pool_ = nullptr;
    int32_t owned_ = 0;
    uint32_t slotCount_ = 0;
    int32_t lastTag_[SQLUS_TAG_WORDS] = {};
    sqlusDataBuffer** slots_ = nullptr;
    const char* errorText_ = nullptr;
    uint32_t currentSlot_ = 0;
};
