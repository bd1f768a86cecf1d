// The health monitor's commands through the parse-only entry, with the
// health registry library in the install: GET HEALTH SNAPSHOT, the
// indicator names, GET, RESET and UPDATE ALERT CONFIGURATION with their
// entries, and the contacts, groups and notification list with theirs.
#include <cstring>

#include "ClpRecordRows.h"
#include "clpactions.h"
#include "clpcommands.h"
#include "targetpaths.h"

namespace {

using clptest::numberAt;
using clptest::Parsed;
using clptest::RecordRow;
using clptest::RefusedRow;
using clptest::textAt;
using clptest::tokensOf;

// The registry's ids of the names that the tests use.
constexpr int32_t kLogUse = 1002, kLockWaits = 1003, kSpaceUse = 2002;

// Copies the four bytes instead of casting the pointer, so a field needs no alignment. The result
// is unsigned, which is why the tests cast negative codes before comparing: -2 is read here as
// 4294967294.
uint32_t word(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}
// Reads up to the first zero byte, so the field must be terminated. An unused field that holds
// only zeros gives an empty string.
std::string text(const uint8_t* at) { return reinterpret_cast<const char*>(at); }

class ClpHealth : public clptest::RecordTest {
protected:
    // Naming the registry library here puts it in the install, and the indicator names below
    // resolve through it. ClpHealthRegistryMissing derives from RecordTest directly and leaves it
    // out.
    ClpHealth() : RecordTest({KVTHREG_LIBRARY}) {}
    // Entry `index` of the list in `slot`; the test fails without it.
    const uint8_t* entry(int slot, uint32_t size, uint32_t index) {
        // The lists are shared state, not part of a Parsed, so this reads what they hold at the
        // moment of the call. The tests therefore read a statement's entries before they parse the
        // next one. `size` is the distance between entries and must be the size the command uses
        // for that slot.
        const uint8_t* e = clp_list_element(slot, size, index);
        EXPECT_NE(e, nullptr) << "slot " << slot << " entry " << index;
        // The caller goes on reading at fixed offsets after a failure, so it gets zeros instead of
        // a null pointer. The block must be at least as long as the largest entry, which is 2040
        // bytes in the ADD ACTION list. EXPECT is used above because ASSERT cannot stand in a
        // function that returns a value.
        static const uint8_t kNone[2048] = {};
        return e ? e : kNone;
    }
};

class ClpHealthRecords : public ClpHealth {};

TEST_F(ClpHealthRecords, TheSnapshotsRequestsAndPartition) {
    // The word at 0x4 counts the requests, which start at 0xc and lie 44 bytes apart with the name
    // 4 bytes in. FOR ALL ON sample makes two: types at 0xc and 0x38, names at 0x10 and 0x3c. The
    // partition at 0x8c is -1 when none is given and -2 for GLOBAL; 0x90 becomes 1 with SHOW
    // DETAIL.
    const RecordRow rows[] = {
        {"GET HEALTH SNAPSHOT FOR DBM", CLP_CMD_GET_HEALTH_SNAPSHOT, "GET HEALTH SNAPSHOT",
         {numberAt(0x4, 4, 1), numberAt(0xc, 4, 1), numberAt(0x8c, 2, -1), numberAt(0x90, 4, 0)}},
        {"GET HEALTH SNAPSHOT FOR DATABASE MANAGER SHOW DETAIL", CLP_CMD_GET_HEALTH_SNAPSHOT, "GET HEALTH SNAPSHOT",
         {numberAt(0x4, 4, 1), numberAt(0xc, 4, 1), numberAt(0x90, 4, 1)}},
        {"GET HEALTH SNAPSHOT FOR DBM GLOBAL", CLP_CMD_GET_HEALTH_SNAPSHOT, "GET HEALTH SNAPSHOT",
         {numberAt(0x8c, 2, -2)}},
        {"GET HEALTH SNAPSHOT FOR ALL DATABASES AT DBPARTITIONNUM 3", CLP_CMD_GET_HEALTH_SNAPSHOT,
         "GET HEALTH SNAPSHOT", {numberAt(0x4, 4, 1), numberAt(0xc, 4, 9), numberAt(0x8c, 2, 3)}},
        {"GET HEALTH SNAPSHOT FOR ALL ON sample", CLP_CMD_GET_HEALTH_SNAPSHOT, "GET HEALTH SNAPSHOT",
         {numberAt(0x4, 4, 2), numberAt(0xc, 4, 2), textAt(0x10, "sample"), numberAt(0x38, 4, 13),
          textAt(0x3c, "sample")}},
        {"GET HEALTH SNAPSHOT FOR DB ON s AT NODE 2", CLP_CMD_GET_HEALTH_SNAPSHOT, "GET HEALTH SNAPSHOT",
         {numberAt(0x4, 4, 1), numberAt(0xc, 4, 2), textAt(0x10, "s"), numberAt(0x8c, 2, 2)}},
        {"GET HEALTH SNAPSHOT FOR TABLESPACES ON s AT NODENUM -5", CLP_CMD_GET_HEALTH_SNAPSHOT,
         "GET HEALTH SNAPSHOT", {numberAt(0xc, 4, 13), textAt(0x10, "s"), numberAt(0x8c, 2, -5)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
    // The partition is a signed two-byte field, so 40000 is above its maximum of 32767 and must be
    // refused, not wrapped to a negative number. A negative number that fits, such as the -5
    // above, is accepted.
    expectRefused({"GET HEALTH SNAPSHOT FOR DBM AT DBPARTITIONNUM 40000", CLP_TEXT_SHORT});
}

TEST_F(ClpHealthRecords, AKnownIndicatorStoresItsIdAndAnUnknownOneRunsNothing) {
    // The lookup ignores case, so Tablespace.Space_Use finds 2002, and the quotes of a delimited
    // name are not part of what is looked up.
    const RecordRow rows[] = {
        {"GET DESCRIPTION FOR HEALTH INDICATOR database.log_use", CLP_CMD_GET_DESCRIPTION,
         "GET DESCRIPTION FOR HEALTH INDICATOR", {numberAt(0x0, 4, kLogUse)}},
        {"GET RECOMMENDATIONS FOR HEALTH INDICATOR Tablespace.Space_Use", CLP_CMD_GET_RECOMMENDATIONS,
         "GET RECOMMENDATIONS FOR HEALTH INDICATOR", {numberAt(0x0, 4, kSpaceUse)}},
        {"GET DESCRIPTION FOR HEALTH INDICATOR \"database.lock_waits\"", CLP_CMD_GET_DESCRIPTION,
         "GET DESCRIPTION FOR HEALTH INDICATOR", {numberAt(0x0, 4, kLockWaits)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);

    // An unknown name ends with -22007 and carries the name as its only token. The USING clause of
    // UPDATE ALERT CFG gives the same report.
    const Parsed unknown = parse("GET DESCRIPTION FOR HEALTH INDICATOR db.no_such_thing");
    EXPECT_EQ(unknown.ca.sqlcode, -22007);
    EXPECT_EQ(tokensOf(unknown.ca), (std::vector<std::string>{"db.no_such_thing"}));
    const Parsed inAlert = parse("UPDATE ALERT CFG FOR DBM USING nothing.known SET ALARM 1");
    EXPECT_EQ(inAlert.ca.sqlcode, -22007);
    EXPECT_EQ(tokensOf(inAlert.ca), (std::vector<std::string>{"nothing.known"}));
    // A name of 129 characters is refused for its length with 7608, not reported as an unknown
    // indicator.
    expectRefused({"GET DESCRIPTION FOR HEALTH INDICATOR " + std::string(129, 'n'), 7608});
}

// Without the library the parse ends with result 1 and no message of the
// action's own: the report is the parse's result.
class ClpHealthRegistryMissing : public clptest::RecordTest {};

TEST_F(ClpHealthRegistryMissing, TheParseEndsWithItsResult) {
    // The registry knows this name, as the fixture with the library shows by storing 1002 for it.
    // The different outcome therefore comes from the library's absence and not from the name.
    const Parsed p = parse("GET DESCRIPTION FOR HEALTH INDICATOR database.log_use");
    EXPECT_EQ(p.ca.sqlcode, 1);
    EXPECT_EQ(tokensOf(p.ca), (std::vector<std::string>{""}));
    // The id field stays zero, so no indicator is taken from the failed lookup.
    EXPECT_EQ(p.number(0x0, 4), 0u);
}

class ClpHealthAlertRecords : public ClpHealth {};

TEST_F(ClpHealthAlertRecords, TheObjectsTypesAndFields) {
    // The object type is 0 for the manager, 1 to 3 for one named object and 1001 to 1003 for the
    // plural forms. GET keeps it at 0x4, after the DEFAULT flag; RESET and UPDATE keep it at 0x0.
    // RESET has neither that flag nor the entry count, so its names lie 8 bytes lower: 0xc becomes
    // 0x4 and 0x314 becomes 0x30c. A plain table space name is folded to upper case and a quoted
    // one kept, while database and container names stay as typed.
    const RecordRow rows[] = {
        {"GET ALERT CFG FOR DBM", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x0, 4, 0), numberAt(0x4, 4, 0), numberAt(0x8, 4, 0)}},
        {"GET ALERT CONFIGURATION FOR DATABASE MANAGER", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x4, 4, 0)}},
        {"GET ALERT CONFIG FOR DATABASES DEFAULT", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x0, 4, 1), numberAt(0x4, 4, 1001)}},
        {"GET ALERT CFG FOR TABLESPACES", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION", {numberAt(0x4, 4, 1002)}},
        {"GET ALERT CFG FOR CONTAINERS", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION", {numberAt(0x4, 4, 1003)}},
        {"GET ALERT CFG FOR DATABASE ON sample", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x4, 4, 1), textAt(0x314, "sample"), numberAt(0x0, 4, 0)}},
        {"GET ALERT CFG FOR TABLESPACE ts1 ON sample", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x4, 4, 2), textAt(0xc, "TS1"), textAt(0x314, "sample")}},
        {"GET ALERT CFG FOR CONTAINER /data/c0 FOR ts1 ON sample", CLP_CMD_GET_ALERT_CFG, "GET ALERT CONFIGURATION",
         {numberAt(0x4, 4, 3), textAt(0x8f, "/data/c0"), textAt(0xc, "TS1"), textAt(0x314, "sample")}},
        {"RESET ALERT CFG FOR CONTAINER c0 FOR ts1 ON s", CLP_CMD_RESET_ALERT_CFG, "RESET ALERT CONFIGURATION",
         {numberAt(0x0, 4, 3), textAt(0x87, "c0"), textAt(0x4, "TS1"), textAt(0x30c, "s")}},
        {"RESET ALERT CFG FOR DBM", CLP_CMD_RESET_ALERT_CFG, "RESET ALERT CONFIGURATION", {numberAt(0x0, 4, 0)}},
        {"UPDATE ALERT CFG FOR TABLESPACE \"Ts\" ON s USING tablespace.space_use SET SENSITIVITY 30",
         CLP_CMD_UPDATE_ALERT_CFG, "UPDATE ALERT CONFIGURATION",
         {numberAt(0x0, 4, 2), textAt(0x3f, "Ts"), textAt(0x2c, "s"), numberAt(0x4, 4, kSpaceUse), numberAt(0x8, 4, 1),
          numberAt(0x18, 4, 1), numberAt(0x348, 4, 0)}},
        {"UPDATE ALERT CFG FOR CONTAINER c0 FOR ts ON s USING container.state SET ACTIONSENABLED YES",
         CLP_CMD_UPDATE_ALERT_CFG, "UPDATE ALERT CONFIGURATION",
         {numberAt(0x0, 4, 3), textAt(0xc2, "c0"), textAt(0x3f, "TS")}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
    // DEFAULT is taken after DATABASES above but refused after one database named with ON. The
    // next two statements are refused for names that are too long, each object kind with its own
    // number.
    expectRefused({"GET ALERT CFG FOR DATABASE ON sample DEFAULT", CLP_TEXT_NONE});
    expectRefused({"GET ALERT CFG FOR TABLESPACE " + std::string(19, 't') + " ON s", 600});
    expectRefused({"GET ALERT CFG FOR CONTAINER " + std::string(257, 'c') + " FOR t ON s", 85});
}

