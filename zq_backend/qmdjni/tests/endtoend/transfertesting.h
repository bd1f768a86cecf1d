// What the end-to-end tests of the tag programs share: control databases
// made by the set-up program on a chosen back end, the programs (tagexport,
// tagimport, the set-up program, the Java warehouse builder under the java
// launcher) run as child processes with their passwords in a 0600 file that
// ZQ_PASSWORD_FILE names, each watched while it runs so that no secret shows
// in its argument list, and the full code of each read from its standard
// error (lastExitCode).
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ControlDatabase.h"
#include "ScratchFolder.h"
#include "ZQOdbcConnect.h"

namespace transfertest {

using Variables = std::vector<std::pair<std::string, std::string>>;

// How a program run ended.
struct RunEnd {
    std::string program;  // its name, for messages
    int status = -1;      // exit status; -1 when a signal ended it
    int code = 0;         // the full code of its last standard-error line, 0 without one
    std::string out, err;
    std::string shownSecret;  // the first secret seen in its argument list while it ran, if any
    // "tagimport ended with status 2, code 2009" and what it printed.
    std::string describe() const;
};

// A program started and watched: its argument list is read from /proc while
// it runs (until its end, bounded) and searched for the secrets.
class WatchedRun {
public:
    WatchedRun(const zqtest::ScratchFolder& folder, std::string name, std::vector<std::string> secrets);
    pid_t start(const std::vector<std::string>& args, const Variables& variables);
    // Waits for the end (a run that does not end within the bound is killed
    // and fails the test).
    RunEnd wait(pid_t pid);
    RunEnd run(const std::vector<std::string>& args, const Variables& variables) { return wait(start(args, variables)); }

private:
    void watchArguments(pid_t pid, RunEnd& end) const;
    const zqtest::ScratchFolder& folder_;
    std::string name_;
    std::vector<std::string> secrets_;
};

// A control database on a back end of its own choice, its tables, default
// objects and configuration made by the set-up program as a process: the
// function codes that code 12 runs on a new database (6, then 7). Code 12
// itself starts with code 15's preparation, which works through the engine's
// administration interface on a database of its instance's directory; these
// databases are the tests' data sources, so the test runs the two codes.
class HubDatabase {
public:
    HubDatabase(zqtest::Backend backend, const zqtest::ScratchFolder& folder, const std::string& name);
    ~HubDatabase();

    const zqtest::ControlDatabase& database() const { return db_; }
    zqtest::Backend backend() const { return db_.backend(); }
    std::string dataSource() const { return db_.dataSource().toAscii(); }
    std::string prefix() const { return db_.prefix().toAscii(); }
    std::string user() const { return db_.userId().toAscii(); }
    std::string password() const { return db_.password().toAscii(); }
    // The 0600 file of the password, for ZQ_PASSWORD_FILE.
    const std::string& passwordFile() const { return passwordFile_; }
    // QMD/CONTROLDATABASEID, which a log-on names.
    const std::string& controlDatabaseId() const { return controlDatabaseId_; }
    // A connection of the test's own to the database, the prefix open.
    ZQOdbcConnect& connection();
    // The set-up's first failure, empty when both codes ran.
    const std::string& failure() const { return failure_; }

private:
    zqtest::ControlDatabase db_;
    std::string passwordFile_, controlDatabaseId_, failure_;
    std::unique_ptr<ZQOdbcConnect> connection_;
};

// A 0600 file of one line in the folder.
std::string secretFile(const zqtest::ScratchFolder& folder, const std::string& name, const std::string& secret);

// The command lines of the programs.
std::vector<std::string> exportCommand(const HubDatabase& db, const std::string& controlFile,
                                       const std::string& feedback);
std::vector<std::string> importCommand(const HubDatabase& db, const std::string& tagFile, const std::string& logFolder,
                                       const std::string& feedback, std::optional<long long> restart = {});
// The java launcher on WarehouseBuilder in a mode, logged on to the database.
std::vector<std::string> builderCommand(const HubDatabase& db, const std::string& mode,
                                        const std::vector<std::string>& more = {});
// The variables of the java launcher (a sanitized build's among them).
Variables launcherVariables();

// The first line of a virtual machine's output that tells of a JNI fault
// ("WARNING in native method", "FATAL ERROR"), empty when there is none.
std::string jniFault(const std::string& output);

// The side files "<stem>.1", "<stem>.2", ... beside a tag file, in order.
std::vector<std::string> sideFiles(const std::string& tagFile);
std::string fileText(const std::string& path);

// The first line at which two texts differ, "line n: <a> | <b>", empty when equal.
std::string firstDifference(const std::string& a, const std::string& b);

// Every file under a folder whose text holds one of the secrets, "path: secret".
std::vector<std::string> filesShowing(const std::string& folder, const std::vector<std::string>& secrets);

}  // namespace transfertest
