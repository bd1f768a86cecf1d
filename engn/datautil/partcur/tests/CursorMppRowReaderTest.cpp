// The partitioning side's row reader over formatted data blocks in memory:
// rows whose header or bytes are cut at every place between two blocks, a
// 40,000-byte row in pieces, rejected rows, lengths that lie, locators of a
// dropped row sent back as one message; the locator list's growth.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffertagcheck.h"
#include "cursorrowscheck.h"
#include "partloadtestsupport.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "sqlusPartCache.h"

namespace {

using partloadtest::TestPool;

// Hand-built rows are cut into blocks, joined into one in-memory stream and read back through
// sqlulxldmppNextRow, with sqlulxldmppNextPiece called for as long as the answer is that more
// pieces follow. The fixture owns the reader, the key slots that every row refills, and a second
// medium that records the locator messages. The last test drives the locator list alone, without a
// reader. Integers are laid down in the host's byte order.
std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// One row as the reader delivered it: rc is the answer to its first call, and row holds the first
// part with all later pieces appended.
struct Read {
    int rc = 0;
    std::string row;
    std::vector<std::string> keys;  // "<null>" for a null key
    std::vector<int> pieces;        // the answers of the pieces after the first
};

// Reads every row of the blocks with the shape's key slots.
struct Rig {
    // The list of fixed lengths has one entry per column, 0 standing for a column that carries its
    // own length, as text does. The first keyCount columns become the keys, with positions counted
    // from 1.
    Rig(std::vector<std::string> blocks, std::vector<int32_t> fixed, int keyCount, uint32_t maxRow = 1024,
        int locators = 0, uint32_t S = 4096)
        : media({[&] {
              std::string s;
              for (auto& b : blocks) s += b;
              return s + cursorEndMark();
          }()}),
          fixedLengths(std::move(fixed)),
          keys(size_t(keyCount)) {
        for (int k = 0; k < keyCount; ++k) keys[size_t(k)].position = k + 1;
        // The shape points into the member vector, not into the constructor's parameter, which has
        // been moved from by now.
        const sqlulxldmppRowShape shape{int32_t(fixedLengths.size()), fixedLengths.data(), locators, maxRow};
        EXPECT_EQ(sqlulxldmppAlloc(&reader, shape, 1, S, uint32_t(keyCount), 0, nullptr, pool.pool), 0);
        EXPECT_EQ(sqlulxldLobInitOn(pool.pool, &listMedium, &reader.list), 0);
        // Handing the list to the reader makes sqlulxldmppFree release it too; the destructor
        // checks this by expecting a null list.
        reader.ownsList = true;
    }
    ~Rig() {
        EXPECT_EQ(sqlulxldmppFree(&reader), 0);
        EXPECT_EQ(reader.list, nullptr);
    }
    // Collects rows until the end of data, which is not recorded, or up to and including the first
    // bad row. Rejected rows are recorded and reading goes on.
    std::vector<Read> all() {
        std::vector<Read> out;
        for (int guard = 0; guard < 1000; ++guard) {
            Read r;
            const uint8_t* row = nullptr;
            uint32_t n = 0;
            r.rc = sqlulxldmppNextRow(&reader, &media, keys.data(), &row, &n);
            if (r.rc == SQLUS_RR_END_OF_DATA) break;
            if (row) r.row.assign(reinterpret_cast<const char*>(row), n);
            // The slots are copied for each answer, but the tests compare them only for rows
            // answered with 0.
            for (auto& k : keys)
                r.keys.push_back(k.fieldAddress ? std::string(reinterpret_cast<const char*>(k.fieldAddress),
                                                              size_t(k.fieldLength))
                                                : "<null>");
            // The last piece answers 0, so a row in two pieces leaves the single entry 0 in
            // pieces. Any other answer ends the loop as well and stays visible there.
            for (int more = r.rc; more == SQLU_XMPP_RC_MORE_PIECES;) {
                const uint8_t* piece = nullptr;
                more = sqlulxldmppNextPiece(&reader, &media, &piece, &n);
                r.pieces.push_back(more);
                r.row.append(reinterpret_cast<const char*>(piece), n);
            }
            out.push_back(r);
            if (r.rc == SQLU_XMPP_RC_BAD_ROW) break;
        }
        return out;
    }
    // Declared first, the pool is destroyed last, after the members that were set up with it.
    TestPool pool;
    BufferTagMedia media;
    BufferTagMedia listMedium{{}};
    std::vector<int32_t> fixedLengths;
    std::vector<sqlusPartCacheEntry> keys;
    sqlulxldmppRowReader reader;
};

TEST(CursorMppRowReader, RowsCutAtEveryPlaceReadAsWhole) {
    const std::string r1 = cursorRow({cursorEntryFixed(u32(7)), cursorEntryText("abc"), cursorEntryNull()});
    const std::string r2 = cursorRejectedRow(2);
    const std::string r3 = cursorRow({cursorEntryNull(), cursorEntryText("key two"), cursorEntryFixed("12345")});
    const std::string stream = r1 + r2 + r3;
    // Cut 0 puts the whole stream into the second block and the last cut puts it into the first;
    // the two conditions below keep empty blocks out. Every cut between them splits a header, an
    // entry or a boundary between rows.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::vector<std::string> blocks;
        // The flag is true when the first block ends exactly with r1, or six bytes later with the
        // rejected row, which is a bare header.
        if (cut > 0) blocks.push_back(cursorBlock(stream.substr(0, cut), cut == r1.size() || cut == r1.size() + 6));
        if (cut < stream.size()) blocks.push_back(cursorBlock(stream.substr(cut), true));
        // Three columns but two keys: the third column is described so that the row can be read,
        // yet it never shows up in the key slots.
        Rig rig(blocks, {4, 0, 5}, 2);
        const auto rows = rig.all();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].rc, 0);
        EXPECT_EQ(rows[0].row, r1);
        EXPECT_EQ(rows[0].keys, (std::vector<std::string>{u32(7), "abc"}));
        EXPECT_EQ(rows[1].rc, SQLU_XMPP_RC_REJECTED);
        EXPECT_EQ(rows[1].row, r2);
        EXPECT_EQ(rows[2].rc, 0);
        EXPECT_EQ(rows[2].row, r3);
        EXPECT_EQ(rows[2].keys, (std::vector<std::string>{"<null>", "key two"}));
    }
}

