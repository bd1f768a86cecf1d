// The records of the instance start and stop commands and of the instance,
// database and client administration commands, through the parse-only
// entry: each statement's id, name text and the fields it leaves, the
// limits with their text numbers, and the user and password clauses of
// those commands (the password blanked in the statement, the prompt of a
// user named without one through the password callback).
#include <cstring>

#include "ClpParseRig.h"
#include "clpactions.h"
#include "clpapi.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// A field that a parse must leave: a number of width 1, 2 or 4, or a text.
struct Field {
    uint32_t offset;
    uint32_t width;  // 0: a text
    uint64_t number = 0;
    std::string text = {};
};
Field num(uint32_t offset, uint32_t width, uint64_t value) { return {offset, width, value}; }
Field txt(uint32_t offset, std::string value) { return {offset, 0, 0, std::move(value)}; }
// Bytes without a terminator (an eye-catcher).
constexpr uint32_t kBytes = UINT32_MAX;
// The length comes from the expected text, as no zero byte ends the field: SQLADD01 fills 0x0 to
// 0x7 and the next number starts at 0x8.
Field raw(uint32_t offset, std::string value) { return {offset, kBytes, 0, std::move(value)}; }

struct Case {
    std::string statement;
    int32_t id;
    std::string name;
    std::vector<Field> fields;
};

// A statement that the grammar refuses, with the text of the expected item.
struct Refusal {
    std::string statement;
    // With a negative number the sqlcode alone is checked.
    int32_t text;
};

// A global, because the callback is a plain function pointer and gets no context from the test. It
// must be set before the parse that asks.
std::string g_typed;
int typedPassword(const char*, char* buffer, int size) {
    // At most size characters and a terminator are written, so the buffer must hold size + 1
    // bytes. The return value is the full typed length even when the copy was cut, so the caller
    // can tell that a password was too long.
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", g_typed.c_str());
    return static_cast<int>(g_typed.size());
}

// Both helpers check a statement before parsing the next, because the command id, cmd_name and the
// statement text are globals that belong to the latest parse.
class ClpAdminParse : public clptest::ClpParseTest {
protected:
    void TearDown() override {
        // Taken away so that a later test is not answered with this test's typed password.
        clp_set_getpw_callback(nullptr);
        clptest::ClpParseTest::TearDown();
    }
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Parsed p = parse(c.statement);
            // A refused statement leaves no record worth comparing, so the helper returns here and
            // the remaining cases do not run.
            ASSERT_EQ(p.ca.sqlcode, 0) << c.statement << " " << tokensOf(p.ca).at(0);
            EXPECT_EQ(clp_cmd_id(), c.id) << c.statement;
            EXPECT_STREQ(cmd_name, c.name.c_str()) << c.statement;
            for (const Field& f : c.fields) {
                // This test has to come first: kBytes is a marker and not a width that number()
                // could read, so it must not reach the last branch.
                if (f.width == kBytes) {
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.parms + f.offset), f.text.size()), f.text)
                        << c.statement;
                } else if (f.width == 0) {
                    EXPECT_EQ(p.text(f.offset), f.text) << c.statement << " +" << std::hex << f.offset;
                } else {
                    EXPECT_EQ(p.number(f.offset, f.width), f.number) << c.statement << " +" << std::hex << f.offset;
                }
            }
        }
    }
    void expectRefusals(const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            const Parsed p = parse(r.statement);
            EXPECT_EQ(p.ca.sqlcode, -104) << r.statement;
            if (r.text >= 0) {
                // Token 2 of the -104 report is the expected item. It is compared with the first
                // line of the catalogue text, so the rows can hold text numbers instead of
                // wording.
                EXPECT_EQ(tokensOf(p.ca).at(2), firstLine(kClpCatalogue, r.text)) << r.statement;
            }
        }
    }
    // The statement's text after the parse, where a password must be blank.
    static std::string statementText() { return clp_cmd_text; }
};

