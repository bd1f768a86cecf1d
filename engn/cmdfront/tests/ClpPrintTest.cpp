// Message output: where each kind of output goes, the result message of a
// command, the sqlca display and the exit flags.
#include <unistd.h>

#include <cstring>
#include <string>

#include "ClpTestRig.h"
#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"

namespace {

// Fixture for the output tests: the screen is the text captured by the rig, while the option z and
// r files are real files that a test reads back.
class ClpPrint : public clptest::ClpTest {
protected:
    // Opens the option z and r files in the scratch folder.
    void openFiles() {
        // The options and the open handles are both set here, so that clp_print finds the state it
        // needs without a command line having been read.
        clp_options.opt_z = clp_options.opt_r = 1;
        std::strcpy(clp_options.opt_z_file, m_scratch.file("out.txt").c_str());
        std::strcpy(clp_options.opt_r_file, m_scratch.file("report.txt").c_str());
        // ASSERT works here because the function returns void, but a failure leaves only
        // openFiles, not the test that called it.
        ASSERT_EQ(sqloopenp(clp_options.opt_z_file, SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0, &clp_output_file), 0);
        ASSERT_EQ(sqloopenp(clp_options.opt_r_file, SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0, &clp_report_file), 0);
    }
    std::string output() const { return m_scratch.read("out.txt"); }
    std::string report() const { return m_scratch.read("report.txt"); }
    // A handle of -1 means that no file is open, which is also what a write failure leaves behind,
    // so only handles still in use are closed.
    void TearDown() override {
        if (clp_output_file >= 0) sqloclose(clp_output_file);
        if (clp_report_file >= 0) sqloclose(clp_report_file);
        clptest::ClpTest::TearDown();
    }

