// The set-up program's entry as a process: its command lines, exit codes,
// standard error and report files; the function table and the report
// command line; the password kept off the process's command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "ZQIniFile.h"
#include "boundedwait.h"
#include "codecatalogue.h"
#include "enumTable.h"
#include "exitstatus.h"
#include "loggercodes.h"
#include "programrun.h"
#include "qmdfailure.h"
#include "servercodes.h"
#include "setupcodes.h"
#include "setupentry.h"

namespace fs = std::filesystem;

namespace {

std::string text(long number) { return enumTable::NLSLoadResString(number).toAscii(); }

// The program's machine of its own: registry, service folder, services
// file and log folder in a scratch folder. ZQS_LOGGING is given per run.
class SetupEntry : public testing::Test {
protected:
    void SetUp() override {
        // Set in the test's own process, since some tests open the registry themselves through
        // RegistryKey or ZQIniFile and must see the same scratch tree as the program.
        setenv("ZQ_REGISTRY_ROOT", scratch_.folder("registry").c_str(), 1);
        setenv("ZQ_SERVICE_DIR", scratch_.folder("services").c_str(), 1);
        setenv("ZQS_SERVICES", scratch_.write("services.txt", "").c_str(), 1);
        // A value inherited from the calling shell would change results:
        // WithoutALogFolderOnlyTheCodeIsWritten expects no report, which holds only while
        // ZQS_LOGGING is absent.
        unsetenv("ZQS_LOGGING");
        unsetenv("ZQ_PASSWORD");
        unsetenv("ZQ_PASSWORD_FILE");
    }
    void TearDown() override {
        for (const char* v : {"ZQ_REGISTRY_ROOT", "ZQ_SERVICE_DIR", "ZQS_SERVICES"}) unsetenv(v);
    }
    zqtest::ProgramEnd run(std::vector<std::string> args, bool logging = true,
                           std::vector<std::pair<std::string, std::string>> variables = {}) {
        args.insert(args.begin(), ZQ_HUBSETUP);
        if (logging) variables.emplace_back("ZQS_LOGGING", log_);
        return zqtest::ProgramRun(scratch_, "hubsetup").run(args, variables);
    }
    // Directory order is unspecified, so callers may compare the result only with an empty list or
    // a single name.
    std::vector<std::string> reportFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(log_)) names.push_back(entry.path().filename().string());
        return names;
    }
    std::string report(const std::string& name) const { return scratch_.read("log/" + name); }

    // scratch_ must stay declared before log_: members are initialised in declaration order, and
    // log_ makes its folder inside scratch_.
    const zqtest::ScratchFolder scratch_{"zqsetup"};
    const std::string log_ = scratch_.folder("log");
};

// The report of a failure, line by line as the program writes it.
std::string failureReport(const std::string& commandLine, const std::string& context, int code) {
    // Only the command line, the context and RC1 vary. RC2 stays 0 and the SQL state stays empty,
    // so this text fits refused arguments, not failures of the system or the database.
    return text(45601) + "\n  Cmdline : " + commandLine + "\n  Context : " + context + "\n  RC1     : " +
           std::to_string(code) + "\n  RC2     : 0\n  Domain  : WhsSrv\n  SQLState: \n  SysMsg  : \n  Comment : \n\n" +
           text(45602) + "\n";
}

// The code is the function's number, not an exit code: "  +3xyz" ends with 0 while its report
// names 3.
std::string successReport(int code) { return text(45603) + "\n" + text(45608) + " " + std::to_string(code) + "\n"; }

