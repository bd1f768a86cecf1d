// RUNSTATS' record through the parse-only entry: the option bits, numbers
// and defaults that each form leaves, the five lists in their blocks (index
// names, columns with LIKE STATISTICS, distribution columns, groups and
// their members), the distribution list's merge of equal groups, and the
// refusals with their text numbers and expected tokens.
#include <cstring>

#include "ClpParseRig.h"
#include "clpactions.h"
#include "clpapi.h"
#include "clp_grammar.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// Parses RUNSTATS statements and compares the record they leave, field by field, at literal
// offsets. Numbers and flags come from the Parsed result, but list entries are read straight from
// the global blocks by slot: 0 for index names, 1 for columns, 2 for distribution columns, 3 for
// groups and 4 for group members. The block helpers therefore see the state of the latest parse,
// and a test must check its lists before it parses again. Entries are packed at a fixed size, with
// small integers stored low byte first behind the name.
uint64_t little(const uint8_t* at, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}
double sampling(const Parsed& p) {
    // The eight bytes are the bit pattern of a double, so they are copied, not converted as a
    // number.
    const uint64_t bits = p.number(0x280, 8);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The entries of a list block as texts (the first NUL-terminated bytes).
std::vector<std::string> names(int slot, uint32_t entry, uint64_t count) {
    std::vector<std::string> out;
    const auto* data = static_cast<const uint8_t*>(clp_block_data(slot));
    // A slot without a block gives an empty list, so the comparison fails instead of reading
    // through null.
    for (uint64_t i = 0; data && i < count; ++i) out.emplace_back(reinterpret_cast<const char*>(data + entry * i));
    return out;
}
// Does no check of the slot or index; use it only for entries whose list is known to be there.
const uint8_t* entry(int slot, uint32_t size, uint32_t index) {
    return static_cast<const uint8_t*>(clp_block_data(slot)) + size * index;
}

class ClpRunstatsRecords : public clptest::ClpParseTest {
protected:
    // The rest must begin with a blank, or it runs into the table name. A failed check does not
    // stop the test, and the error tokens are fetched only when the code is not 0.
    Parsed runstats(const std::string& rest) {
        const std::string statement = "RUNSTATS ON TABLE s.t" + rest;
        Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, 0) << statement << " " << tokensOf(p.ca).at(0);
        EXPECT_EQ(clp_cmd_id(), 67) << statement;
        return p;
    }
    static uint64_t bits(const Parsed& p) { return p.number(0x260, 4); }
};

TEST_F(ClpRunstatsRecords, TheOptionBitsOfEachForm) {
    struct Row {
        std::string rest;
        uint64_t bits;
    };
    // Bits add up, as in the last row: 0x200 read access, 0x80 set profile, 0x8 distribution, 0x4
    // indexes and 0x1 all columns make 0x28d. Some forms replace a bit instead: SAMPLED DETAILED
    // sets 0x20 without 0x10, PROFILE ONLY sets 0x100 without 0x80, and a distribution clause
    // after ON KEY COLUMNS turns 0x2 into 0x1.
    const std::vector<Row> rows = {
        {"", 0x1},
        {" USE PROFILE", 0x40},
        {" FOR INDEXES ALL", 0x4},
        {" FOR DETAILED INDEXES ALL", 0x14},
        {" WITH DISTRIBUTION", 0x9},
        {" ON KEY COLUMNS WITH DISTRIBUTION", 0x9},
        {" WITH DISTRIBUTION ON KEY COLUMNS", 0xb},
        {" WITH DISTRIBUTION ON ALL COLUMNS", 0x9},
        {" ON KEY COLUMNS WITH DISTRIBUTION ON ALL COLUMNS", 0x9},
        {" ON KEY COLUMNS", 0x2},
        {" ON ALL COLUMNS", 0x1},
        {" ON COLUMNS (c1)", 0x0},
        {" WITH DISTRIBUTION ON COLUMNS (c1)", 0x1},
        {" AND INDEXES ALL", 0x5},
        {" AND SAMPLED DETAILED INDEXES ALL", 0x25},
        {" ON ALL COLUMNS AND DETAILED INDEXES ALL", 0x15},
        {" ALLOW READ ACCESS", 0x201},
        {" ALLOW WRITE ACCESS", 0x1},
        {" SHRLEVEL REFERENCE", 0x201},
        {" SHRLEVEL CHANGE", 0x1},
        {" SET PROFILE", 0x81},
        {" SET PROFILE ONLY", 0x101},
        {" SET PROFILE NONE", 0x1},
        {" ON ALL DBPARTITIONNUMS", 0x401},
        {" ON ALL COLUMNS ON ALL NODES", 0x401},
        {" ON SINGLE DBPARTITIONNUM", 0x1},
        {" WITH DISTRIBUTION AND INDEXES ALL ALLOW READ ACCESS SET PROFILE", 0x28d},
    };
    for (const Row& row : rows) {
        const Parsed p = runstats(row.rest);
        EXPECT_EQ(bits(p), row.bits) << row.rest << std::hex << " 0x" << bits(p);
    }
}