// The two empty classes share the fixture and just give start and stop a gtest suite apart from
// the administration commands.
class ClpInstanceRecords : public ClpAdminParse {};
class ClpAdminRecords : public ClpAdminParse {};

TEST_F(ClpInstanceRecords, CommandWordsGiveTheirIdsAndNameTexts) {
    // The id follows the command and the name text follows the wording: KVTSTART and START DBM are
    // both 133, but the second reports START DATABASE MANAGER. Lower case changes neither.
    expectCases({
        {"KVTSTART", 133, "KVTSTART", {}},
        {"kvtstart", 133, "KVTSTART", {}},
        {"START DBM", 133, "START DATABASE MANAGER", {}},
        {"start database manager", 133, "START DATABASE MANAGER", {}},
        {"START DB MANAGER", 133, "START DATABASE MANAGER", {}},
        {"KVTSTOP", 134, "KVTSTOP", {}},
        {"stop dbm", 134, "STOP DATABASE MANAGER", {}},
        {"STOP DATABASE MANAGER", 134, "STOP DATABASE MANAGER", {}},
        {"ADD DBPARTITIONNUM", 1, "ADD NODE", {raw(0x0, "SQLADD01"), num(0x8, 4, 2), num(0xc, 2, 0)}},
        {"DROP NODE VERIFY", 18, "DROP NODE", {}},
    });
}

TEST_F(ClpInstanceRecords, KvtstartAloneHoldsTheEyeCatcherTheTablespaceTypeAndTheTwoReferences) {
    const Parsed p = parse("KVTSTART");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // The whole record is compared and not chosen fields, so a stray byte anywhere in it fails the
    // test. What is not set below must be zero.
    std::vector<uint8_t> expected(5240, 0);
    std::memcpy(expected.data(), "SQLOPT01", 8);
    expected[0x314] = 2;
    // Writes the marker and the target offset as one 32-bit word, low byte first. The record thus
    // refers to its own parts by offset, not by pointer.
    const auto reference = [&](uint32_t at, uint32_t target) {
        const uint32_t word = CLP_ADDRESS_OFFSET | target;
        for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<uint8_t>(word >> (8 * i));
    };
    // The targets are the places of the user and password texts: the next test finds UX at 0x338
    // and PX at 0x739.
    reference(0x330, 0x338);
    reference(0x334, 0x739);
    // ASSERT stops at the first byte that differs and names its offset, where EXPECT could report
    // thousands.
    for (uint32_t i = 0; i < expected.size(); ++i) ASSERT_EQ(p.parms[i], expected[i]) << "byte +" << std::hex << i;
}

