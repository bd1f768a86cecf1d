// The program tagexport run as a process against the test's control
// database: its arguments and environment as one table (the CTRLINFO flags,
// the exit status, the console message), failures with status 2 and the
// full code on standard error, the trace that QMDTRACE asks for, and a
// password kept out of /proc and out of every file the program writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "InformationResource.h"
#include "boundedwait.h"
#include "exportruntesting.h"
#include "targetpaths.h"
#include "ZQResolveMessage.h"
#include "programrun.h"

namespace {

using namespace exportruntest;
using Variables = std::vector<std::pair<std::string, std::string>>;

class TagExportCli : public ExportRunTest {
protected:
    // The program on the control file with the test database's connection
    // arguments and its prefix, then more.
    std::vector<std::string> command(const std::string& control, const std::vector<std::string>& more,
                                     std::optional<std::string> password = {}) const {
        std::vector<std::string> args = {TAGEXPORT_PROGRAM,
                                         control,
                                         db.database().dataSource().toAscii(),
                                         db.database().userId().toAscii(),
                                         password.value_or(passwordArgument()),
                                         "prefix=" + std::string(db.prefix().toAscii())};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    zqtest::ProgramEnd run(const Lines& control, const std::vector<std::string>& more = {},
                           Variables variables = {}) {
        variables.emplace_back("ZQS_LOGGING", folder.path().string());
        return program.run(command(controlFile(control), more), variables);
    }
    // The test database's password, or a stand-in that SQLite ignores.
    std::string passwordArgument() const {
        const std::string real = db.database().password().toAscii();
        return real.empty() ? "Pw-NotShown-731" : real;
    }
    std::string realPrefix() const { return db.prefix().toAscii(); }

    zqtest::ProgramRun program{folder, "tagexport"};
};

// The tool catalogue's text of a console message or prefix.
std::string toolText(int number) {
    ZQResolveMessage tool("kvttklt.mo");
    ZQSTRING text;
    EXPECT_EQ(tool.ResolveEvent(number, text), 0) << number;
    return text.toAscii();
}

// The last line on standard error for a status other than 0.
std::string exitLine(int code) { return "tagexport: exit code " + std::to_string(code) + "\n"; }

TEST_F(TagExportCli, ArgumentsAndEnvironmentGiveTheFlagsTheStatusAndTheMessage) {
    const std::string ok = toolText(13108), usage = toolText(13107), noConnection = toolText(13241);
    const struct {
        const char* name;
        std::vector<std::string> more;
        Variables variables;
        int status;
        std::string message;
        const char* flags;  // SCHEXP SOUREXP CHILDEXP CASCADXP SCUTSXP; empty: no tag file
        bool traced = false;
    } cases[] = {
        {"defaults", {}, {}, 0, ok, "NYYYN"},
        {"/D", {"/D"}, {}, 0, ok, "NYYNY"},
        {"/sched", {"/sched"}, {}, 0, ok, "YYYYN"},
        {"/r /B /c", {"/r", "/B", "/c"}, {}, 0, ok, "NNNNN"},
        {"/x", {"/x"}, {}, 1, usage, ""},
        {"/", {"/"}, {}, 1, usage, ""},
        {"a later PREFIX= counts", {"prefix=a;drop table x", "PREFIX=" + realPrefix()}, {}, 0, ok, "NYYYN"},
        {"a prefix that is no name", {"PREFIX=" + realPrefix(), "prefix=a;drop table x"}, {}, 2, noConnection, ""},
        {"PROCREL=1 with /s", {"/s"}, {{"PROCREL", "1"}}, 0, ok, "YYNNY"},
        {"PROCONLY=1", {}, {{"PROCONLY", "1"}}, 0, ok, "NYNNN"},
        {"PROCONLY=2", {}, {{"PROCONLY", "2"}}, 0, ok, "NYYYN"},
        {"QMDTRACE=abc", {}, {{"QMDTRACE", "abc"}}, 0, ok, "NYYYN"},
        {"QMDTRACE=3x", {}, {{"QMDTRACE", "3x"}}, 0, ok, "NYYYN", true},
    };
    const std::string trace = folder.file("TKLIMPEXP.TRC");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.file("names.tag"));
        std::filesystem::remove(trace);
        const zqtest::ProgramEnd ended = run({"<IR>"}, c.more, c.variables);
        EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
        EXPECT_EQ(std::filesystem::exists(trace), c.traced);
        // On the console, also when the trace has standard output.
        EXPECT_NE(ended.out.find(c.message), std::string::npos) << ended.out;
        if (c.traced) {
            EXPECT_EQ(folder.read("TKLIMPEXP.TRC").find(c.message), std::string::npos);
        }
        EXPECT_EQ(ctrlInfoFlags(tagLines()), c.flags);
        if (c.status == 0) {
            EXPECT_EQ(ended.err, "");
        } else if (c.status == 1) {
            EXPECT_TRUE(ended.err.ends_with(exitLine(5002))) << ended.err;
        }
    }
}

