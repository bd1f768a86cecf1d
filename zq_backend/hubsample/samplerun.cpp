/*
 * Builds the two sample databases one after the other and returns one code for the whole run.
 * runSample reads the arguments, completes the password and hands over to Run, whose run() goes
 * forward through a single SampleSession: the database manager, the source database with its
 * tables and data, then the control database, which two child programs fill. The flags in Run
 * record what this run itself started or created, and undoA and undoB read them to decide what to
 * stop or drop. The session holds one connection, so the one to the source database is ended
 * before the control database is opened. Children get the password through a private file and hand
 * back their codes through captured standard error.
 */
#include "samplerun.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "childcommands.h"
#include "childprocess.h"
#include "exitstatus.h"
#include "logdir.h"
#include "passwordsource.h"
#include "sampleargs.h"
#include "samplecodes.h"
#include "sampleroutines.h"
#include "sqle.h"
#include "sqloinst.h"
#include "tabledescription.h"

namespace sample {
namespace {

// The first two codes, from the attach, lead to a start of the manager; any other nonzero attach
// code ends the run.
constexpr int kNotStarted = -1032;
constexpr int kNotStartedOther = -1224;
constexpr int kStartedAlready = -1026;
constexpr int kStartedWithWarning = 5043;
constexpr int kDatabaseExists = -1005;
// Larger than the 255 an exit status can hold (2009 would arrive as 217), so it can only be
// recognised when runChild finds it in the child's error text.
constexpr int kCannotConnect = 2009;

struct SampleTable {
    const char* table;
    const char* dataFile;
};
// The file is looked up in the source folder and the table gets the sample schema: the first entry
// imports sales.txt into SAMPLTBC.SALES. The names must match those in tkltbc.txt, which creates
// the tables before this list is used.
constexpr SampleTable kTables[] = {{"SALES", "sales.txt"},           {"INVENTORY", "inventory.txt"},
                                   {"PRODUCTION_COSTS", "prodcosts.txt"}, {"GEOGRAPHIES", "geographies.txt"},
                                   {"PRODUCT", "product.txt"},       {"TIME", "time.txt"},
                                   {"SCENARIO", "scenario.txt"}};

// Local time padded to two digits, such as 09:05:07. localtime_r fills the caller's own structure
// instead of a static one shared by the process.
std::string timeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The trailing separator is cut because callers append "/samples/...": "/opt/k/" becomes "/opt/k".
// A failed lookup gives an empty string.
std::string installFolder() {
    char path[SQLO_PATH_SIZE] = {};
    if (sqloInstallPath(SQLO_THIS_INSTANCE, path) != 0) return "";
    std::string folder = path;
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// The password of the run for the children: a 0600 file in a folder of the
// run's own, removed with it.
class PasswordFile {
public:
    explicit PasswordFile(const std::string& password) {
        std::string pattern = (std::filesystem::temp_directory_path() / "hubsample.XXXXXX").string();
        // mkdtemp replaces the X's in the pattern itself and creates the folder for the owner
        // only, so the real name can be read from pattern afterwards.
        if (!mkdtemp(pattern.data())) return;
        // Set before the file is opened, so that the destructor removes the folder even when a
        // later step fails.
        m_folder = pattern;
        const std::string path = m_folder + "/password";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // A short write counts as a failure. m_path then stays empty, and runChild passes no
        // password file to the child instead of a cut password.
        const bool written = ::write(fd, password.data(), password.size()) == static_cast<ssize_t>(password.size());
        ::close(fd);
        if (written) m_path = path;
    }
    ~PasswordFile() {
        std::error_code ignored;
        // The overload with an error code reports a failed removal without a filesystem exception,
        // which must not leave a destructor. The children's captured error output lies in the same
        // folder and goes with it.
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    // A copy would delete the folder while the other object still hands out its path.
    PasswordFile(const PasswordFile&) = delete;
    PasswordFile& operator=(const PasswordFile&) = delete;
    const std::string& path() const { return m_path; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder, m_path;
};

// Runs a child to its end: the full code of its last standard-error line,
// else its status. Everything written so far is flushed first.
int runChild(const ChildCommand& command, const PasswordFile& password) {
    // Buffered lines are written out now so that they come before anything the child writes to the
    // same places.
    std::fflush(nullptr);
    win::ChildOptions options;
    if (!password.path().empty()) options.environment.push_back({"ZQ_PASSWORD_FILE", password.path()});
    const std::string errors = password.folder() + "/stderr";
    // Truncated at each start: both children use this one file, and a code left by the first must
    // not be read as the second's.
    options.error = win::ChildStream::file(errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int error = 0;
    const pid_t pid = win::spawnChild(command.args, options, error);
    if (pid < 0) return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    // The child's messages went to the file, so they are passed on here, after its end, to this
    // program's own standard error.
    std::fputs(text.str().c_str(), stderr);
    int code = 0;
    if (lastExitCode(text.str(), code)) return code;
    // Reached when the text holds no code. A child ended by a signal has no exit status and gives
    // -1, as does one that could not be spawned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Run {
public:
    explicit Run(SampleArguments arguments) : m_args(std::move(arguments)) {}
    int run();

private:
    int undoA(int code);
    int undoB(int code);
    int stopWhenStartedHere(int code);

    SampleArguments m_args;
    SampleSession m_s;
    // m_createdHere and m_existed describe the control database and are never both true; until its
    // creation succeeds both are false. undoB drops that database only for m_createdHere, so one
    // that was there before the run is kept.
    bool m_startedHere = false, m_createdHere = false, m_existed = false;
};

// Stops the database manager when this run started it. A failure stays the
// run's code: a stop that succeeds must not turn it into success.
int Run::stopWhenStartedHere(int code) {
    if (!m_startedHere) return code;
    const int stop = m_s.stopInstance();
    return code != 0 ? code : stop;
}

int Run::run() {
    const std::string install = installFolder();
    const std::string sourceFolder = install + "/samples/kvtsampl/tkl/";
    const std::string controlFolder = install + "/samples/kvtsampl/tbcmd/";
    const std::string logFolder = setupLogDir().toAscii().data();
    m_s.setLogFolder(logFolder);
    // The name is appended directly, so the folder must end with a separator. Without a log the
    // run goes on, since log() writes only when one is open.
    if (m_s.openLog(logFolder + "hubsample.log")) {
        m_s.log("Starting HUBSAMPLE %s X  %s ......\n\n", m_args.userId.c_str(), m_args.third.c_str());
        m_s.log("  filepath for tkltbc = %s, filepath for tbc_md = %s\n", sourceFolder.c_str(), controlFolder.c_str());
        m_s.log("Trying to start database manager\n");
    } else {
        m_s.report(samplecode::kLogNotOpened);
    }
    // A reference to the session's area, not a copy: each later administration call overwrites
    // sqlcode, so it has to be read or saved before the next one.
    sqlca& ca = m_s.area();

    char instance[SQLO_INSTANCE_NAME_SIZE] = {};
    if (const int r = sqlogins(instance); r != 0) {
        m_s.log("** sqlogin failed.  rc = %d, sqlcode = %d\n", r, ca.sqlcode);
        m_s.log("Program terminated\n");
        m_s.report(samplecode::kInstanceFailed, std::to_string(r), "-1390");
        return r;
    }
    m_s.log("  sqlogins ran successfully, KVTINSTANCE = %s\n", instance);

    // The attach only tests whether the manager is running and accepts this user; on success it is
    // detached at once.
    sqleatin_api(instance, m_args.userId.c_str(), m_args.password.c_str(), &ca);
    if (ca.sqlcode == 0) {
        sqledtin_api(&ca);
        m_s.log("  sqleatin and sqledtin was successful\n");
    } else {
        const int attach = ca.sqlcode;
        m_s.log("** sqleatin:  sqlcode = %d\n", attach);
        if (attach != kNotStarted && attach != kNotStartedOther) {
            m_s.log("** sqleatin failed.  rc = %d, sqlcode = %d\n", 0, attach);
            m_s.log("Program terminated\n");
            const int r = m_s.reportSqlError(0, SQL_NULL_HANDLE);
            m_s.report(samplecode::kInstanceFailed, std::to_string(r), std::to_string(attach));
            return r;
        }
        const int s = m_s.startInstance();
        m_s.log("  kvtInstanceStart,  sqlcode = %d\n", s);
        // Only these two results make the manager this run's to stop. When another process started
        // it first, m_startedHere stays false and it is left running at the end.
        if (s == 0 || s == kStartedWithWarning) {
            m_startedHere = true;
            m_s.log("  database manager started successfully\n");
        } else if (s == kStartedAlready) {
            m_s.log("  Database Manager started by another process\n");
        } else {
            m_s.log("** startKVTInstance failed.  rc = %d, sqlcode = %d\n", s, ca.sqlcode);
            m_s.log("Program terminated\n");
            const int r = m_s.reportSqlError(0, SQL_NULL_HANDLE);
            m_s.report(samplecode::kInstanceFailed, std::to_string(r), std::to_string(ca.sqlcode));
            return r;
        }
    }

    // An empty drive becomes a null pointer, which leaves the place of the database to the create
    // call.
    const char* drive = m_args.drive.empty() ? nullptr : m_args.drive.c_str();
    m_s.log("Creating database TKLTBC ...time = %s\n", timeText().c_str());
    sqlecrea_api(kSourceDatabase, kSourceDatabase, drive, nullptr, nullptr, 0, nullptr, &ca);
    // Any nonzero code ends the run here, including the one for a database that already exists.
    // Nothing is dropped on this path, so an existing source database keeps its data.
    if (ca.sqlcode != 0) {
        m_s.log("Database creation failed, sqlcode = %d\n", ca.sqlcode);
        m_s.log("Program is terminated\n");
        int r = m_s.reportSqlError(0, SQL_NULL_HANDLE);
        if (m_startedHere) {
            m_s.log("Database manager is being stopped\n");
            m_s.log("Program is terminated\n");
            r = stopWhenStartedHere(r);
        }
        m_s.report(samplecode::kCreateFailed, kSourceDatabase, std::to_string(r));
        return r;
    }
    m_s.log("Database TKLTBC created successfully\n\n");
    // The results of these two calls do not decide anything; the connect that follows shows
    // whether the database can be used.
    sqledcgd_api(kSourceDatabase, "", "Warehouse source sample db", &ca);
    sqlectdd_api(kSourceDatabase, kSourceDatabase, '0', nullptr, nullptr, "Warehouse source sample db", 0, &ca);

    if (int r = m_s.connectDb(kSourceDatabase); r != 0) {
        // The connection goes before the drop, because a database still in use cannot be dropped.
        // endConnection does nothing if the connect left no connection.
        m_s.endConnection(false);
        m_s.dropDb(kSourceDatabase);
        r = stopWhenStartedHere(r);
        m_s.log("Connect to TKLTBC failed, rc = %d, database TKLTBC will be dropped\n", r);
        m_s.log("Program is terminated.\n");
        return r;
    }
    m_s.log("Connect to TKLTBC was successful\n");
    // The condition is always true; the form only keeps r local to this block.
    if (const int r = m_s.crtTable(sourceFolder + "tkltbc.txt", true); true) {
        m_s.log("crtTable completed, rc = %d, time = %s\n", r, timeText().c_str());
        if (r != 0) return undoA(r);
    }
    for (const SampleTable& table : kTables) {
        const std::string data = sourceFolder + table.dataFile;
        const int r = m_s.impTable(data, std::string(kSampleSchema) + "." + table.table);
        m_s.log("impTable on %s completed, rc = %d\n", data.c_str(), r);
        // Rows the import rejected are a warning: logged, and the run goes on.
        if (r < 0) return undoA(r);
    }
    // Automatic commit is off, so work still open on this connection becomes permanent here. From
    // now on a rollback cannot remove the source database, and undoB has to drop it.
    m_s.endConnection(true);
    m_s.log("TKLTBC commit was successful\n");

    m_s.log("creating database TBC_MD ...  time = %s\n", timeText().c_str());
    sqlecrea_api(kControlDatabase, kControlDatabase, drive, nullptr, nullptr, 0, nullptr, &ca);
    // Unlike the source database, an existing control database is accepted: 0 sets m_createdHere
    // and -1005 sets m_existed.
    if (ca.sqlcode == 0 || ca.sqlcode == kDatabaseExists) {
        (ca.sqlcode == 0 ? m_createdHere : m_existed) = true;
        m_s.log("Database TBC_MD created successfully, sqlcode = %d\n\n", 0);
    } else {
        m_s.log("Database creation failed, sqlcode = %d\n", ca.sqlcode);
        m_s.log("Program is terminated\n");
        int r = m_s.reportSqlError(0, SQL_NULL_HANDLE);
        if (m_startedHere) {
            m_s.log("Database manager is being stopped\n");
            m_s.log("Program is terminated\n");
            r = stopWhenStartedHere(r);
        }
        m_s.report(samplecode::kCreateFailed, kControlDatabase, std::to_string(r));
        return r;
    }
    sqledcgd_api(kControlDatabase, "", "BI sample metadata database", &ca);

    // Lives until run() returns, so both children can read the file, and every later return
    // removes it.
    const PasswordFile password(m_args.password);
    const ChildCommand setup = setupCommand(m_args.userId);
    m_s.log("Initializing database tbc_md, command = %s\n", setup.logged.c_str());
    const int s = runChild(setup, password);
    m_s.log("TBC_MD initialization done, rc = %d\n", s);
    if (s != 0) {
        if (s == kCannotConnect)
            m_s.log("Cannot connect to database TBC_MD.  Please verify that the userid and password entered are "
                    "valid. \n");
        m_s.report(samplecode::kConnectFailed, kControlDatabase, std::to_string(s));
        return undoB(s);
    }
    const std::string tagPath = controlFolder + "tklsample.tag";
    m_s.log("Importing sample tag %s to TBC_MD. Logpath = %s\n", shownPath(tagPath, false).c_str(),
            shownPath(logFolder, true).c_str());
    const ChildCommand import = importCommand(tagPath, logFolder, m_args.userId);
    m_s.log(" Import command = %s\n", import.logged.c_str());
    const int t = runChild(import, password);
    m_s.log("Import of tag file done, rc = %d\n", t);
    if (t != 0) {
        m_s.log("Cannot import sample data into database TBC_MD.  tagimport rc = %d\n", t);
        m_s.report(samplecode::kImportFailed, kControlDatabase, std::to_string(t));
        return undoB(t);
    }
    // The history tables are created only in a control database that is new.
    if (!m_existed) {
        int r = m_s.connectDb(kControlDatabase);
        m_s.log("connect to database tbc_md done, rc = %d\n", r);
        if (r != 0) return undoB(r);
        const std::string histories = controlFolder + "histabs.txt";
        m_s.log("calling crtTable to create HIS tables, filepath = %s\n", histories.c_str());
        r = m_s.crtTable(histories, false);
        m_s.log("crtTable TBC_MD rc = %d, time = %s\n", r, timeText().c_str());
        if (r != 0) return undoB(r);
    }
    // For a control database that already existed no connection was opened above, and this call
    // does nothing.
    m_s.endConnection(true);
    m_s.log("Commit to TBC_MD completed\n");
    int code = 0;
    if (m_startedHere) {
        // With all steps done, a failed stop is the one thing that can still make the run's code
        // nonzero.
        code = m_s.stopInstance();
        m_s.log("Database Manager was stopped\n");
    }
    m_s.log("All done... rc = %d", code);
    return code;
}

// For failures while the source database is being filled, before the control database exists for
// this run. The code passed in is nonzero at each call, so the result of the stop is not needed.
int Run::undoA(int code) {
    m_s.log("Database TKLTBC will be rolled back.  Database will be dropped.\n");
    m_s.endConnection(false);
    m_s.dropDb(kSourceDatabase);
    if (m_startedHere) m_s.stopInstance();
    return code;
}

// For failures after the control database was created or found. Connections end first, then the
// drops, and the manager stops last because the drops need it running.
int Run::undoB(int code) {
    m_s.endConnection(false);
    m_s.log("Rollback of TBC_MD completed.\n");
    if (m_createdHere) {
        m_s.dropDb(kControlDatabase);
        m_s.log("Database TBC_MD has been dropped.\n");
    }
    m_s.dropDb(kSourceDatabase);
    m_s.log("Database TKLTBC  has been dropped.\n");
    if (m_startedHere) {
        code = stopWhenStartedHere(code);
        m_s.log("Database Manager was stopped.\n");
    }
    return code;
}

}  // namespace

int runSample(const std::vector<std::string>& args) {
    ArgumentsRead read = readSampleArguments(args);
    if (!read.ok) {
        std::fputs(read.message.c_str(), stdout);
        return kExitFailure;
    }
    // A password on the command line wins; the environment is asked only when there is none. If
    // that fails too, the run starts with an empty password.
    if (read.arguments.password.empty()) {
        ZQSTRING word;
        if (passwordFromEnvironment(word) == 0) read.arguments.password = word.toAscii().data();
    }
    Run run(std::move(read.arguments));
    return run.run();
}

}  // namespace sample