TEST_F(ClpInstanceRecords, StartClausesFillTheStartRecord) {
    // The longest profile name that is taken; LimitsRefuseWithTheirTexts shows 236 characters
    // refused.
    const std::string profile235(235, 'P');
    // The number at 0x100 tells the action: 5 adds a node, 6 is RESTART, 7 is STANDALONE. An
    // optional item has a flag before it, as 0x104 for the host name at 0x108, and RESTART without
    // HOSTNAME leaves it 0. Negative numbers fill the field's width, so port -32768 is 0xffff8000.
    // Under REMOTE the flag at 0xf59 is 1 for HOSTNAME and 0 for ADMINNODE, and the name moves
    // from 0xf63 to 0xf5a.
    expectCases({
        {"KVTSTART DBPARTITIONNUM -1", 133, "KVTSTART", {num(0xf8, 4, 1), num(0xfc, 2, 0xffff), num(0x100, 4, 0)}},
        {"KVTSTART NODE 32767 STANDALONE", 133, "KVTSTART", {num(0xfc, 2, 32767), num(0x100, 4, 7)}},
        {"KVTSTART DBPARTITIONNUM 3 ADD DBPARTITIONNUM HOSTNAME HA PORT -32768 COMPUTER CX USER UX PASSWORD PX "
         "NETNAME NX LIKE NODENUM 2",
         133,
         "KVTSTART",
         {num(0xfc, 2, 3), num(0x100, 4, 5), num(0x104, 4, 1), txt(0x108, "HA"), num(0x208, 4, 1),
          num(0x20c, 4, 0xffff8000), num(0x210, 4, 1), txt(0x214, "NX"), num(0x314, 4, 1), num(0x318, 2, 2),
          num(0x31c, 4, 1), txt(0x320, "CX"), txt(0x338, "UX"), txt(0x739, "PX")}},
        {"KVTSTART NODENUM 2 ADDNODE HOSTNAME HB PORT 32767 WITHOUT TABLESPACES", 133, "KVTSTART",
         {num(0x100, 4, 5), num(0x20c, 4, 32767), num(0x314, 4, 0)}},
        {"KVTSTART DBPARTITIONNUM 2 RESTART PORT 9", 133, "KVTSTART",
         {num(0x100, 4, 6), num(0x104, 4, 0), num(0x208, 4, 1), num(0x20c, 4, 9)}},
        {"KVTSTART ADMIN MODE", 133, "KVTSTART", {num(0x74c, 1, 1), txt(0x74d, ""), txt(0xb4e, "")}},
        {"KVTSTART ADMIN MODE USER BOB", 133, "KVTSTART", {num(0x74c, 1, 1), txt(0x74d, "BOB")}},
        {"KVTSTART ADMIN MODE GROUP ADMINS", 133, "KVTSTART", {txt(0xb4e, "ADMINS")}},
        {"KVTSTART PROFILE " + profile235, 133, "KVTSTART", {num(0x8, 4, 1), txt(0xc, profile235)}},
        {"KVTSTART REMOTE INSTANCE INST1 HOSTNAME HOSTX USER UR USING PR", 133, "KVTSTART",
         {num(0xf4f, 1, 1), txt(0xf50, "INST1"), num(0xf59, 1, 1), txt(0xf63, "HOSTX"), txt(0x1063, "UR"),
          txt(0x1464, "PR")}},
        {"KVTSTART REMOTE INST1 ADMINNODE ADM1 USER UR USING NULL", 133, "KVTSTART",
         {num(0xf59, 1, 0), txt(0xf5a, "ADM1"), txt(0xf63, ""), txt(0x1464, "")}},
    });
}

TEST_F(ClpInstanceRecords, StopClausesFillTheStopRecord) {
    // The number at 0xf8 is 0 for a plain stop, 1 for FORCE and 2 for DROP; 0xf0 tells whether a
    // node number was given at 0xf4. DROPC differs from DROP at 0xfc, with 3 instead of 2. Node -5
    // in two bytes is 65536 - 5 = 0xfffb.
    expectCases({
        {"KVTSTOP", 134, "KVTSTOP", {num(0xf8, 4, 0), num(0xfc, 4, 2), num(0xf0, 4, 0)}},
        {"KVTSTOP DROPC DBPARTITIONNUM 2", 134, "KVTSTOP",
         {num(0xf8, 4, 2), num(0xfc, 4, 3), num(0xf0, 4, 1), num(0xf4, 2, 2)}},
        {"KVTSTOP DROP NODE 1", 134, "KVTSTOP", {num(0xf8, 4, 2), num(0xfc, 4, 2), num(0xf4, 2, 1)}},
        {"KVTSTOP FORCE", 134, "KVTSTOP", {num(0xf8, 4, 1), num(0xf0, 4, 0)}},
        {"KVTSTOP FORCE NODENUM 4", 134, "KVTSTOP", {num(0xf8, 4, 1), num(0xf0, 4, 1), num(0xf4, 2, 4)}},
        {"STOP DBM DBPARTITIONNUM -5", 134, "STOP DATABASE MANAGER", {num(0xf0, 4, 1), num(0xf4, 2, 0xfffb)}},
        {"KVTSTOP PROFILE PRF", 134, "KVTSTOP", {num(0x0, 4, 1), txt(0x4, "PRF")}},
        {"KVTSTOP REMOTE INST2 HOSTNAME HY USER US USING PS", 134, "KVTSTOP",
         {num(0x100, 1, 1), num(0x101, 1, 1), txt(0x102, "INST2"), txt(0x114, "HY"), txt(0x214, "US"),
          txt(0x615, "PS")}},
        {"KVTSTOP REMOTE INST2 ADMINNODE AN USER US USING PS", 134, "KVTSTOP",
         {num(0x101, 1, 0), txt(0x10b, "AN")}},
        {"ADD NODE LIKE DBPARTITIONNUM 3", 1, "ADD NODE", {num(0x8, 4, 1), num(0xc, 2, 3)}},
        {"ADD NODENUM WITHOUT TABLESPACES", 1, "ADD NODE", {num(0x8, 4, 0)}},
    });
}