TEST_F(ClpRunstatsRecords, TheTableAloneHoldsTheDefaults) {
    const Parsed p = runstats("");
    EXPECT_EQ(p.text(0x1c), "S.T");
    EXPECT_EQ(p.text(0x15a), "S");
    EXPECT_EQ(p.text(0x179), "T");
    EXPECT_EQ(sampling(p), 100.0);
    EXPECT_EQ(p.number(0x27c, 2), 0u);
    // Here -1 means that no number was given, for frequent values and then for quantiles.
    EXPECT_EQ(p.number16(0x288), -1);
    EXPECT_EQ(p.number16(0x28a), -1);
    EXPECT_EQ(static_cast<int32_t>(p.number(0x264, 4)), -1);
    for (uint32_t at = 0x0; at < 0x18; at += 4) EXPECT_EQ(p.number(at, 4), 0u) << std::hex << at;
    // The five list counts: group members, index names, columns, distribution columns and groups.
    for (uint32_t at = 0x268; at < 0x27c; at += 4) EXPECT_EQ(p.number(at, 4), 0u) << std::hex << at;
    for (uint32_t at = 0x28c; at < 0x29a; at += 2) EXPECT_EQ(p.number(at, 2), 0u) << std::hex << at;
    EXPECT_EQ(clp_blocks_held(), 0);
    const Parsed q = runstats(" ON ALL COLUMNS ALLOW WRITE ACCESS");
    EXPECT_EQ(q.text(0x1c), "S.T");
    // Quoted names keep their case and blanks, while plain ones are folded to upper case; the
    // quotes themselves are not stored.
    const Parsed delimited = parse("runstats on table \"Low\".\"t b\"");
    ASSERT_EQ(delimited.ca.sqlcode, 0);
    EXPECT_EQ(delimited.text(0x1c), "Low.t b");
}

TEST_F(ClpRunstatsRecords, TheNumbers) {
    Parsed p = runstats(" PARALLELISM 4 SAMPLE 10 PERCENT");
    EXPECT_EQ(p.number(0x27c, 2), 4u);
    EXPECT_EQ(sampling(p), 10.0);
    // DEFAULT and NONE leave the same values as leaving the clauses out.
    p = runstats(" PARALLELISM DEFAULT SAMPLE NONE");
    EXPECT_EQ(p.number(0x27c, 2), 0u);
    EXPECT_EQ(sampling(p), 100.0);
    p = runstats(" WITH DISTRIBUTION DEFAULT NUM_FREQVALUES 10 NUM_QUANTILES 20 PARALLELISM 65535 SAMPLE 0.5 PERCENT");
    EXPECT_EQ(p.number16(0x288), 10);
    EXPECT_EQ(p.number16(0x28a), 20);
    // The largest value of the two-byte field, read unsigned; number16 would show it as -1.
    EXPECT_EQ(p.number(0x27c, 2), 65535u);
    EXPECT_EQ(sampling(p), 0.5);
}

