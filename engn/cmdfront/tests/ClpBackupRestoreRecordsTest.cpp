// The records of BACKUP, RESTORE, ROLLFORWARD, the history commands, the
// tape commands, the in-doubt lists and SET WRITE through the parse-only
// entry, with the media, buffer and compression clauses they share and
// their attached lists (table spaces, targets, overflow log paths).
#include <cstring>

#include "ClpUtilityParse.h"
#include "clpfront.h"
#include "kvtfault.h"

namespace {

using clptest::Case;
using clptest::num;
using clptest::Parsed;
using clptest::Refusal;
using clptest::txt;

// Command ids as the parser reports them. LIST BACKUP and the LIST HISTORY forms share id 36, so
// their rows differ by name text and by the operation code at 0x174.
constexpr int32_t kBackup = 3, kRestore = 64, kRollforward = 66, kHistory = 36;
const char kBackupName[] = "BACKUP DATABASE", kRestoreName[] = "RESTORE DATABASE";

// The three fixtures add nothing to ClpUtilityParse; they group the tests under separate suite
// names.
class ClpMediaClauses : public clptest::ClpUtilityParse {};
class ClpBackupRestore : public clptest::ClpUtilityParse {};
class ClpTape : public clptest::ClpUtilityParse {};

// BACKUP and RESTORE keep the same clause at different offsets: the media letter is at 0x46c in
// one and 0x760 in the other, BUFFER at 0x420 and 0x428. The first two rows therefore also check
// that the other command's offset stays 0. An options text has its length beside it: "a b c" gives
// 5 at 0xc90.
TEST_F(ClpMediaClauses, EachClauseLandsAtItsCommandsOffsets) {
    const std::string lib255(255, 'l');
    expectCases({
        {"BACKUP DB sample USE XBSA", kBackup, kBackupName, {num(0x46c, 1, 'X'), num(0x470, 4, 0), num(0x760, 1, 0)}},
        {"RESTORE DB sample USE XBSA", kRestore, kRestoreName, {num(0x760, 1, 'X'), num(0x46c, 1, 0)}},
        {"BACKUP DB sample BUFFER 4096", kBackup, kBackupName, {num(0x420, 4, 4096)}},
        {"RESTORE DB sample BUFFER 4294967295", kRestore, kRestoreName, {num(0x428, 4, 4294967295u)}},
        {"BACKUP DB sample COMPRESS COMPRLIB libname", kBackup, kBackupName,
         {num(0x78c, 2, 1), txt(0x790, "libname"), num(0x78e, 2, 0)}},
        {"BACKUP DB sample COMPRESS COMPRLIB libname EXCLUDE COMPROPTS \"a b c\"", kBackup, kBackupName,
         {num(0x78e, 2, 1), num(0xc90, 4, 5), txt(0x88f, "a b c")}},
        {"BACKUP DB sample COMPRESS COMPROPTS NULL", kBackup, kBackupName, {num(0xc90, 4, 4), txt(0x88f, "")}},
        {"RESTORE DB sample COMPRLIB rl COMPROPTS ro", kRestore, kRestoreName,
         {txt(0xa80, "rl"), num(0xc84, 4, 2), txt(0xb7f, "ro")}},
        {"RESTORE DB sample COMPRESSION LIBRARY", kRestore, kRestoreName, {num(0x434, 4, 6)}},
        {"ROLLFORWARD DB sample CANCEL", kRollforward, "ROLLFORWARD", {num(0x14, 4, 8)}},
    });
    // A number must be digits to its end, so both 1x and -1 are refused, the latter instead of
    // wrapping to a huge unsigned buffer size. The library name is one character over the 255 that
    // the next test accepts.
    expectRefusals({
        {"BACKUP DB sample BUFFER 1x", 700},
        {"BACKUP DB sample BUFFER -1", 700},
        {"BACKUP DB sample COMPRESS COMPRLIB " + std::string(256, 'l'), 340},
        {"BACKUP DB sample COMPRESS COMPROPTS " + std::string(261, 'o'), 40},
    });
}

// A library name of the full 255 characters fills its field without a
// terminator and never reaches the options text right after it.
TEST_F(ClpMediaClauses, AFullWidthLibraryNameStaysInItsField) {
    const std::string lib255(255, 'l');
    // In both commands the options begin exactly 255 bytes after the library name: 0x790 + 0xff is
    // 0x88f, and 0xa80 + 0xff is 0xb7f.
    for (const auto& [statement, lib, opts] : std::vector<std::tuple<std::string, uint32_t, uint32_t>>{
             {"BACKUP DB s COMPRESS COMPRLIB " + lib255, 0x790, 0x88f},
             {"RESTORE DB s COMPRLIB " + lib255, 0xa80, 0xb7f}}) {
        const Parsed p = parse(statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << statement;
        // The explicit length is needed because a full field has no terminator of its own; reading
        // it as a C string would depend on what the options field holds.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.parms + lib), 255), lib255);
        EXPECT_EQ(p.parms[opts], 0) << statement;
    }
}

// The letter at 0x46c names the kind of media and 0x470 counts targets or sessions. The first
// target decides the letter: "d1, 0" is L, "0, d2" is U. A USE clause without OPEN counts one
// session. At 0x428 the options add up: INCREMENTAL is 16, DELTA adds 32 to make 48, and a table
// space backup adds 3 to make 19.
TEST_F(ClpBackupRestore, BackupRecords) {
    expectCases({
        {"BACKUP DATABASE s", kBackup, kBackupName,
         {txt(0x0, "s"), num(0x46c, 1, 'L'), num(0xc94, 2, 1), num(0xda4, 4, 0), num(0x470, 4, 0)}},
        {"BACKUP DB s TO 0", kBackup, kBackupName, {num(0x46c, 1, 'U'), num(0x470, 4, 1)}},
        {"BACKUP DB s TO 0:", kBackup, kBackupName, {num(0x46c, 1, 'U')}},
        {"BACKUP DB s TO d1, 0", kBackup, kBackupName, {num(0x46c, 1, 'L'), num(0x470, 4, 2)}},
        {"BACKUP DB s TO 0, d2", kBackup, kBackupName, {num(0x46c, 1, 'U'), num(0x470, 4, 2)}},
        {"BACKUP DB s USE KWF OPEN 3 SESSIONS", kBackup, kBackupName, {num(0x46c, 1, 'A'), num(0x470, 4, 3)}},
        {"BACKUP DB s USE BRYX OPTIONS \"-p 1\"", kBackup, kBackupName,
         {num(0x46c, 1, 'A'), num(0x470, 4, 1), txt(0x680, "-p 1")}},
        {"BACKUP DB s LOAD /opt/vendor.so OPEN 2 SESSIONS", kBackup, kBackupName,
         {num(0x46c, 1, 'O'), num(0x470, 4, 2), num(0x474, 4, CLP_ADDRESS_OFFSET | 0x478), txt(0x478, "/opt/vendor.so")}},
        {"BACKUP DB s INCREMENTAL", kBackup, kBackupName, {num(0x428, 4, 16)}},
        {"BACKUP DB s INCREMENTAL DELTA", kBackup, kBackupName, {num(0x428, 4, 48)}},
        {"BACKUP DB s TABLESPACE (ts1, ts2) ONLINE INCREMENTAL", kBackup, kBackupName,
         {num(0x428, 4, 19), num(0x424, 4, 1), num(0x464, 4, 2)}},
        {"BACKUP DB s WITH 4 BUFFERS BUFFER 1024 PARALLELISM 2 UTIL_IMPACT_PRIORITY WITHOUT PROMPTING", kBackup,
         kBackupName, {num(0x460, 4, 4), num(0x420, 4, 1024), num(0x788, 4, 2), num(0xda4, 4, 50), num(0xc94, 2, 0)}},
        {"BACKUP DB s UTIL_IMPACT_PRIORITY 20", kBackup, kBackupName, {num(0xda4, 4, 20)}},
        {"BACKUP DB s USER u USING pw", kBackup, kBackupName, {txt(0x9, "u"), txt(0x40a, "pw")}},
    });
    // Each row breaks one clause, and the expected number shows which check refused it. The target
    // of 216 characters is one more than the longest that the list test stores.
    expectRefusals({
        {"BACKUP DB s USE KWF OPEN 1x SESSIONS", 360},
        {"BACKUP DB s WITH -4 BUFFERS", 700},
        {"BACKUP DB s TABLESPACE (" + std::string(19, 't') + ")", 600},
        {"BACKUP DB s TO " + std::string(216, 'd'), 590},
        {"BACKUP DB s USE XBSA OPTIONS " + std::string(261, 'o'), 210},
        {"BACKUP DB s LOAD " + std::string(256, 'l'), 340},
    });
}

// The lists: table spaces in 24-byte entries (name at byte 4), targets in
// 220-byte entries (the directory at byte 4): BACKUP's in slots 0 and 1.
TEST_F(ClpBackupRestore, TheListsHoldTheirEntries) {
    // The longest target that fits: a 220-byte entry with the text at byte 4 has 216 bytes left,
    // 215 characters and the terminator.
    const std::string target215(215, 'd');
    Parsed p = parse("BACKUP DB s TABLESPACE ts1, \"Ts2\" TO /b1, " + target215);
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.number(0x464, 4), 2u);
    // The record refers to a list by its slot number plus one, under the CLP_ADDRESS_SLOT tag:
    // slot 0 is 1 here, and the targets in slot 1 are 2 below. A text inside the record, such as
    // the LOAD library, is tagged CLP_ADDRESS_OFFSET with its offset instead.
    EXPECT_EQ(p.number(0x468, 4), CLP_ADDRESS_SLOT | 1u);
    EXPECT_EQ(entryText(0, 24, 0, 4), "TS1");
    EXPECT_EQ(entryText(0, 24, 1, 4), "Ts2");
    EXPECT_EQ(p.number(0x474, 4), CLP_ADDRESS_SLOT | 2u);
    EXPECT_EQ(entryText(1, 220, 0, 4), "/b1");
    EXPECT_EQ(entryText(1, 220, 1, 4), target215);

    // RESTORE uses the slots the other way round from BACKUP: the media are in slot 0 and the
    // table spaces in slot 1, although the statement names the table spaces first. The slot
    // follows from the clause, not from its position.
    p = parse("RESTORE DB s TABLESPACE (t1) FROM /r1");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(entryText(0, 220, 0, 4), "/r1");
    EXPECT_EQ(entryText(1, 24, 0, 4), "T1");
    EXPECT_EQ(p.number(0x764, 4), 1u);
    EXPECT_EQ(p.number(0x758, 4), 1u);

    // The first overflow path belongs to the record itself, at 0x447. Only paths after it go to
    // the list in slot 1, so three paths give a count of 2 at 0x548 and /l1 is entry 0.
    p = parse("ROLLFORWARD DB s TO END OF LOGS OVERFLOW LOG PATH (/l0, /l1 ON DBPARTITIONNUM 3, /l2)");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x447), "/l0");
    EXPECT_EQ(p.number(0x548, 4), 2u);
    const uint8_t* entry = clp_list_element(1, 260, 0);
    ASSERT_NE(entry, nullptr);
    // The entry starts with two 16-bit values, low byte first, ahead of the path at byte 4. For a
    // single partition both hold its number.
    EXPECT_EQ(entry[0] | entry[1] << 8, 3);
    EXPECT_EQ(entry[2] | entry[3] << 8, 3);
    EXPECT_EQ(entryText(1, 260, 0, 4), "/l1");
    EXPECT_EQ(entryText(1, 260, 1, 4), "/l2");
}