TEST_F(ClpInstanceRecords, LimitsRefuseWithTheirTexts) {
    // Names go one past their limit: an instance name has 0xf50 to 0xf58 in the start record,
    // eight characters and a terminator, so nine letters are refused. Texts 540 and 300 are the
    // ones that clp_token_to_short and clp_token_to_short_in_int report.
    expectRefusals({
        {"KVTSTART DBPARTITIONNUM 32768", 540},
        {"KVTSTART DBPARTITIONNUM 3 ADD DBPARTITIONNUM HOSTNAME H PORT 70000", 300},
        {"KVTSTART PROFILE " + std::string(236, 'P'), 463},
        {"KVTSTOP PROFILE " + std::string(236, 'P'), 463},
        {"KVTSTART NODE 1 ADDNODE HOSTNAME " + std::string(256, 'H') + " PORT 1", 270},
        {"KVTSTART NODE 1 ADDNODE HOSTNAME H PORT 1 COMPUTER " + std::string(16, 'C') + " USER U PASSWORD P", 82},
        {"KVTSTART REMOTE ABCDEFGHI HOSTNAME H USER U USING P", 290},
        {"KVTSTART REMOTE I ADMINNODE ABCDEFGHI USER U USING P", 370},
        {"KVTSTOP REMOTE I HOSTNAME H USER U USING " + std::string(19, 'W'), 430},
    });
}

TEST_F(ClpInstanceRecords, StartAndStopUsingDatabaseAreRefusedAtDatabase) {
    for (const auto& [statement, id] : {std::pair{"START USING DATABASE X", 74}, {"STOP USING DATABASE X", 75}}) {
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << statement;
        // The id is set although the statement is refused, from the words before the refusal.
        EXPECT_EQ(clp_cmd_id(), id) << statement;
        // Token 1 is the text before the refused word, so USING here places the refusal at
        // DATABASE.
        EXPECT_EQ(tokensOf(p.ca).at(1), "USING") << statement;
    }
}

TEST_F(ClpInstanceRecords, PasswordsAreBlankedInTheStatementAndARemoteUserWithoutOneIsAskedForIt) {
    // The sqlcode of this statement is not checked: the password must be gone from the text
    // whatever the parse returns.
    Parsed p = parse("KVTSTART NODE 1 RESTART COMPUTER C USER U PASSWORD SECRET1 REMOTE");
    EXPECT_EQ(statementText().find("SECRET1"), std::string::npos);
    p = parse("KVTSTOP REMOTE I HOSTNAME H USER U USING SECRET2");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // The record keeps the password while the statement loses it, so the copy has to be taken
    // before the blanking.
    EXPECT_EQ(p.text(0x615), "SECRET2");
    EXPECT_EQ(statementText().find("SECRET2"), std::string::npos);

    // REMOTE ... USER u without USING: the end of the statement asks.
    clp_set_getpw_callback(typedPassword);
    g_typed = "Typed3";
    p = parse("KVTSTART REMOTE I HOSTNAME H USER U");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x1464), "Typed3");
    p = parse("KVTSTOP REMOTE I HOSTNAME H USER U");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x615), "Typed3");
    // A typed password longer than 18 characters: -1403 without a token.
    g_typed = std::string(19, 'x');
    p = parse("KVTSTART REMOTE I HOSTNAME H USER U");
    EXPECT_EQ(p.ca.sqlcode, -1403);
    EXPECT_EQ(p.ca.sqlerrml, 0);
}

