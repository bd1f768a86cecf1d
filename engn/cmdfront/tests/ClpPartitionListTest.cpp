// The partition number lists and single numbers, through the tests' clause
// grammar: each command's list with its count, block and step, ranges, the
// reversed-range report and LOAD's -2032, and the single numbers.
#include "ClpParseRig.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::poke;
using clptest::tokensOf;

// One number list as the command record holds it: where its address word and count lie, how wide
// the count is, which block slot carries the entries and by how many entries the block grows.
// Commands 54 and 44 each have two lists, so their rows differ in the value that `select` pokes
// first.
struct List {
    const char* what;
    int32_t id;
    std::string select;  // the clause that picks the list
    uint32_t address, count, countWidth;
    // Counted from 0 for the block functions, while the record's address word carries the slot
    // plus one: slot 10 shows there as 11 under CLP_ADDRESS_SLOT.
    int slot;
    // A number of entries, not bytes; an entry takes two bytes, so a step of 5 is 10 bytes.
    uint32_t step;
};

// The order of the rows matters: other tests take row 0 as ARCHIVE LOG and rows 6 and 7 as the
// LOAD lists, so a new row belongs at the end.
const std::vector<List>& lists() {
    static const std::vector<List> all = {
        {"ARCHIVE LOG", 93, "", 0x42c, 0x42a, 2, 0, 5},
        {"INSPECT", 94, "", 0x2c0, 0x2e6, 2, 0, 5},
        {"REORG", 57, "", 0x2a4, 0x2a2, 2, 0, 5},
        {"ROLLFORWARD", 66, "", 0x564, 0x560, 4, 3, 5},
        {"REDISTRIBUTE ADD", 54, poke(0x238, 2, 8), 0x228, 0x22c, 2, 0, 5},
        {"REDISTRIBUTE DROP", 54, poke(0x238, 2, 281), 0x230, 0x234, 2, 1, 5},
        {"LOAD output", 44, poke(0x1c10a, 2, 578), 0x1c0c8, 0x1c0cc, 2, 10, 20},
        {"LOAD partitioning", 44, poke(0x1c10a, 2, 598), 0x1c0d0, 0x1c0d4, 2, 11, 20},
    };
    return all;
}

class ClpPartitionList : public clptest::ClpParseTest {
protected:
    // The poke stands before the list clause because the parse must already know which of the
    // command's lists to fill when it reaches DBPARTITIONNUMS.
    Parsed numbers(const List& l, const std::string& list) {
        return clause("COMMAND " + std::to_string(l.id) + " " + l.select + " DBPARTITIONNUMS " + list);
    }
    // The list's entries, read from its block through the record's address word.
    static std::vector<int16_t> entries(const Parsed& p, const List& l) {
        std::vector<int16_t> out;
        // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a
        // value. A wrong address word is reported and the entries are still read by slot.
        EXPECT_EQ(p.number(l.address, 4), CLP_ADDRESS_SLOT | static_cast<uint32_t>(l.slot + 1)) << l.what;
        const uint8_t* data = static_cast<const uint8_t*>(clp_block_data(l.slot));
        // Without a block the result is an empty list, so the caller's comparison fails and the
        // test goes on instead of reading through null.
        if (!data) return out;
        // The count is read with the width of its own field, four bytes for ROLLFORWARD and two
        // for the others. An entry has its low byte first: the bytes FD FF make 0xFFFD, which the
        // cast turns into -3.
        for (uint64_t i = 0; i < p.number(l.count, l.countWidth); ++i)
            out.push_back(static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8));
        return out;
    }
};

