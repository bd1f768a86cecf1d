// libFuzzer target: transfer rows of a cursor in a partitioned load through
// the partitioning side's row reader, and byte streams through the mini
// task's serve loop (see cursorrowscheck.h).
#include <algorithm>
#include <cstring>

#include "buffertagcheck.h"
#include "cursorrowscheck.h"
#include "fuzztarget.h"
#include "sqlomem.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartCache.h"

// Runs one input against the transfer of cursor rows and aborts the process when a property
// breaks. The low bit of byte 0 sends the input to the mini task's serve loop or to the row
// reader. The reader's check takes a row shape, a block size and a seed from the next three bytes,
// cuts the rest into tagged blocks, and reads rows back until the end, a corrupt row or a failure.
// The small builders after it produce the same layouts well formed, and cursorRowsSeeds joins them
// into one starting input for each row shape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return abortOnFailure("cursor rows", checkCursorRowsInput(data, size));
}

CursorRowsCheck checkCursorRowsInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no byte to choose a half by, so it passes with no rows.
    if (size == 0) return {};
    return (data[0] & 1) ? checkMiniTaskServeInput(data, size) : checkCursorRowReader(data, size);
}

// The order matters: byte 1 picks a shape by its index, and cursorRowsSeeds writes its stream
// number there, so stream s must fit shape s. In `fixed`, a number is the byte length of a fixed
// column, and 0 marks one whose entry brings its own length or a locator.
const std::vector<CursorRowShape>& cursorRowShapes() {
    static const std::vector<CursorRowShape> shapes = {
        {{4, 0, 5}, 1, 0, 256},
        {{0, 4, 0, 0}, 2, 1, 2048},
        {{4, 0}, 1, 0, 70000},
        {{8, 0, 0, 0}, 3, 2, 512},
    };
    return shapes;
}

namespace {

// The bytes are in the host's order, so on a little-endian machine u16(0x0102) gives 02 then 01.
std::string u16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A half-open range. `holds` first makes sure that p lies inside, so that end - p is not negative,
// and then compares what is left with n instead of forming p + n, which could pass the end. With
// 10 bytes and p at offset 6, it holds 4 bytes but not 5.
struct Region {
    const uint8_t* begin;
    const uint8_t* end;
    bool holds(const uint8_t* p, size_t n) const { return p >= begin && p <= end && size_t(end - p) >= n; }
};

// Frees the pool on each return of checkCursorRowReader, the early ones included. On the normal
// way out that comes after sqlulxldmppFree, which must run while the pool still exists.
class Pool {
public:
    Pool() { (void)sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool); }
    ~Pool() { (void)sqlofpol(pool); }
    SQLO_MEM_POOL pool = nullptr;
};

// The sent list messages: each {2, 4 x n, n ids} with n at most `most`.
std::string checkMessages(const std::string& sent, int most) {
    size_t at = 0;
    while (at < sent.size()) {
        if (sent.size() - at < 8) return "a list message cut short";
        uint32_t kind = 0, length = 0;
        memcpy(&kind, sent.data() + at, 4);
        memcpy(&length, sent.data() + at + 4, 4);
        // The subtraction cannot wrap, because the test above left at least 8 bytes. A length of 0
        // is refused too, so a list without ids counts as an error. With two ids the length is 8
        // and `at` moves on by 16.
        if (kind != SQLU_XMPP_LIST_KIND || length % 4 != 0 || length == 0 || sent.size() - at - 8 < length)
            return "a list message of another form";
        if (int(length / 4) > most) return "more locators listed than the row's locator columns";
        at += 8 + length;
    }
    return "";
}

}  // namespace

