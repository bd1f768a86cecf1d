// The pre-parser's rules over arbitrary cut data (preparsercheck.h).
#include "preparsercheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "buffertagcheck.h"
#include "sqluRecordFormat.h"
#include "sqlusPartCache.h"
#include "sqlusRecordReaders.h"
#include "sqluint.h"
#include "utilqueues.h"

// Runs raw bytes through two stages of input handling and reports a broken rule as a text. The
// first function cuts the bytes into pieces, hands each to sqlulppParse and keeps its own copy of
// what should be carried over, so that a call can be compared with carried plus new bytes. The
// second wraps the bytes in tagged blocks, and runReader pulls records from one of three readers,
// checking that the pointers handed out lie in known memory. Inputs under four bytes are left
// unjudged, since the first four hold the settings.
PreParserCheck checkPreParserInput(const std::uint8_t* data, std::size_t size) {
    PreParserCheck out;
    if (size < 4) return out;
    static const char kTypes[4] = {'1', '3', '4', '6'};
    const char type = kTypes[data[0] & 3];
    const uint32_t recordLength = (data[0] & 4) ? 1 + data[1] % 64 : 0;
    uint32_t seed = uint32_t(data[2]) << 8 | data[3];
    const uint8_t* input = data + 4;
    const size_t n = size - 4;
    auto carry = std::make_unique<sqlulppCarry>();
    std::memset(carry.get(), 0, sizeof *carry);
    sqlusRecordBoundary state;
    state.chars.delimited = 1;
    state.chars.doubledDelimiter = seed & 1;
    std::string carried;  // what the carry area should hold
    for (size_t at = 0; at < n;) {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 299, so a piece has at least one byte and the loop always
        // advances; a remainder of 41 gives 42 bytes, or fewer if less input is left.
        const size_t piece = std::min<size_t>(n - at, 1 + (seed >> 16) % 300);
        const bool last = at + piece == n;
        // The carry room lies in front of the piece because the parser has to pass carried bytes
        // ahead of the new ones, which it can do by moving b.data back into that room.
        std::vector<uint8_t> block(SQLULPP_CARRY_BYTES + piece);
        SQLU_XFER_BUFFER b{};
        b.data = block.data() + SQLULPP_CARRY_BYTES;
        std::memcpy(b.data, input + at, piece);
        b.used = uint32_t(piece);
        // The last buffer is sometimes declared one byte larger than its contents, so the parser
        // also meets a buffer that is not full; the block has no such byte behind it.
        b.size = uint32_t(last && (seed & 0x100) ? piece + 1 : piece);
        const std::string whole = carried + std::string(reinterpret_cast<const char*>(input + at), piece);
        int32_t ended = 0;
        out.result = sqlulppParse(1, uint8_t(type), recordLength, 0, &b, nullptr, carry.get(), &state, &ended);
        ++out.calls;
        at += piece;
        // A refusal ends the run. The three expected codes leave the failure text empty, and the
        // carry is not compared after any of them.
        if (out.result != 0) {
            if (out.result != SQLU_PREPARSE_DATA_ENDED && out.result != SQLU_PREPARSE_DATA_ENDED_2 &&
                out.result != SQLULPP_RECORD_TOO_LONG)
                out.failure = "an unexpected refusal";
            return out;
        }
        // This has to come before the passed bytes are copied, since the copy reads through b.data
        // and b.used as the parser left them.
        if (b.data < block.data() || b.data + b.used > block.data() + block.size()) {
            out.failure = "a buffer outside its block";
            return out;
        }
        const std::string passed(reinterpret_cast<const char*>(b.data), b.used);
        const std::string kept(reinterpret_cast<const char*>(carry->data), carry->present ? carry->length : 0);
        if (carry->length > SQLULPP_CARRY_BYTES || whole.compare(0, passed.size(), passed) != 0) {
            out.failure = "passed bytes that are not the head of the data";
            return out;
        }
        // Data that ended, and type '3' at any time, may drop bytes, so the sum is compared only
        // for the rest: 10 bytes of which 7 pass must leave exactly 3 in the carry.
        const bool dropped = ended || type == '3';
        if (!dropped && passed.size() + kept.size() != whole.size()) {
            out.failure = "bytes lost or added";
            return out;
        }
        if (!kept.empty() && whole.compare(whole.size() - kept.size(), kept.size(), kept) != 0) {
            out.failure = "a carry that is not the tail of the data";
            return out;
        }
        if (ended) return out;
        carried = kept;
    }
    return out;
}