TEST_F(ClpAdminRecords, CommandsGiveTheirIdsNameTextsAndDefaults) {
    // Omitted clauses leave defaults: PING alone gives 10, 10 and 1, a missing user an empty text.
    // ALL in place of a handle list is stored as the count 0xffffffff. AT DBPARTITIONNUM keeps the
    // id 17 of DROP DATABASE and changes the name text and the number at 0x3fc. The passwords of
    // ATTACH lie 0x13 bytes apart, at 0x40a, 0x41d and 0x430, which is 18 characters and a
    // terminator.
    expectCases({
        {"ATTACH", 2, "ATTACH", {txt(0x0, ""), txt(0x9, ""), txt(0x40a, "")}},
        {"ATTACH TO INST1 USER BOB USING PW NEW NP CONFIRM NP", 2, "ATTACH",
         {txt(0x0, "INST1"), txt(0x9, "BOB"), txt(0x40a, "PW"), txt(0x41d, "NP"), txt(0x430, "NP")}},
        {"DETACH", 15, "DETACH", {}},
        {"DETACH FROM NODE", 15, "DETACH", {}},
        {"GET INSTANCE", 28, "GET INSTANCE", {}},
        {"GET CONNECTION STATE", 25, "GET CONNECTION STATE", {}},
        {"GET AUTHORIZATIONS", 24, "GET AUTHORIZATIONS", {}},
        {"QUERY CLIENT", 51, "QUERY CLIENT", {}},
        {"TERMINATE", 76, "TERMINATE", {}},
        {"QUIT", 143, "QUIT", {}},
        {"ACTIVATE DATABASE SAMPLE USER U USING P", 83, "ACTIVATE DATABASE",
         {txt(0x0, "SAMPLE"), txt(0x13, "U"), txt(0x414, "P")}},
        {"DEACTIVATE DB SAMPLE", 84, "DEACTIVATE DATABASE", {txt(0x0, "SAMPLE"), txt(0x13, "")}},
        {"MIGRATE DATABASE SAMPLE USER U USING P", 46, "MIGRATE DATABASE", {txt(0x13, "U"), txt(0x414, "P")}},
        {"RESTART DATABASE SAMPLE", 63, "RESTART DATABASE",
         {txt(0x0, "SAMPLE"), num(0x428, 4, 0), num(0x42c, 4, 0), num(0x430, 4, 0), num(0x83c, 4, 0),
          num(0x840, 4, 0)}},
        {"RESTART DB S USER U USING P WRITE RESUME", 63, "RESTART DATABASE",
         {txt(0x13, "U"), txt(0x414, "P"), num(0x840, 4, 2)}},
        {"RESTART DB S FILTERING KEY K1 (INDEX 7)", 63, "RESTART DATABASE",
         {num(0x42c, 4, 1), txt(0x434, "K1"), num(0x430, 4, 2), num(0x83c, 4, 7)}},
        {"DROP DATABASE D", 17, "DROP DATABASE", {txt(0x3e8, "D"), num(0x3fc, 2, 0)}},
        {"DROP DATABASE D AT DBPARTITIONNUM", 17, "DROP DATABASE AT NODE", {txt(0x3e8, "D"), num(0x3fc, 2, 1)}},
        {"UNQUIESCE DATABASE", 91, "UNQUIESCE DATABASE", {txt(0x0, "")}},
        {"UNQUIESCE INSTANCE INST1", 92, "UNQUIESCE INSTANCE", {txt(0x0, "INST1")}},
        {"FORCE APPLICATION ALL", 21, "FORCE APPLICATION", {num(0x0, 4, 0xffffffff), num(0x4, 4, 0)}},
        {"FORCE APPLICATIONS (7, 8) MODE ASYNC", 21, "FORCE APPLICATION",
         {num(0x0, 4, 2), num(0x4, 4, 7), num(0x8, 4, 8), num(0x4e24, 2, 0)}},
        {"SET RUNTIME DEGREE FOR (5) TO -3", 71, "SET RUNTIME DEGREE",
         {num(0x0, 4, 1), num(0x4, 4, 5), num(0x4e24, 4, 0xfffffffd)}},
        {"SET RUNTIME DEGREE FOR ALL TO 4", 71, "SET RUNTIME DEGREE", {num(0x0, 4, 0xffffffff), num(0x4e24, 4, 4)}},
        {"PING SAMPLE", 48, "PING", {num(0x14, 4, 10), num(0x18, 4, 10), num(0x1c, 4, 1)}},
        {"PING SAMPLE REQUEST 100 RESPONSE 200 3 TIMES", 48, "PING",
         {num(0x14, 4, 100), num(0x18, 4, 200), num(0x1c, 4, 3)}},
        {"REGISTER KVT SERVER IN NWBINDERY USER NWU PASSWORD NWP", 55, "REGISTER",
         {num(0x0, 2, 0), txt(0x2, "NWU"), txt(0x36, "NWP")}},
        {"DEREGISTER NWBINDERY USER NWU PASSWORD NWP", 12, "DEREGISTER", {txt(0x2, "NWU"), txt(0x36, "NWP")}},
        {"ADD DATALINKS MANAGER FOR DATABASE S USING NODE HOSTD PORT 77", 0, "ADD DATALINKS MANAGER",
         {txt(0x0, "S"), num(0x14, 4, 0), txt(0x18, "HOSTD"), num(0x11c, 4, 77), num(0x120, 4, 0),
          num(0x134, 4, 3)}},
        {"ADD DATALINKS MANAGER FOR DB S USING CLUSTER CL DLMINSTANCE DI", 0, "ADD DATALINKS MANAGER",
         {txt(0x18, "CL"), num(0x120, 4, 1), txt(0x128, "DI")}},
        {"DROP DATALINKS MANAGER FOR DATABASE S USING HOSTD", 95, "DROP DATALINKS MANAGER",
         {txt(0x0, "S"), txt(0x18, "HOSTD"), num(0x134, 4, 5)}},
        {"LIST DATALINKS MANAGERS FOR DATABASE S", 39, "LIST FILE MANAGERS", {txt(0x0, "S"), num(0x134, 4, 2)}},
    });
}

