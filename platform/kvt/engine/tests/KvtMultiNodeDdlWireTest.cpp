// The bytes of the DDL that a database over several nodes carries between
// its nodes (ddlwire.h): records and forwarded statements written and read
// back, every truncation and lie refused whole, the ids' text, and the
// replay of fuzz_part_ddl's corpus.
#include <gtest/gtest.h>

#include "ddlwire.h"
#include "fuzzcorpus.h"
#include "partddlcheck.h"
#include "targetpaths.h"

namespace {

using kvt::part::DdlForward;
using kvt::part::DdlRecord;

// Records follow each other with nothing around them, which is why a cut at a record's end reads
// as a valid, shorter list.
std::vector<uint8_t> recordsBytes(const std::vector<DdlRecord>& records) {
    std::vector<uint8_t> out;
    for (const DdlRecord& r : records) kvt::part::appendRecord(out, r);
    return out;
}

TEST(KvtMultiNodeDdlWire, RecordsReadBackAndEveryTruncationIsRefusedWhole) {
    // The sequence numbers may leave gaps but must rise. The 70000-byte statement is longer than a
    // 16-bit length could express, and the authid of 128 bytes is the longest taken, as 129 is
    // refused below.
    const std::vector<DdlRecord> records = {
        {1, "APP", "CREATE TABLE APP.T (A INT)", "2 5"},
        {2, "", std::string(70000, 'x'), ""},
        {9, std::string(128, 'A'), "DROP TABLE APP.T", "65535"},
    };
    const std::vector<uint8_t> bytes = recordsBytes(records);
    std::vector<DdlRecord> read;
    ASSERT_TRUE(kvt::part::readRecords(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].statement.size(), 70000u);
    EXPECT_EQ(read[2].authid.size(), 128u);
    EXPECT_EQ(recordsBytes(read), bytes);
    // Cuts go byte by byte up to 64, through the first record's short fields, then in steps of 997
    // (64, 1061, 2058), so the long statement doesn't cost 70000 reads.
    for (size_t cut = 1; cut < bytes.size(); cut += cut < 64 ? 1 : 997) {
        // A cut at a record's end is a shorter answer; any other is refused.
        const bool atEnd = cut == recordsBytes({records[0]}).size() || cut == recordsBytes({records[0], records[1]}).size();
        // The list starts with one element, so a refusal has to clear it, not just leave it alone.
        std::vector<DdlRecord> part(1);
        EXPECT_EQ(kvt::part::readRecords(bytes.data(), cut, part), atEnd) << cut;
        if (!atEnd) {
            EXPECT_TRUE(part.empty()) << cut;
        }
    }
    const struct {
        const char* what;
        std::vector<DdlRecord> records;
    } refused[] = {
        {"sequence 0", {{0, "A", "X", ""}}},
        {"out of order", {{2, "A", "X", ""}, {1, "A", "Y", ""}}},
        {"twice", {{2, "A", "X", ""}, {2, "A", "X", ""}}},
        {"an authid of 129", {{1, std::string(129, 'A'), "X", ""}}},
        {"ids of 255 bytes", {{1, "A", "X", std::string(255, '1')}}},
    };
    for (const auto& r : refused) {
        const std::vector<uint8_t> b = recordsBytes(r.records);
        std::vector<DdlRecord> out;
        EXPECT_FALSE(kvt::part::readRecords(b.data(), b.size(), out)) << r.what;
    }
    // A length that announces more than the bytes hold.
    std::vector<uint8_t> lying = recordsBytes({{1, "A", "XY", ""}});
    // Byte 11 begins the statement's length: 8 bytes of sequence, 2 of authid length and the
    // one-byte authid come before it. With 0xFF there the length is at least 255 in either byte
    // order, far more than follows.
    lying[8 + 2 + 1] = 0xFF;
    std::vector<DdlRecord> out;
    EXPECT_FALSE(kvt::part::readRecords(lying.data(), lying.size(), out));
}

TEST(KvtMultiNodeDdlWire, ForwardsAndIdsReadBackOrAreRefused) {
    const std::vector<uint8_t> bytes = kvt::part::forwardBytes({"APP", "CREATE TABLE APP.T (A INT)"});
    DdlForward f;
    ASSERT_TRUE(kvt::part::readForward(bytes.data(), bytes.size(), f));
    EXPECT_EQ(f.authid, "APP");
    EXPECT_EQ(f.statement, "CREATE TABLE APP.T (A INT)");
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(kvt::part::readForward(bytes.data(), cut, f)) << cut;
    std::vector<uint8_t> longer = bytes;
    // A forward is exactly one message, so one byte too many is refused, where a list of records
    // could go on.
    longer.push_back(0);
    EXPECT_FALSE(kvt::part::readForward(longer.data(), longer.size(), f));

    // Each list of ids has one spelling: single spaces, no sign, no leading zero, no value above
    // 65535. So writing accepted ids back must give the same text, and the order is kept, as "10
    // 0" shows.
    const struct {
        const char* text;
        bool accepted;
        std::vector<int64_t> ids;
    } cases[] = {
        {"", true, {}},
        {"0", true, {0}},
        {"3 65535 12", true, {3, 65535, 12}},
        {"65536", false, {}},
        {"1  2", false, {}},
        {" 1", false, {}},
        {"1 ", false, {}},
        {"-1", false, {}},
        {"0000001", false, {}},
        {"05116", false, {}},
        {"3 07", false, {}},
        {"10 0", true, {10, 0}},
        {"1,2", false, {}},
    };
    for (const auto& c : cases) {
        // The 9 must be gone after an accepted text, also after the empty one.
        std::vector<int64_t> ids{9};
        EXPECT_EQ(kvt::part::readIds(c.text, ids), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(ids, c.ids) << c.text;
            EXPECT_EQ(kvt::part::idsText(ids), c.text);
        }
    }
    std::string many;
    // The text "0 1 ... 64" holds 65 ids, each valid by itself, in 184 bytes, so it is their
    // number that gets it refused.
    for (int i = 0; i < 65; ++i) many += (i ? " " : "") + std::to_string(i);
    std::vector<int64_t> ids;
    EXPECT_FALSE(kvt::part::readIds(many, ids));
}

TEST(KvtMultiNodeDdlWireFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/partddl")) {
        const PartDdlCheck result = checkPartDdlInput(input.data.data(), input.data.size());
        EXPECT_EQ(result.failure, "") << input.name;
        // The conditional picks which counter is incremented. Both must end above zero, so an
        // empty corpus, or a reader that refuses everything, can't pass.
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