TEST(CursorMppRowReader, ALongRowComesInPiecesOf32768) {
    // 6 + (2 + 4) + (2 + 4 + 39982) = 40,000 bytes.
    const std::string value(39982, 'v');
    const std::string row = cursorRow({cursorEntryFixed(u32(5)), cursorEntryText(value)});
    ASSERT_EQ(row.size(), 40000u);
    const std::string next = cursorRow({cursorEntryFixed(u32(6)), cursorEntryText("x")});
    std::vector<std::string> blocks;
    const std::string stream = row + next;
    // The stream is 40,019 bytes long and fills 14 blocks. The long row ends 1,000 bytes into the
    // last one, so the next row starts in the middle of a block, and the first 32,768-byte piece
    // has to be gathered from 11 blocks.
    for (size_t at = 0; at < stream.size(); at += 3000)
        blocks.push_back(cursorBlock(stream.substr(at, 3000), at + 3000 >= stream.size()));
    // The limit of 70,000 must exceed the row's 40,000 bytes; a length above the limit is answered
    // as a bad row, as the next test shows with 5,000 against the default 1,024.
    Rig rig(blocks, {4, 0}, 1, 70000, 0, 4096);
    const uint8_t* first = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(sqlulxldmppNextRow(&rig.reader, &rig.media, rig.keys.data(), &first, &n), SQLU_XMPP_RC_MORE_PIECES);
    EXPECT_EQ(n, 32768u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), n), row.substr(0, 32768));
    // The key lies at the front of the row, so its slot is already set when the first piece
    // arrives. It is checked before the next piece is fetched.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.keys[0].fieldAddress), 4), u32(5));
    const uint8_t* piece = nullptr;
    ASSERT_EQ(sqlulxldmppNextPiece(&rig.reader, &rig.media, &piece, &n), 0);
    EXPECT_EQ(n, 7232u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), n), row.substr(32768));
    const auto rest = rig.all();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].rc, 0);
    EXPECT_EQ(rest[0].row, next);
}

