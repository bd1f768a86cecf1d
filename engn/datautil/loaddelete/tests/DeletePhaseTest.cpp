// The delete phase's reader of RID and DLR blocks and its merge of the two
// files, over blocks built here: every check refuses a block before any of
// its entries is used, and a row named twice is one row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "listblocks.h"
#include "sqlulridder.h"
#include "sqluldel.h"

namespace {

// A block of `dlr` kind for table (7, 9) with `count` entries, checksummed.
std::vector<uint8_t> block(int dlr, const std::vector<sqlulDelEntry>& entries, uint32_t count = ~0u) {
    // The count goes through as given, so a test can claim more entries than it supplies, such as
    // 511 with an empty list.
    return deletetest::listBlock(dlr, entries, count);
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
    // The bit is flipped after the block was built, so the checksum stored in it was taken over
    // other bytes.
    flipped[17] ^= 0x40;
    cases.push_back({"a flipped byte", flipped, 0});
    // Only the first of the two table ids differs from the reader's (7, 9).
    cases.push_back({"a block of another table", deletetest::listBlock(0, {{0x105, 1, 0}}, ~0u, 8, 9), 0});
    cases.push_back({"a DLR block read as RID", block(1, {{1, 2, 3}}), 0});
    cases.push_back({"a count past 510", block(0, {}, 511), 0});
    cases.push_back({"a count past 339", block(1, {}, 340), 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so an entry or reason found below can only come from this call.
        out.clear();
        reason = nullptr;
        // The kind picks the reader, not the block: the DLR block has kind 0 and so goes to the
        // RID reader.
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
    // A whole block followed by the first 100 bytes of another: the first read succeeds and the
    // second runs short.
    ASSERT_EQ(write(fd, good.data(), 100), 100);
    close(fd);
    sqlulRidDlrReader shortFile(0, 7, 9);
    shortFile.open(name);
    EXPECT_EQ(shortFile.next(out, &reason), 1);
    EXPECT_EQ(shortFile.next(out, &reason), SQLU_SQLCODE_TEMP_FILE);
    EXPECT_STREQ(reason, "2");
    // The failed call leaves the entry taken from the first block in place and adds none.
    EXPECT_EQ(out.size(), 1u);
    unlink(name);
}

TEST(DeletePhaseMerge, RowsComeOnceInRowOrderWithTheirTexts) {
    // Index 2's duplicates come after index 1's in the file, not in row order.
    const std::vector<sqlulDelEntry> rids = {{0x300, 1, 0}, {0x100, 1, 0}, {0x200, 2, 0}, {0x100, 2, 0},
                                             {0x80000001u, 1, 0}};
    const std::vector<sqlulDelEntry> dlrs = {{0x200, 4, 17}, {0x200, 2, 5}, {0x250, 1, 9}};
    const std::vector<sqlulDelRow> rows = sqlulMergeDeleteRows(rids, dlrs);
    // Eight entries name five distinct rows, as 0x100 and 0x200 occur in several.
    ASSERT_EQ(rows.size(), 5u);
    // Row 0x200 is in both lists, so its text starts with 00002 and joins two parts with " : ". In
    // the L part, 00022 is the length of what follows: a 4-digit count, 0002, and two 9-digit
    // entries, 0004 00017 and 0002 00005, in file order, not sorted. Row 0x100 is named by indexes
    // 1 and 2 but reports only 1. Row 0x80000001 comes last because row ids compare as unsigned; a
    // signed compare would put it first.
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