TEST_F(TagExportCli, AFailedRunEndsWithStatus2AndItsCode) {
    source("S1");
    // A default delimiter that no raw parameter can carry.
    InformationResource parenthesis;
    ASSERT_EQ(parenthesis.setName("S2"), 0);
    ASSERT_EQ(parenthesis.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    ASSERT_EQ(parenthesis.setDbName("DBS2"), 0);
    ASSERT_EQ(parenthesis.setDefaultDelimiter("("), 0);
    ASSERT_EQ(parenthesis.create(1), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    const struct {
        const char* name;
        const char* definition;
        const char* method;
        std::string code;
    } cases[] = {
        {"an unknown source", "NOSUCH", "InformationResource::retrieve", "3142"},
        {"a source whose value cannot be written", "S2", "export_parm", "13106"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const zqtest::ProgramEnd ended = run({"<IR>", c.definition}, {"feedback=" + folder.file("fb.txt")});
        EXPECT_EQ(ended.status, 2);
        EXPECT_NE(ended.out.find(toolText(13111) + c.method + "\n"), std::string::npos) << ended.out;
        EXPECT_NE(ended.out.find(toolText(13113) + c.code + "/"), std::string::npos) << ended.out;
        EXPECT_TRUE(ended.out.ends_with(toolText(13109) + "\n")) << ended.out;
        EXPECT_TRUE(ended.err.ends_with(exitLine(std::stoi(c.code)))) << ended.err;
        EXPECT_NE(feedback().find(":RC." + c.code + "/"), std::string::npos) << feedback();
        EXPECT_NE(feedback().find(":MESSAGE."), std::string::npos) << feedback();
        const Lines lines = tagLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines[lines.size() - 3].starts_with(":COMMENT. End of Tag file: ")) << "the footer last";
    }
}

TEST_F(TagExportCli, ALookupThatFailsForRealEndsWithStatus2) {
    source("S1");
    dropTable("inforesource");
    const zqtest::ProgramEnd ended = run({"<IR>", "S1"}, {"feedback=" + folder.file("fb.txt")});
    EXPECT_EQ(ended.status, 2) << ended.out << ended.err;
    EXPECT_EQ(feedback().find(":RC.3142/"), std::string::npos) << "a failed read, not a name not found";
    EXPECT_NE(feedback().find(":MESSAGE."), std::string::npos) << feedback();
}

TEST_F(TagExportCli, ThePasswordStaysOutOfProcTheTraceAndTheFiles) {
    // A control file that is a pipe holds the program in its first read
    // until the test writes it.
    const std::string pipe = folder.file("names.lst");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t pid = program.start(command(pipe, {"feedback=" + folder.file("fb.txt")}),
                                    {{"QMDTRACE", "1"}, {"ZQS_LOGGING", folder.path().string()}});
    int writer = -1;  // opens once the program opens the file
    ASSERT_TRUE(zqtest::waitUntil([&] { return (writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                                  "the program's open of its control file"));
    const std::string cmdline = folder.read("/proc/" + std::to_string(pid) + "/cmdline");
    EXPECT_NE(cmdline.find("tagexport"), std::string::npos);
    EXPECT_EQ(cmdline.find(passwordArgument()), std::string::npos);
    const std::string control = "<BV>\nStep A\n";
    ASSERT_EQ(::write(writer, control.data(), control.size()), static_cast<ssize_t>(control.size()));
    close(writer);
    const zqtest::ProgramEnd ended = program.wait(pid);
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    for (const char* file : {"names.tag", "fb.txt", "TKLIMPEXP.TRC"}) {
        const std::string written = folder.read(file);
        EXPECT_FALSE(written.empty()) << file;
        EXPECT_EQ(written.find(passwordArgument()), std::string::npos) << file;
        struct stat st {};
        ASSERT_EQ(stat(folder.file(file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    // The warning and the message stay on the console; the trace has the rest.
    EXPECT_EQ(ended.out, "*** Warning: ignoring business view: Step A\n" + toolText(13108) + "\n");
    const std::string traced = folder.read("TKLIMPEXP.TRC");
    ASSERT_TRUE(traced.ends_with("\n"));
    const std::string lastLine = traced.substr(traced.rfind('\n', traced.size() - 2) + 1);
    EXPECT_NE(lastLine.find(": exit method TAGEXPORT main"), std::string::npos) << lastLine;
    EXPECT_NE(traced.find(": exit method export_tagfile"), std::string::npos);
}

TEST_F(TagExportCli, AnEmptyPasswordArgumentTakesThePasswordFromTheEnvironment) {
    const std::string real = db.database().password().toAscii();
    const std::string privateFile = folder.write("pw.private", real + "\n");
    const std::string openFile = folder.write("pw.open", real + "\n");
    ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
    ASSERT_EQ(chmod(openFile.c_str(), 0644), 0);
    const struct {
        const char* name;
        Variables variables;
        int status;
        int code;  // on the last line of standard error; 0: none
    } cases[] = {
        {"ZQ_PASSWORD", {{"ZQ_PASSWORD", real}}, 0, 0},
        {"ZQ_PASSWORD_FILE", {{"ZQ_PASSWORD_FILE", privateFile}}, 0, 0},
        {"the file wins", {{"ZQ_PASSWORD_FILE", privateFile}, {"ZQ_PASSWORD", "wrong"}}, 0, 0},
        {"a file others may read", {{"ZQ_PASSWORD_FILE", openFile}, {"ZQ_PASSWORD", real}}, 2, 9174},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.file("names.tag"));
        const zqtest::ProgramEnd ended = program.run(command(controlFile({"<IR>"}), {}, ""), c.variables);
        EXPECT_EQ(ended.status, c.status) << ended.out << ended.err;
        EXPECT_EQ(ctrlInfoFlags(tagLines()), c.status == 0 ? "NYYYN" : "");
        if (c.code != 0) {
            EXPECT_TRUE(ended.err.ends_with(exitLine(c.code))) << ended.err;
            EXPECT_NE(ended.out.find(toolText(13241)), std::string::npos) << ended.out;
        }
    }
}

}  // namespace