TEST(CursorMppRowReader, RowsThatLieEndTheBuffer) {
    const std::string good = cursorRow({cursorEntryFixed(u32(1)), cursorEntryText("a")});
    // Replaces only bytes 2 to 5, the row's length, and keeps the status and entries. The good row
    // has 19 bytes, so good.size() + 40 claims 59: within the limit of 1,024 but more than the
    // stream still holds.
    auto withLength = [&](uint32_t n) { return good.substr(0, 2) + u32(n) + good.substr(6); };
    const std::string badStatus = std::string("\x10\x00", 2) + good.substr(2);
    // A stated length of 8 leaves two bytes after the header, just those in front of the value,
    // while the 4-byte key would end at offset 12.
    const std::string keyPastRow = cursorRow({cursorEntryFixed(u32(1))}).substr(0, 2) + u32(8) +
                                   cursorEntryFixed("ab");  // a 4-byte key in 2 bytes
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"shorter than its header", withLength(5)},
        {"longer than the longest row", withLength(5000)},
        {"longer than the data", withLength(uint32_t(good.size() + 40))},
        {"another status", badStatus},
        {"a key entry past the row", keyPastRow},
        {"a header cut by the end", good.substr(0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The good row ahead shows that the failure belongs to the second row alone and that rows
        // already delivered are unaffected.
        Rig rig({cursorBlock(good, true), cursorBlock(c.bytes, true)}, {4, 0}, 1);
        const auto rows = rig.all();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].rc, 0);
        EXPECT_EQ(rows[1].rc, SQLU_XMPP_RC_BAD_ROW);
    }
}

TEST(CursorMppRowReader, ADroppedRowSendsItsLocatorsBack) {
    const std::string row = cursorRow({cursorEntryText("k"), cursorEntryLocator(0x00030001, false, 7, 3),
                                       cursorEntryText("x"), cursorEntryLocator(0x00040002, true)});
    Rig rig({cursorBlock(row, true)}, {0, 0, 0, 0}, 1, 1024, 2);
    const uint8_t* r = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(sqlulxldmppNextRow(&rig.reader, &rig.media, rig.keys.data(), &r, &n), 0);
    // Set by hand so that the drop has a flag to clear; the check below expects it gone.
    rig.keys[0].workingFlags |= SQLUS_PCF_LOB_HANDLE;
    ASSERT_EQ(sqlulxldmppDropRowLocators(&rig.reader, r, n, rig.keys.data(), 1), 0);
    // One message carries both locators in row order: the leading 2, the byte count 8 (two ids of
    // 4 bytes), then the ids. The inline values "k" and "x" add nothing to it.
    EXPECT_EQ(rig.listMedium.sent, u32(2) + u32(8) + u32(0x00030001) + u32(0x00040002));
    EXPECT_EQ(rig.keys[0].workingFlags & SQLUS_PCF_LOB_HANDLE, 0);
    EXPECT_TRUE(sqlulxldLobListEmpty(rig.reader.list));
}

TEST(CursorMppLocatorList, GrowsByDoublingAndSendsOneMessage) {
    TestPool pool;
    BufferTagMedia medium({});
    sqlulxldLobList* list = nullptr;
    ASSERT_EQ(sqlulxldLobInitOn(pool.pool, &medium, &list), 0);
    EXPECT_TRUE(sqlulxldLobListEmpty(list));
    EXPECT_EQ(sqlulxldLobSendList(list), 0);
    EXPECT_EQ(medium.sent, "");  // an empty list sends nothing
    std::vector<uint32_t> ids(9000);
    // All ids differ and none is zero, so an entry lost, moved or left blank while the list grows
    // shows up in the byte comparison.
    for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i * 3 + 1;
    ASSERT_EQ(sqlulxldLobAddToList(list, ids.data(), 8000), 0);
    ASSERT_EQ(sqlulxldLobAddToList(list, ids.data() + 8000, 1000), 0);
    // 9,000 ids end at twice the starting capacity, so the list has doubled once and must have
    // carried the earlier ids over.
    EXPECT_EQ(list->capacity, 2u * SQLU_XMPP_LIST_START);
    EXPECT_EQ(sqlulxldLobListCount(list), 9000u);
    ASSERT_EQ(sqlulxldLobSendList(list), 0);
    ASSERT_EQ(medium.sent.size(), 8u + 36000u);
    EXPECT_EQ(medium.sent.substr(0, 8), u32(2) + u32(36000));
    EXPECT_EQ(memcmp(medium.sent.data() + 8, ids.data(), 36000), 0);
    EXPECT_TRUE(sqlulxldLobListEmpty(list));
    ASSERT_EQ(sqlulxldLobTerm(&list), 0);
    EXPECT_EQ(list, nullptr);
    // Nothing may stay allocated after the term call, neither the list nor the storage it outgrew.
    EXPECT_EQ(pool.used(), 0u);
}

}  // namespace