// The block tags are well formed by construction while the row bytes inside them are arbitrary, so
// the input exercises the row decoding and not the tag decoding. Fewer than 4 bytes leave no room
// for the settings and pass unchecked.
CursorRowsCheck checkCursorRowReader(const std::uint8_t* data, std::size_t size) {
    CursorRowsCheck out;
    if (size < 4) return out;
    const CursorRowShape& shape = cursorRowShapes()[data[1] % cursorRowShapes().size()];
    // From 64 to 64 + 255 * 16 = 4144 bytes. The reader is set up with the same S, so no block
    // built below holds more data than it was told to expect.
    const uint32_t S = 64 + uint32_t(data[2]) * 16;
    uint32_t seed = data[3] * 2654435761u + 1;
    std::string stream;
    for (size_t at = 4; at < size;) {
        // Byte 3 alone fixes the sequence, so an input cuts into the same blocks on each run. The
        // size comes from the bits above the lowest 8, as the low bits of such a generator repeat
        // after a few steps. The size is at least 1, which keeps the loop moving.
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(size - at, 1 + (seed >> 8) % S);
        stream += cursorBlock(std::string(reinterpret_cast<const char*>(data + at), n), (seed >> 4) & 1);
        at += n;
    }
    stream += cursorEndMark();
    BufferTagMedia media({stream});
    BufferTagMedia listMedium({});
    Pool pool;
    std::vector<sqlusPartCacheEntry> keys(size_t(shape.keys));
    // Positions count from 1, so the keys are the row's first `keys` columns.
    for (int k = 0; k < shape.keys; ++k) keys[size_t(k)].position = k + 1;
    sqlulxldmppRowShape rowShape{int32_t(shape.fixed.size()), shape.fixed.data(), shape.locators, shape.maxRow};
    sqlulxldmppRowReader reader;
    if (int rc = sqlulxldmppAlloc(&reader, rowShape, 1, S, uint32_t(shape.keys), 0, nullptr, pool.pool)) {
        out.failure = "the reader did not set up: " + std::to_string(rc);
        return out;
    }
    if (sqlulxldLobInitOn(pool.pool, &listMedium, &reader.list) != 0) out.failure = "the list did not set up";
    reader.ownsList = true;
    // A row may be handed out from the current block or from this scratch row of maxRow bytes; a
    // pointer into neither is a failure.
    const Region scratch{reader.scratch, reader.scratch + shape.maxRow};
    // A row takes at least its 6 header bytes, so the stream runs out well before this bound,
    // which keeps a reader that makes no progress from looping forever.
    for (size_t round = 0; out.failure.empty() && round < size + 16; ++round) {
        const uint8_t* row = nullptr;
        uint32_t length = 0;
        const int rc = sqlulxldmppNextRow(&reader, &media, keys.data(), &row, &length);
        if (rc == SQLUS_RR_END_OF_DATA) break;
        if (rc == SQLU_XMPP_RC_BAD_ROW) {
            ++out.refused;
            break;  // the load ends at a corrupt buffer
        }
        // Asked for after each read, so that the bounds are those of the block in use now and not
        // of an earlier one.
        const sqlusDataBuffer* block = reader.slot(reader.currentSlot());
        const Region inBlock{block->memory, block->memory + block->end};
        if (rc == SQLU_XMPP_RC_REJECTED) {
            // A rejected row is a 2-byte status and a 4-byte column number, as cursorRejectedRow
            // builds it. It counts as refused but reading goes on, where a corrupt row ends it.
            if (length != SQLU_XROW_HEADER || !(inBlock.holds(row, 6) || scratch.holds(row, 6)))
                out.failure = "a rejected row that is not its 6 bytes";
            ++out.refused;
            continue;
        }
        if (rc != 0 && rc != SQLU_XMPP_RC_MORE_PIECES) {
            out.failure = "an answer outside the reader's: " + std::to_string(rc);
            break;
        }
        // `whole` is the row's own length field, header included, while `length` covers just the
        // first piece.
        const uint32_t whole = sqlulxrow::get32(row + 2);
        const Region r = inBlock.holds(row, whole) ? inBlock : scratch;
        if (!r.holds(row, whole) || length > SQLU_XMPP_PIECE || whole > shape.maxRow) {
            out.failure = "a row outside its block and the scratch row";
            break;
        }
        for (const auto& k : keys)
            if (k.fieldAddress && !Region{row, row + whole}.holds(k.fieldAddress, size_t(k.fieldLength)))
                out.failure = "a key slot outside its row";
        uint32_t total = length;
        // Each further piece must start where the last one ended, without gap or overlap. If the
        // first piece of a 40000-byte row held 30000 bytes, the next would have to start at row +
        // 30000 and the total end at 40000.
        for (int more = rc; more == SQLU_XMPP_RC_MORE_PIECES && out.failure.empty();) {
            const uint8_t* piece = nullptr;
            uint32_t n = 0;
            more = sqlulxldmppNextPiece(&reader, &media, &piece, &n);
            if ((more != 0 && more != SQLU_XMPP_RC_MORE_PIECES) || piece != row + total || n > SQLU_XMPP_PIECE)
                out.failure = "a piece out of its row's order";
            total += n;
        }
        if (out.failure.empty() && total != whole) out.failure = "pieces that do not add up to the row";
        if (out.failure.empty() && (sqlulxrow::get16(row) & SQLU_XROW_LOCATORS)) {
            // The medium keeps the messages of earlier rows too, so only what is sent after this
            // point belongs to this row.
            const size_t before = listMedium.sent.size();
            const int dropped = sqlulxldmppDropRowLocators(&reader, row, whole, keys.data(), uint32_t(keys.size()));
            if (dropped != 0 && dropped != SQLU_XMPP_RC_BAD_ROW) out.failure = "a drop answer outside the reader's";
            if (out.failure.empty())
                out.failure = checkMessages(listMedium.sent.substr(before), shape.locators);
            for (const auto& k : keys)
                if (k.workingFlags & SQLUS_PCF_LOB_HANDLE) out.failure = "a key kept its locator mark";
        }
        ++out.rows;
    }
    // Runs after a failure as well, but its own answer does not replace the first failure.
    if (int rc = sqlulxldmppFree(&reader); rc != 0 && out.failure.empty()) out.failure = "the reader did not end";
    return out;
}