TEST_F(ClpHealthAlertRecords, GetUsingNamesMakeTheirEntriesInOrder) {
    const Parsed p = parse("GET ALERT CFG FOR TABLESPACES USING tablespace.space_use, tablespace.state");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    // The count must hold before the entries are read, so a mismatch ends the test here.
    ASSERT_EQ(p.number(0x8, 4), 2u);
    const uint8_t* first = entry(0, 52, 0);
    const uint8_t* second = entry(0, 52, 1);
    EXPECT_EQ(word(first), static_cast<uint32_t>(kSpaceUse));
    EXPECT_EQ(word(second), 2001u);
    // The parse fills in only the id; the other 48 bytes of each entry stay zero. The OR is zero
    // only when both bytes are, so one check covers both entries.
    for (int i = 4; i < 52; ++i) ASSERT_EQ(first[i] | second[i], 0) << "byte " << i;
}

TEST_F(ClpHealthAlertRecords, SetItemsMakeValueEntries) {
    const Parsed p = parse(
        "UPDATE ALERT CFG FOR DATABASES USING database.log_use SET ALARM 90, WARNING -80, SENSITIVITY 4294967295, "
        "ACTIONSENABLED YES, THRESHOLDSCHECKED NO");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    // 0x8 counts the SET items and 0x18 the entries of slot 0. They agree here, but attributes of
    // UPDATE ACTION go into the same slot and raise only the second count.
    EXPECT_EQ(p.number(0x8, 4), 5u);
    EXPECT_EQ(p.number(0x18, 4), 5u);
    // The kinds are 0 for ALARM, 1 for WARNING, 2 for SENSITIVITY, 3 for ACTIONSENABLED and 4 for
    // THRESHOLDSCHECKED. Thresholds take eight bytes and the others four.
    struct Expected {
        uint32_t kind;
        int64_t value;
        uint32_t width;
    } const expected[] = {{0, 90, 8}, {1, -80, 8}, {2, 4294967295, 4}, {3, 1, 4}, {4, 0, 4}};
    for (uint32_t i = 0; i < 5; ++i) {
        const uint8_t* e = entry(0, 272, i);
        EXPECT_EQ(word(e), expected[i].kind);
        EXPECT_EQ(word(e + 4), 0u);
        int64_t value = 0;
        // Copying only the item's width into a zeroed variable keeps a four-byte 4294967295
        // positive instead of turning it into -1. The -80 needs all eight bytes to keep its sign.
        std::memcpy(&value, e + 8, expected[i].width);
        EXPECT_EQ(value, expected[i].value) << "entry " << i;
    }
    // Digits followed by a letter are no number, and SENSITIVITY takes no sign although WARNING
    // accepts -80 above. The switches take a keyword, so MAYBE does not parse.
    const RefusedRow refused[] = {
        {"UPDATE ALERT CFG FOR DBM USING instance.state SET ALARM 9x", CLP_TEXT_CANONICAL},
        {"UPDATE ALERT CFG FOR DBM USING instance.state SET SENSITIVITY -1", CLP_TEXT_CANONICAL},
        {"UPDATE ALERT CFG FOR DBM USING instance.state SET ACTIONSENABLED MAYBE", CLP_TEXT_NONE},
    };
    for (const RefusedRow& row : refused) expectRefused(row);
}