// A list that cannot grow stops the statement, its blocks freed (the
// parse-only entry shows nothing; the handlers' tests see message 1054).
TEST_F(ClpBackupRestore, AListThatCannotGrowStopsTheStatement) {
    // The fault must be set before the parse, since the list's blocks are allocated while the
    // statement is parsed.
    kvtFaultFailAllocation(2, nullptr, 1000);
    Parsed p = parse("ROLLFORWARD DB s OVERFLOW LOG PATH (/l0, /l1)");
    EXPECT_NE(p.ca.sqlcode, 0);
    // The first path needs no list, so it is already in the record when the second one fails. The
    // count stays 0 and slot 1 has no block, so nothing refers to a list that was not built.
    EXPECT_EQ(p.text(0x447), "/l0");
    EXPECT_EQ(p.number(0x548, 4), 0u);
    EXPECT_EQ(clp_block_data(1), nullptr);
    // Clears the first fault before setting it again, so that BACKUP meets a fault of its own.
    kvtFaultReset();
    kvtFaultFailAllocation(2, nullptr, 1000);
    p = parse("BACKUP DB s TO /b1");
    EXPECT_NE(p.ca.sqlcode, 0);
    // Unlike the overflow paths, even a single BACKUP target goes to the list, so the failure
    // leaves no target counted.
    EXPECT_EQ(p.number(0x470, 4), 0u);
    EXPECT_EQ(clp_block_data(1), nullptr);
}