TEST_F(ClpAdminRecords, SharedFirstWordsOfOtherStatementsStillGoOnAsSql) {
    // LIST, QUERY, ADD, START, STOP and REGISTER begin no SQL statement: a
    // word after them that no command takes is the front end's syntax error.
    for (const char* statement : {"LIST T", "QUERY LOAD", "ADD X", "START HADR ON DB S", "STOP HADR ON DB S",
                                  "REGISTER X"}) {
        EXPECT_EQ(parse(statement).ca.sqlcode, -104) << statement;
    }
    // These share their first words with commands, but what follows fits none of them, so the
    // statement goes on as SQL instead of being refused.
    for (const char* statement : {"GET X Y", "DROP TABLE T",
                                  "SET SCHEMA S", "UPDATE T SET C = 1", "UPDATE COMMAND SET C = 1",
                                  "UPDATE DB SET C = 1", "UPDATE DATABASE MANAGER SET C = 1", "UPDATE ADMIN SET C = 1",
                                  "UPDATE CLI SET C = 1", "UPDATE MONITOR SET C = 1"}) {
        const Parsed p = parse(statement);
        // Zero does not mean that the SQL is valid: GET X Y passes here too.
        EXPECT_EQ(p.ca.sqlcode, 0) << statement;
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_SQL) << statement;
    }
}