// ---------------------------------------------------------- record readers

namespace {

// The end is exclusive, so a field that stops exactly at base + room passes, and so does an empty
// one at that point.
bool within(const uint8_t* p, uint32_t n, const uint8_t* base, size_t room) {
    return p >= base && p + n <= base + room;
}

// Separates the answers a reader gives about its data from other codes, after which runReader
// stops without recording a failure.
bool readerAnswer(int rc) {
    return rc == 0 || rc == SQLUS_RR_END_OF_DATA || rc == SQLUS_RR_MORE_PIECES || rc == SQLUS_RR_PARTIAL_POSITIONAL ||
           rc == SQLUS_RR_LENGTH_NOT_GIVEN || rc == SQLUS_RR_INCOMPLETE || rc == SQLUS_RR_EMPTY ||
           rc == SQLUS_RR_BAD_DEFAULT || rc == SQLUS_RR_BAD_DATE;
}

// Builds a tag followed by its data. Five bytes that complete a record give the words 0, flags, 5,
// 5, 4, 0, where 4 is the offset of the last byte; with the no-record-end flag that word is 0.
std::string blockOf(int32_t flags, const std::string& data) {
    const int32_t n = int32_t(data.size());
    const int32_t words[SQLUS_TAG_WORDS] = {0, flags, n, n, flags & SQLUS_TAG_NO_RECORD_END ? 0 : n - 1, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE) + data;
}

template <class Reader>
void runReader(Reader& reader, BufferTagMedia& media, std::vector<sqlusPartCacheEntry>& keys, PreParserCheck& out,
               const uint8_t* defaults, const uint8_t* recordBuffer, uint32_t recordRoom) {
    // The cap ends the run even if a reader keeps answering without reaching the end of its data.
    for (int i = 0; i < 5000 && out.failure.empty(); ++i) {
        const uint8_t* record = nullptr;
        uint32_t length = 0;
        const int rc = reader.nextRecord(&media, keys.data(), &record, &length, nullptr, 0);
        ++out.calls;
        out.result = rc;
        if (!readerAnswer(rc)) return;  // a failure of the buffer ends the reading
        if (rc == SQLUS_RR_END_OF_DATA) return;
        const sqlusDataBuffer* slot = reader.slot(reader.currentSlot());
        // The slot is looked up after each record, as the current one may have changed. A slot
        // size of 128 gives a room of 281 bytes.
        const size_t room = size_t(slot->size) * 2 + 25;
        if (record && !within(record, length, slot->memory, room)) out.failure = "a record outside its block";
        for (const auto& k : keys) {
            if (!k.fieldAddress) continue;
            const uint32_t n = uint32_t(k.fieldLength);
            // A key field may lie in any of four places: the slot, the scratch at 32 bytes a key,
            // the record buffer where the reader has one, or the default value. A negative length
            // turns into a huge unsigned one and fails the ranges.
            const bool ok = within(k.fieldAddress, n, slot->memory, room) ||
                            within(k.fieldAddress, n, reader.part().scratch, reader.part().keyCount * 32u) ||
                            (recordBuffer && within(k.fieldAddress, n, recordBuffer, recordRoom)) ||
                            within(k.fieldAddress, n, defaults, 4);
            if (!ok) out.failure = "a key field outside the block, the scratch and the record buffer";
        }
        // The remaining pieces are drawn before the next record is asked for, again under a cap;
        // the data may also end here, which ends the run.
        if (rc == SQLUS_RR_MORE_PIECES) {
            const uint8_t* piece = nullptr;
            uint32_t n = 0;
            int more = SQLUS_RR_MORE_PIECES;
            for (int j = 0; j < 1000 && more == SQLUS_RR_MORE_PIECES; ++j) {
                more = reader.continueRecord(&media, &piece, &n);
                if (piece && !within(piece, n, slot->memory, room)) out.failure = "a piece outside its block";
            }
            if (more == SQLUS_RR_END_OF_DATA) return;
        }
    }
}

}  // namespace