TEST_F(ClpPartitionList, NumbersAndRangesFillEachCommandsList) {
    for (const List& l : lists()) {
        // Both ends of a range belong to it, so 3 TO 5 adds 3, 4 and 5. The five entries just fill
        // a block whose step is 5.
        const Parsed p = numbers(l, "(1, 3 TO 5, 9)");
        ASSERT_EQ(p.ca.sqlcode, 0) << l.what;
        EXPECT_EQ(entries(p, l), (std::vector<int16_t>{1, 3, 4, 5, 9})) << l.what;
        // The record also notes that it owns blocks; the flag is read straight from cmdcb, which
        // still holds the parse just made.
        uint32_t hasBlocks = 0;
        kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &hasBlocks);
        EXPECT_EQ(hasBlocks, 1u) << l.what;
        // Equal ends are a valid range of one entry, not a reversed one.
        const Parsed single = numbers(l, "(4 TO 4)");
        EXPECT_EQ(entries(single, l), std::vector<int16_t>{4}) << l.what;
        // A range may run through negative numbers upwards, and 32767 is the largest value that a
        // 16-bit entry takes.
        const Parsed negative = numbers(l, "(-3 TO -1, 32767)");
        EXPECT_EQ(entries(negative, l), (std::vector<int16_t>{-3, -2, -1, 32767})) << l.what;
    }
}

TEST_F(ClpPartitionList, AListGrowsByItsStep) {
    for (const List& l : lists()) {
        // The two sizes on either side of the first growth: a list that exactly fills one step
        // must not grow, and one entry more must add a whole step.
        for (uint32_t n : {l.step, l.step + 1}) {
            std::string list = "(";
            // For n = 5 this builds "(0, 1, 2, 3, 4".
            for (uint32_t i = 0; i < n; ++i) list += (i ? ", " : "") + std::to_string(i);
            const Parsed p = numbers(l, list + ")");
            ASSERT_EQ(p.ca.sqlcode, 0) << l.what;
            // With a step of 5, five entries keep room for 5 and six entries get room for 10; with
            // LOAD's step of 20, twenty-one entries get room for 40.
            const uint32_t entriesHeld = n <= l.step ? l.step : 2 * l.step;
            uint32_t slotSize = 0;
            kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(l.slot), &slotSize);
            // The slot's size in the record includes the four-byte size word ahead of the entries,
            // which clp_block_size leaves out. Six entries at a step of 5 give 4 + 20 = 24 here
            // and 20 below.
            EXPECT_EQ(slotSize, 4 + 2 * entriesHeld) << l.what << " " << n;
            EXPECT_EQ(clp_block_size(l.slot), 2 * entriesHeld) << l.what << " " << n;
            // The block's first word holds the element area's size.
            EXPECT_EQ(*static_cast<const uint32_t*>(static_cast<const void*>(
                          static_cast<const uint8_t*>(clp_block_data(l.slot)) - 4)),
                      2 * entriesHeld);
        }
    }
}

TEST_F(ClpPartitionList, AReversedRangeIsReportedOrForLoadIsMinus2032) {
    // The report is three 16-bit words in a row, starting at `flag`: the mark, then the two ends
    // of the range in the order they were typed.
    struct Report {
        int32_t id;
        std::string select;
        uint32_t flag;
    } reports[] = {{93, "", 0x434}, {94, "", 0x302}, {57, "", 0x2a8}, {66, "", 0x568},
                   {54, poke(0x238, 2, 8), 0x23a}, {54, poke(0x238, 2, 281), 0x23a}};
    for (const Report& r : reports) {
        const Parsed p = clause("COMMAND " + std::to_string(r.id) + " " + r.select + " DBPARTITIONNUMS (5 TO 2)");
        // For these commands the parse itself succeeds; the reversed range shows only in the
        // record, so a caller has to look at the flag.
        ASSERT_EQ(p.ca.sqlcode, 0) << r.id;
        EXPECT_EQ(p.number16(r.flag), 1) << r.id;
        EXPECT_EQ(p.number16(r.flag + 2), 5) << r.id;
        EXPECT_EQ(p.number16(r.flag + 4), 2) << r.id;
    }
    const List& archive = lists()[0];
    // The start of the reversed range stays in the list as a single entry, and its end is not
    // added.
    EXPECT_EQ(entries(numbers(archive, "(5 TO 2)"), archive), std::vector<int16_t>{5});
    for (const auto& [list, keyword] : {std::pair{lists()[6], "OUTPUT_NODES"}, std::pair{lists()[7], "PARTITIONING_NODES"}}) {
        // LOAD fails the statement instead, and the token names which of its two lists was wrong.
        const Parsed p = numbers(list, "(5 TO 2)");
        EXPECT_EQ(p.ca.sqlcode, -2032) << keyword;
        EXPECT_EQ(tokensOf(p.ca), std::vector<std::string>{keyword});
        // The start of the range may have had a block by then, so the failed parse must leave none
        // behind.
        EXPECT_EQ(clp_blocks_held(), 0) << keyword;
    }
}

