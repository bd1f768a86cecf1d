// The clauses of the application and instance commands, REDISTRIBUTE, CREATE
// and DROP DATABASE and the comment clause, through the tests' clause
// grammar under the commands that take them.
#include "ClpParseRig.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// Parses clauses and checks the bytes they leave in the command record. The COMMAND prefix puts a
// clause under a numbered command, clause() returns the result as a Parsed, and the tests read
// numbers and texts from it by offset and width. A refusal shows as sqlcode -104, and its third
// token is compared with the expected item, mostly a line of the message catalogue. The CREATE and
// DROP DATABASE checks also read clp_cmd_id() and cmd_name, which describe the latest parse, so
// they have to come before the next clause() call.
class ClpRuntimeClauses : public clptest::ClpParseTest {
protected:
    // The trailing blank matters: callers append the clause text directly to the id.
    static std::string command(int32_t id) { return "COMMAND " + std::to_string(id) + " "; }
    // Handle values equal their positions, so handles(3) is "(1, 2, 3)" and slot i of the record
    // must hold i + 1.
    static std::string handles(int count) {
        std::string list = "(";
        for (int i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + std::to_string(i);
        return list + ")";
    }
    static std::string expected(const Parsed& p) { return tokensOf(p.ca).at(2); }
};

// The record starts with a 4-byte count, followed by 4-byte handles from offset 4. With 5000 slots
// the list ends at 4 + 4 * 5000 = 20004 = 0x4e24, which is the offset of the mode word checked
// below.
TEST_F(ClpRuntimeClauses, ApplicationHandlesStopAt5000ForForceAndAreCountedOnForRuntimeDegree) {
    const Parsed three = clause(command(21) + "APPLICATION (1, 2, 3)");
    ASSERT_EQ(three.ca.sqlcode, 0);
    EXPECT_EQ(three.number(0, 4), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(three.number(4 + 4 * i, 4), i + 1);
    struct Case {
        int32_t id;
        // Both commands get 5001 handles. Command 21 stops its count at 5000, while command 71
        // reports 5001 although the last slot checked still holds 5000.
        uint64_t count;
    } cases[] = {{21, 5000}, {71, 5001}};
    for (const Case& c : cases) {
        const Parsed many = clause(command(c.id) + "APPLICATION " + handles(5001));
        ASSERT_EQ(many.ca.sqlcode, 0) << c.id;
        EXPECT_EQ(many.number(0, 4), c.count) << c.id;
        EXPECT_EQ(many.number(4 + 4 * 4999, 4), 5000u) << c.id;
        // Nothing is written past the 5000th slot: FORCE's mode word follows.
        EXPECT_EQ(many.number(0x4e24, 2), 0u) << c.id;
        // ALL stores no list; the count itself becomes 0xFFFFFFFF.
        const Parsed all = clause(command(c.id) + "APPLICATION ALL");
        EXPECT_EQ(all.number(0, 4), 0xFFFFFFFFu) << c.id;
    }
    // WITH 4e24:2:9 first puts 9 into the two bytes of the mode word, so the 0 read afterwards
    // must have been written by MODE ASYNC.
    const Parsed async = clause(command(21) + "WITH 4e24:2:9 MODE ASYNC");
    ASSERT_EQ(async.ca.sqlcode, 0);
    EXPECT_EQ(async.number(0x4e24, 2), 0u);
    const Parsed bad = clause(command(21) + "APPLICATION (1, 2x)");
    EXPECT_EQ(bad.ca.sqlcode, -104);
    EXPECT_EQ(expected(bad), firstLine(kClpCatalogue, 700));
}

// The request count is at 0x4 and the first request's type at 0xc. Further requests follow 44
// bytes apart, each with its own type and name.
TEST_F(ClpRuntimeClauses, SnapshotSubjectsSetTheirRequestTypes) {
    struct Case {
        const char* subject;
        uint32_t requests;
        uint32_t type;
    } cases[] = {
        {"ALL DATABASES", 1, 9},          {"ALL DCS DATABASES", 1, 35},
        {"ALL APPLICATIONS", 1, 10},      {"ALL DCS APPLICATIONS", 1, 30},
        {"ALL BUFFERPOOLS", 1, 23},       {"ALL REMOTE_DATABASES", 1, 38},
        {"ALL REMOTE_APPLICATIONS", 1, 40}, {"DATABASE ON s", 1, 2},
        {"DCS DATABASE ON s", 1, 34},     {"APPLICATIONS ON s", 1, 6},
        {"DCS APPLICATIONS ON s", 1, 33}, {"APPLICATION APPLID a.b.c", 1, 3},
        {"DCS APPLICATION APPLID a.b", 1, 31}, {"APPLICATION AGENTID 7", 1, 4},
        {"DCS APPLICATION AGENTID 7", 1, 32}, {"TABLES ON s", 1, 5},
        {"TABLESPACES ON s", 1, 13},      {"BUFFERPOOLS ON s", 1, 22},
        {"LOCKS ON s", 1, 8},             {"LOCKS FOR APPLICATION APPLID a.b", 1, 20},
        {"LOCKS FOR APPLICATION a.b", 1, 20}, {"LOCKS FOR APPLICATION AGENTID 9", 1, 21},
        {"REMOTE_DATABASES ON s", 1, 37}, {"REMOTE_APPLICATIONS ON s", 1, 39},
        {"FCM FOR ALL DBPARTITIONNUMS", 1, 1}, {"DYNAMIC SQL ON s", 1, 36},
        {"ALL ON sample", 7, 2},          {"DATABASE MANAGER", 1, 1},
        {"DBM", 1, 1},
    };
    for (const Case& c : cases) {
        const Parsed p = clause(command(31) + "FOR " + c.subject);
        ASSERT_EQ(p.ca.sqlcode, 0) << c.subject;
        EXPECT_EQ(p.number(0x4, 4), c.requests) << c.subject;
        EXPECT_EQ(p.number(0xc, 4), c.type) << c.subject;
    }
    const Parsed agent = clause(command(31) + "FOR DCS APPLICATION AGENTID 7");
    EXPECT_EQ(agent.number(0x8, 4), 7u);
    EXPECT_EQ(agent.number(0x13e, 2), 1u);
    const Parsed applid = clause(command(31) + "FOR APPLICATION APPLID *LOCAL.kvt.1");
    EXPECT_EQ(applid.text(0x10), "*LOCAL.kvt.1");
    // A name of 36 characters from 0x10 would fill the bytes up to 0x34, leaving no room for a
    // terminating zero before the next 44-byte request begins.
    EXPECT_EQ(clause(command(31) + "FOR APPLICATION APPLID " + std::string(36, 'a')).ca.sqlcode, -104);
    const Parsed allOn = clause(command(31) + "FOR ALL ON sample");
    // ALL ON expands into seven requests in exactly this order. Counted from 0x8, seven times 44
    // bytes end at 0x13c, the word that the FCM check below reads.
    const uint32_t types[] = {2, 5, 6, 8, 13, 22, 36};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(allOn.number(0xc + 44 * i, 4), types[i]) << i;
        EXPECT_EQ(allOn.text(0x10 + 44 * i), allOn.text(0x10)) << i;
    }
    // The loop compares the names only with the first one, and seven empty names would pass it;
    // this check rules that out.
    EXPECT_FALSE(allOn.text(0x10).empty());
    EXPECT_EQ(clause(command(31) + "FOR FCM FOR ALL DBPARTITIONNUMS").number(0x13c, 2), 1u);
    EXPECT_EQ(clause(command(31) + "FOR DYNAMIC SQL ON s WRITE TO FILE").number(0x140, 2), 1u);
    // Here the expected item is the keyword ALL itself, not a line of the catalogue.
    const Parsed internal = clause(command(31) + "FOR INTERNAL");
    EXPECT_EQ(internal.ca.sqlcode, -104);
    EXPECT_EQ(expected(internal), "ALL");
    // AGENTID under a command that serves neither use refuses.
    EXPECT_EQ(clause(command(3) + "FOR APPLICATION AGENTID 7").ca.sqlcode, -104);
}

// A setting is a pair of 2-byte words, the type and then its value. The pair of type 7 lies at
// 0x14 and 0x16, and that of type 8 directly after it at 0x18 and 0x1a. The DBPARTITIONNUM and
// NODE spellings may be mixed, and the CATALOG_ words store 65534.
TEST_F(ClpRuntimeClauses, SetClientStoresItsPairs) {
    struct Case {
        const char* setting;
        uint32_t type, typeOffset;
        uint32_t value;
    } cases[] = {
        {"CONNECT 2", 1, 0x0, 2},
        {"CONNECT_DBPARTITIONNUM 5", 7, 0x14, 5},
        {"CONNECT_NODE CATALOG_DBPARTITIONNUM", 7, 0x14, 65534},
        {"CONNECT_DBPARTITIONNUM CATALOG_NODE", 7, 0x14, 65534},
        {"ATTACH_DBPARTITIONNUM 3", 8, 0x18, 3},
        {"ATTACH_NODE 65535", 8, 0x18, 65535},
    };
    for (const Case& c : cases) {
        const Parsed p = clause(command(69) + c.setting);
        ASSERT_EQ(p.ca.sqlcode, 0) << c.setting;
        EXPECT_EQ(p.number(c.typeOffset, 2), c.type) << c.setting;
        EXPECT_EQ(p.number(c.typeOffset + 2, 2), c.value) << c.setting;
    }
    // 65535 is the largest number a 2-byte value can hold and is accepted above; 65536 is refused
    // instead of being cut to 0.
    const Parsed big = clause(command(69) + "CONNECT 65536");
    EXPECT_EQ(big.ca.sqlcode, -104);
    EXPECT_EQ(expected(big), firstLine(kClpCatalogue, 720));
}

// Inside quotes a doubled quote stands for one, so "my""g" is stored as my"g. An unquoted name
// keeps its case, as g1 shows. Eighteen characters fit and nineteen are refused with text 368.
TEST_F(ClpRuntimeClauses, TheGroupNameLosesItsQuotesOrIsCopiedWithin18) {
    struct Case {
        std::string typed;
        int32_t sqlcode;
        const char* stored;
    } cases[] = {
        {"g1", 0, "g1"},
        {"\"my\"\"g\"", 0, "my\"g"},
        {"\"lower\"", 0, "lower"},
        {std::string(18, 'G'), 0, "GGGGGGGGGGGGGGGGGG"},
        {std::string(19, 'G'), -104, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = clause(command(54) + "GROUP " + c.typed);
        EXPECT_EQ(p.ca.sqlcode, c.sqlcode) << c.typed;
        if (c.sqlcode == 0) {
            EXPECT_EQ(p.text(0), c.stored) << c.typed;
        } else {
            EXPECT_EQ(expected(p), firstLine(kClpCatalogue, 368)) << c.typed;
        }
    }
}

// These clauses run in the real CREATE and DROP DATABASE statements, except for the last check,
// which tries AT DBPARTITIONNUM under command 3 and expects a refusal.
TEST_F(ClpRuntimeClauses, CreateAndDropDatabaseClauses) {
    const Parsed at = clause("CREATE DATABASE d AT DBPARTITIONNUM");
    ASSERT_EQ(at.ca.sqlcode, 0);
    EXPECT_EQ(clp_cmd_id(), CLP_CMD_CREATE_DATABASE);
    EXPECT_STREQ(cmd_name, "CREATE DATABASE AT NODE");
    EXPECT_EQ(at.number(0x7a0, 2), 1u);
    const Parsed drop = clause("DROP DATABASE d AT DBPARTITIONNUM");
    ASSERT_EQ(drop.ca.sqlcode, 0);
    EXPECT_STREQ(cmd_name, "DROP DATABASE AT NODE");
    EXPECT_EQ(drop.number(0x3fc, 2), 1u);
    // The codes are negative except for SYSTEM. An unknown word such as SOMETHING is not refused
    // but gets -2, the same code as IDENTITY.
    struct Collation {
        const char* word;
        int32_t code;
    } collations[] = {{"SYSTEM", 0},         {"IDENTITY", -2},   {"COMPATIBILITY", -4}, {"NLSCHAR", -8},
                      {"IDENTITY_16BIT", -10}, {"UCA400_NO", -11}, {"SOMETHING", -2}};
    for (const Collation& c : collations) {
        const Parsed p = clause(std::string("CREATE DATABASE d COLLATE USING ") + c.word);
        ASSERT_EQ(p.ca.sqlcode, 0) << c.word;
        // number() yields the raw bits unsigned, so -2 is read as 0xFFFFFFFE and needs the cast
        // before it can be compared.
        EXPECT_EQ(static_cast<int32_t>(p.number(0x520, 4)), c.code) << c.word;
    }
    // AUTHENTICATION is accepted and leaves the record as it was.
    const Parsed plain = clause("CREATE DATABASE d");
    const std::vector<uint8_t> before(plain.parms, plain.parms + 0x800);
    const Parsed auth = clause("CREATE DATABASE d AUTHENTICATION SERVER");
    ASSERT_EQ(auth.ca.sqlcode, 0);
    // The comparison covers the first 0x800 bytes of the record, which include the fields that the
    // other checks of this test read.
    EXPECT_EQ(std::vector<uint8_t>(auth.parms, auth.parms + 0x800), before);
    // The code set's short name, and the address of the field once taken.
    const Parsed codeset = clause("CREATE DATABASE d USING CODESET UTF-8");
    ASSERT_EQ(codeset.ca.sqlcode, 0);
    EXPECT_FALSE(codeset.text(0x65c).empty());
    EXPECT_NE(codeset.number(0x690, 8), 0u);
    const Parsed longSet = clause("CREATE DATABASE d USING CODESET " + std::string(18, 'c'));
    EXPECT_EQ(longSet.ca.sqlcode, -104);
    EXPECT_EQ(expected(longSet), firstLine(kClpCatalogue, 50));
    EXPECT_EQ(clause(command(3) + "AT DBPARTITIONNUM").ca.sqlcode, -104);
}

// Commands in one row share a field offset. The limit is the same for all of them: 30 characters
// are stored, 31 are refused with text 80, and NULL leaves the field empty.
TEST_F(ClpRuntimeClauses, TheCommentGoesToItsCommandsField) {
    struct Row {
        std::vector<int32_t> ids;
        uint32_t offset;
    } rows[] = {
        {{81}, 0x125}, {{120, 121, 122, 126, 127, 128, 130}, 0x8}, {{123}, 0x136}, {{124}, 0x6},
        {{125}, 0x131}, {{131}, 0x118}, {{154}, 0x644}, {{156}, 0x13c}, {{158}, 0x1b2},
    };
    for (const Row& row : rows) {
        for (int32_t id : row.ids) {
            const std::string text(30, 'c');
            const Parsed p = clause(command(id) + "COMMENT WITH \"" + text + "\"");
            ASSERT_EQ(p.ca.sqlcode, 0) << id;
            EXPECT_EQ(p.text(row.offset), text) << id;
            const Parsed longer = clause(command(id) + "COMMENT WITH \"" + text + "c\"");
            EXPECT_EQ(longer.ca.sqlcode, -104) << id;
            EXPECT_EQ(expected(longer), firstLine(kClpCatalogue, 80)) << id;
            EXPECT_EQ(clause(command(id) + "COMMENT WITH NULL").text(row.offset), "") << id;
        }
    }
    EXPECT_EQ(clause("CREATE DATABASE d COMMENT WITH \"x y\"").text(0x624), "x y");
    // CHANGE DATABASE COMMENT turns an empty comment into one blank.
    EXPECT_EQ(clause(command(131) + "COMMENT WITH \"\"").text(0x118), " ");
    EXPECT_EQ(clause(command(3) + "COMMENT WITH \"x\"").ca.sqlcode, -104);
}

}  // namespace