std::string cursorEntryNull() { return u16(SQLU_XCOL_NULL); }
std::string cursorEntryFixed(const std::string& bytes) { return u16(0) + bytes; }
// A 2-byte marker, a 4-byte length and the bytes, so "abc" takes 9 bytes. A fixed entry leaves out
// the length, and a null entry is the marker alone.
std::string cursorEntryText(const std::string& bytes) { return u16(0) + u32(uint32_t(bytes.size())) + bytes; }
// The id is split into its low and high 16 bits: 0x10001 becomes id1 = 1 and id2 = 1.
std::string cursorEntryLocator(uint32_t id, bool last, uint32_t distance, uint32_t next) {
    uint8_t record[SQLU_XLOC_RECORD];
    sqlulxrow::Locator l;
    l.id1 = uint16_t(id);
    l.id2 = uint16_t(id >> 16);
    l.distance = distance;
    l.nextColumn = next;
    l.flags = last ? SQLU_XLOC_LAST : 0;
    sqlulxrow::putLocator(record, l);
    return u16(SQLU_XCOL_LOCATOR) + std::string(reinterpret_cast<const char*>(record), sizeof record);
}
// Whether the status needs the locator bit is read back from each entry's first 2 bytes, so an
// entry must come from one of the builders above and not be empty. The length counts the header: a
// fixed 4-byte value, "abc" and a null make 6 + 9 + 2 = 17 bytes, and the row says 23.
std::string cursorRow(const std::vector<std::string>& entries) {
    std::string body;
    bool locators = false;
    for (const auto& e : entries) {
        body += e;
        locators |= sqlulxrow::get16(reinterpret_cast<const uint8_t*>(e.data())) == SQLU_XCOL_LOCATOR;
    }
    const uint16_t status = SQLU_XROW_FORMATTED | (locators ? SQLU_XROW_LOCATORS : 0);
    return u16(status) + u32(uint32_t(body.size() + SQLU_XROW_HEADER)) + body;
}
// The column number stands where another row has its length.
std::string cursorRejectedRow(uint32_t column) { return u16(SQLU_XROW_REJECTED) + u32(column); }

// With 100 bytes that end a row, the third to fifth words are 100, 100 and 99. Empty data that
// ends a row would make the fifth -1; the reader check cuts at least 1 byte for each block.
std::string cursorBlock(const std::string& data, bool endsRow) {
    const int32_t n = int32_t(data.size());
    const int32_t words[SQLUS_TAG_WORDS] = {0, endsRow ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END, n, n,
                                            endsRow ? n - 1 : 0, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE) + data;
}
std::string cursorEndMark() {
    const int32_t words[SQLUS_TAG_WORDS] = {0, SQLUS_TAG_END_MARK, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE);
}

std::vector<std::vector<std::uint8_t>> cursorRowsSeeds() {
    const std::string i4 = u32(7), i8 = u32(9) + u32(0);
    // In the third stream, 18 is the row header (6), the fixed entry (6) and the text's marker and
    // length (6), which makes that row exactly 40000 bytes.
    const std::vector<std::string> streams = {
        cursorRow({cursorEntryFixed(i4), cursorEntryText("abc"), cursorEntryNull()}) +
            cursorRow({cursorEntryFixed(u32(8)), cursorEntryNull(), cursorEntryFixed("hello")}) +
            cursorRejectedRow(2) + cursorRow({cursorEntryNull(), cursorEntryText(""), cursorEntryFixed("12345")}),
        cursorRow({cursorEntryText("key"), cursorEntryFixed(i4), cursorEntryLocator(0x10001, true),
                   cursorEntryText("x")}) +
            cursorRejectedRow(1) +
            cursorRow({cursorEntryNull(), cursorEntryFixed(i4), cursorEntryNull(), cursorEntryText("yz")}) +
            cursorRow({cursorEntryText("k"), cursorEntryNull(), cursorEntryLocator(0x20002, true),
                       cursorEntryText("")}),
        cursorRow({cursorEntryFixed(i4), cursorEntryText(std::string(40000 - 18, 'L'))}) + cursorRejectedRow(0) +
            cursorRow({cursorEntryFixed(i4), cursorEntryText("short")}) +
            cursorRow({cursorEntryNull(), cursorEntryText(std::string(33000, 'M'))}),
        cursorRow({cursorEntryFixed(i8), cursorEntryText("a"), cursorEntryLocator(3, false, 0, 3),
                   cursorEntryLocator(4, true)}) +
            cursorRow({cursorEntryFixed(i8), cursorEntryNull(), cursorEntryNull(), cursorEntryText("b")}) +
            cursorRejectedRow(4) +
            cursorRow({cursorEntryFixed(i8), cursorEntryText("c"), cursorEntryNull(), cursorEntryLocator(5, true)}),
    };
    std::vector<std::vector<std::uint8_t>> seeds;
    for (size_t s = 0; s < streams.size(); ++s) {
        // Byte 0 is even, which selects the row reader. Byte 2 gives block sizes of 64, 656, 1248
        // and 1840, so the 40000-byte row of the third stream spreads over at least 33 blocks.
        std::vector<std::uint8_t> seed = {0, uint8_t(s), uint8_t(s * 37), uint8_t(11 + s)};
        seed.insert(seed.end(), streams[s].begin(), streams[s].end());
        seeds.push_back(seed);
    }
    return seeds;
}