TEST_F(ClpRunstatsRecords, IndexNamesAreListedUnlessAllCame) {
    Parsed p = runstats(" AND INDEXES s.i1, \"Lo\".i2");
    EXPECT_EQ(p.number(0x26c, 4), 2u);
    // The address word of slot 0: the tag bit and the slot number plus one.
    EXPECT_EQ(p.number(0x0, 4), 0x80000001u);
    EXPECT_EQ(names(0, 102, 2), (std::vector<std::string>{"S.I1", "Lo.I2"}));
    EXPECT_EQ(p.number(0x298, 2), 1u);
    p = runstats(" FOR INDEX ALL");
    // ALL stores no names, so the count stays 0 and only flags record the choice.
    EXPECT_EQ(p.number(0x26c, 4), 0u);
    EXPECT_EQ(p.number(0x28c, 2), 1u);
    EXPECT_EQ(p.number(0x290, 2), 1u);
}

TEST_F(ClpRunstatsRecords, TheColumnListWithLikeStatisticsAndGroups) {
    const Parsed p = runstats(" ON COLUMNS (a LIKE STATISTICS, (b, c), d, (e)) AND COLUMNS (f)");
    EXPECT_EQ(p.number(0x270, 4), 3u);
    // Single columns go to slot 1 in order, skipping the groups, and the AND COLUMNS part
    // continues the same list.
    EXPECT_EQ(names(1, 134, 3), (std::vector<std::string>{"A", "D", "F"}));
    // The two bytes behind the 132 of the name are the LIKE STATISTICS flag, set for A only.
    EXPECT_EQ(little(entry(1, 134, 0) + 132, 2), 1u);
    EXPECT_EQ(little(entry(1, 134, 1) + 132, 2), 0u);
    EXPECT_EQ(p.number(0x278, 4), 2u);
    // Each group entry has its member count at +4: two for (b, c), one for (e).
    EXPECT_EQ(little(entry(3, 12, 0) + 4, 2), 2u);
    EXPECT_EQ(little(entry(3, 12, 1) + 4, 2), 1u);
    EXPECT_EQ(little(entry(3, 12, 0) + 6, 2), 0u);
    EXPECT_EQ(p.number(0x268, 4), 3u);
    // Members of all groups lie end to end, so the counts are needed to tell where a group starts.
    EXPECT_EQ(names(4, 131, 3), (std::vector<std::string>{"B", "C", "E"}));
    EXPECT_EQ(p.number(0x292, 2), 1u);
    EXPECT_EQ(bits(p), 0u);
}

TEST_F(ClpRunstatsRecords, ASixthColumnGrowsItsBlock) {
    const Parsed p = runstats(" ON COLUMNS (c1, c2, c3, c4, c5, c6)");
    EXPECT_EQ(p.number(0x270, 4), 6u);
    // The size tells the room, not the use: ten entries for six columns. The names below show that
    // growing kept the earlier ones.
    EXPECT_EQ(clp_block_size(1), 134u * 10);
    EXPECT_EQ(names(1, 134, 6), (std::vector<std::string>{"C1", "C2", "C3", "C4", "C5", "C6"}));
}

TEST_F(ClpRunstatsRecords, TheDistributionListFindsOrAppendsItsColumns) {
    Parsed p = runstats(" WITH DISTRIBUTION ON COLUMNS (c1 NUM_FREQVALUES 5)");
    EXPECT_EQ(p.number(0x274, 4), 1u);
    EXPECT_EQ(names(2, 136, 1), std::vector<std::string>{"C1"});
    // Behind the name come the frequent values at +132 and the quantiles at +134; the cast
    // restores the sign, as an unset -1 reads back as 65535.
    EXPECT_EQ(static_cast<int16_t>(little(entry(2, 136, 0) + 132, 2)), 5);
    EXPECT_EQ(static_cast<int16_t>(little(entry(2, 136, 0) + 134, 2)), -1);
    // A column named only in the distribution list is entered in the column list as well.
    EXPECT_EQ(names(1, 134, p.number(0x270, 4)), std::vector<std::string>{"C1"});
    EXPECT_EQ(p.number(0x264, 4), 0u);
    EXPECT_EQ(p.number(0x294, 2), 1u);

    // A column of the column list is found there; a new one is appended.
    p = runstats(" ON COLUMNS (a, b) WITH DISTRIBUTION ON COLUMNS (b LIKE STATISTICS NUM_QUANTILES 7, z)");
    EXPECT_EQ(names(1, 134, p.number(0x270, 4)), (std::vector<std::string>{"A", "B", "Z"}));
    // LIKE STATISTICS in the distribution list marks the entry B already has in the column list.
    EXPECT_EQ(little(entry(1, 134, 1) + 132, 2), 1u);
    // Matches the index of the appended Z, as 0 did for C1 above; without a distribution list the
    // field is -1.
    EXPECT_EQ(p.number(0x264, 4), 2u);
    EXPECT_EQ(names(2, 136, p.number(0x274, 4)), (std::vector<std::string>{"B", "Z"}));
    EXPECT_EQ(static_cast<int16_t>(little(entry(2, 136, 0) + 134, 2)), 7);
}