TEST_F(ClpAdminRecords, SetClientFillsItsSlotsAndLeavesTheOthersUnset) {
    struct Row {
        std::string settings;
        std::vector<std::pair<uint16_t, uint16_t>> slots;  // the seven slots' type and value
    };
    // A slot that no setting filled has type 27. The value 0 alone would not show this, since
    // SYNCPOINT NONE is stored as {4, 0}.
    const std::pair<uint16_t, uint16_t> unset{27, 0};
    // A setting has its fixed slot wherever it stands in the statement: SQLRULES, type 2, goes to
    // slot 3 and DISCONNECT, type 3, to slot 1. Of two SQLRULES the later one holds, which gives
    // {2, 2}. CATALOG_DBPARTITIONNUM is stored as 65534, the 16-bit form of -2.
    const std::vector<Row> rows = {
        {"CONNECT 2 SQLRULES STD", {{1, 2}, unset, unset, {2, 2}, unset, unset, unset}},
        {"CONNECT_DBPARTITIONNUM CATALOG_DBPARTITIONNUM", {unset, unset, unset, unset, unset, {7, 65534}, unset}},
        {"CONNECT_NODE 3 ATTACH_NODE 4 DISCONNECT AUTOMATIC SYNCPOINT NONE MAX_NETBIOS_CONNECTIONS 9",
         {unset, {3, 3}, {5, 9}, unset, {4, 0}, {7, 3}, {8, 4}}},
        {"SQLRULES KVT SQLRULES STD SYNCPOINT TWOPHASE DISCONNECT EXPLICIT",
         {unset, {3, 1}, unset, {2, 2}, {4, 2}, unset, unset}},
    };
    for (const Row& row : rows) {
        const Parsed p = parse("SET CLIENT " + row.settings);
        ASSERT_EQ(p.ca.sqlcode, 0) << row.settings;
        EXPECT_EQ(clp_cmd_id(), 69);
        // The slot count lies right behind the slots, as 7 times 4 bytes is 0x1c. It is 7 even
        // when a single setting is given.
        EXPECT_EQ(p.number(0x1c, 2), 7u) << row.settings;
        for (uint32_t slot = 0; slot < 7; ++slot) {
            EXPECT_EQ(p.number(4 * slot, 2), row.slots[slot].first) << row.settings << " slot " << slot;
            EXPECT_EQ(p.number(4 * slot + 2, 2), row.slots[slot].second) << row.settings << " slot " << slot;
        }
    }
}

TEST_F(ClpAdminRecords, RestartCollectsItsPendingTablespacesInBlockZero) {
    const Parsed p = parse("RESTART DATABASE S DROP PENDING TABLESPACES (TS1, \"ts2\", T3, T4, T5, T6)");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.number(0x428, 4), 1u);
    ASSERT_EQ(p.number(0x834, 4), 6u);
    // The names are in list block 0, while the record holds their count at 0x834. They are read
    // before the refused parse at the end of the test, which may replace the block.
    const auto* block = static_cast<const uint8_t*>(clp_block_data(0));
    ASSERT_NE(block, nullptr);
    const char* names[] = {"TS1", "ts2", "T3", "T4", "T5", "T6"};
    for (uint32_t i = 0; i < 6; ++i) {
        // An entry has 24 bytes with the name from byte 4 on. That leaves 20, enough for 18
        // characters and the terminator; a name of 19 is refused below.
        const uint8_t* entry = clp_list_element(0, 24, i);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_STREQ(reinterpret_cast<const char*>(entry + 4), names[i]);
    }
    EXPECT_EQ(parse("RESTART DATABASE S DROP PENDING TABLESPACE (" + std::string(19, 'T') + ")").ca.sqlcode, -104);
}

