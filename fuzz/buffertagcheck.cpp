/*
 * Runs block reading and record scanning against media held in memory and compares the outcome
 * with rules written independently here. The first check cuts the input into media and reads
 * blocks until something other than 0 comes back. The second runs the boundary finder twice over
 * one text, beside a bytewise scan, then sends the text through the raw buffer into a sink and
 * reads the sink back as blocks. Both allocate from a pool of their own, whose byte count shows
 * growth during the work and leftovers after it.
 */
#include "buffertagcheck.h"

#include <cstring>

#include "sqlomem.h"
#include "sqlusBufferFormat.h"
#include "sqlusRawUserDataBuffer.h"

// The sizes come from the member media, since given has already been moved from. This relies on
// media being declared before position and closed in the class.
BufferTagMedia::BufferTagMedia(std::vector<std::string> given)
    : media(std::move(given)), position(media.size(), 0), closed(media.size(), false) {}

// Any index that is still negative after the replacement closes all media; that includes a current
// of -1, when none has been chosen yet.
int BufferTagMedia::iCloseMedia(int32_t index) {
    if (index == SQLU_MEDIA_CURRENT) index = current;
    if (index < 0) {
        for (size_t i = 0; i < closed.size(); ++i) closed[i] = true;
    } else if (size_t(index) < closed.size()) {
        closed[index] = true;
    } else {
        return -3012;
    }
    ++closes;
    return 0;
}

// Takes the whole buffer whatever medium is current or closed, so a sink never causes a partial
// write.
int BufferTagMedia::iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) {
    sent.append(static_cast<const char*>(buffer), length);
    *written = length;
    return 0;
}

int BufferTagMedia::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    *got = 0;
    // The sign is tested first because current indexes closed and is -1 until a switch chooses a
    // medium.
    if (current < 0 || closed[current]) return SQLU_MEDIA_GONE;
    const std::string& medium = media[current];
    const size_t left = medium.size() - position[current];
    const size_t n = left < length ? left : length;
    std::memcpy(buffer, medium.data() + position[current], n);
    position[current] += n;
    *got = uint32_t(n);
    // The end is reported together with the last short piece. With 24 bytes left, a receive of 24
    // answers 0, and the next one answers the end with 0 bytes; a receive of 30 answers the end at
    // once with 24.
    return n < length ? SQLU_MEDIA_END_OF_DATA : 0;
}

int BufferTagMedia::iSwitchMedia(int32_t index, int32_t) {
    const int count = int(media.size());
    if (index == SQLU_MEDIA_CURRENT) {
        for (int step = 1; step <= count; ++step) {
            // Adding count keeps the sum from going negative: from -1 with 3 media, step 1 gives 3
            // % 3 = 0. The last step comes back to the current medium, so it is chosen again if it
            // is the only one open.
            const int next = (current + step + count) % count;
            if (!closed[next]) {
                current = next;
                return 0;
            }
        }
        return SQLU_MEDIA_ALL_DONE;
    }
    if (index == SQLU_MEDIA_NOTHING) return 0;
    if (index == SQLU_MEDIA_NEXT_WRAP || index == SQLU_MEDIA_NEXT) {
        // Only the wrapping form goes back to medium 0 after the last one. Neither form looks at
        // closed, so a later receive may answer SQLU_MEDIA_GONE.
        if (current + 1 >= count && index == SQLU_MEDIA_NEXT) return SQLU_MEDIA_NO_MORE;
        current = current + 1 >= count ? 0 : current + 1;
        return 0;
    }
    if (index < 0 || index >= count) return -3012;
    if (closed[index]) return SQLU_MEDIA_GONE;
    current = index;
    return 0;
}

int BufferTagMedia::iCountMedia(uint32_t, uint32_t) {
    int open = 0;
    for (bool c : closed) open += c ? 0 : 1;
    return open;
}