// Each row is one process run, checked for its status, standard error, report file and report
// text. Functions 6 and 9 report a rebuilt line with the password masked; 2, 5, 16 and 17 report
// the raw words; 18 and 19 give an empty command line and both write to RZT2RG19.LOG.
TEST_F(SetupEntry, CommandLinesEndWithTheirCodeAndReport) {
    const struct {
        std::vector<std::string> args;
        // The code as the program prints it. A POSIX exit status keeps only eight bits, so 9203
        // would arrive as 243; the process status is therefore compared through exitStatusFor.
        int code;
        const char* file;    // the report file, or null for none
        std::string report;  // its whole text
    } cases[] = {
        {{}, 9203, "RZT2RG0.LOG", failureReport(ZQ_HUBSETUP, "argc < 2", 9203)},
        {{"abc"}, 0, "RZT2RG0.LOG", successReport(0)},
        {{"  +3xyz"}, 0, "RZT2RG3.LOG", successReport(3)},
        {{"21"}, 9204, nullptr, ""},
        {{"-1"}, 9204, nullptr, ""},
        {{"6", "db", "pre", "user", "s3cret"}, 9203, "RZT2RG6.LOG",
         failureReport("hubsetup 6 db pre user xxxxx ", "Invalid argument count for InitCommonTables", 9203)},
        {{"9", "db", "pre"}, 9203, "RZT2RG9.LOG",
         failureReport("hubsetup 9 db pre ", "Invalid argument count for WriteDBParmsToReg", 9203)},
        {{"2", "0", "/opt/rzt", "0", "1"}, 9204, "RZT2RG2.LOG",
         failureReport(std::string(ZQ_HUBSETUP) + " 2 0 /opt/rzt 0 1", "Invalid service_enum", 9204)},
        {{"5", "4"}, 9204, "RZT2RG5.LOG",
         failureReport(std::string(ZQ_HUBSETUP) + " 5 4", "Invalid service_enum", 9204)},
        {{"17", "x", "NULL", "0", "0"}, 9204, "RZT2RG17.LOG",
         failureReport(std::string(ZQ_HUBSETUP) + " 17 x NULL 0 0", "Invalid service_enum", 9204)},
        {{"18", "NULL", "1"}, 9203, "RZT2RG19.LOG", failureReport("", "Invalid argument count for InstallXTService", 9203)},
        {{"19", "NULL", "1"}, 9203, "RZT2RG19.LOG", failureReport("", "Invalid argument count for InstallXTService", 9203)},
        {{"16", "extra"}, 9203, "RZT2RG16.LOG",
         failureReport(std::string(ZQ_HUBSETUP) + " 16 extra", "Invalid argument count for Stop Services", 9203)},
        {{"4"}, 0, "RZT2RG4.LOG", successReport(4)},
    };
    for (const auto& c : cases) {
        // The runs share one log folder; a report left by the previous row would break the exact
        // one-file check below.
        for (const auto& entry : fs::directory_iterator(log_)) fs::remove(entry.path());
        const zqtest::ProgramEnd end = run(c.args);
        const std::string what = c.args.empty() ? "no argument" : c.args[0];
        EXPECT_EQ(end.status, exitStatusFor(c.code)) << what;
        int code = 0;
        if (c.code != 0) {
            ASSERT_TRUE(lastExitCode(end.err, code)) << what << ": " << end.err;
            EXPECT_EQ(code, c.code) << what;
        }
        // The code first, alone, then the exit-code line; nothing at all before 9204's line.
        const std::string first = c.file ? std::to_string(c.code) + (c.code != 0 ? "\n" : "") : "";
        // Three shapes result: 9 with two words gives 9203 on a line and then the exit-code line;
        // 4 gives a bare 0 without a line end; 21 gives the exit-code line alone.
        const std::string exitLine = c.code != 0 ? "hubsetup: exit code " + std::to_string(c.code) + "\n" : "";
        EXPECT_EQ(end.err, first + exitLine) << what;
        // Numbers outside the table's 0 to 20 select no function, so "21" and "-1" leave no report
        // behind.
        if (!c.file) {
            EXPECT_THAT(reportFiles(), testing::IsEmpty()) << what;
            continue;
        }
        EXPECT_THAT(reportFiles(), testing::ElementsAre(c.file)) << what;
        EXPECT_EQ(report(c.file), c.report) << what;
        struct stat st {};
        ASSERT_EQ(stat((log_ + "/" + c.file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << what;
        EXPECT_EQ(report(c.file).find("s3cret"), std::string::npos) << what;
    }
}

// The report itself: its file, its lines and the usage screen.
class SetupReport : public SetupEntry {};

TEST_F(SetupReport, WithoutALogFolderOnlyTheCodeIsWritten) {
    zqtest::ProgramEnd end = run({"3"}, false);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.err, "0");
    EXPECT_EQ(end.out, "");
    end = run({"5", "0"}, false);
    EXPECT_EQ(end.err, "9204\nhubsetup: exit code 9204\n");
    EXPECT_EQ(end.out, "");
    EXPECT_THAT(reportFiles(), testing::IsEmpty());
}

TEST_F(SetupReport, TheUsageScreenComesWithoutArguments) {
    const zqtest::ProgramEnd end = run({}, false);
    // Not a terminal: no control characters clear it.
    EXPECT_EQ(end.out.find('\033'), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test; the text
    // that follows is left open.
    EXPECT_EQ(end.out.rfind(text(45604) + "\n  " + text(45607) + "\n\n" + text(45605) + text(45600) + "\n\n\n" +
                                text(45606) + "\n",
                            0),
              0u)
        << end.out;
    EXPECT_NE(end.out.find("  hubsetup 4" + std::string(40, ' ') + "\n"), std::string::npos) << end.out;
}

TEST_F(SetupEntry, FunctionTableAndRebuiltCommandLines) {
    const auto functions = setupFunctions();
    ASSERT_EQ(functions.size(), 21u);
    // The rows below index the table by code, so code and position must agree, and the size is
    // asserted first.
    for (std::size_t i = 0; i < functions.size(); ++i) EXPECT_EQ(functions[i].code, static_cast<int>(i));
    const struct {
        int code;
        std::vector<ZQSTRING> words;
        const char* line;
    } cases[] = {
        {9, {"db", "pre", "user", "pw", "NULL"}, "hubsetup 9 db pre user xxxxx NULL"},
        {12, {"db", "pre", "user", "pw", "/log", "INSTALL"}, "hubsetup 12 db pre user xxxxx /log INSTALL"},
        {13, {"db", "user", "pw"}, "hubsetup 13 db user xxxxx "},
        {14, {"db", "pre", "user", "pw", "src", "suser", "spw", "host"},
         "hubsetup 14 db pre user xxxxx src suser xxxxx host"},
        {15, {"db", "pre", "user", "pw"}, "hubsetup 15 db pre user xxxxx "},
        // A wrong count: missing positions are left out, words beyond the last are not shown.
        {6, {"db", "pre", "user", "pw"}, "hubsetup 6 db pre user xxxxx "},
        {7, {"db", "pre", "user", "pw", "dir", "more"}, "hubsetup 7 db pre user xxxxx dir"},
        {8, {}, "hubsetup 8 "},
        {2, {"1", "/opt", "0", "1"}, ""},
    };
    // Function 2 has no rebuilt line; its failure report shows the raw command line instead. The
    // blank at the end of the shorter lines belongs to the expected text.
    for (const auto& c : cases)
        EXPECT_EQ(rebuiltCommandLine(functions[c.code], c.words), ZQSTRING(c.line)) << c.code;
    // Leading blanks and a sign are accepted, reading stops at the first other character, and no
    // digits give 0. "021" is decimal 21, not octal 17. The range is not checked here: -1 and 21
    // come back as they are and the program refuses them with 9204.
    for (const auto& [text, code] : std::vector<std::pair<const char*, long>>{
             {"abc", 0}, {" 12", 12}, {"+7z", 7}, {"-1", -1}, {"", 0}, {"20", 20}, {"021", 21}})
        EXPECT_EQ(functionCodeOf(text), code) << text;
}

TEST_F(SetupReport, AReportFileIsReplacedAndNeverOpenedThroughALink) {
    // Longer than the new report, so leftover bytes would show behind it if the file were
    // overwritten without being cut.
    scratch_.write("log/RZT2RG4.LOG", std::string(4096, 'x'));
    zqtest::ProgramEnd end = run({"4"});
    EXPECT_EQ(report("RZT2RG4.LOG"), successReport(4));
    // A link in the report's place: the file it names stays, the lines go to standard output.
    const std::string target = scratch_.write("target", "keep");
    fs::create_symlink(target, log_ + "/RZT2RG3.LOG");
    end = run({"3"});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(scratch_.read("target"), "keep");
    EXPECT_EQ(end.out, successReport(3));
    EXPECT_NE(end.err.find("RZT2RG3.LOG"), std::string::npos) << end.err;
}

TEST_F(SetupEntry, APasswordOnTheCommandLineShowsNowhere) {
    // The service parameters' key is held locked, so the program waits in its write.
    zqwin::RegistryKey key;
    ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms"), 0);
    const std::string lock = scratch_.file("registry/software/jqz/kvt/tarnel/serviceparms/.lock");
    // A flock lock belongs to the open file description. Without O_CLOEXEC the started program
    // would inherit a copy of it, and closing held below would not release the lock.
    const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const zqtest::ProgramRun program(scratch_, "hubsetup");
    const pid_t pid = program.start({ZQ_HUBSETUP, "9", "db", "pre", "user", "s3cret", "NULL"}, {{"ZQS_LOGGING", log_}});
    // It waits for the lock (/proc/locks lists the waiter), so its start
    // and the wipe are long over.
    const auto waiting = [&] {
        // A line with "->" is a blocked request. The blanks around the process id keep 123 from
        // matching 1234.
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(" " + std::to_string(pid) + " ") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(zqtest::waitUntil(waiting, "hubsetup waiting for the registry"));
    // Read while the program is still blocked, because its command line is gone from /proc once it
    // has ended.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    const std::string commandLine{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Releases the lock so that the program can finish its write; this has to come before the wait
    // for its end.
    close(held);
    const zqtest::ProgramEnd end = program.wait(pid);
    EXPECT_EQ(end.status, 0) << end.err;
    // Finding the user shows that a real command line was read, so the missing password is not the
    // result of an empty read.
    EXPECT_NE(commandLine.find("user"), std::string::npos);
    EXPECT_EQ(commandLine.find("s3cret"), std::string::npos);
    EXPECT_EQ(report("RZT2RG9.LOG"), successReport(9));
    ZQIniFile parameters;
    ASSERT_EQ(parameters.Read(), 0);
    // Wiping the argument must not lose the value: the password that was passed still reaches the
    // store.
    EXPECT_EQ(parameters.Password, ZQSTRING("s3cret"));
}

TEST(SetupEntryCodes, ShippedCatalogueHasATextForEveryCode) {
    EXPECT_THAT(zqtest::codesWithoutText(setupCodes()), testing::IsEmpty());
}

TEST(SetupEntryCodes, NoNumberIsAlsoAnotherTablesCode) {
    EXPECT_THAT(zqtest::sharedNumbers({setupCodes(), runtimeCodes(), qmd::codes(), loggerCodes(), serverCodes()}),
                testing::IsEmpty());
}

}  // namespace