TEST_F(ClpAdminRecords, HandleListsKeepAtMost5000Handles) {
    std::string list = "(1";
    for (int i = 2; i <= 5001; ++i) list += "," + std::to_string(i);
    list += ")";
    Parsed p = parse("FORCE APPLICATION " + list);
    ASSERT_EQ(p.ca.sqlcode, 0);
    // A list that is too long is no error: the 5001st handle is dropped and the count says 5000.
    EXPECT_EQ(p.number(0x0, 4), 5000u);
    EXPECT_EQ(p.number(0x4 + 4 * 4999, 4), 5000u);
    // The handles end at 0x4 + 4 * 5000 = 0x4e24, where this field begins. A 5001st handle stored
    // in the array would land here, so the zero shows that it was not.
    EXPECT_EQ(p.number(0x4e24, 2), 0u);
    p = parse("SET RUNTIME DEGREE FOR " + list + " TO 2");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.number(0x0, 4), 5001u);
    EXPECT_EQ(p.number(0x4e24, 4), 2u);
    // Handles are read as unsigned numbers, so a sign is refused just like a trailing letter.
    expectRefusals({{"FORCE APPLICATION (-1)", 700}, {"FORCE APPLICATION (1X)", 700}});
}

TEST_F(ClpAdminRecords, LimitsRefuseWithTheirTexts) {
    // The text number shows which conversion refused: 360 for a signed int, as with 2147483648,
    // 700 for an unsigned one, as with 1.5, and 720 for 16 bits, as with 65536. A host name that
    // is too long gives 370 after NODE but 270 after USING alone.
    expectRefusals({
        {"ATTACH TO ABCDEFGHI", 290},
        {"UNQUIESCE INSTANCE ABCDEFGHI", 290},
        {"ACTIVATE DATABASE ABCDEFGHI", 100},
        {"PING S REQUEST 1X", 360},
        {"PING S 1.5 TIMES", 700},
        {"SET CLIENT CONNECT 65536", 720},
        {"SET RUNTIME DEGREE FOR ALL TO 2147483648", 360},
        {"REGISTER NWBINDERY USER " + std::string(49, 'U'), 710},
        {"RESTART DATABASE S FILTERING KEY " + std::string(1024, 'K') + " (TABLE 1)", 262},
        {"ADD DATALINKS MANAGER FOR DATABASE S USING NODE " + std::string(258, 'H') + " PORT 1", 370},
        {"DROP DATALINKS MANAGER FOR DATABASE S USING " + std::string(258, 'H'), 270},
    });
}

TEST_F(ClpAdminRecords, PasswordClausesBlankThePasswordAndPromptForAMissingOne) {
    Parsed p = parse("ACTIVATE DATABASE S USER U USING HIDDEN1");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(statementText().find("HIDDEN1"), std::string::npos);
    // A password of 19 characters: -1403 with the user as its token.
    p = parse("RESTART DATABASE S USER JOE USING " + std::string(19, 'P'));
    EXPECT_EQ(p.ca.sqlcode, -1403);
    // Here the report names the user, unlike the -1403 for a password typed at the prompt of a
    // remote start, which has no token.
    EXPECT_EQ(tokensOf(p.ca).at(0), "JOE");

    clp_set_getpw_callback(typedPassword);
    g_typed = "Typed4";
    p = parse("ATTACH TO INST1 USER BOB");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // The typed answer lands in the field that a USING clause would have filled.
    EXPECT_EQ(p.text(0x40a), "Typed4");
    p = parse("REGISTER NWBINDERY USER NWU");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x36), "Typed4");
    // CHANGE PASSWORD asks three times; the same text each time is consistent.
    p = parse("ATTACH TO INST1 USER BOB CHANGE PASSWORD");
    ASSERT_EQ(p.ca.sqlcode, 0);
    // These are the fields that NEW and CONFIRM fill when the passwords are written out, so both
    // forms leave the same record.
    EXPECT_EQ(p.text(0x41d), "Typed4");
    EXPECT_EQ(p.text(0x430), "Typed4");
}

}  // namespace