namespace {

uint64_t poolBytes(SQLO_MEM_POOL pool) {
    uint64_t limit = 0, used = 0;
    (void)sqloGetPoolInfo(pool, &limit, &used);
    return used;
}

// The tag rule, written apart from the reader's own.
bool tagAcceptable(const int32_t* w, uint32_t slots, uint32_t size) {
    // Negative words are ruled out first, so the unsigned cast and the upper bounds below need no
    // sign handling.
    for (int i = 0; i < 6; ++i)
        if (w[i] < 0) return false;
    // The first word is a slot index, the second may use only its low three bits, and the third is
    // a length of at most twice the slot size, which the last three may not exceed. For a size of
    // 64, a third word of 128 passes and 129 does not.
    return uint32_t(w[0]) < slots && (w[1] & ~7) == 0 && w[3] <= w[2] && int64_t(w[2]) <= 2 * int64_t(size) &&
           w[4] <= w[2] && w[5] <= w[2];
}

std::string checkDelivery(const FormattedDataBuffer& buffers, uint32_t delivered, uint32_t size) {
    const int32_t* tag = buffers.lastTag();
    // Must come before the slot lookup, which uses the tag's first word as an index.
    if (!tagAcceptable(tag, buffers.slotCount(), size)) return "a tag outside the rules was taken";
    const sqlusDataBuffer* slot = buffers.slot(uint32_t(tag[0]));
    if (delivered == 0 || delivered > 2 * size) return "a delivered count outside the block";
    // A slot's memory starts with room for a tag, so its data lies between SQLUS_TAG_SIZE and 2 *
    // size + SQLUS_TAG_SIZE. Start must not pass end, or the length used next would mean nothing.
    if (slot->start < SQLUS_TAG_SIZE || slot->end > 2 * size + SQLUS_TAG_SIZE || slot->start > slot->end)
        return "a slot's data outside its memory";
    if (delivered > slot->length()) return "more bytes delivered than the slot holds";
    return "";
}

}  // namespace

BufferTagCheck checkBufferTagInput(const std::uint8_t* data, std::size_t size) {
    BufferTagCheck check;
    if (size < 3) return check;
    // Byte 0 gives two choices: 0x0A has low bits 2, so 3 slots, and 0x0A >> 3 is 1, so 2 media.
    const uint32_t slots = (data[0] & 7u) + 1;
    const size_t mediaCount = (data[0] >> 3) % 3 + 1;
    // The remainder is at most 65472, which keeps the size between 64 and 65536.
    const uint32_t slotSize = 64 + (uint32_t(data[1]) | uint32_t(data[2]) << 8) % 65473u;
    std::vector<std::string> media;
    const size_t rest = size - 3, piece = rest / mediaCount;
    for (size_t i = 0; i < mediaCount; ++i) {
        // The last medium takes what the division leaves over: 10 bytes over 3 media become 3, 3
        // and 4.
        const size_t from = 3 + i * piece, length = i + 1 == mediaCount ? size - from : piece;
        media.emplace_back(reinterpret_cast<const char*>(data) + from, length);
    }
    BufferTagMedia medium(media);

    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) return check;
    FormattedDataBuffer buffers;
    if (buffers.alloc(slots, slotSize, pool) != 0) {
        check.failure = "the buffers could not be had";
        (void)sqlofpol(pool);
        return check;
    }
    // Measured once after the allocation. A read has to work within these bytes, so each round
    // compares with this figure.
    const uint64_t held = poolBytes(pool);
    const uint64_t bound = slots * (2ull * slotSize + 25 + sizeof(sqlusDataBuffer) + sizeof(void*));
    if (held > bound) check.failure = "the slots hold more than 2S + 25 bytes each";

    // Every read consumes at least a tag, so the bytes bound the reads.
    for (size_t round = 0; check.failure.empty() && round <= size / SQLUS_TAG_SIZE + 1; ++round) {
        uint32_t delivered = 0;
        check.result = buffers.read(&medium, &delivered);
        // The loop leaves the first answer other than 0 in check.result, and the checks after it
        // judge that answer.
        if (check.result != 0) break;
        ++check.reads;
        check.failure = checkDelivery(buffers, delivered, slotSize);
        if (poolBytes(pool) != held) check.failure = "a read took memory";
        // Emptied only after checkDelivery, which needs the slot's start and end as the read left
        // them.
        buffers.slot(uint32_t(buffers.lastTag()[0]))->reset();
    }
    if (check.failure.empty()) {
        const int r = check.result;
        // The last tag is judged again by the local rule. A bad one must have been answered with
        // SQLUS_RC_BAD_TAG and a good one must not; a short read is exempt from this comparison.
        const bool badTag = !tagAcceptable(buffers.lastTag(), slots, slotSize);
        if (r != 0 && r != SQLU_MEDIA_ALL_DONE && r != SQLUS_RC_SHORT_READ && r != SQLUS_RC_BAD_TAG)
            check.failure = "an answer outside the reader's codes: " + std::to_string(r);
        else if ((r == SQLUS_RC_BAD_TAG) != badTag && r != SQLUS_RC_SHORT_READ)
            check.failure = "an invalid tag not answered -6103, or a valid one that was";
        else if (r == SQLUS_RC_BAD_TAG && buffers.errorText() == nullptr)
            check.failure = "an invalid tag without the agent's error text";
    }
    // Cleanup has to run before the pool is measured, as the slots' memory counts as held until
    // then. A failure found earlier is kept, being nearer to the cause.
    if (buffers.cleanup() != 0 && check.failure.empty()) check.failure = "cleanup failed";
    if (poolBytes(pool) != 0 && check.failure.empty()) check.failure = "the pool still holds blocks";
    (void)sqlofpol(pool);
    return check;
}

