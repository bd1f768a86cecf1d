// The utilities' handlers beside a real back-end peer that answers from its
// script: the front end's folder handed over and a refusal reported, the
// question loops with scripted answers, the reversed partition range, the
// temporary message file shown while the reply is awaited and removed
// afterwards; the tape commands' handlers and their result map; and the
// bytes of the utility commands' records as they reach the back end's
// capture.
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "ClpUtilityRig.h"
#include "cfgfile.h"
#include "clpbindoptions.h"
#include "clphandlers.h"
#include "clpparser.h"
#include "sqlopipe.h"

namespace {

using clptest::g_answers;
using clptest::g_questions;
using clptest::ClpUtilityRig;

// The handlers run inside the test process, so its working directory is the folder they put into a
// record; asking for it at each call keeps the expectations in step with that.
std::string currentFolder() { return std::filesystem::current_path().string(); }

// Three names over one rig, so that the tests are grouped in the output. Each test still gets the
// rig's start: no answers left over, the question count at 0 and the scripted line reader
// installed.
class ClpUtilityHandler : public ClpUtilityRig {};
class ClpTapeHandlers : public ClpUtilityRig {};
class ClpBackupRestoreCapture : public ClpUtilityRig {};

// The script sets the 16-bit field at 0xe58 to 1 but leaves the SQL code at 0, so the handler has
// to look at the field as well as at the code. The dispatch still returns 0; the failure shows on
// the screen and in clp_exit_flags.
TEST_F(ClpUtilityHandler, BindFromAFolderTheBackEndRefusesReports1019WithThatFolder) {
    fresh("reply 4\nset 0xe58 2 1\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("BIND f.bnd"), 0);
    EXPECT_TRUE(shows(clpText(1019, {currentFolder()}))) << clptest::screen();
    EXPECT_NE(clp_exit_flags & CLP_EXIT_SYSTEM, 0u);
    // The capture holds the block as it was sent, so 0xe58 reads 0 here although the reply sets it
    // to 1 afterwards.
    const std::vector<std::string> sent = blocksOf(4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(capturedText(sent[0], 0xd53), currentFolder());
    EXPECT_EQ(captured16(sent[0], 0xe58), 0) << "the flag is cleared before the send";
}

TEST_F(ClpUtilityHandler, BindReportsTheBackEndsAnswer) {
    fresh("reply 4\nsqlcode -35\nend\n");
    ASSERT_EQ(statement("BIND f.bnd"), 0);
    // The statement names no message file, so the name is read back from the record after the run
    // instead of being written into the test.
    EXPECT_TRUE(shows(clpText(1020, {text(kClpBindMessageFile)}))) << clptest::screen();
    EXPECT_NE(clp_exit_flags & CLP_EXIT_SYSTEM, 0u);

    fresh("reply 4\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("BIND f.bnd MESSAGES m.txt"), 0);
    EXPECT_TRUE(shows(clpText(1000, {"BIND"}))) << clptest::screen();
}

// A reply for command 49 is scripted all the same, so that the empty capture shows the front end
// stopping by itself. TheRecordsReachTheBackEndAsParsed puts libkvtaprep.so into the install
// folder to get past this refusal.
TEST_F(ClpUtilityHandler, PrecompileWithoutThePrecompilerSendsNothing) {
    fresh("reply 49\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("PREP p.sqc"), 0);
    EXPECT_TRUE(shows(clpText(1051))) << clptest::screen();
    EXPECT_NE(clp_exit_flags & CLP_EXIT_ERROR, 0u);
    EXPECT_TRUE(blocksOf(49).empty());
}

// The lines that the back end writes into the temporary message file are
// shown while its answer is awaited; the file is gone afterwards.
TEST_F(ClpUtilityHandler, TheMessageFileIsShownWhileAwaitedAndRemovedAfterwards) {
    // The delay stands after both lines and before the answer, which leaves the front end a wait
    // in which to find and show them.
    fresh("reply 4\nmsgfile 0x105 first progress line\nmsgfile 0x105 second progress line\ndelay 4000\nsqlcode 0\nend\n");
    ASSERT_EQ(statement("BIND f.bnd"), 0);
    // The record still holds the name once the statement has ended, which makes it possible to
    // check that the file itself is gone.
    const std::string file = text(kClpBindMessageFile);
    EXPECT_TRUE(shows("first progress line")) << clptest::screen();
    EXPECT_TRUE(shows("second progress line")) << clptest::screen();
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
    // The handle is a global that outlives the command, so it is checked apart from the file: it
    // must be back at -1.
    EXPECT_EQ(clp_msgfile_handle, -1);
}

TEST_F(ClpUtilityHandler, RestoreWithReplaceExistingAnswers2528WithoutAsking) {
    // The 16-bit field at 0xc8a selects the reply: 1 in the first block brings 2528, 0 in the
    // second brings success. The handler therefore has to clear the field before it sends its
    // answer, or the second reply would not match.
    const std::string script = "reply 64 when 0xc8a 2 1 once\nsqlcode 2528\nend\nreply 64 when 0xc8a 2 0\nsqlcode 0\nend\n";
    fresh(script);
    ASSERT_EQ(statement("RESTORE DB s REPLACE EXISTING"), 0);
    EXPECT_EQ(g_questions, 0);
    std::vector<std::string> sent = blocksOf(64);
    ASSERT_EQ(sent.size(), 2u) << clptest::screen();
    EXPECT_EQ(captured32(sent[0], 0x440), 0u);
    // The answer word at 0x440 goes from 0 to 1, which is how REPLACE EXISTING stands in for a
    // yes; the warning is still shown, but g_questions stays 0.
    EXPECT_EQ(captured32(sent[1], 0x440), 1u);
    EXPECT_EQ(captured16(sent[1], 0xc8a), 0);
    EXPECT_TRUE(shows(sql(2528))) << clptest::screen();

    // Without REPLACE EXISTING the question is asked: no gives 2.
    fresh(script);
    g_answers = {"N"};
    ASSERT_EQ(statement("RESTORE DB s"), 0);
    EXPECT_EQ(g_questions, 1);
    sent = blocksOf(64);
    // The count is 2 and not 4 because fresh also starts the capture over, so sent[1] is the
    // answer of this second run.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured32(sent[1], 0x440), 2u);
}

// The first answer word by the restore step and the prompting flag.
TEST_F(ClpUtilityHandler, RestoreSendsTheAnswerOfItsStep) {
    struct Row {
        std::string statement;
        uint32_t answer;
    };
    // The prompting flag is not a fixed amount added to the step: WITHOUT PROMPTING turns 0 into 3
    // for a plain restore, but 100 into 101 with REDIRECT. In the same way ABORT gives 2 and
    // INCREMENTAL ABORT gives 13, so each combination needs its own row.
    for (const Row& row : std::vector<Row>{{"RESTORE DB s", 0},
                                           {"RESTORE DB s WITHOUT PROMPTING", 3},
                                           {"RESTORE DB s REDIRECT", 100},
                                           {"RESTORE DB s REDIRECT WITHOUT PROMPTING", 101},
                                           {"RESTORE DB s CONTINUE", 1},
                                           {"RESTORE DB s ABORT", 2},
                                           {"RESTORE DB s INCREMENTAL ABORT", 13}}) {
        fresh("reply 64\nsqlcode 0\nend\n");
        ASSERT_EQ(statement(row.statement), 0);
        const std::vector<std::string> sent = blocksOf(64);
        // A success must end the exchange after one block for every step, ABORT included.
        ASSERT_EQ(sent.size(), 1u) << row.statement;
        EXPECT_EQ(captured32(sent[0], 0x440), row.answer) << row.statement;
        EXPECT_TRUE(shows(clpText(1000, {"RESTORE DATABASE"}))) << row.statement << clptest::screen();
    }
}

// Unlike 2422 in the next test, 1196 ends the command: one block goes out, the warning is shown,
// and neither a question nor the time stamp follows.
TEST_F(ClpUtilityHandler, BackupAnswered1196AsksNothing) {
    fresh("reply 3\nsqlcode 1196\nend\n");
    ASSERT_EQ(statement("BACKUP DB s"), 0);
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(blocksOf(3).size(), 1u);
    EXPECT_TRUE(shows(sql(1196))) << clptest::screen();
    // Only the first ten characters of the message are compared, so the check does not depend on
    // which time stamp would come after them.
    EXPECT_FALSE(shows(clpText(5105, {""}).substr(0, 10))) << clptest::screen();
}

TEST_F(ClpUtilityHandler, BackupAnswered0AfterAnswer1PrintsTheTimeStamp) {
    // The field at 0xc96 selects the reply as 0xc8a does for RESTORE. The second reply writes 15
    // bytes at 0x451: the 14 digits of the time stamp and the terminating zero.
    fresh("reply 3 when 0xc96 2 1 once\nsqlcode 2422\nend\n"
          "reply 3 when 0xc96 2 0\nsqlcode 0\nset 0x451 15 20261219120000\nend\n");
    // A lower-case letter is accepted, and it becomes answer 1 in the second block.
    g_answers = {"p"};
    ASSERT_EQ(statement("BACKUP DB s"), 0);
    EXPECT_EQ(g_questions, 1);
    const std::vector<std::string> sent = blocksOf(3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured32(sent[0], 0x42c), 0u);
    EXPECT_EQ(captured32(sent[1], 0x42c), 1u);
    EXPECT_TRUE(shows(clpText(5105, {"20261219120000"}))) << clptest::screen();

    // Cancelled: no time stamp.
    fresh("reply 3 when 0xc96 2 1 once\nsqlcode 2422\nend\nreply 3 when 0xc96 2 0\nsqlcode 0\nend\n");
    g_answers = {"cancel"};
    // WITHOUT PROMPTING sends 3 in the first block, yet 2422 still takes an answer from the list,
    // and the whole word "cancel" becomes 2. SQL code 0 after that answer does not bring message
    // 5105.
    ASSERT_EQ(statement("BACKUP DB s WITHOUT PROMPTING"), 0);
    const std::vector<std::string> cancelled = blocksOf(3);
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_EQ(captured32(cancelled[0], 0x42c), 3u);
    EXPECT_EQ(captured32(cancelled[1], 0x42c), 2u);
    EXPECT_FALSE(shows(clpText(5105, {""}).substr(0, 10))) << clptest::screen();
}

// EXPORT's record is filled here as its first action will (its grammar
// comes with the data movement commands).
TEST_F(ClpUtilityHandler, ExportWithOptionOOffAnswersNoOnceAndPrintsNoRowCount) {
    const std::string script = "reply 19 when 0x19d7a 2 1 once\nsqlcode 3180\nend\n"
                               "reply 19 when 0x19d7a 2 0\nsqlcode 0\nset 0x19d74 4 12\nend\n";
    fresh(script);
    // With the display off there is nobody to ask, so the handler answers 3180 with 2 by itself.
    clp_options.opt_o = 0;
    ASSERT_EQ(run(CLP_CMD_EXPORT), 0);
    std::vector<std::string> sent = blocksOf(19);
    ASSERT_EQ(sent.size(), 2u);
    // The answer is only 16 bits wide but is read with the 32-bit reader; the mask drops the upper
    // half, which belongs to the field at 0x19d7e.
    EXPECT_EQ(captured32(sent[1], 0x19d7c) & 0xffff, 2u);
    EXPECT_EQ(g_questions, 0);

    // With the display on the question is asked, and yes shows the count.
    fresh(script);
    // The option is a global, so this part sets it explicitly and does not rely on what the first
    // part left.
    clp_options.opt_o = 1;
    g_answers = {"y"};
    ASSERT_EQ(run(CLP_CMD_EXPORT), 0);
    sent = blocksOf(19);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured32(sent[1], 0x19d7c) & 0xffff, 1u);
    // The 12 that the second reply wrote as a 32-bit number at 0x19d74 appears here as the
    // message's token.
    EXPECT_TRUE(shows(clpText(4050, {"12"}))) << clptest::screen();

    // The answer is a 16-bit field: the drive beside it (+19d7e), which this
    // platform leaves empty and the back end fills here, goes back unharmed.
    fresh("reply 19 when 0x19d7a 2 1 once\nsqlcode 3180\nset 0x19d7e 3 D:\nend\n"
          "reply 19 when 0x19d7a 2 0\nsqlcode 0\nend\n");
    g_answers = {"y"};
    ASSERT_EQ(run(CLP_CMD_EXPORT), 0);
    sent = blocksOf(19);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured16(sent[1], 0x19d7c), 1u);
    // The drive begins two bytes after the answer at 0x19d7c. A 32-bit store of 1 there would put
    // two zero bytes over "D:" and leave an empty text.
    EXPECT_EQ(capturedText(sent[1], 0x19d7e), "D:") << "the answer overwrote the drive";
}

TEST_F(ClpUtilityHandler, AReversedPartitionRangeIsRefusedWithBothNumbers) {
    // The flag is an offset in the command's record: a 16-bit switch, with the first number of the
    // range at +2 and the last at +4.
    struct Row {
        int32_t id;
        uint32_t flag;
    };
    // Nothing reaches the back end: one serves every row.
    fresh("");
    for (const Row& row : std::vector<Row>{{CLP_CMD_REORG, 0x2a8}, {CLP_CMD_REDISTRIBUTE, 0x23a},
                                           {CLP_CMD_ARCHIVE_LOG, 0x434}, {CLP_CMD_ROLLFORWARD, 0x568}}) {
        // The rows share one record and one set of exit flags. Without clearing both, a row could
        // run with an earlier row's range or pass on an earlier row's error bit.
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0, CLPF_cmd_parms.width);
        clp_exit_flags = 0;
        put16(row.flag, 1);
        put16(row.flag + 2, 5);
        // The range is 5 to 2, so the first number is above the last, and both appear in the
        // message in the order given.
        put16(row.flag + 4, 2);
        ASSERT_EQ(run(row.id), 0);
        EXPECT_TRUE(shows(sql(-263, {"5", "2"}))) << row.id << clptest::screen();
        EXPECT_NE(clp_exit_flags & CLP_EXIT_ERROR, 0u) << row.id;
        EXPECT_TRUE(blocksOf(row.id).empty()) << row.id;
    }
    // The parse records a reversed range of ROLLFORWARD's list the same way.
    ASSERT_EQ(statement("ROLLFORWARD DB s COMPLETE ON DBPARTITIONNUM (7 TO 3)"), 0);
    EXPECT_TRUE(shows(sql(-263, {"7", "3"}))) << clptest::screen();
    EXPECT_TRUE(blocksOf(66).empty());
}

// The log-path list that cannot grow names its command and clause "9";
// nothing is sent.
TEST_F(ClpUtilityHandler, AListThatCannotGrowPrints1054) {
    fresh("reply 66\nsqlcode 0\nlast\nend\n");
    // The fault is armed after fresh and reset directly after the statement, so that it covers the
    // statement alone and not the preparation or the checks.
    kvtFaultFailAllocation(2, nullptr, 1000);
    // The return value is not judged here; the screen, the capture and the exit flags are.
    statement("ROLLFORWARD DB s OVERFLOW LOG PATH (/l0, /l1)");
    kvtFaultReset();
    EXPECT_TRUE(shows(clpText(1054, {"ROLLFORWARD", "9"}))) << clptest::screen();
    EXPECT_TRUE(blocksOf(66).empty());
    EXPECT_NE(clp_exit_flags & CLP_EXIT_ERROR, 0u);
}

TEST_F(ClpUtilityHandler, RollforwardAsksAboutLoadRecoveryAndShowsItsLines) {
    // The first reply is tied to the value 1 at 0x14 and serves once; the second has no condition
    // and so takes whatever comes next. After its success the handler reads lines until "last".
    fresh("reply 66 when 0x14 4 1 once\nsqlcode 3799\nend\nreply 66\nsqlcode 0\nline rolled forward\nlast\nend\n");
    g_answers = {"r"};
    ASSERT_EQ(statement("ROLLFORWARD DB s TO END OF LOGS TABLESPACE (t1)"), 0);
    const std::vector<std::string> sent = blocksOf(66);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(captured32(sent[0], 0x570), 1u) << "the blocks' flag";
    // The answer replaces the value in the same word: TO END OF LOGS put 1 there, which selected
    // the 3799 reply, and "r" turns it into 13.
    EXPECT_EQ(captured32(sent[1], 0x14), 13u);
    EXPECT_TRUE(shows("rolled forward")) << clptest::screen();
    EXPECT_TRUE(shows(clpText(1000, {"ROLLFORWARD"}))) << clptest::screen();

    // QUERY STATUS reports without the announcement.
    fresh("reply 66\nsqlcode 0\nline status\nlast\nend\n");
    // A ROLLFORWARD without further clauses is the status query, so its lines are shown but the
    // success message 1000 must stay away.
    ASSERT_EQ(statement("ROLLFORWARD DB s"), 0);
    EXPECT_TRUE(shows("status"));
    EXPECT_FALSE(shows(clpText(1000, {"ROLLFORWARD"}))) << clptest::screen();
}

TEST_F(ClpUtilityHandler, TheOtherHandlersReportTheirAnswers) {
    // REORG of a table, not in place: 1024 after the success.
    fresh("reply 57\nsqlcode 0\nend\n");
    // No statement is parsed here, so the test itself sets the record field that tells the handler
    // it is dealing with a table.
    put16(0x0, 1);
    ASSERT_EQ(run(CLP_CMD_REORG), 0);
    EXPECT_TRUE(shows(clpText(1024))) << clptest::screen();
    // PUT ROUTINE: -443 whose third token begins BIND is followed by lines.
    fresh("reply 97\nsqlcode -443\ntoken a\ntoken b\ntoken BIND f\nline bind line\nlast\nend\n");
    // An error code would normally end the exchange. Here the handler must look at the third token
    // and go on reading, or "bind line" would never reach the screen.
    ASSERT_EQ(run(CLP_CMD_PUT_ROUTINE), 0);
    EXPECT_TRUE(shows("bind line")) << clptest::screen();
    // The folder's text starts three bytes into its field; the same holds for CREATE DATABASE at
    // 0x694 and for UPDATE DBM CFG at 0x12.
    EXPECT_EQ(capturedText(blocksOf(97).at(0), 0x18c + 3), currentFolder());
    // CREATE DATABASE: the statement's text at the start of the record.
    fresh("reply 9\nsqlcode 0\nend\n");
    // run starts from the command id, so the statement's text has to be put into clp_cmd_text by
    // hand for the handler to copy into the record.
    std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", "CREATE DATABASE d1");
    ASSERT_EQ(run(CLP_CMD_CREATE_DATABASE), 0);
    EXPECT_EQ(capturedText(blocksOf(9).at(0), 0x0), "CREATE DATABASE d1");
    EXPECT_EQ(capturedText(blocksOf(9).at(0), 0x694 + 3), currentFolder());
    // RECONCILE refused its folder.
    fresh("reply 85\nset 0x58c 2 1\nsqlcode 0\nend\n");
    // As with BIND, a field set to 1 beside SQL code 0 is a refusal of the folder; RECONCILE has
    // it at 0x58c.
    ASSERT_EQ(run(CLP_CMD_RECONCILE), 0);
    EXPECT_TRUE(shows(clpText(1019, {currentFolder()}))) << clptest::screen();
}

// Through its handler and the back end's configuration route, the
// instance's dbm.cfg changes.
TEST_F(ClpUtilityHandler, UpdateDbmCfgChangesTheInstancesConfiguration) {
    // The script is empty because the back end's own configuration code answers this command.
    fresh("");
    ASSERT_EQ(statement("UPDATE DBM CFG USING DIAGLEVEL 4"), 0);
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0) << clptest::screen();
    EXPECT_TRUE(shows(clpText(1000, {"UPDATE DATABASE MANAGER CONFIGURATION"}))) << clptest::screen();
    // If the search finds no dbm.cfg, this text remains and the comparison with "4" fails with a
    // readable reason.
    std::string value = "(no file)";
    // The whole tree is searched, so the test does not depend on the folder in which the instance
    // keeps its configuration.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install().root()))
        if (entry.path().filename() == "dbm.cfg") {
            kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::DatabaseManager);
            ASSERT_EQ(kvt::inst::readConfig(entry.path().string(), kvt::inst::ConfigScope::DatabaseManager, block), 0);
            ASSERT_EQ(block.get("DIAGLEVEL", value), 0);
        }
    EXPECT_EQ(value, "4");
    EXPECT_EQ(capturedText(blocksOf(80).at(0), 0x12 + 3), currentFolder());
}