// The field at 0xd98 holds the kind of call: 0 plain, 1 REDIRECT, 2 CONTINUE, 3 ABORT. At 0x434
// INCREMENTAL is 16 and AUTOMATIC adds 256, which gives 272; with TABLESPACE ONLINE it is 276. The
// user is at 0x12 and not at BACKUP's 0x9, because RESTORE keeps the INTO alias there.
TEST_F(ClpBackupRestore, RestoreRecords) {
    expectCases({
        {"RESTORE DB s", kRestore, kRestoreName, {num(0x760, 1, 'L'), num(0xc88, 2, 1), num(0xd98, 2, 0)}},
        {"RESTORE DB s ABORT", kRestore, kRestoreName, {num(0xd98, 2, 3)}},
        {"RESTORE DB s CONTINUE", kRestore, kRestoreName, {num(0xd98, 2, 2)}},
        {"RESTORE DB s REDIRECT", kRestore, kRestoreName, {num(0xd98, 2, 1)}},
        {"RESTORE DB s INCREMENTAL ABORT REDIRECT", kRestore, kRestoreName, {num(0xd98, 2, 3), num(0x434, 4, 16)}},
        {"RESTORE DB s INCREMENTAL AUTOMATIC", kRestore, kRestoreName, {num(0x434, 4, 272)}},
        {"RESTORE DB s TABLESPACE ONLINE INCREMENTAL AUTO", kRestore, kRestoreName,
         {num(0x434, 4, 276), num(0x438, 4, 1)}},
        {"RESTORE DB s HISTORY FILE", kRestore, kRestoreName, {num(0x434, 4, 5)}},
        {"RESTORE DB s FROM 0", kRestore, kRestoreName, {num(0x760, 1, 'U'), num(0x764, 4, 1)}},
        {"RESTORE DB s USE KWF", kRestore, kRestoreName, {num(0x760, 1, 'A'), num(0x764, 4, 1)}},
        {"RESTORE DB s LOAD lib.so", kRestore, kRestoreName,
         {num(0x760, 1, 'O'), num(0x768, 4, CLP_ADDRESS_OFFSET | 0x76c), txt(0x76c, "lib.so")}},
        {"RESTORE DB s TAKEN AT 20261219120000 TO /data INTO s2 NEWLOGPATH /logs WITH 3 BUFFERS BUFFER 8 "
         "DLREPORT rep.txt REPLACE EXISTING PARALLELISM 4 WITHOUT ROLLING FORWARD WITHOUT DATALINK WITHOUT PROMPTING",
         kRestore, kRestoreName,
         {txt(0x465, "20261219120000"), txt(0x474, "/data"), txt(0x9, "s2"), txt(0x650, "/logs"), num(0x64c, 4, 3),
          num(0x428, 4, 8), txt(0x54c, "rep.txt"), num(0xd96, 2, 1), num(0xa7c, 4, 4), num(0x42c, 4, 1),
          num(0x430, 4, 1), num(0xc88, 2, 0)}},
        {"RESTORE DB s REPLACE HISTORY FILE REPLACE EXISTING", kRestore, kRestoreName,
         {num(0x43c, 4, 1), num(0xd96, 2, 1)}},
        {"RESTORE DB s USER u USING pw", kRestore, kRestoreName, {txt(0x12, "u"), txt(0x413, "pw")}},
    });
    // ABORT REDIRECT is refused here but accepted above after INCREMENTAL, so the pair depends on
    // the word before it.
    expectRefusals({
        {"RESTORE DB s INTO toolongname", 100},
        {"RESTORE DB s TAKEN AT " + std::string(27, '1'), 650},
        {"RESTORE DB s TO " + std::string(261, 'p'), 440},
        {"RESTORE DB s ABORT REDIRECT", -1},
    });
}