namespace {

// The delimited scan a byte at a time, as plainly as it can be said: the
// last record end in [from, to) (or -1) and the state it leaves in `state`.
int64_t referenceScan(const sqluRecordChars& c, const std::uint8_t* data, uint32_t from, uint32_t to,
                      int32_t& state) {
    // Stays -1 when no record ends in the range, which tells that case apart from a record ending
    // at index 0.
    int64_t lastEnd = -1;
    for (uint32_t i = from; i < to; ++i) {
        const uint8_t b = data[i];
        // Inside a string only the string delimiter counts; record delimiters and the end-of-file
        // character are plain data.
        if (state == SQLUS_SCAN_IN_STRING) {
            if (b == c.stringDelimiter) state = c.doubledDelimiter ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
            continue;
        }
        // The byte after a string delimiter decides what it was. In "a""b" the third quote follows
        // the second directly, so the string goes on; any other byte means the string had closed.
        if (state == SQLUS_SCAN_STRING_DELIM) {
            if (b == c.stringDelimiter) {
                state = SQLUS_SCAN_IN_STRING;
                continue;
            }
            // No continue here: the byte that follows the closed string may itself be a column or
            // record delimiter and must go through the tests below.
            state = SQLUS_SCAN_FIELD_REST;
        }
        if (b == c.recordDelimiter) {
            lastEnd = i, state = SQLUS_SCAN_FIELD_START;
        } else if (b == c.columnDelimiter) {
            state = SQLUS_SCAN_FIELD_START;
        } else if (b == SQLUS_EOF_CHAR && !c.ignoreEof) {
            state = SQLUS_SCAN_FIELD_START;
            // The end-of-file character stops the scan and is itself the record end, replacing any
            // earlier one.
            return i;
        } else if (b == c.carriageReturn) {
            state = SQLUS_SCAN_FIELD_REST;
        } else if (state == SQLUS_SCAN_FIELD_START) {
            // A string opens only at the start of a field. Leading blanks keep that state, while
            // any other byte makes the delimiter ordinary data until the next field.
            if (b == c.stringDelimiter) state = SQLUS_SCAN_IN_STRING;
            else if (b != c.blank) state = SQLUS_SCAN_UNQUOTED;
        }
    }
    return lastEnd;
}

// The finder's answer against the reference scan's for the same call.
std::string compareWithReference(const sqlusRecordBoundary& s, int64_t lastEnd, int32_t state, const char* call) {
    const std::string which = std::string(" (") + call + " call)";
    if (s.state != state) return "the scan state differs from the reference scan's" + which;
    // The reference gives an index and the finder a byte count: a record delimiter at index 2
    // means complete is 3. With no record end, the finder has to report the whole total as
    // complete.
    const uint32_t complete = lastEnd >= 0 ? uint32_t(lastEnd) + 1 : s.total;
    if (s.noBoundary != (lastEnd < 0 ? 1u : 0u) || s.complete != complete)
        return "the record end differs from the reference scan's" + which;
    return "";
}

// The same object serves both calls, so its scan state has to carry over the split; the local
// state does the same for the reference. A string cut in two by the split thus has to be
// recognised in the second call.
std::string checkFinder(const sqluRecordChars& chars, const std::uint8_t* data, uint32_t n, uint32_t split) {
    sqlusRecordBoundary s;
    s.chars = chars;
    s.set(data, split, 0);
    (void)sqlusFindRecordBoundary(&s);
    if (s.complete + s.partial != s.total) return "complete + partial is not the first call's total";
    int32_t state = SQLUS_SCAN_FIELD_START;
    if (chars.delimited) {
        const int64_t end = referenceScan(chars, data, 0, split, state);
        if (std::string why = compareWithReference(s, end, state, "first"); !why.empty()) return why;
    }
    // The second call gets the text from its start again, with the first split bytes marked as
    // already scanned.
    s.set(data, n, split);
    (void)sqlusFindRecordBoundary(&s);
    if (chars.delimited) {
        const int64_t end = referenceScan(chars, data, split, n, state);
        if (std::string why = compareWithReference(s, end, state, "second"); !why.empty()) return why;
    }
    if (s.complete + s.partial != s.total || s.complete > n) return "complete + partial is not the total";
    if (!s.noBoundary && s.complete > 0) {
        const uint8_t last = data[s.complete - 1];
        if (last != chars.recordDelimiter && !(chars.delimited && last == SQLUS_EOF_CHAR && !chars.ignoreEof))
            return "a record end that is no delimiter";
        // A record end inside the first split bytes belonged to the first call and must not be
        // reported again.
        if (s.complete <= split && s.total > split) return "a record end found among bytes not to be scanned";
    }
    return "";
}

// The raw reader's blocks of `input`, read back.
std::string checkRawReader(const sqluRecordChars& chars, int32_t recordLength, uint32_t capacity,
                           const std::string& input, SQLO_MEM_POOL pool) {
    sqluRecordFormat format;
    if (format.init(pool) != 0) return "";
    format.boundary.chars = chars;
    sqlusCRawUserDataBuffer raw;
    if (raw.init(&format, recordLength, pool, capacity) != 0) return "the raw buffer could not be had";
    // Taken from the buffer rather than from capacity, because the receiver and the bounds below
    // must match the size really in use.
    const uint32_t s = raw.buffer().size;
    // The 4096 bytes on top leave room for what else the pool holds besides the data buffer.
    if (poolBytes(pool) > 2ull * s + 25 + 4096) return "the raw buffer holds more than 2S + 25 bytes";
    // Both get medium 0 by hand, since nothing here calls iSwitchMedia and a receive without a
    // current medium answers SQLU_MEDIA_GONE.
    BufferTagMedia source({input}), sink({""});
    source.current = sink.current = 0;
    uint32_t got = 0;
    int rc = 0;
    // The bound on rounds ends a reader that never reports the end of its data; rc is then 0 and
    // the test after the loop reports it.
    for (size_t round = 0; round <= input.size() + 2 && (rc = raw.iFill(&source, &got)) == 0; ++round) {
        if (raw.buffer().start < SQLUS_TAG_SIZE || raw.buffer().end > 2 * s + SQLUS_TAG_SIZE)
            return "the raw buffer's data outside its memory";
        if ((rc = raw.sendComplete(&sink)) != 0) return "sendComplete failed: " + std::to_string(rc);
    }
    if (rc != SQLU_MEDIA_END_OF_DATA) return "iFill ended with " + std::to_string(rc);
    if (raw.drain(&sink) != 0) return "drain failed";
    (void)raw.term();
    (void)format.term();
    FormattedDataBuffer in;
    // One slot is enough, as each block is copied out and the slot emptied before the next read.
    if (in.alloc(1, s, pool) != 0) return "the receiver could not be had";
    BufferTagMedia back({sink.sent});
    std::string all;
    uint32_t n = 0;
    size_t reads = 0;
    while (reads++ <= sink.sent.size() / SQLUS_TAG_SIZE + 1 && (rc = in.read(&back, &n)) == 0) {
        sqlusDataBuffer* b = in.slot(0);
        all.append(reinterpret_cast<const char*>(b->data()), b->length());
        // Marks the data as consumed by leaving a length of 0.
        b->start = b->end;
    }
    (void)in.cleanup();
    if (rc != SQLU_MEDIA_ALL_DONE) return "the blocks read back ended with " + std::to_string(rc);
    // Without a fixed record length, data that do not end in the record delimiter come back one
    // byte longer. Empty input stays empty, and fixed-length data must come back unchanged.
    std::string expected = input;
    if (recordLength <= 0 && !input.empty() && uint8_t(input.back()) != chars.recordDelimiter)
        expected += char(chars.recordDelimiter);
    return all == expected ? "" : "the blocks are not the data";
}

}  // namespace

