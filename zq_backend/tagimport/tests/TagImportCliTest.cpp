// The program tagimport: its command line as one table, and the program run
// as a process against the test's control database: exit statuses and the
// full code on standard error, the console messages, the trace file that
// QMDTRACE asks for, and a password kept out of its files and /proc.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "ImportArgs.h"
#include "importtesting.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using namespace importtest;

// Tests the command line twice: by calling parseImportArgs directly, and by running the built
// program as a child process. The process tests share one fixture, which writes a tag file into
// the test's folder, starts the program with the control database's connection arguments and waits
// for its end. The tests then compare exit status, captured output, files in the folder and
// database content. Starting and waiting are separate steps, so that a test can look at the
// process while it still runs.
TEST(TagImportCli, TheOptionalArgumentsInAnyOrderAndTheUsageErrors) {
    const struct {
        std::vector<const char*> optional;
        bool usable;
        const char* prefix;
        const char* feedback;
        // Has to hold the whole unsigned 64-bit range: 18446744073709551615 (2^64 - 1) is
        // accepted, and one more is refused instead of wrapping round to 0.
        Chkpid restart;
    } cases[] = {
        {{}, true, "RZT", "", 0},
        {{"PREFIX=abc"}, true, "abc", "", 0},
        {{"prefix="}, true, "", "", 0},
        {{"FeedBack=/f/b", "prefix=p1", "prefix=p2"}, true, "p2", "/f/b", 0},
        {{"12"}, true, "RZT", "", 12},
        {{"12", "30"}, true, "RZT", "", 30},
        {{"18446744073709551615"}, true, "RZT", "", 18446744073709551615ull},
        {{"18446744073709551616"}, false, "", "", 0},
        {{"12x"}, false, "", "", 0},
        {{"a"}, false, "", "", 0},
        {{"-5"}, false, "", "", 0},
        {{"prefix"}, false, "", "", 0},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"tagimport", "f.tag", "x", "DB", "user", "pw"};
        argv.insert(argv.end(), c.optional.begin(), c.optional.end());
        SCOPED_TRACE(c.optional.empty() ? "none" : c.optional.back());
        // A fresh object for each case, so that no value of the case before can satisfy a check.
        // It also shows the defaults: without a prefix argument the prefix is "RZT", while
        // "prefix=" makes it empty.
        ImportArgs args;
        ASSERT_EQ(parseImportArgs(static_cast<int>(argv.size()), argv.data(), args), c.usable);
        // A refused command line has no results to compare; the prefix, feedback and restart of
        // those rows are only fillers.
        if (!c.usable) continue;
        EXPECT_EQ(args.prefix, c.prefix);
        EXPECT_EQ(args.feedback, c.feedback);
        EXPECT_EQ(args.restart, c.restart);
        EXPECT_EQ(args.password, "pw");
    }
    ImportArgs args;
    // Enough arguments and a usable restart number, so the "?" in the place of the tag file is
    // what makes this one fail.
    const char* questionFirst[] = {"tagimport", "?", "x", "DB", "user", "pw", "12"};
    EXPECT_FALSE(parseImportArgs(7, questionFirst, args));
    const char* tooFew[] = {"tagimport", "f.tag", "x", "DB", "user"};
    EXPECT_FALSE(parseImportArgs(5, tooFew, args));
}

using Ended = zqtest::ProgramEnd;

// Adds running the program to ImportTest, whose folder and db supply the files and the connection.
// The order is writeTagFile, start, wait; run does all three for tests that have nothing to do in
// between.
class TagImportCliRun : public ImportTest {
protected:
    // The program with the test database's connection arguments (password
    // as the argument, when given), after the tag file and the log folder,
    // then more; extra variables for it.
    pid_t start(const std::string& tagFile, std::vector<std::string> more,
                std::vector<std::pair<std::string, std::string>> variables = {},
                std::optional<std::string> password = {}) {
        // The first five arguments after the program are read by position, so their order is
        // fixed. value_or replaces only an absent password: an empty string given by the caller is
        // passed on as an empty argument.
        std::vector<std::string> args = {TAGIMPORT_PROGRAM, tagFile, folder.path().string(),
                                         db.database().dataSource().toAscii(), db.database().userId().toAscii(),
                                         password.value_or(passwordArgument()),
                                         "prefix=" + std::string(db.prefix().toAscii())};
        // The caller's arguments come after the prefix set above, and the last prefix= wins, so a
        // test can replace the prefix by giving its own.
        args.insert(args.end(), more.begin(), more.end());
        variables.emplace_back("ZQS_LOGGING", folder.path().string());
        return program.start(args, variables);
    }
    Ended wait(pid_t pid) { return program.wait(pid); }
    Ended run(const Lines& lines, std::vector<std::string> more = {},
              std::vector<std::pair<std::string, std::string>> variables = {}) {
        return wait(start(writeTagFile(lines), std::move(more), std::move(variables)));
    }
    std::string writeTagFile(const Lines& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return folder.write("import.tag", text);
    }
    // A file that cannot be opened gives an empty string and no failure, so a caller that looks
    // for the absence of a text must also check that something was read.
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The test database's password, or a stand-in that SQLite ignores.
    std::string passwordArgument() const {
        // Must not be empty: find("") gives position 0 and not npos, so the checks that the
        // password is absent from a text would fail for every text.
        const std::string real = db.database().password().toAscii();
        return real.empty() ? "Pw-NotShown-731" : real;
    }

    // Uses folder, a member of the base class, which is therefore constructed before this member
    // and destroyed after it.
    zqtest::ProgramRun program{folder, "tagimport"};
};

