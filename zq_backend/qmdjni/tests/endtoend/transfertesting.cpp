/*
 * Runs the tag programs as child processes and turns what each leaves behind into a RunEnd for the
 * test to judge. start() sends both output streams to files named after the run; wait() polls the
 * child's argument list until it ends, then reads those files. HubDatabase drives the set-up
 * program the same way while it is constructed and keeps a failure as text, so a test checks
 * failure() before it uses the database.
 */
#include "transfertesting.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TestDataSources.h"
#include "boundedwait.h"
#include "childprocess.h"
#include "exitstatus.h"
#include "queries.h"
#include "targetpaths.h"

namespace transfertest {

namespace {

// The argument vector of a running process as one text, NULs as blanks.
std::string argumentsOf(pid_t pid) {
    // The kernel separates the arguments by NULs. A process that has ended but is not yet reaped
    // reads as an empty text.
    std::string text = fileText("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

}  // namespace

// A file that cannot be opened gives an empty text, not an error, so a missing set-up log adds
// nothing to the failure message.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string RunEnd::describe() const {
    return program + " ended with status " + std::to_string(status) + ", code " + std::to_string(code) +
           "\n--- standard output:\n" + out + "\n--- standard error:\n" + err;
}

// The folder is held by reference and must outlive the run. The name picks the output files, so a
// second start truncates the first one's.
WatchedRun::WatchedRun(const zqtest::ScratchFolder& folder, std::string name, std::vector<std::string> secrets)
    : folder_(folder), name_(std::move(name)), secrets_(std::move(secrets)) {}

pid_t WatchedRun::start(const std::vector<std::string>& args, const Variables& variables) {
    win::ChildOptions options;
    options.environment = variables;
    options.output = win::ChildStream::file(folder_.file(name_ + ".out"), O_WRONLY | O_CREAT | O_TRUNC);
    options.error = win::ChildStream::file(folder_.file(name_ + ".err"), O_WRONLY | O_CREAT | O_TRUNC);
    int error = 0;
    const pid_t pid = win::spawnChild(args, options, error);
    EXPECT_GT(pid, 0) << name_ << " did not start: error " << error;
    return pid;
}

RunEnd WatchedRun::wait(pid_t pid) {
    RunEnd end;
    end.program = name_;
    // start() has reported the failure. A pid of 0 or -1 must go no further: kill() would take it
    // as the whole process group or as every process it may signal.
    if (pid <= 0) return end;
    watchArguments(pid, end);
    end.out = folder_.read(name_ + ".out");
    end.err = folder_.read(name_ + ".err");
    if (!lastExitCode(end.err, end.code)) end.code = 0;
    return end;
}

// Polls the argument list until the program ends; the status is taken as it ends.
void WatchedRun::watchArguments(pid_t pid, RunEnd& end) const {
    int status = 0;
    bool ended = false;
    const testing::AssertionResult done = zqtest::waitUntil(
        [&] {
            // The arguments are read before waitpid() in each poll: once the child is reaped, its
            // /proc entry is gone and its pid may go to another process.
            const std::string arguments = argumentsOf(pid);
            for (const std::string& secret : secrets_)
                if (!secret.empty() && end.shownSecret.empty() && arguments.find(secret) != std::string::npos)
                    end.shownSecret = secret;
            ended = waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        },
        name_ + "'s end", std::chrono::minutes(5));
    if (!done) {
        ADD_FAILURE() << done.message() << "; it is killed";
        // After SIGKILL the blocking wait reaps the child, so that no zombie stays. The flag ended
        // remains false, which makes the status -1 below.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // An exit with 3 gives 3; an end by a signal gives -1, which lies outside the exit statuses 0
    // to 255.
    end.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string secretFile(const zqtest::ScratchFolder& folder, const std::string& name, const std::string& secret) {
    const std::string path = folder.write(name, secret + "\n");
    chmod(path.c_str(), 0600);
    return path;
}

// The name keeps the files of several databases in one folder apart: "src" gives src.pw and
// hubsetup-src.out. After a failed code the constructor returns early and the control database id
// stays empty.
HubDatabase::HubDatabase(zqtest::Backend backend, const zqtest::ScratchFolder& folder, const std::string& name)
    : db_(backend) {
    passwordFile_ = secretFile(folder, name + ".pw", password());
    if (backend == zqtest::Backend::PostgreSQL)  // the schema that code 15 would make
        zqtest::runStatements(dataSource(), user(), password(), {"CREATE SCHEMA " + prefix()});
    // One log folder for every database of the folder: the set-up stores it in the configuration.
    const std::string reports = folder.folder("hubsetup");
    WatchedRun setup(folder, "hubsetup-" + name, {password()});
    for (const char* code : {"6", "7"}) {
        const RunEnd end = setup.run({ZQ_HUBSETUP, code, dataSource(), prefix(), user(), "", "NULL"},
                                     {{"ZQ_PASSWORD_FILE", passwordFile_}, {"ZQS_LOGGING", reports}});
        if (end.status != 0 || !end.shownSecret.empty()) {
            failure_ = "hubsetup " + std::string(code) + ": " + end.describe() + "\n" +
                       fileText(reports + "/RZT2RG" + std::string(code) + ".LOG");
            return;
        }
    }
    const auto rows = zqtest::queryRows(connection(), "SELECT value_char FROM " + db_.prefix() +
                                                          ".configuration WHERE component = 'QMD' AND "
                                                          "name = 'CONTROLDATABASEID'");
    if (rows.size() == 1) controlDatabaseId_ = rows[0][0];
    else failure_ = "no QMD/CONTROLDATABASEID row";
    // The programs' own connections come and go; the test's waits for its next use.
    (void)connection_->commit();
}

HubDatabase::~HubDatabase() {
    // There is no connection when the set-up failed early and no test asked for one. The rollback
    // comes first because ODBC refuses to disconnect inside an open transaction.
    if (connection_) {
        (void)connection_->rollback();
        (void)connection_->disconnect();
    }
}

ZQOdbcConnect& HubDatabase::connection() {
    // Connects at the first call. The object is kept even when the connect fails, so the failure
    // is reported once and later calls return the same object.
    if (!connection_) {
        connection_ = std::make_unique<ZQOdbcConnect>();
        const ZQRC rc = db_.connect(*connection_);
        EXPECT_EQ(rc, 0) << "the test's connection to " << dataSource();
    }
    return *connection_;
}

namespace {

std::vector<std::string> connectArguments(const HubDatabase& db) {
    // The password argument left empty: the program takes it from ZQ_PASSWORD_FILE.
    return {db.dataSource(), db.user(), "", "prefix=" + db.prefix()};
}

}  // namespace

std::vector<std::string> exportCommand(const HubDatabase& db, const std::string& controlFile,
                                       const std::string& feedback) {
    std::vector<std::string> args = {ZQ_TAGEXPORT, controlFile};
    for (std::string& a : connectArguments(db)) args.push_back(std::move(a));
    args.push_back("feedback=" + feedback);
    args.push_back("/s");  // schedules and notifications too
    return args;
}

std::vector<std::string> importCommand(const HubDatabase& db, const std::string& tagFile, const std::string& logFolder,
                                       const std::string& feedback, std::optional<long long> restart) {
    std::vector<std::string> args = {ZQ_TAGIMPORT, tagFile, logFolder};
    for (std::string& a : connectArguments(db)) args.push_back(std::move(a));
    args.push_back("feedback=" + feedback);
    // The restart number is tested for presence, not value: a restart of 0 is still passed as "0".
    if (restart) args.push_back(std::to_string(*restart));
    return args;
}

std::vector<std::string> builderCommand(const HubDatabase& db, const std::string& mode,
                                        const std::vector<std::string>& more) {
    // The virtual machine's options must stand before the class name; what follows it goes to
    // WarehouseBuilder. -Xcheck:jni makes the machine print the warnings that jniFault() looks
    // for.
    std::vector<std::string> args = {ZQ_JAVA_LAUNCHER,
                                     "-Xcheck:jni",
                                     "-XX:-UsePerfData",
                                     std::string("-Djava.library.path=") + ZQ_QMDJNI_FOLDER,
                                     "-cp",
                                     ZQ_TRANSFER_CLASSPATH,
                                     "WarehouseBuilder",
                                     mode,
                                     db.dataSource(),
                                     db.prefix(),
                                     db.user(),
                                     db.controlDatabaseId()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

Variables launcherVariables() {
    Variables v;
    std::stringstream launcher(ZQ_JAVA_LAUNCHER_ENVIRONMENT);
    // Splits at the first "=": "A=1|B=x=y|C" gives A with 1 and B with x=y, and C is dropped.
    for (std::string entry; std::getline(launcher, entry, '|');)
        if (const auto eq = entry.find('='); eq != std::string::npos) v.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    return v;
}

std::string jniFault(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("WARNING in native method") != std::string::npos || line.find("FATAL ERROR") != std::string::npos)
            return line;
    return "";
}

std::vector<std::string> sideFiles(const std::string& tagFile) {
    std::vector<std::string> files;
    const std::string stem = tagFile.substr(0, tagFile.rfind('.'));
    // Stops at the first number without a file: for "out/a.tag" with a.1, a.2 and a.4 beside it,
    // the result is out/a.1 and out/a.2.
    for (int n = 1; std::filesystem::exists(stem + "." + std::to_string(n)); ++n) files.push_back(stem + "." + std::to_string(n));
    return files;
}

std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int n = 1;; ++n) {
        // Both reads run in every round; joined by && they would leave the second text a line
        // behind once the first has ended.
        const bool gx = static_cast<bool>(std::getline(x, lx)), gy = static_cast<bool>(std::getline(y, ly));
        if (!gx && !gy) return "";
        if (!gx || !gy || lx != ly)
            return "line " + std::to_string(n) + ": " + (gx ? lx : "<end>") + " | " + (gy ? ly : "<end>");
    }
}

// A file that holds two of the secrets is listed twice. A secretFile() inside the searched folder
// is found as well, so a caller has to expect it or search elsewhere.
std::vector<std::string> filesShowing(const std::string& folder, const std::vector<std::string>& secrets) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = fileText(entry.path().string());
        for (const std::string& secret : secrets)
            if (!secret.empty() && text.find(secret) != std::string::npos)
                found.push_back(entry.path().string() + ": " + secret);
    }
    return found;
}

}  // namespace transfertest