TEST_F(ClpTapeHandlers, RewindWithoutADeviceUsesTheFirstDriveAndReports1060) {
    fresh("");
    ASSERT_EQ(statement("REWIND TAPE"), 0);
    // The escaped literal is the device name \\.\TAPE0, which the front end fills in when the
    // statement names no device.
    EXPECT_EQ(text(0x0), "\\\\.\\TAPE0");
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 1060);
    EXPECT_TRUE(shows(clpText(1060))) << clptest::screen();
    EXPECT_NE(clp_exit_flags & CLP_EXIT_WARNING, 0u);
    // There is no fresh before this second statement, so the empty capture below speaks for both
    // of them.
    ASSERT_EQ(statement("SET TAPE POSITION ON /dev/nst0 TO 3"), 0);
    EXPECT_EQ(text(0x0), "/dev/nst0");
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 1060);
    EXPECT_TRUE(captured().empty()) << "the tape commands run in the front end";
}

// The message depends on the command as well as on the code: 91 gives 1059 for INITIALIZE but 1060
// for REWIND, while 92 gives 1058 for REWIND and SET POSITION but 1060 for INITIALIZE. A result of
// 0 gives 0, no message.
TEST_F(ClpTapeHandlers, TheResultMap) {
    struct Row {
        int32_t command;
        int code;
        int32_t message;
    };
    for (const Row& r : std::vector<Row>{{CLP_CMD_INITIALIZE_TAPE, 0, 0},
                                         {CLP_CMD_REWIND_TAPE, 90, 1057},
                                         {CLP_CMD_INITIALIZE_TAPE, 91, 1059},
                                         {CLP_CMD_REWIND_TAPE, 91, 1060},
                                         {CLP_CMD_REWIND_TAPE, 92, 1058},
                                         {CLP_CMD_SET_TAPE_POSITION, 92, 1058},
                                         {CLP_CMD_INITIALIZE_TAPE, 92, 1060},
                                         {CLP_CMD_SET_TAPE_POSITION, SQLO_DEVICE_ERROR, 1060}})
        EXPECT_EQ(clp_tape_message(r.command, r.code), r.message) << r.command << " " << r.code;
}