// The action is at 0x14: 1 rolls forward to a point, 2 stops, and AND STOP or AND COMPLETE gives
// 3, their sum. With no action the command is a status query, 4. A partition clause clears 0x55c
// and counts its expanded range at 0x560, so 1 TO 3 gives 3. A reversed range is accepted with a
// flag at 0x568 and its bounds after it.
TEST_F(ClpBackupRestore, RollforwardRecords) {
    // END OF LOGS is stored as this highest timestamp in the field of an explicit time. It has 26
    // characters, the full length of a timestamp with microseconds.
    const char kEnd[] = "9999-12-31-23.59.59.999999";
    expectCases({
        {"ROLLFORWARD DB s", kRollforward, "ROLLFORWARD", {num(0x14, 4, 4), num(0x55c, 4, 1)}},
        {"ROLLFORWARD DB s TO END OF LOGS", kRollforward, "ROLLFORWARD", {num(0x14, 4, 1), txt(0x18, kEnd)}},
        {"ROLLFORWARD DB s TO END OF LOGS AND STOP", kRollforward, "ROLLFORWARD", {num(0x14, 4, 3), txt(0x18, kEnd)}},
        {"ROLLFORWARD DB s TO 2026-12-19-12.00.00.000000 USING LOCAL TIME AND COMPLETE", kRollforward, "ROLLFORWARD",
         {num(0x14, 4, 3), txt(0x18, "2026-12-19-12.00.00.000000"), num(0xbc4, 4, 1)}},
        {"ROLLFORWARD DB s STOP", kRollforward, "ROLLFORWARD", {num(0x14, 4, 2)}},
        {"ROLLFORWARD DB s COMPLETE ON DBPARTITIONNUM (1 TO 3)", kRollforward, "ROLLFORWARD",
         {num(0x14, 4, 2), num(0x55c, 4, 0), num(0x560, 4, 3)}},
        {"ROLLFORWARD DB s QUERY STATUS USING LOCAL TIME ON ALL DBPARTITIONNUMS", kRollforward, "ROLLFORWARD",
         {num(0x14, 4, 4), num(0x55c, 4, 1), num(0xbc4, 4, 1)}},
        {"ROLLFORWARD DB s CONTINUE LOAD RECOVERY", kRollforward, "ROLLFORWARD", {num(0x14, 4, 11)}},
        {"ROLLFORWARD DB s TERMINATE LOAD RECOVERY", kRollforward, "ROLLFORWARD", {num(0x14, 4, 12)}},
        {"ROLLFORWARD DB s TERMINATE DEVICE FOR LOAD RECOVERY", kRollforward, "ROLLFORWARD", {num(0x14, 4, 13)}},
        {"ROLLFORWARD DB s TABLESPACE ONLINE NORETRIEVE", kRollforward, "ROLLFORWARD",
         {num(0x550, 4, 1), num(0xbc4, 4, 2)}},
        {"ROLLFORWARD DB s TO END OF LOGS RECOVER DROPPED TABLE tid123 TO /export", kRollforward, "ROLLFORWARD",
         {txt(0x67e, "tid123"), txt(0x69e, "/export")}},
        {"ROLLFORWARD DB s COMPLETE ON DBPARTITIONNUM (5 TO 2)", kRollforward, "ROLLFORWARD",
         {num(0x568, 2, 1), num(0x56a, 2, 5), num(0x56c, 2, 2)}},
    });
    // The dropped table id begins at 0x67e and the export directory at 0x69e, 32 bytes later, so
    // an id of 32 characters would leave no room for its terminator.
    expectRefusals({
        {"ROLLFORWARD DB s TO " + std::string(27, '2'), 310},
        {"ROLLFORWARD DB s OVERFLOW LOG PATH (" + std::string(256, 'p') + ")", 440},
        {"ROLLFORWARD DB s OVERFLOW LOG PATH (a, b ON DBPARTITIONNUM 1x)", 540},
        // The id ends where the export directory begins.
        {"ROLLFORWARD DB s RECOVER DROPPED TABLE " + std::string(32, 'i') + " TO /x", 40},
    });
}

