// The shared clause actions under every command they serve, through the
// tests' clause grammar: where each value goes, its limit and text number,
// and the refusal under a command that the action does not serve.
#include "ClpParseRig.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::poke;
using clptest::tokensOf;

// Runs one shared clause under many commands and checks that its value lands at the offset
// belonging to the command in force. Tables of rows pair command ids with offsets, limits and text
// numbers, and each test loops over its table through clause(). Where an action also overwrites a
// second field or depends on an earlier value, poke() seeds the record within the same clause text
// before the action runs. Most limits are tried twice, once with the longest value that fits and
// once with one character more. The tests end by trying commands that refuse the clause.
class ClpSharedClauses : public clptest::ClpParseTest {
protected:
    // The text of the report's expected item.
    static std::string expected(const Parsed& p) { return tokensOf(p.ca).at(2); }
    std::string command(int32_t id) { return "COMMAND " + std::to_string(id) + " "; }
};

TEST_F(ClpSharedClauses, TheAliasGoesToItsCommandsFieldUpToEightCharacters) {
    struct Row {
        std::vector<int32_t> ids;
        uint32_t offset;
        int32_t text;
        // Some commands also set another number when they take an alias. A setWidth of 0 means
        // that the row has no such field.
        uint32_t setOffset = 0, setWidth = 0;
        uint64_t setValue = 0;
    } rows[] = {
        {{0, 83, 84, 3, 63, 64, 66, 46, 26, 60, 36, 39, 93, 95, 131, 146, 159}, 0x0, 100},
        {{8}, 0x2, 100, 0x0, 2, 4},
        {{16, 56}, 0x2, 510},
        {{70}, 0x0, 510},
        {{9}, 0x3fb, 100},
        {{17}, 0x3e8, 100},
        {{31, 99}, 0x10, 100},
        {{35}, 0x10, 100, 0xc, 4, 7},
        {{62}, 0xa, 100, 0x4, 4, 0},
        {{79}, 0x620, 100},
        {{123, 125, 154}, 0x13, 100},
        {{101}, 0x314, 100},
        {{102}, 0x30c, 100},
        {{116}, 0x2c, 100},
    };
    for (const Row& row : rows) {
        for (int32_t id : row.ids) {
            // Seeding 99 proves that the action writes the field. Command 62 must leave 0 there,
            // which could not be told from an untouched field otherwise.
            const std::string set = row.setWidth ? poke(row.setOffset, row.setWidth, 99) + " " : "";
            const Parsed eight = clause(command(id) + set + "ALIAS ABCDEFGH");
            ASSERT_EQ(eight.ca.sqlcode, 0) << id;
            EXPECT_EQ(eight.text(row.offset), "ABCDEFGH") << id;
            if (row.setWidth) {
                EXPECT_EQ(eight.number(row.setOffset, row.setWidth), row.setValue) << id;
            }
            const Parsed nine = clause(command(id) + set + "ALIAS ABCDEFGHI");
            if (id == CLP_CMD_RELEASE) {
                // A RELEASE that fails goes to the back end as SQL.
                EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL);
                // The text parsed as SQL, so the -104 checks below do not apply to this command.
                continue;
            }
            EXPECT_EQ(nine.ca.sqlcode, -104) << id;
            EXPECT_EQ(expected(nine), firstLine(kClpCatalogue, row.text)) << id;
            // The field keeps what it held: nothing was stored.
            EXPECT_EQ(nine.text(row.offset), "") << id;
        }
    }
    // PING takes an alias and stores nothing.
    const Parsed ping = clause(command(48) + "ALIAS SAMPLE");
    EXPECT_EQ(ping.ca.sqlcode, 0);
    // The first 64 bytes of the record must stay zero.
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ping.parms[i], 0) << i;
    // Under a command it does not serve: refused, nothing named.
    const Parsed other = clause(command(1) + "ALIAS SAMPLE");
    EXPECT_EQ(other.ca.sqlcode, -104);
    EXPECT_EQ(expected(other), "");
}