TEST_F(ClpHealthAlertRecords, UpdateActionEntriesCountTheirAttributes) {
    const Parsed p = parse(
        "UPDATE ALERT CFG FOR DBM USING instance.state UPDATE ACTION SCRIPT /s/run.sh ON WARNING SET SCRIPTTYPE OS, "
        "WORKINGDIR /tmp, TASK t1 ON ATTENTION 7 SET USERID u1, PASSWORD secret");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    // 0x348 tells the clauses apart: 0 in the SET statement, 1 here and 3 for ADD ACTION.
    EXPECT_EQ(p.number(0x348, 4), 1u);
    ASSERT_EQ(p.number(0xc, 4), 2u);
    // An action entry holds its kind (32768 for a script, 16384 for a task), the number of its
    // attributes, its condition and its name. ATTENTION stores the state number given, here 7,
    // while the named conditions are negative: -1 for ALLALERT, -2 for WARNING and -3 for ALARM.
    const uint8_t* script = entry(1, 276, 0);
    const uint8_t* task = entry(1, 276, 1);
    EXPECT_EQ(word(script), 32768u);
    EXPECT_EQ(word(script + 4), 2u);
    EXPECT_EQ(word(script + 8), static_cast<uint32_t>(-2));
    EXPECT_EQ(text(script + 0xc), "/s/run.sh");
    EXPECT_EQ(word(task), 16384u);
    EXPECT_EQ(word(task + 4), 2u);
    EXPECT_EQ(word(task + 8), 7u);
    EXPECT_EQ(text(task + 0xc), "t1");
    // The attributes of all actions stand in one list in statement order, so an action's share is
    // found by adding up the counts before it. The script owns entries 0 and 1 and the task owns 2
    // and 3, which makes four.
    ASSERT_EQ(p.number(0x18, 4), 4u);
    EXPECT_EQ(p.number(0x8, 4), 0u) << "attributes are not SET items";
    EXPECT_EQ(word(entry(0, 272, 0)), 0u);
    // SCRIPTTYPE OS is stored as the number 32770 where the other attributes checked here hold
    // text.
    EXPECT_EQ(word(entry(0, 272, 0) + 8), 32770u);
    EXPECT_EQ(text(entry(0, 272, 1) + 8), "/tmp");
    EXPECT_EQ(word(entry(0, 272, 3)), 5u);
    EXPECT_EQ(text(entry(0, 272, 3) + 8), "secret");
    // The entry keeps the real password because the command needs it, but the kept statement text
    // must not show it.
    EXPECT_EQ(std::string(clp_cmd_text).find("secret"), std::string::npos) << clp_cmd_text;

    // The terminator is one character, so "ab" is refused with 7606. WORKINGDIR is accepted for a
    // script above but not for a task, and a state number may not have trailing letters.
    const RefusedRow refused[] = {
        {"UPDATE ALERT CFG FOR DBM USING instance.state UPDATE ACTION SCRIPT s ON ALARM SET TERMCHAR ab", 7606},
        {"UPDATE ALERT CFG FOR DBM USING instance.state UPDATE ACTION SCRIPT s ON ALARM SET CMDLINEPARMS " +
             std::string(201, 'p'), 7607},
        {"UPDATE ALERT CFG FOR DBM USING instance.state UPDATE ACTION TASK t ON ALARM SET WORKINGDIR /w", CLP_TEXT_NONE},
        {"UPDATE ALERT CFG FOR DBM USING instance.state UPDATE ACTION SCRIPT s ON ATTENTION 7x SET SYSTEM h", CLP_TEXT_CANONICAL},
    };
    for (const RefusedRow& row : refused) expectRefused(row);
}