// The operation code at 0x174 selects the kind of entry, 0 for all kinds; LIST BACKUP is the same
// request as LIST HISTORY BACKUP, code 1. WITH PROMPTING has its flag at a different offset in
// each in-doubt command, 0xe80c and 0xc. An unquoted CONTAINING name is folded to upper case.
TEST_F(ClpBackupRestore, HistoryInDoubtAndSetWriteRecords) {
    expectCases({
        {"LIST BACKUP FOR s", kHistory, "LIST BACKUP", {num(0x174, 2, 1), txt(0x0, "s")}},
        {"LIST BACKUP ALL FOR DB s", kHistory, "LIST BACKUP", {num(0x174, 2, 1)}},
        {"LIST HISTORY ALL FOR s", kHistory, "LIST HISTORY", {num(0x174, 2, 0), num(0x170, 2, 0), num(0x172, 2, 0)}},
        {"LIST HISTORY LOAD ALL FOR s", kHistory, "LIST HISTORY LOAD", {num(0x174, 2, 7)}},
        {"LIST HISTORY BACKUP SINCE 20261219 FOR s", kHistory, "LIST HISTORY BACKUP",
         {num(0x174, 2, 1), txt(0x13, "20261219")}},
        {"LIST HISTORY ROLLFORWARD ALL FOR s", kHistory, "LIST HISTORY ROLLFORWARD", {num(0x174, 2, 2)}},
        {"LIST HISTORY REORG ALL FOR s", kHistory, "LIST HISTORY REORG", {num(0x174, 2, 4)}},
        {"LIST HISTORY ALTER TABLESPACE ALL FOR s", kHistory, "LIST HISTORY ALTER TABLESPACE", {num(0x174, 2, 5)}},
        {"LIST HISTORY DROPPED TABLE ALL FOR s", kHistory, "LIST HISTORY DROPPED TABLE", {num(0x174, 2, 6)}},
        {"LIST HISTORY RENAME TABLESPACE ALL FOR s", kHistory, "LIST HISTORY RENAME TABLESPACE", {num(0x174, 2, 8)}},
        {"LIST HISTORY CREATE TABLESPACE ALL FOR s", kHistory, "LIST HISTORY CREATE TABLESPACE", {num(0x174, 2, 9)}},
        {"LIST HISTORY ARCHIVE LOG ALL FOR s", kHistory, "LIST HISTORY ARCHIVE LOG", {num(0x174, 2, 10)}},
        {"LIST HISTORY CONTAINING sch.tab FOR s", kHistory, "LIST HISTORY", {txt(0x2e, "SCH.TAB")}},
        {"UPDATE HISTORY FOR 20261219120000 WITH COMMENT \"a note\"", 81, "UPDATE HISTORY",
         {txt(0x0, "20261219120000"), txt(0x125, "a note")}},
        {"UPDATE HISTORY FOR 20261219120000 WITH LOCATION /backups DEVICE TYPE D", 81, "UPDATE HISTORY",
         {txt(0x1e, "/backups"), txt(0x123, "D")}},
        {"LIST INDOUBT TRANSACTIONS", 40, "LIST INDOUBT TRANSACTIONS", {num(0xe80c, 4, 0)}},
        {"LIST INDOUBT TRANSACTIONS WITH PROMPTING", 40, "LIST INDOUBT TRANSACTIONS", {num(0xe80c, 4, 1)}},
        {"LIST DRDA INDOUBT TRANSACTIONS WITH PROMPTING", 38, "LIST DRDA INDOUBT TRANSACTIONS", {num(0xc, 4, 1)}},
        {"SET WRITE SUSPEND FOR DATABASE", 88, "SET WRITE", {num(0x0, 4, 1)}},
        {"SET WRITE RESUME FOR DB", 88, "SET WRITE", {num(0x0, 4, 2)}},
    });
    // LIST HISTORY needs ALL, SINCE or CONTAINING before FOR. Two limits follow from the offsets:
    // the object id has 30 bytes before the location at 0x1e, and the device type two bytes before
    // the comment at 0x125, which is one character and a terminator.
    expectRefusals({
        {"LIST HISTORY FOR s", -1},
        {"UPDATE HISTORY FOR " + std::string(30, 'o') + " WITH COMMENT x", 380},
        {"UPDATE HISTORY FOR o WITH LOCATION l DEVICE TYPE DD", 130},
        {"UPDATE HISTORY FOR o WITH COMMENT " + std::string(31, 'c'), 80},
        {"LIST HISTORY CONTAINING " + std::string(129, 'n') + " FOR s", 615},
    });
}