// The bytes of the records as the back end receives them: fields at their
// offsets and widths, the attached blocks in slot order, passwords masked.
TEST_F(ClpBackupRestoreCapture, TheRecordsReachTheBackEndAsParsed) {
    // The precompiler's library, so that PRECOMPILE goes on to the back end.
    std::ofstream(install().install() + "/lib/libkvtaprep.so").put('\0');
    struct Expect {
        uint32_t offset;
        uint32_t width;  // 0: a text
        uint64_t number = 0;
        std::string text = {};
    };
    struct Row {
        std::string statement;
        int32_t id;
        std::vector<Expect> fields;
        // The blocks must be listed by rising slot, because they are compared one by one with the
        // captured names. A row that lists none expects that none were sent.
        std::vector<std::pair<int, std::vector<std::string>>> blocks = {};  // slot, entry texts
        uint32_t entrySize = 0, entryText = 0;
    };
    // Each slot takes eight bytes, read here as two 32-bit words. Slot 26 therefore lies 208 bytes
    // into the area, and its second word at 212.
    const uint32_t slots = kClpBindSlotArea;
    // The rows also fix the letter case: own, pk and t1 arrive in capitals, while the database s
    // and the user u stay as typed. A masked password keeps its length, so "secret" gives six
    // asterisks and "pw" two.
    const std::vector<Row> rows = {
        {"BIND f.bnd OWNER own ISOLATION UR FUNCPATH A,B", 4,
         {{0x0, 0, 0, "f.bnd"}, {0x20c, 4, 66}, {0x210, 4, 66}, {slots + 8 * 26, 4, 4}, {slots + 8 * 26 + 4, 4, 2},
          {0x986, 0, 0, "OWN"}, {0x450, 2, 3}, {0x452, 0, 0, "A,B"}, {slots + 8 * 21, 4, 64}}},
        {"PREP p.sqc PACKAGE USING pk VERSION v1", 49,
         {{0x0, 0, 0, "p.sqc"}, {0xba6, 0, 0, "PK"}, {0x12f6, 0, 0, "V1"}, {slots + 8 * 36, 4, 23}}},
        {"REBIND PACKAGE s.p REOPT ALWAYS", 53,
         {{0x0, 0, 0, "S.P"}, {0x208, 4, 66}, {0x210 + 8 * 40, 4, 83}, {0x210 + 8 * 40 + 4, 4, 4}}},
        {"BACKUP DB s USER u USING secret TABLESPACE (t1, t2) ONLINE TO /b1, /b2 BUFFER 512", 3,
         {{0x0, 0, 0, "s"}, {0x9, 0, 0, "u"}, {0x40a, 0, 0, "******"}, {0x424, 4, 1}, {0x428, 4, 3},
          {0x464, 4, 2}, {0x46c, 1, 'L'}, {0x470, 4, 2}, {0x420, 4, 512}},
         {{0, {"T1", "T2"}}, {1, {"/b1", "/b2"}}}},
        {"RESTORE DB s USER u USING pw FROM /r1 TAKEN AT 20261219 INTO s2 REPLACE EXISTING", 64,
         {{0x12, 0, 0, "u"}, {0x413, 0, 0, "**"}, {0x465, 0, 0, "20261219"}, {0x9, 0, 0, "s2"}, {0xd96, 2, 1},
          {0x764, 4, 1}, {0x760, 1, 'L'}},
         {{0, {"/r1"}}}},
        {"ROLLFORWARD DB s TO END OF LOGS AND STOP OVERFLOW LOG PATH (/l0, /l1 ON DBPARTITIONNUM 2)", 66,
         {{0x14, 4, 3}, {0x18, 0, 0, "9999-12-31-23.59.59.999999"}, {0x447, 0, 0, "/l0"}, {0x548, 4, 1}, {0x55c, 4, 1}},
         {{1, {"/l1"}}}},
        {"LIST HISTORY BACKUP SINCE 2026 FOR s", 36, {{0x0, 0, 0, "s"}, {0x13, 0, 0, "2026"}, {0x174, 2, 1}}},
        {"UPDATE HISTORY FOR 20261219 WITH LOCATION /x DEVICE TYPE D", 81,
         {{0x0, 0, 0, "20261219"}, {0x1e, 0, 0, "/x"}, {0x123, 0, 0, "D"}}},
        {"SET WRITE RESUME FOR DB", 88, {{0x0, 4, 2}}},
    };
    for (const Row& row : rows) {
        // ROLLFORWARD reads the back end's lines after a success, LIST
        // HISTORY its lines and a further block.
        const std::string rest = row.id == 66 ? "last\n" : row.id == 36 ? "last\nsqlcode 0\nsend\n" : "";
        fresh("reply " + std::to_string(row.id) + "\nsqlcode 0\n" + rest + "end\n");
        ASSERT_EQ(statement(row.statement), 0) << row.statement;
        const std::vector<std::string> sent = blocksOf(row.id);
        // This has to stop the test on a mismatch, since the loops below read sent[0].
        ASSERT_EQ(sent.size(), 1u) << row.statement << "\n" << clptest::screen();
        for (const Expect& f : row.fields) {
            if (f.width == 0) {
                EXPECT_EQ(capturedText(sent[0], f.offset), f.text) << row.statement << " +" << std::hex << f.offset;
            } else {
                // The number is put together from its lowest byte upwards: for BUFFER 512 the
                // bytes 0, 2, 0, 0 give 2 << 8. The cast to uint8_t keeps a byte above 127 from
                // being sign-extended into the higher ones. The capture is the whole control
                // block, so the parameters' own offset is added.
                uint64_t v = 0;
                for (uint32_t i = 0; i < f.width; ++i)
                    v |= static_cast<uint64_t>(static_cast<uint8_t>(sent[0][CLPF_cmd_parms.offset + f.offset + i]))
                         << (8 * i);
                EXPECT_EQ(v, f.number) << row.statement << " +" << std::hex << f.offset;
            }
        }
        // The blocks follow their control block in slot order.
        std::vector<std::string> blockNames;
        for (const std::string& name : captured())
            if (name.find("-block-") != std::string::npos) blockNames.push_back(name);
        // Stopping here on a different count keeps blockNames[b] within its bounds in the loop
        // below.
        ASSERT_EQ(blockNames.size(), row.blocks.size()) << row.statement;
        for (size_t b = 0; b < row.blocks.size(); ++b) {
            const auto& [slot, entries] = row.blocks[b];
            EXPECT_NE(blockNames[b].find("-block-" + std::to_string(slot) + ".bin"), std::string::npos) << blockNames[b];
            const std::string bytes = read(blockNames[b]);
            // The entry size depends on the command and the slot: 260 bytes for ROLLFORWARD, 24
            // for BACKUP's slot 0, and 220 for the other blocks in the table.
            const uint32_t size = row.id == 66 ? 260 : slot == 0 && row.id == 3 ? 24 : 220;
            for (size_t e = 0; e < entries.size(); ++e) {
                // Four bytes precede the first entry, and the text starts four bytes into each
                // entry. T2 in BACKUP's slot 0 is thus at 4 + 24 + 4 = 32, and /b2 in slot 1 at 4
                // + 220 + 4 = 228.
                const size_t at = 4 + e * size + 4;
                // The offset must lie inside the data before the pointer is formed; from there the
                // string's own terminating zero bounds the read even if the block is cut short.
                ASSERT_LT(at, bytes.size()) << row.statement;
                EXPECT_EQ(std::string(bytes.c_str() + at), entries[e]) << row.statement << " block " << slot;
            }
        }
    }
}

}  // namespace