TEST_F(ClpHealthAlertRecords, DeleteAndAddActionEntries) {
    Parsed p = parse(
        "UPDATE ALERT CFG FOR DBM USING instance.state DELETE ACTION SCRIPT s1 ON ALLALERT, TASK t2 ON ALARM");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    ASSERT_EQ(p.number(0x10, 4), 2u);
    // A delete entry has no attribute count, so the condition is at 4 and the name at 8, and the
    // entry is four bytes shorter than one of UPDATE ACTION.
    EXPECT_EQ(word(entry(2, 272, 0)), 32768u);
    EXPECT_EQ(word(entry(2, 272, 0) + 4), static_cast<uint32_t>(-1));
    EXPECT_EQ(text(entry(2, 272, 0) + 8), "s1");
    EXPECT_EQ(word(entry(2, 272, 1)), 16384u);
    EXPECT_EQ(word(entry(2, 272, 1) + 4), static_cast<uint32_t>(-3));

    p = parse(
        "UPDATE ALERT CFG FOR DBM USING instance.state ADD ACTION SCRIPT /s/a.clp TYPE KVT STMT TERM CHAR ; "
        "WORKING DIRECTORY /w ON WARNING ON host1 USER u1 USING pw1, TASK t9 ON ATTENTION 12 USER u2 USING pw2, "
        "SCRIPT b.sh TYPE OS COMMAND LINE PARAMETERS \"-x 1\" WORKING DIRECTORY /v ON ALARM USER u3 USING pw3");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    EXPECT_EQ(p.number(0x348, 4), 3u);
    ASSERT_EQ(p.number(0x14, 4), 3u);
    // Both kinds of added action use entries of 2040 bytes, but the first word decides the layout
    // of the rest. A script has its name at 0xc and its condition at 8; a task has them at 4 and
    // 0x10c. User and password are at 0x2e1 and 0x6e2 in a script and at 0x110 and 0x511 in a
    // task, so the kind must be read before any other offset is used.
    const uint8_t* a = entry(3, 2040, 0);
    EXPECT_EQ(word(a), 32768u);
    EXPECT_EQ(word(a + 4), 32769u);
    EXPECT_EQ(word(a + 8), static_cast<uint32_t>(-2));
    EXPECT_EQ(text(a + 0xc), "/s/a.clp");
    EXPECT_EQ(text(a + 0x111), "/w");
    // The next field starts two bytes later, which leaves room for one character and its
    // terminating zero. That is why a longer TERM CHAR is refused below.
    EXPECT_EQ(text(a + 0x2df), ";");
    EXPECT_EQ(text(a + 0x2e1), "u1");
    EXPECT_EQ(text(a + 0x6e2), "pw1");
    EXPECT_EQ(text(a + 0x6f5), "host1");
    const uint8_t* t = entry(3, 2040, 1);
    EXPECT_EQ(word(t), 16384u);
    EXPECT_EQ(text(t + 0x4), "t9");
    EXPECT_EQ(word(t + 0x10c), 12u);
    EXPECT_EQ(text(t + 0x110), "u2");
    EXPECT_EQ(text(t + 0x511), "pw2");
    const uint8_t* b = entry(3, 2040, 2);
    EXPECT_EQ(word(b + 4), 32770u);
    // The quotes are removed and the blank inside them is kept, so the parameters arrive as one
    // string.
    EXPECT_EQ(text(b + 0x216), "-x 1");
    for (const char* pw : {"pw1", "pw2", "pw3"})
        EXPECT_EQ(std::string(clp_cmd_text).find(pw), std::string::npos) << pw;

    const RefusedRow refused[] = {
        {"UPDATE ALERT CFG FOR DBM USING instance.state ADD ACTION SCRIPT s TYPE KVT TERM CHAR ab WORKING DIRECTORY /w "
         "ON ALARM USER u USING p", 7606},
        {"UPDATE ALERT CFG FOR DBM USING instance.state ADD ACTION TASK " + std::string(261, 't') +
             " ON ALARM USER u USING p", 7605},
    };
    for (const RefusedRow& row : refused) expectRefused(row);
}