    // The member outlives TearDown, so the files in the folder are closed before its destructor
    // runs.
    const zqtest::ScratchFolder m_scratch{"clpprint"};
};

// The expected text is formatted from the catalogue as well, so these tests check where a message
// goes and do not depend on its wording.
std::string messageOf(const char* catalogue, const sqlca& ca) {
    char text[4096];
    clp_format(text, sizeof text, 79, catalogue, ca);
    return text;
}

TEST_F(ClpPrint, EachTargetGetsWhatItsOptionAsks) {
    openFiles();
    const sqlca ca = clp_message_sqlca(1007);
    const std::string message = messageOf(kClpCatalogue, ca);
    // Normal output is the message followed by the tail, on the screen and in the option z file;
    // the report file gets none of it.
    clp_print(CLP_NORMAL, "tail\n", kClpCatalogue, &ca, 1);
    EXPECT_EQ(clptest::screen(), message + "tail\n");
    EXPECT_EQ(output(), message + "tail\n");
    EXPECT_EQ(report(), "");
    // Report output goes to all three targets. No catalogue and no sqlca means that the tail is
    // the whole output.
    clp_print(CLP_REPORT, "r", nullptr, nullptr, 0);
    EXPECT_EQ(report(), "r");
    // Option o off: nothing on the screen, the files still get it.
    clp_options.opt_o = 0;
    // The captured screen keeps growing from call to call, so it is emptied before a check for
    // silence.
    clptest::screen().clear();
    clp_print(CLP_REPORT, "quiet", nullptr, nullptr, 0);
    EXPECT_EQ(clptest::screen(), "");
    EXPECT_EQ(report(), "rquiet");
    // Screen only: whatever option o says, and no file.
    clp_print(CLP_SCREEN, "banner", nullptr, nullptr, 0);
    EXPECT_EQ(clptest::screen(), "banner");
    // The output file gathered both normal and report text in the order of the calls, even while
    // option o was off, but not the banner.
    EXPECT_EQ(output(), message + "tail\n" + "r" + "quiet");
}

TEST_F(ClpPrint, TheResultMessageOfACommand) {
    cmd_name = "LIST TABLES";
    const struct {
        int32_t id;
        int32_t sqlcode;
        int success;
        bool message;
        bool completed;
    } cases[] = {
        {68, 100, 1, false, false},  // SELECT: no row is no news
        {20, 100, 1, false, false},
        {87, 100, 1, true, false},   // an UPDATE statement tells it
        {87, -204, 1, true, false},
        {200, -204, 1, false, false},  // help topics print nothing
        {87, 0, 1, false, true},
        {87, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        clptest::screen().clear();
        // The command id decides whether a code is worth a message: 100 is silent for 68 and 20
        // but told for 87.
        clp_set_cmd_id(c.id);
        sqlca ca = clp_message_sqlca(c.sqlcode);
        clp_print_result(c.success, kSqlCatalogue, ca);
        // At most one of the two texts is expected in this table. Code 0 with success gives
        // message 1000 with the command's name; code 0 without success gives nothing, as in the
        // last row.
        const std::string expected = (c.message ? messageOf(kSqlCatalogue, ca) : "") +
                                     (c.completed ? messageOf(kClpCatalogue, clp_message_sqlca(1000, {cmd_name})) : "");
        EXPECT_EQ(clptest::screen(), expected) << c.id << " " << c.sqlcode;
    }
}

TEST_F(ClpPrint, ARestoreThatGoesOnAlsoSaysItCompleted) {
    cmd_name = "RESTORE DATABASE";
    clp_set_cmd_id(64);
    // With this two-byte word of the command's parameters set to 1, command 64 prints the
    // completion message after its own warning, where a row of the table above gets one or the
    // other.
    kvtPut16(cmdcb, sizeof cmdcb, kvtRecordField{CLPF_cmd_parms.offset + 3480, 2}, 1);
    const sqlca ca = clp_message_sqlca(1277);
    clp_print_result(1, kSqlCatalogue, ca);
    EXPECT_EQ(clptest::screen(), messageOf(kSqlCatalogue, ca) + messageOf(kClpCatalogue, clp_message_sqlca(1000, {cmd_name})));
}

TEST_F(ClpPrint, OptionAShowsTheSqlcaInsteadOfTheMessage) {
    openFiles();
    clp_options.opt_a = 1;
    clp_set_cmd_id(87);
    sqlca ca = clp_message_sqlca(-204, {"T1", "TABLE"});
    // The sqlstate field is exactly five characters with no terminating null, so five bytes are
    // copied and no more.
    std::memcpy(ca.sqlstate, "42704", 5);
    ca.sqlerrd[2] = 17;
    // The record and the argument carry the same sqlca, so the display shows the same values
    // whichever of them it reads.
    clp_put_cmdcb_sqlca(ca);
    clp_print_result(1, kSqlCatalogue, ca);
    const std::string shown = clptest::screen();
    EXPECT_EQ(shown.find(messageOf(kSqlCatalogue, ca)), std::string::npos);
    EXPECT_NE(shown.find("-204"), std::string::npos);
    EXPECT_NE(shown.find("42704"), std::string::npos);
    // The message tokens are displayed as they lie in the sqlca, with the byte 0xFF between them.
    EXPECT_NE(shown.find("T1\xFFTABLE\n"), std::string::npos);
    EXPECT_NE(shown.find("17         "), std::string::npos);
    EXPECT_NE(shown.find("SQL08015"), std::string::npos);
    // The sqlca display counts as report output, so the option r file must hold the same text as
    // the screen.
    EXPECT_EQ(report(), shown);
}

TEST_F(ClpPrint, ExitFlagsFromSqlcodes) {
    // Code 100 has a flag of its own, 1; other positive codes give 2, negative ones 4, and 0 sets
    // nothing.
    const struct {
        int32_t sqlcode;
        uint32_t flags;
    } cases[] = {{0, 0}, {100, 1}, {-1, 4}, {-99999, 4}, {1, 2}, {1277, 2}};
    for (const auto& c : cases) {
        std::atomic<uint32_t> flags{0};
        clp_exit_flags_from_sqlcode(flags, c.sqlcode);
        EXPECT_EQ(flags.load(), c.flags) << c.sqlcode;
    }
}

TEST_F(ClpPrint, MessageIdentifiers) {
    // The number is padded to four digits but not cut: -952 becomes 0952 and -30081 keeps five. In
    // the SQL catalogue the last letter follows the sign, N for negative and W for positive.
    EXPECT_EQ(clp_message_id_of(kSqlCatalogue, -952), "SQL0952N");
    EXPECT_EQ(clp_message_id_of(kSqlCatalogue, 100), "SQL0100W");
    EXPECT_EQ(clp_message_id_of(kSqlCatalogue, -30081), "SQL30081N");
    EXPECT_EQ(clp_message_id_of(kClpCatalogue, 1002), "KVT1002E");
    EXPECT_EQ(clp_message_id_of(kClpCatalogue, 10220), "KVT10220E");
    clp_fatal_msg(1018, nullptr);
    EXPECT_EQ(clp_message_id(), "KVT1018E");
}

TEST_F(ClpPrint, AFileErrorInResultModeEndsThatFilesUseOnly) {
    openFiles();
    // Result mode lets the failure come back to the caller; without it a file error ends the
    // process, as the last test shows.
    clp_result_mode = 1;
    // A handle that cannot be written: the report file's own, read-only.
    sqloclose(clp_report_file);
    ASSERT_EQ(sqloopenp(clp_options.opt_r_file, SQLO_OPEN_READ, 0, &clp_report_file), 0);
    clp_print(CLP_REPORT, "lost", nullptr, nullptr, 0);
    // The handle is given up after the failed write, so later output does not try the file again.
    EXPECT_EQ(clp_report_file, -1);
    EXPECT_EQ(clp_exit_flags & CLP_EXIT_SYSTEM, CLP_EXIT_SYSTEM);
    EXPECT_EQ(clp_message_id(), "KVT1005E");
    EXPECT_NE(clptest::screen().find("report.txt"), std::string::npos);
    // The report of the failure reached the screen but never the output file twice.
    EXPECT_EQ(output(), "lost");
}

TEST_F(ClpPrint, WithACallbackNothingGoesToStandardOutput) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Text still buffered from earlier must leave before the switch, or it would turn up in the
    // pipe and fail the test.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    clp_print(CLP_SCREEN, "to the callback", nullptr, nullptr, 0);
    clp_fatal_msg(1018, nullptr);
    // Flushed while the pipe is still standard output, so that anything printed by mistake is
    // caught there.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // With standard output restored, this closes the last write end, so the read below sees the
    // end of the pipe and returns 0 instead of waiting.
    close(pipeFds[1]);
    char buffer[16];
    EXPECT_EQ(read(pipeFds[0], buffer, sizeof buffer), 0);
    close(pipeFds[0]);
    // Only the start is compared, because the fatal message follows on the same captured screen.
    EXPECT_EQ(clptest::screen().rfind("to the callback", 0), 0u);
}

TEST(ClpPrintNoSetUp, DeathOfAFileErrorWithoutResultMode) {
    // The threadsafe style runs the test program anew for the child, so the child does not inherit
    // the state or threads of tests run before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            clpResetForTests();
            clp_file_error(1, "x");
        },
        ::testing::ExitedWithCode(8), "");
}

}  // namespace
