// The delete phase's reader of RID and DLR blocks and its merge of the two
// files, over blocks built here: every check refuses a block before any of
// its entries is used, and a row named twice is one row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "sqlulridder.h"
#include "sqluldel.h"

namespace {

void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// A block of `dlr` kind for table (7, 9) with `count` entries, checksummed.
std::vector<uint8_t> block(int dlr, const std::vector<sqlulDelEntry>& entries, uint32_t count = ~0u) {
    std::vector<uint8_t> b(SQLU_RIDFILE_BLOCK, 0);
    b[4] = 7;
    b[6] = 9;
    put32(b.data() + 8, dlr ? 2 : 1);
    put32(b.data() + (dlr ? 16 : 12), count == ~0u ? uint32_t(entries.size()) : count);
    uint8_t* e = b.data() + (dlr ? 20 : 16);
    for (const sqlulDelEntry& x : entries) {
        put32(e, x.rid);
        put32(e + 4, x.value);
        if (dlr) put32(e + 8, x.reason);
        e += dlr ? 12 : 8;
    }
    uint32_t sum = 0;
    for (size_t at = 4; at < b.size(); at += 4) {
        uint32_t w = 0;
        std::memcpy(&w, b.data() + at, 4);
        sum ^= w;
    }
    put32(b.data(), sum);
    return b;
}

TEST(DeletePhaseBlocks, AGoodBlockGivesItsEntriesAndEveryDamageRefusesItWithReasonFour) {
    const sqlulRidDlrReader rid(0, 7, 9), dlr(1, 7, 9);
    std::vector<sqlulDelEntry> out;
    const char* reason = nullptr;
    ASSERT_EQ(rid.takeBlock(block(0, {{0x105, 1, 0}, {0x101, 2, 0}}).data(), out, &reason), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].rid, 0x105u);
    EXPECT_EQ(out[1].value, 2u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int kind;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> flipped = block(0, {{0x105, 1, 0}});
    flipped[17] ^= 0x40;
    cases.push_back({"a flipped byte", flipped, 0});
    std::vector<uint8_t> other = block(0, {{0x105, 1, 0}});
    other[4] = 8;  // another table space, checksum made afresh below
    cases.push_back({"a block of another table", other, 0});
    cases.push_back({"a DLR block read as RID", block(1, {{1, 2, 3}}), 0});
    cases.push_back({"a count past 510", block(0, {}, 511), 0});
    cases.push_back({"a count past 339", block(1, {}, 340), 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a block of another table") {
            uint32_t sum = 0;
            for (size_t at = 4; at < c.bytes.size(); at += 4) {
                uint32_t w = 0;
                std::memcpy(&w, c.bytes.data() + at, 4);
                sum ^= w;
            }
            put32(c.bytes.data(), sum);
        }
        out.clear();
        reason = nullptr;
        EXPECT_EQ((c.kind ? dlr : rid).takeBlock(c.bytes.data(), out, &reason), SQLU_SQLCODE_TEMP_FILE);
        EXPECT_STREQ(reason, "4");
        EXPECT_TRUE(out.empty());
    }
}

TEST(DeletePhaseBlocks, AFileThatIsMissingIsEmptyAndAShortBlockIsReasonTwo) {
    sqlulRidDlrReader missing(0, 7, 9);
    missing.open("/nonexistent/folder/load.rid");
    std::vector<sqlulDelEntry> out;
    const char* reason = nullptr;
    EXPECT_EQ(missing.next(out, &reason), 0);
    char name[] = "/tmp/lddel-shortXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> good = block(0, {{3, 1, 0}});
    ASSERT_EQ(write(fd, good.data(), good.size()), ssize_t(good.size()));
    ASSERT_EQ(write(fd, good.data(), 100), 100);
    close(fd);
    sqlulRidDlrReader shortFile(0, 7, 9);
    shortFile.open(name);
    EXPECT_EQ(shortFile.next(out, &reason), 1);
    EXPECT_EQ(shortFile.next(out, &reason), SQLU_SQLCODE_TEMP_FILE);
    EXPECT_STREQ(reason, "2");
    EXPECT_EQ(out.size(), 1u);
    unlink(name);
}

TEST(DeletePhaseMerge, RowsComeOnceInRowOrderWithTheirTexts) {
    // Index 2's duplicates come after index 1's in the file, not in row order.
    const std::vector<sqlulDelEntry> rids = {{0x300, 1, 0}, {0x100, 1, 0}, {0x200, 2, 0}, {0x100, 2, 0},
                                             {0x80000001u, 1, 0}};
    const std::vector<sqlulDelEntry> dlrs = {{0x200, 4, 17}, {0x200, 2, 5}, {0x250, 1, 9}};
    const std::vector<sqlulDelRow> rows = sqlulMergeDeleteRows(rids, dlrs);
    ASSERT_EQ(rows.size(), 5u);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0x100, "00001I0000500001"},
        {0x200, "00002I0000500002 : L000220002000400017000200005"},
        {0x250, "00001L000130001000100009"},
        {0x300, "00001I0000500001"},
        {0x80000001u, "00001I0000500001"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rid, expected[i].first) << i;
        EXPECT_EQ(sqlulViolationText(rows[i]), expected[i].second) << i;
    }
    EXPECT_TRUE(sqlulMergeDeleteRows({}, {}).empty());
}

}  // namespace