BufferTagCheck checkRecordBoundaryInput(const std::uint8_t* data, std::size_t size) {
    BufferTagCheck check;
    if (size < 4) return check;
    sqluRecordChars chars;
    chars.delimited = data[0] & 1;
    chars.doubledDelimiter = (data[0] >> 1) & 1;
    chars.ignoreEof = (data[0] >> 2) & 1;
    if (data[0] & 8) {
        chars.blank = 64;
        chars.recordDelimiter = 37;
        chars.stringDelimiter = 127;
        chars.columnDelimiter = 107;
    }
    if (data[0] & 32) chars.blank = chars.columnDelimiter;  // two roles on one byte: the bytewise scan
    const uint32_t capacity = 16 + data[3];
    // The second remainder keeps a record within the raw buffer: with byte 1 at 50 and a capacity
    // of 16, 50 % 16 + 1 gives 3, and the largest result is 16.
    const int32_t recordLength = (data[0] & 16) ? 1 + data[1] % 64 % capacity : 0;
    const std::uint8_t* text = data + 4;
    const uint32_t n = uint32_t(size - 4);
    // Dividing by n + 1 lets the split fall at 0 or at n, so either call may have nothing new to
    // scan.
    check.failure = checkFinder(chars, text, n, n ? data[2] % (n + 1) : 0);
    if (!check.failure.empty()) return check;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) return check;
    check.failure = checkRawReader(chars, recordLength, capacity, std::string(reinterpret_cast<const char*>(text), n), pool);
    // Measured after checkRawReader has returned, when its local buffers are gone too.
    if (check.failure.empty() && poolBytes(pool) != 0) check.failure = "the pool still holds blocks";
    (void)sqlofpol(pool);
    check.reads = 1;
    return check;
}