PreParserCheck checkRecordReaderInput(const std::uint8_t* data, std::size_t size) {
    PreParserCheck out;
    if (size < 4) return out;
    // The reader choice and the switches share byte 0. A value of 13 picks the positional line
    // reader (13 % 3 = 1) with defaults and the length given, and no doubled delimiter.
    const int kind = data[0] % 3;
    sqlusReaderSettings s;
    s.defaults = (data[0] >> 2) & 1;
    s.recordLength = 1 + data[2] % 32;
    s.lengthGiven = (data[0] >> 3) & 1;
    s.chars.delimited = kind == 2;
    s.chars.doubledDelimiter = (data[0] >> 4) & 1;
    static uint8_t defaults[4] = {0, 0, 0, 1};
    std::vector<sqlusPartCacheEntry> keys(1 + (data[1] & 3));
    for (size_t i = 0; i < keys.size(); ++i) {
        sqlusPartCacheEntry& k = keys[i];
        k.sqlType = i % 2 ? 256 : 1;
        k.typeClass = i % 2 ? 3 : 1;
        // Neighbouring keys take overlapping bits, so one byte varies them all: 22 makes three
        // keys at positions 5, 2 and 1 with widths 7, 8 and 1.
        k.position = int32_t((data[1] >> (2 + i)) & 7);
        k.fieldWidth = int32_t(1 + ((data[1] + i) & 7));
        k.length = 8;
        k.nullIndicatorPosition = i == 3 ? 2 : -1;
        k.flags = SQLUS_PCF_SET | (i == 2 ? SQLUS_PCF_HAS_DEFAULT : 0);
        if (i == 2) k.defaultBytes = defaults, k.defaultLength = 4;
    }
    std::string medium;
    uint32_t seed = data[3];
    for (size_t at = 4; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, 1 + (seed >> 16) % 64);
        medium += blockOf((seed & 0x300) == 0x300 ? SQLUS_TAG_NO_RECORD_END : SQLUS_TAG_COMPLETE_RECORD,
                          std::string(reinterpret_cast<const char*>(data + at), n));
        at += n;
    }
    medium += blockOf(SQLUS_TAG_END_MARK, "");
    BufferTagMedia media({medium});
    SQLO_MEM_POOL pool = nullptr;
    // Without a pool no reader can be set up, so the input counts as neither good nor bad.
    if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) return out;
    // In each branch term runs even when init refused, and it runs before the pool is freed below.
    if (kind == 0) {
        sqlusPositionalReader r;
        if (r.init(1, 128, uint32_t(keys.size()), s, pool) == 0) runReader(r, media, keys, out, defaults, nullptr, 0);
        (void)r.term();
    } else if (kind == 1) {
        sqlusPositionalNewlineReader r;
        if (r.init(1, 128, uint32_t(keys.size()), s, pool) == 0) runReader(r, media, keys, out, defaults, nullptr, 0);
        (void)r.term();
    } else {
        sqlusDelimitedReader r;
        if (r.init(1, 128, uint32_t(keys.size()), keys.data(), s, pool) == 0)
            runReader(r, media, keys, out, defaults, r.recordBuffer(), r.recordRoom());
        (void)r.term();
    }
    (void)sqlofpol(pool);
    return out;
}
