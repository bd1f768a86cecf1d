// Test support: hublogger as a real process on a fresh control database.
//
// The harness makes a temporary folder with the log folder, the service
// folder, a registry and a services file whose "zqlogger" entry names a free
// loopback port, and points this process's environment at them (the logger
// inherits it, and so does its password: $ZQ_PASSWORD). prepare() creates
// the control tables and the logger's configuration rows. The process's own
// configuration starts empty, as in a new process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ControlDatabase.h"
#include "ScratchFolder.h"
#include "ZQLogMessage.h"
#include "ZQOdbcConnect.h"
#include "childprocess.h"

class LoggerHarness {
    // The harness's own database, when it was given none.
    std::optional<zqtest::ControlDatabase> ownDb_;

public:
    // On a fresh database of its own, its control file laid out as given.
    explicit LoggerHarness(zqtest::ControlDatabase::Layout layout = zqtest::ControlDatabase::Layout::ControlFile);
    // On the test's own control database, which outlives the harness and
    // whose configuration this process has loaded (ZQConfiguration::init):
    // the process's configuration and its control connection are left as
    // they are.
    explicit LoggerHarness(const zqtest::ControlDatabase& database);
    ~LoggerHarness();
    LoggerHarness(const LoggerHarness&) = delete;
    LoggerHarness& operator=(const LoggerHarness&) = delete;

    // Control tables and default rows; false on failure. On the test's own
    // database: the logger's configuration rows that it lacks.
    bool prepare();
    // Sets a configuration value of component Log in the table; the update's result.
    ZQRC setNumber(const char* name, int value);
    ZQRC setText(const char* name, const std::string& value);

    // As a service: with the four start parameters (empty password: from the
    // environment), or the given ones. Waits until the logger is ready.
    int startService();
    int startService(const std::vector<std::string>& parameters, int& exitCode);
    // Stops the service; its exit status in status (-1 when it did not end).
    int stopService(int& status);
    // Waits for the service's process to end by itself; its exit status.
    int awaitServiceEnd();
    // In a console with the arguments; -1 when it could not be started.
    pid_t startConsole(const std::vector<std::string>& arguments, const win::ChildOptions& options = {});
    // Waits until the logger has written one more ready event (12003) than
    // the last call saw; false when it has not within the time-out.
    bool awaitReady();
    // Runs hublogger in a console to its end with standard output and
    // error in output; its exit status.
    int runConsole(const std::vector<std::string>& arguments, std::string& output);

    // Sends a log message to the logger's port through the runtime's client.
    ZQRC send(ZQLogMessage& message, unsigned port = 0);
    // Holds the log table against the logger's inserts until unlockLogTable:
    // on SQLite a write transaction locks the control file, on PostgreSQL an
    // exclusive table lock. False when the lock could not be taken.
    bool lockLogTable();
    // Ends the holding transaction; the connection is in autocommit after.
    bool unlockLogTable();
    // The rows of the log table, ordered by number.
    std::vector<std::vector<std::string>> rows(const std::string& columns);
    // The same once every message sent so far has arrived: a marker message
    // is sent and waited for, and the markers are left out. False when the
    // marker did not reach the table within the bound.
    bool settledRows(const std::string& columns, std::vector<std::vector<std::string>>& settled);
    // A file of the log folder.
    std::string logFile(const std::string& name) const;
    std::string serviceFile(const std::string& name) const;
    std::string folder() const { return scratch_.path().string(); }

    const zqtest::ControlDatabase& db;
    ZQOdbcConnect connection;  // the test's own, for reading rows
    unsigned port = 0;

private:
    // The port, the folders and the environment of the logger and this process.
    void environment();

    zqtest::ScratchFolder scratch_{"zqlogger"};
    pid_t servicePid_ = -1;
    std::size_t readySeen_ = 0;
    int markers_ = 0;
};

namespace zqtest {

// Waits, looking every 20 ms, until done answers true; false after 60 s.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// How often part stands in text.
std::size_t occurrences(const std::string& text, const std::string& part);
// Connects to the loopback port, writes the bytes as they are, then closes:
// a peer that speaks no message.
void sendRaw(unsigned port, const std::string& bytes);
// A job message (kind 6) of the named step.
ZQLogMessage jobMessage(const std::string& step);

}  // namespace zqtest