TEST_F(ClpPartitionList, ANumberOutsideSixteenBitsOrUnderAnotherCommandIsRefused) {
    // Each text breaks the number in another way: beyond 32767, beyond it only at the end of a
    // range, with a letter after the digits, and one below the smallest value, -32768.
    for (const char* list : {"(70000)", "(1 TO 70000)", "(12a)", "(-32769)"}) {
        const Parsed p = numbers(lists()[0], list);
        EXPECT_EQ(p.ca.sqlcode, -104) << list;
        // The third token of the -104 tells the two refusals apart: a bad number puts the first
        // line of message 540 there, a clause that does not fit the command leaves it empty.
        EXPECT_EQ(tokensOf(p.ca).at(2), firstLine(kClpCatalogue, 540)) << list;
    }
    // REDISTRIBUTE without a list chosen, LOAD likewise, another command.
    for (const char* statement : {"COMMAND 54 DBPARTITIONNUMS (1)", "COMMAND 44 DBPARTITIONNUMS (1)",
                                  "COMMAND 3 DBPARTITIONNUMS (1)", "COMMAND 3 DBPARTITIONNUMS (1 TO 2)"}) {
        const Parsed p = clause(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        EXPECT_EQ(tokensOf(p.ca).at(2), "") << statement;
    }
}

TEST_F(ClpPartitionList, SingleNumbersOfAddStartAndStop) {
    // `flag` is a four-byte word that says a number was given, and `number` is the 16-bit value,
    // so a given number differs from an unset field whatever its value.
    struct Case {
        const char* statement;
        uint32_t flag, number;
        int16_t value;
    } cases[] = {
        {"COMMAND 1 LIKE DBPARTITIONNUM 3", 0x8, 0xc, 3},
        {"COMMAND 1 LIKE NODENUM 4", 0x8, 0xc, 4},
        {"COMMAND 133 LIKE NODE 5", 0x314, 0x318, 5},
        {"COMMAND 133 AT DBPARTITIONNUM 6", 0xf8, 0xfc, 6},
        {"COMMAND 133 AT NODENUM 7", 0xf8, 0xfc, 7},
        {"COMMAND 134 LIKE DBPARTITIONNUMS 8", 0xf0, 0xf4, 8},
        {"COMMAND 134 LIKE NODE -1", 0xf0, 0xf4, -1},
    };
    for (const Case& c : cases) {
        const Parsed p = clause(c.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << c.statement;
        EXPECT_EQ(p.number(c.flag, 4), 1u) << c.statement;
        // The sign must survive the 16-bit field: -1 typed has to read back as -1.
        EXPECT_EQ(p.number16(c.number), c.value) << c.statement;
    }
    // Another keyword before the number, or another command: no text.
    for (const char* statement : {"COMMAND 1 LIKE NODES 3", "COMMAND 133 LIKE LIKE 3", "COMMAND 133 AT NODES 3",
                                  "COMMAND 134 AT NODE 3", "COMMAND 3 LIKE NODE 3"}) {
        const Parsed p = clause(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        EXPECT_EQ(tokensOf(p.ca).at(2), "") << statement;
    }
    // The single numbers have the same 16-bit limit and the same message 540 as the lists.
    const Parsed stop = clause("COMMAND 134 LIKE DBPARTITIONNUM 70000");
    EXPECT_EQ(stop.ca.sqlcode, -104);
    EXPECT_EQ(tokensOf(stop.ca).at(2), firstLine(kClpCatalogue, 540));
}

}  // namespace