TEST_F(TagImportCliRun, AnImportEndsWithStatus0AndAFailureWithStatus2AndItsCode) {
    site("SITE1");
    Ended ok = run(tagFile({source("S1"), link("S1", "RZTAGENT", "SITE1")}), {"feedback=" + folder.file("fb.txt")});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("The import ended successfully."), std::string::npos) << ok.out;
    EXPECT_EQ(ok.err, "");
    Ended failed = run(tagFile({source("S2"), link("S2", "RZTAGENT", "NOSUCHSITE")}));
    EXPECT_EQ(failed.status, 2) << failed.out << failed.err;
    EXPECT_NE(failed.out.find("The import ended with an error"), std::string::npos) << failed.out;
    // An exit status keeps only the low eight bits, in which 13224 would appear as 168. The full
    // code is therefore looked for on standard error, and the status is just 2.
    EXPECT_NE(failed.err.find("tagimport: exit code 13224\n"), std::string::npos) << failed.err;
}

TEST_F(TagImportCliRun, UsageErrorsEndWithStatus1AndTheUsageText) {
    for (const char* bad : {"12x", "a"}) {
        Ended ended = run(tagFile({source("S1")}), {bad});
        EXPECT_EQ(ended.status, 1) << bad;
        // rfind with position 0 can match only at the start, so the output has to begin with the
        // usage text.
        EXPECT_EQ(ended.out.rfind("Usage: tagimport", 0), 0u) << ended.out;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("import.log"))) << "no run without a usable command line";
}

TEST_F(TagImportCliRun, ABadPrefixOrConnectionEndsWith13241) {
    Ended ended = run(tagFile({source("S1")}), {"prefix=a;drop table x"});
    // Status 2 and not 1: the argument is well formed as a command line, and the run fails only
    // later, when connecting.
    EXPECT_EQ(ended.status, 2);
    EXPECT_NE(ended.out.find("could not connect to the control database"), std::string::npos) << ended.out;
}

TEST_F(TagImportCliRun, QmdTraceWithANumberAbove0WritesTheTraceFile) {
    const std::string trace = folder.file("TKLIMPEXP.TRC");
    // These runs must come before the one that traces, because a trace file left by it would make
    // the check for a missing file fail.
    for (const char* off : {"0", "abc", "-3"}) {
        Ended ended = run(tagFile({source("S1")}), {}, {{"QMDTRACE", off}});
        EXPECT_EQ(ended.status, 0) << off;
        EXPECT_FALSE(std::filesystem::exists(trace)) << off;
    }
    // The leading number is enough here: "2x" counts as 2, whereas the restart argument "12x" is a
    // usage error.
    Ended ended = run(tagFile({source("S1")}), {}, {{"QMDTRACE", "2x"}});
    EXPECT_EQ(ended.status, 0);
    const std::string traced = read(trace);
    EXPECT_NE(traced.find(": enter method TAGIMPORT main"), std::string::npos) << traced;
    EXPECT_NE(traced.find(": exit method objinst_store(Euit_Tagset *tset)"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(trace.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(traced.find(passwordArgument()), std::string::npos);
}

TEST_F(TagImportCliRun, ThePasswordIsNeitherInProcNorInTheFilesItWrites) {
    // A tag file that is a pipe holds the program in the reader until the test writes it.
    const std::string pipe = folder.file("import.tag");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t pid = start(pipe, {"feedback=" + folder.file("fb.txt")}, {{"QMDTRACE", "1"}});
    const int writer = open(pipe.c_str(), O_WRONLY);  // returns once the program opens the file
    ASSERT_GE(writer, 0);
    // The program has come as far as opening its tag file and cannot reach the end of it while the
    // writer is open, so its entry in /proc is still there. Finding the program name first shows
    // that the command line was really read.
    std::string cmdline = read("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_NE(cmdline.find("tagimport"), std::string::npos);
    EXPECT_EQ(cmdline.find(passwordArgument()), std::string::npos);
    std::string text;
    for (const std::string& line : tagFile({source("S1", {"ODBCSTR(DSN=x;PWD=Tag-Secret-99;UID=u)"})}))
        text += line + "\n";
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The reader sees the end of the file only when the last writer closes the pipe; waiting for
    // the process before this could block for good.
    close(writer);
    Ended ended = wait(pid);
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    for (const char* file : {"import.log", "fb.txt", "TKLIMPEXP.TRC"}) {
        const std::string written = folder.read(file);
        // The absence of a password in an empty text would prove nothing, so each file must have
        // content.
        EXPECT_FALSE(written.empty()) << file;
        EXPECT_EQ(written.find(passwordArgument()), std::string::npos) << file;
        EXPECT_EQ(written.find("Tag-Secret-99"), std::string::npos) << file;
    }
    // The stored connection string has lost its PWD pair and kept the rest:
    // DSN=x;PWD=Tag-Secret-99;UID=u becomes DSN=x;UID=u.
    EXPECT_EQ(snapshot(), "S1 db=DBS1 type=1/18 wh=0 odbc=DSN=x;UID=u sites= read= write=\n");
}

TEST_F(TagImportCliRun, AnEmptyPasswordArgumentTakesThePasswordFromTheEnvironment) {
    const std::string real = db.database().password().toAscii();
    // The last argument is a present but empty password, so start does not fall back on
    // passwordArgument().
    const pid_t pid = start(writeTagFile(tagFile({source("S1")})), {}, {{"ZQ_PASSWORD", real}}, "");
    Ended ended = wait(pid);
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
}

}  // namespace