// The limit depends on the command: 16 characters for most, 8 for commands 124 and 147, and 18 for
// command 154. One character more is refused with text 110 under all of them.
TEST_F(ClpSharedClauses, TheDatabaseNameHasItsCommandsLimit) {
    struct Row {
        int32_t id;
        uint32_t offset;
        size_t limit;
    } rows[] = {
        {9, 0x3e8, 16}, {104, 0x0, 16}, {105, 0x0, 16}, {123, 0x0, 16}, {124, 0x25, 8}, {147, 0x25, 8},
        // The LDAP directory's name stops short of its alias, 19 bytes on.
        {154, 0x0, 18},
    };
    for (const Row& row : rows) {
        const std::string name(row.limit, 'D');
        const Parsed fits = clause(command(row.id) + "DATABASE " + name);
        ASSERT_EQ(fits.ca.sqlcode, 0) << row.id;
        EXPECT_EQ(fits.text(row.offset), name) << row.id;
        const Parsed longer = clause(command(row.id) + "DATABASE " + name + "E");
        EXPECT_EQ(longer.ca.sqlcode, -104) << row.id;
        EXPECT_EQ(expected(longer), firstLine(kClpCatalogue, 110)) << row.id;
    }
    // Both values are given at once to show that they do not overlap. The 18 characters and their
    // terminating zero fill bytes 0 to 18, and the alias starts at 0x13 = 19.
    const Parsed ldap = clause(command(154) + "DATABASE " + std::string(18, 'L') + " ALIAS MYALIAS");
    EXPECT_EQ(ldap.text(0x0), std::string(18, 'L'));
    EXPECT_EQ(ldap.text(0x13), "MYALIAS");
    EXPECT_EQ(clause(command(154) + "DATABASE " + std::string(36, 'L')).ca.sqlcode, -104);
    EXPECT_EQ(clause(command(3) + "DATABASE X").ca.sqlcode, -104);
}

// The same limit holds at every offset, but commands 33 and 86 refuse with text 460 where the
// others use 210.
TEST_F(ClpSharedClauses, AFileNameHoldsAtMost260Characters) {
    struct Row {
        std::vector<int32_t> ids;
        uint32_t offset;
        int32_t text;
    } rows[] = {
        {{4, 49, 96, 97}, 0x0, 210}, {{33, 86}, 0x0, 460}, {{19, 32}, 0x1fa4, 210}, {{94}, 0x1ba, 210},
        {{66}, 0x69e, 210},         {{20}, 0x10048, 210},  {{44}, 0x1ac39, 210},
    };
    for (const Row& row : rows) {
        for (int32_t id : row.ids) {
            // Three characters of "/d/" and 257 of 'f' make exactly 260; the "g" added below makes
            // 261.
            const std::string name = "/d/" + std::string(257, 'f');
            const Parsed fits = clause(command(id) + "FILE " + name);
            ASSERT_EQ(fits.ca.sqlcode, 0) << id;
            EXPECT_EQ(fits.text(row.offset), name) << id;
            const Parsed longer = clause(command(id) + "FILE " + name + "g");
            EXPECT_EQ(longer.ca.sqlcode, -104) << id;
            EXPECT_EQ(expected(longer), firstLine(kClpCatalogue, row.text)) << id;
        }
    }
    EXPECT_EQ(clause(command(3) + "FILE x").ca.sqlcode, -104);
}

// The number at 0x534 tells the two forms apart: 0 for a table and 1 for a message file. A table
// name is stored in upper case, both split into schema and name and joined at 0x318, while a file
// name keeps its case.
TEST_F(ClpSharedClauses, QueryLoadTakesTableAndANameOrAMessageFile) {
    const Parsed table = clause(command(45) + "FILE TABLE sch.tab");
    ASSERT_EQ(table.ca.sqlcode, 0);
    EXPECT_EQ(table.text(0x45a), "SCH");
    EXPECT_EQ(table.text(0x479), "TAB");
    EXPECT_EQ(table.text(0x318), "SCH.TAB");
    EXPECT_EQ(table.number(0x534, 4), 0u);
    // TABLES begins with the keyword TABLE but is a word of its own, so it has to be taken as a
    // file name.
    for (const char* file : {"TABLES", "msgs.txt"}) {
        const Parsed p = clause(command(45) + "FILE " + file);
        ASSERT_EQ(p.ca.sqlcode, 0) << file;
        EXPECT_EQ(p.text(0x109), file);
        EXPECT_EQ(p.number(0x534, 4), 1u) << file;
        // The record does not hold a plain pointer here but the field's offset 0x109 combined with
        // the CLP_ADDRESS_OFFSET mark.
        EXPECT_EQ(p.number(0x538, 4), CLP_ADDRESS_OFFSET | 0x109u) << file;
    }
    // TABLE without a name is refused, naming a table name.
    const Parsed bare = clause(command(45) + "FILE table");
    EXPECT_EQ(bare.ca.sqlcode, -104);
    EXPECT_EQ(expected(bare), firstLine(kClpCatalogue, 610));
}