// INITIALIZE without USING stores 0xffffffff at 0x100 for a block size not given, while REWIND
// leaves that field 0. An omitted device stays an empty text, and the position at 0x104 accepts
// the full unsigned 32-bit range.
TEST_F(ClpTape, TheTapeRecords) {
    expectCases({
        {"INITIALIZE TAPE", 152, "INITIALIZE TAPE", {txt(0x0, ""), num(0x100, 4, 0xffffffffu), num(0x104, 4, 0)}},
        {"INITIALIZE TAPE ON /dev/st1 USING 2048", 152, "INITIALIZE TAPE",
         {txt(0x0, "/dev/st1"), num(0x100, 4, 2048)}},
        {"REWIND TAPE", 151, "REWIND TAPE", {txt(0x0, ""), num(0x100, 4, 0), num(0x104, 4, 0)}},
        {"REWIND TAPE ON \\\\.\\TAPE1", 151, "REWIND TAPE", {txt(0x0, "\\\\.\\TAPE1")}},
        {"SET TAPE POSITION TO 7", 153, "SET TAPE POSITION", {num(0x104, 4, 7)}},
        {"SET TAPE POSITION ON t0 TO 4294967295", 153, "SET TAPE POSITION", {txt(0x0, "t0"), num(0x104, 4, 0xffffffffu)}},
    });
    // A typed -1 is refused, although its bits would equal the mark for an omitted size. The
    // device name has 256 bytes before the field at 0x100, so 256 characters are one too many.
    expectRefusals({
        {"INITIALIZE TAPE USING -1", 700},
        {"SET TAPE POSITION TO 1x", 700},
        {"REWIND TAPE ON " + std::string(256, 'd'), 740},
    });
}

}  // namespace