class ClpHealthContactRecords : public ClpHealth {};

TEST_F(ClpHealthContactRecords, ContactsAndTheirFlags) {
    // The type is 0 for EMAIL and 1 for PAGE, and the page length stays 0 when none is given.
    // UPDATE CONTACT also sets one byte for each USING item from 0x153 to 0x156, so an item left
    // out can be told from one given as zero or empty. DESCRIPTION alone sets only 0x156; the
    // other three items together set the first three.
    const RecordRow rows[] = {
        {"ADD CONTACT joe TYPE EMAIL ADDRESS joe@example.org DESCRIPTION 'night shift'", CLP_CMD_ADD_CONTACT,
         "ADD CONTACT",
         {numberAt(0x0, 4, 0), numberAt(0x4, 4, 0), textAt(0x8, "joe"), textAt(0x89, "joe@example.org"),
          textAt(0xee, "night shift")}},
        {"ADD CONTACT p1 TYPE PAGE ADDRESS 5550100", CLP_CMD_ADD_CONTACT, "ADD CONTACT",
         {numberAt(0x0, 4, 1), numberAt(0x4, 4, 0), textAt(0xee, "")}},
        {"ADD CONTACT p1 TYPE PAGE MAXIMUM PAGE LENGTH 160 ADDRESS 5550100", CLP_CMD_ADD_CONTACT, "ADD CONTACT",
         {numberAt(0x0, 4, 1), numberAt(0x4, 4, 160)}},
        {"ADD CONTACT p1 TYPE PAGE MAX LEN 80 ADDRESS a", CLP_CMD_ADD_CONTACT, "ADD CONTACT", {numberAt(0x4, 4, 80)}},
        {"UPDATE CONTACT joe USING ADDRESS j@example.org, TYPE PAGE, MAXPAGELEN 50", CLP_CMD_UPDATE_CONTACT,
         "UPDATE CONTACT",
         {textAt(0x8, "joe"), textAt(0x89, "j@example.org"), numberAt(0x0, 4, 1), numberAt(0x4, 4, 50),
          numberAt(0x153, 1, 1), numberAt(0x154, 1, 1), numberAt(0x155, 1, 1), numberAt(0x156, 1, 0)}},
        {"UPDATE CONTACT joe USING DESCRIPTION d", CLP_CMD_UPDATE_CONTACT, "UPDATE CONTACT",
         {textAt(0xee, "d"), numberAt(0x153, 1, 0), numberAt(0x154, 1, 0), numberAt(0x155, 1, 0), numberAt(0x156, 1, 1)}},
        {"DROP CONTACT joe", CLP_CMD_DROP_CONTACT, "DROP CONTACT", {textAt(0x0, "joe")}},
        {"DROP CONTACTGROUP g", CLP_CMD_DROP_CONTACTGROUP, "DROP CONTACTGROUP", {textAt(0x0, "g")}},
        {"GET CONTACTGROUP g", CLP_CMD_GET_CONTACTGROUP, "GET CONTACTGROUP", {textAt(0x0, "g")}},
        {"GET CONTACTS", CLP_CMD_GET_CONTACTS, "GET CONTACTS", {}},
        {"GET CONTACTGROUPS", CLP_CMD_GET_CONTACTGROUPS, "GET CONTACTGROUPS", {}},
        {"GET HEALTH NOTIFICATION CONTACT LIST", CLP_CMD_GET_HEALTH_NOTIFICATION, "GET HEALTH NOTIFICATION", {}},
        {"GET NOTIFICATION LIST", CLP_CMD_GET_HEALTH_NOTIFICATION, "GET HEALTH NOTIFICATION", {}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
    // The texts here are one character longer than their fields take. A page length may not be
    // negative, and 4294967296 is one more than its four bytes can hold.
    const RefusedRow refused[] = {
        {"ADD CONTACT " + std::string(129, 'c') + " TYPE EMAIL ADDRESS a", 7600},
        {"ADD CONTACT c TYPE EMAIL ADDRESS " + std::string(101, 'a'), 7601},
        {"ADD CONTACT c TYPE EMAIL ADDRESS a DESCRIPTION " + std::string(101, 'd'), 7602},
        {"ADD CONTACT c TYPE PAGE MAX LEN -1 ADDRESS a", CLP_TEXT_CANONICAL},
        {"DROP CONTACTGROUP " + std::string(129, 'g'), 7603},
        {"UPDATE CONTACT c USING MAXPAGELEN 4294967296", CLP_TEXT_CANONICAL},
    };
    for (const RefusedRow& row : refused) expectRefused(row);
    // The longest texts that fit, with their terminating zeros, end just before the next field:
    // 0x8 plus 129 bytes is 0x89, and 0x89 plus 101 bytes is 0xee.
    expectRecord({"ADD CONTACT " + std::string(128, 'c') + " TYPE EMAIL ADDRESS " + std::string(100, 'a'),
                  CLP_CMD_ADD_CONTACT, "ADD CONTACT",
                  {textAt(0x8, std::string(128, 'c')), textAt(0x89, std::string(100, 'a'))}});
}

TEST_F(ClpHealthContactRecords, GroupMembersAndTheNotificationList) {
    Parsed p = parse("ADD CONTACTGROUP g CONTACT a, GROUP b, CONTACT c DESCRIPTION 'on call'");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    EXPECT_EQ(p.text(0x4), "g");
    EXPECT_EQ(p.text(0x85), "on call");
    ASSERT_EQ(p.number(0x0, 4), 3u);
    // The first word of a member is 0 for a contact and 1 for a group, and its name follows at 4.
    const uint32_t types[] = {0, 1, 0};
    const char* names[] = {"a", "b", "c"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(word(entry(0, 136, i)), types[i]);
        EXPECT_EQ(text(entry(0, 136, i) + 4), names[i]);
    }
    // Members must be separated by commas; a second one without a comma is refused.
    expectRefused({"ADD CONTACTGROUP g CONTACT a GROUP b", CLP_TEXT_NONE});

    p = parse("UPDATE CONTACTGROUP g ADD CONTACT a, DROP GROUP b, ADD CONTACT c");
    ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
    EXPECT_EQ(p.text(0xc), "g");
    // Added members go to slot 1 and are counted at 0x0; dropped ones go to slot 2 and are counted
    // at 0x4. Each list keeps its own order, so c, the third item of the statement, is entry 1 of
    // the added ones.
    EXPECT_EQ(p.number(0x0, 4), 2u);
    EXPECT_EQ(p.number(0x4, 4), 1u);
    EXPECT_EQ(text(entry(1, 136, 0) + 4), "a");
    EXPECT_EQ(text(entry(1, 136, 1) + 4), "c");
    EXPECT_EQ(word(entry(2, 136, 0)), 1u);
    EXPECT_EQ(text(entry(2, 136, 0) + 4), "b");
    // The number depends on which name is too long: 7600 for the group being updated and 7603 for
    // a group named as a member.
    expectRefused({"UPDATE CONTACTGROUP " + std::string(129, 'g') + " ADD CONTACT a", 7600});
    expectRefused({"UPDATE CONTACTGROUP g ADD GROUP " + std::string(129, 'g'), 7603});

    // Both spellings must give the same command id, name and entries. Unlike a contact group, this
    // command keeps adds and drops in one list, so each entry has two words before its name and is
    // 140 bytes long instead of 136. ADD CONTACT stores 0 and 0, DROP GROUP 1 and 1.
    for (const char* statement : {"UPDATE NOTIFICATION LIST ADD CONTACT a, DROP GROUP b",
                                  "UPDATE HEALTH NOTIFICATION CONTACT LIST ADD CONTACT a, DROP GROUP b"}) {
        // The checks are the same for both spellings, so the trace is what tells which one failed.
        SCOPED_TRACE(statement);
        p = parse(statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << clptest::screen();
        EXPECT_EQ(clp_cmd_id(), CLP_CMD_UPDATE_NOTIFICATION_LIST);
        EXPECT_EQ(std::string(cmd_name), "UPDATE NOTIFICATION LIST");
        ASSERT_EQ(p.number(0x0, 4), 2u);
        EXPECT_EQ(word(entry(0, 140, 0)), 0u);
        EXPECT_EQ(word(entry(0, 140, 0) + 4), 0u);
        EXPECT_EQ(text(entry(0, 140, 0) + 8), "a");
        EXPECT_EQ(word(entry(0, 140, 1)), 1u);
        EXPECT_EQ(word(entry(0, 140, 1) + 4), 1u);
        EXPECT_EQ(text(entry(0, 140, 1) + 8), "b");
    }
}

}  // namespace