TEST_F(ClpRunstatsRecords, AnEqualGroupGivenTwiceKeepsOneEntryWithTheSecondNumbers) {
    const Parsed p = runstats(
        " WITH DISTRIBUTION ON COLUMNS ((a, b) NUM_FREQVALUES 1, (b, a) NUM_FREQVALUES 4, (a, b) NUM_FREQVALUES 2 "
        "NUM_QUANTILES 3, (a, b, c))");
    EXPECT_EQ(p.number(0x278, 4), 3u);
    // Each row is member count, frequent values, quantiles. The third group equals the first, so
    // its 2 and 3 replace the 1 and -1 there; (b, a) differs in order and keeps its own entry.
    const int16_t expected[3][3] = {{2, 2, 3}, {2, 4, -1}, {3, -1, -1}};
    for (uint32_t g = 0; g < 3; ++g)
        for (uint32_t f = 0; f < 3; ++f)
            EXPECT_EQ(static_cast<int16_t>(little(entry(3, 12, g) + 4 + 2 * f, 2)), expected[g][f]) << g << " " << f;
    // The repeated group adds no members: 2 + 2 + 3 = 7 names, not 9.
    EXPECT_EQ(names(4, 131, p.number(0x268, 4)), (std::vector<std::string>{"A", "B", "B", "A", "A", "B", "C"}));
    EXPECT_EQ(p.number(0x274, 4), 0u);
}

TEST_F(ClpRunstatsRecords, Refusals) {
    struct Row {
        std::string statement;
        int32_t text;        // -1: none named
        int16_t expected;    // the expected token, or -1 when not checked
    };
    // Names of 129 characters and a count of 40000, above the 32767 of a signed two-byte field,
    // are refused. Where a clause comes too late, the parser is already past it and expects
    // PARALLELISM.
    const std::vector<Row> rows = {
        {"RUNSTATS ON TABLE t", 610, -1},
        {"RUNSTATS ON TABLE s." + std::string(129, 't'), 610, -1},
        {"RUNSTATS ON TABLE s.t AND INDEXES ALL WITH DISTRIBUTION", -1, clp_kw_PARALLELISM},
        {"RUNSTATS ON TABLE s.t ON ALL COLUMNS AND INDEXES ALL INDEXES ALL", -1, clp_kw_PARALLELISM},
        {"RUNSTATS ON TABLE s.t AND INDEXES s." + std::string(19, 'i'), 320, -1},
        {"RUNSTATS ON TABLE s.t AND INDEXES i", 320, -1},
        {"RUNSTATS ON TABLE s.t ON COLUMNS (" + std::string(129, 'c') + ")", 70, -1},
        {"RUNSTATS ON TABLE s.t WITH DISTRIBUTION ON COLUMNS (c NUM_FREQVALUES 40000)", 540, -1},
        {"RUNSTATS ON TABLE s.t PARALLELISM -1", 720, -1},
        {"RUNSTATS ON TABLE s.t SAMPLE abc PERCENT", 180, -1},
        {"RUNSTATS ON TABLE s.t FOR INDEXES ALL, ALL", -1, -1},
        {"RUNSTATS ON TABLE s.t USE PROFILE SAMPLE NONE", -1, -1},
    };
    for (const Row& row : rows) {
        const Parsed p = parse(row.statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << row.statement;
        if (row.text >= 0) {
            EXPECT_EQ(tokensOf(p.ca).at(2), firstLine(kClpCatalogue, row.text)) << row.statement;
        }
        if (row.expected >= 0) {
            // The parser's state is global, so it is read before the next row is parsed.
            EXPECT_EQ(clp_parser.expected_token, row.expected) << row.statement;
        }
    }
}

}  // namespace
