// The list of the earlier blocks an INSERT load continues: what reads back
// and what is refused whole (a torn or foreign file names no page), and the
// fuzz corpus of its reader replayed through its check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fuzzcorpus.h"
#include "mdcresume.h"
#include "mdcresumelistcheck.h"
#include "targetpaths.h"
#include "ScratchFolder.h"

namespace {

using sqlumdc::ResumedBlock;

// A refusal must give -1 and an empty list, never the entries that stood before the bad spot. The
// first case's bytes are then parsed again to compare the entries themselves.
TEST(MdcBlockMapResumeList, ReadsBackWhatWasWrittenAndRefusesTheRestWhole) {
    // With an extent size of 4 the pages 1 to 3 are accepted, so {7, 3} sits on the upper edge;
    // the cases below refuse pages 0 and 4.
    const std::vector<ResumedBlock> good{{1, 1}, {7, 3}, {900, 2}};
    const std::vector<uint8_t> bytes = sqlumdc::formatResumeList(good, 4);
    // Flips bits in a fresh copy, so the cases do not build on one another, and a nonzero mask is
    // sure to change the byte.
    auto changed = [&](size_t at, uint8_t x) {
        std::vector<uint8_t> b = bytes;
        b[at] ^= x;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t extentSize;
        bool reads;
    } cases[] = {
        {"as written", bytes, 4, true},
        {"empty list", sqlumdc::formatResumeList({}, 4), 4, true},
        {"another extent size", bytes, 8, false},
        {"torn", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5), 4, false},
        {"checksum", changed(bytes.size() - 1, 1), 4, false},
        {"a page changed", changed(20, 1), 4, false},
        {"magic", changed(0, 0x20), 4, false},
        {"page past the extent", sqlumdc::formatResumeList({{3, 4}}, 4), 4, false},
        {"block 0", sqlumdc::formatResumeList({{0, 1}}, 4), 4, false},
        {"page 0", sqlumdc::formatResumeList({{3, 0}}, 4), 4, false},
        {"nothing", {}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry put in beforehand shows that a refusal empties the list; with an empty start,
        // a parser that left the list alone would pass too.
        std::vector<ResumedBlock> got{{5, 5}};
        const int rc = sqlumdc::parseResumeList(c.bytes.data(), c.bytes.size(), c.extentSize, got);
        EXPECT_EQ(rc, c.reads ? 0 : -1);
        if (!c.reads) EXPECT_TRUE(got.empty());
    }
    std::vector<ResumedBlock> got;
    ASSERT_EQ(sqlumdc::parseResumeList(bytes.data(), bytes.size(), 4, got), 0);
    // An ASSERT, because the loop below indexes both lists up to the size of one.
    ASSERT_EQ(got.size(), good.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].block == good[i].block && got[i].page == good[i].page);
}

// Through the file: a missing file is an empty list, a torn one too.
TEST(MdcBlockMapResumeList, TheFileReadsBackAndAMissingOrTornOneNamesNothing) {
    zqtest::ScratchFolder dir("mdcresume");
    const std::string name = dir.file("load.mdc");
    std::vector<ResumedBlock> got{{9, 9}};
    EXPECT_EQ(sqlumdc::readResumeList(name, 4, got), 0);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(sqlumdc::saveResumeList(name, {{2, 1}, {3, 2}}, 4), 0);
    ASSERT_EQ(sqlumdc::readResumeList(name, 4, got), 0);
    EXPECT_EQ(got.size(), 2u);
    std::filesystem::resize_file(name, std::filesystem::file_size(name) - 3);
    // The reader returns 0 here, though parseResumeList gives -1 for torn bytes. The list still
    // holds two entries from the read before, so it has to be cleared.
    ASSERT_EQ(sqlumdc::readResumeList(name, 4, got), 0);
    EXPECT_TRUE(got.empty());
}

TEST(MdcBlockMapResumeListFuzzCorpus, EveryInputKeepsTheRules) {
    const auto inputs = zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/mdcresumelist");
    // Without a lower bound, an empty set of inputs would pass with nothing checked.
    ASSERT_GE(inputs.size(), 12u);
    for (const auto& input : inputs)
        EXPECT_EQ(checkMdcResumeList(input.data.data(), input.data.size()).failure, "") << input.name;
}

}  // namespace