// A plain list gives scope 0, ALL gives 1, and ALL with EXCEPT gives 2. The EXCEPT part must
// therefore replace the 1 that ALL alone would leave, and the list that follows it must not set
// the scope back to 0.
TEST_F(ClpSharedClauses, ThePartitionScopeComesFromTheKeywordJustMatched) {
    struct Row {
        int32_t id;
        uint32_t offset, width;
    } rows[] = {{93, 0x428, 2}, {94, 0x2e4, 2}, {57, 0x2a0, 2}, {66, 0x55c, 4}};
    const struct {
        const char* clause;
        uint64_t scope;
    } scopes[] = {
        {"ON DBPARTITIONNUM (1)", 0},
        {"ON NODES (1, 2)", 0},
        {"ON ALL DBPARTITIONNUMS", 1},
        {"ON ALL NODES", 1},
        {"ON ALL NODENUMS EXCEPT NODE (1)", 2},
        {"ON ALL DBPARTITIONNUMS EXCEPT DBPARTITIONNUM (1)", 2},
    };
    for (const Row& row : rows) {
        for (const auto& s : scopes) {
            // The 9 seeded first is none of the valid scopes, so a scope of 0 is shown to be
            // written and not just left over from a cleared record.
            const Parsed p = clause(command(row.id) + poke(row.offset, row.width, 9) + " " + s.clause);
            ASSERT_EQ(p.ca.sqlcode, 0) << row.id << " " << s.clause;
            EXPECT_EQ(p.number(row.offset, row.width), s.scope) << row.id << " " << s.clause;
        }
    }
    EXPECT_EQ(clause(command(3) + "ON ALL NODES").ca.sqlcode, -104);
}

// For some commands SHOW DETAIL sets a flag of its own; for others it changes a number already in
// the record, so the result depends on what was there before.
TEST_F(ClpSharedClauses, ShowDetailMarksItsCommandsRecord) {
    struct Row {
        int32_t id;
        // Poke text that runs ahead of the clause. Under command 14 a 23 becomes 24, while a 5
        // becomes 26. Under command 41 a 4 at 0x0 turns into 8 when it stands alone, but with a 7
        // at 0x4 it is the 7 that changes, to 11.
        std::string before;
        uint32_t offset, width;
        uint64_t value;
    } rows[] = {
        {14, poke(0x0, 4, 23), 0x0, 4, 24},
        {14, poke(0x0, 4, 5), 0x0, 4, 26},
        {35, "", 0x36, 2, 1},
        {141, "", 0x4, 4, 1},
        {42, "", 0x0, 2, 1},
        {43, poke(0x0, 4, 7), 0x4, 2, 1},
        // LIST TABLES keeps its query; LIST PACKAGES moves to the detailed
        // queries; LIST DATABASE PARTITION GROUPS runs the next query.
        {41, poke(0x4, 4, 2), 0xc, 4, 1},
        {41, poke(0x0, 4, 4) + " " + poke(0x4, 4, 7), 0x4, 4, 11},
        {41, poke(0x0, 4, 4), 0x0, 4, 8},
        {41, poke(0x0, 4, 21) + " " + poke(0x4, 4, 21), 0x4, 4, 22},
    };
    for (const Row& row : rows) {
        const Parsed p = clause(command(row.id) + row.before + " SHOW DETAIL");
        ASSERT_EQ(p.ca.sqlcode, 0) << row.id;
        EXPECT_EQ(p.number(row.offset, row.width), row.value) << row.id << " " << row.before;
    }
    // The first row for command 41 checks the flag at 0xc; this one checks that the query number 2
    // at 0x4 survives.
    const Parsed tables = clause(command(41) + poke(0x4, 4, 2) + " SHOW DETAIL");
    EXPECT_EQ(tables.number(0x4, 4), 2u);
    EXPECT_EQ(clause(command(3) + "SHOW DETAIL").ca.sqlcode, -104);
    // LIST DCS APPLICATIONS has its own clause.
    EXPECT_EQ(clause(command(37) + "DETAIL").number(0x34, 2), 1u);
    EXPECT_EQ(clause(command(37) + "EXTENDED").number(0x34, 2), 2u);
    // Command 35 takes SHOW DETAIL, as the table shows, but not EXTENDED.
    EXPECT_EQ(clause(command(35) + "EXTENDED").ca.sqlcode, -104);
}

}  // namespace
