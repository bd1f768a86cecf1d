/*
 * Runs the logger program as a child process on a control database and lets tests feed it, watch
 * it and read back what it stored. Construction picks a port, fills a scratch folder and sets
 * environment variables; a child inherits these at its start, so the harness must exist first.
 * prepare() then supplies tables and configuration rows, which setNumber() and setText() can
 * change. Messages go to the port through send() or sendRaw(), and rows() reads the table over the
 * harness's own connection. Starting, waiting and stopping share servicePid_ and readySeen_.
 */
#include "LoggerHarness.h"
#include "targetpaths.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "childprocess.h"
#include "filledmessages.h"
#include "loggersetup.h"
#include "loopbackports.h"
#include "queries.h"
#include "servicemanager.h"

namespace {

constexpr unsigned kStartMs = 30000;
constexpr unsigned kStopMs = 60000;
// Counted from the moment the start call has returned, so it comes on top of kStartMs.
constexpr auto kReadyWait = std::chrono::seconds(60);

}  // namespace

// ownDb_ is declared ahead of db, so the database exists when the reference is bound to it.
// Swapping the two members would bind db to the content of an empty optional.
LoggerHarness::LoggerHarness(zqtest::ControlDatabase::Layout layout) : ownDb_(std::in_place, layout), db(*ownDb_) {
    ZQConfiguration::resetForTests();  // as in a new process
    environment();
}

LoggerHarness::LoggerHarness(const zqtest::ControlDatabase& database) : db(database) { environment(); }

void LoggerHarness::environment() {
    // The port comes first because the services entry written below carries it, and send() falls
    // back on the same number.
    port = zqtest::freePort();
    setenv("ZQS_LOGGING", scratch_.folder("log").c_str(), 1);
    setenv("ZQS_SERVICES", scratch_.write("services.txt", "zqlogger " + std::to_string(port) + "/tcp\n").c_str(), 1);
    setenv("ZQ_SERVICE_DIR", scratch_.folder("services").c_str(), 1);
    setenv("ZQ_REGISTRY_ROOT", scratch_.folder("registry").c_str(), 1);
    setenv("ZQ_PASSWORD", db.password().toAscii().c_str(), 1);
    if (db.connect(connection) != 0) throw std::runtime_error("the harness cannot connect");
}

LoggerHarness::~LoggerHarness() {
    int status = 0;
    // servicePid_ is positive only until the service is reaped, so one that a test has already
    // stopped is not stopped again. This must happen before the members go, since the service's
    // folders lie in scratch_.
    if (servicePid_ > 0) stopService(status);
    (void)connection.disconnect();  // the harness goes either way
    if (ownDb_) ZQOdbc::free();
    for (const char* v : {"ZQS_LOGGING", "ZQS_SERVICES", "ZQ_SERVICE_DIR", "ZQ_REGISTRY_ROOT", "ZQ_PASSWORD"})
        unsetenv(v);
}

bool LoggerHarness::prepare() {
    const ZQRC rc = ownDb_ ? setUpLoggerDatabase(db.dataSource(), db.prefix(), db.userId(), db.password())
                           : addLoggerConfiguration();
    return rc == 0;
}

// An UPDATE changes existing rows only: the name must be among the rows that prepare() made.
ZQRC LoggerHarness::setNumber(const char* name, int value) {
    return connection.executeStmt("UPDATE " + db.prefix() +
                                      ".configuration SET value_int = " + ZQSTRING::number(value) +
                                      " WHERE component = 'Log' AND name = '" + name + "'",
                                  1);
}

ZQRC LoggerHarness::setText(const char* name, const std::string& value) {
    return connection.executeStmt("UPDATE " + db.prefix() + ".configuration SET value_char = '" +
                                      ZQSTRING(value) + "' WHERE component = 'Log' AND name = '" +
                                      name + "'",
                                  1);
}

int LoggerHarness::startService() {
    int exitCode = 0;
    const int error = startService(
        {db.dataSource().toAscii(), db.prefix().toAscii(), db.userId().toAscii(), ""}, exitCode);
    // A start error is handed on as it is; -1 means that the start succeeded but no new ready
    // event came in time.
    return error != 0 ? error : (awaitReady() ? 0 : -1);
}

int LoggerHarness::startService(const std::vector<std::string>& parameters, int& exitCode) {
    const int error = win::startService("zqlogger", ZQ_HUBLOGGER, parameters, kStartMs, exitCode);
    // Without a pid file the stream fails and servicePid_ keeps its value, normally -1; text that
    // is no number makes it 0. The tests for > 0 take both as no service.
    std::ifstream(serviceFile("zqlogger.pid")) >> servicePid_;
    return error;
}

int LoggerHarness::stopService(int& status) {
    const int error = win::stopService("zqlogger", kStopMs);
    status = awaitServiceEnd();
    return error;
}

// The service is a child of this process: reaped for its status.
int LoggerHarness::awaitServiceEnd() {
    int status = 0;
    const bool reaped = servicePid_ > 0 && waitpid(servicePid_, &status, 0) == servicePid_;
    // Once reaped, the number may be given to another process, so it is forgotten here. A second
    // call returns -1 at once, the same result as for a service ended by a signal.
    servicePid_ = -1;
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pid is not kept in the harness: the caller has to reap the process, as runConsole() does,
// and the destructor does not stop it.
pid_t LoggerHarness::startConsole(const std::vector<std::string>& arguments,
                                  const win::ChildOptions& options) {
    std::vector<std::string> argv = {ZQ_HUBLOGGER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int error = 0;
    return win::spawnChild(argv, options, error);
}

// The event log is the logger's only notice that it is ready: looked at
// until it tells.
bool LoggerHarness::awaitReady() {
    const auto deadline = std::chrono::steady_clock::now() + kReadyWait;
    for (;;) {
        const std::string events = logFile("event.log");
        std::size_t count = 0;
        for (std::size_t at = events.find("id=12003"); at != std::string::npos; at = events.find("id=12003", at + 1))
            ++count;
        // The whole log is counted on each look. After a first start one event is found, 1 > 0,
        // and readySeen_ becomes 1; after a restart the old event alone gives 1 > 1, so the loop
        // goes on until a second one stands there.
        if (count > readySeen_) {
            readySeen_ = count;
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int LoggerHarness::runConsole(const std::vector<std::string>& arguments, std::string& output) {
    const std::string path = scratch_.file("console.out");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    win::ChildOptions options;
    options.output = options.error = win::ChildStream::descriptor(fd);
    const pid_t pid = startConsole(arguments, options);
    if (fd >= 0) close(fd);
    int status = 0;
    const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
    // Read after the wait, when the child has finished writing; O_TRUNC keeps the text of an
    // earlier run out.
    output = scratch_.read("console.out");
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ZQRC LoggerHarness::send(ZQLogMessage& message, unsigned toPort) {
    ZQRC rc = message.SetRouting(ZQCharUnicode, 1, 0, "127.0.0.1", toPort ? toPort : port, 0);
    return rc == 0 ? message.Send() : rc;
}

bool LoggerHarness::lockLogTable() {
    // In autocommit the lock would end with its own statement, so the transaction has to be opened
    // by hand first.
    if (connection.connectOptionManual() != 0) return false;
    const ZQSTRING table = db.prefix() + ".logmsgs";
    // PostgreSQL's EXCLUSIVE mode blocks inserts but still lets plain SELECTs through. SQLite has
    // no LOCK TABLE; setting a column to itself takes the write lock without changing a value.
    const ZQSTRING statement = db.backend() == zqtest::Backend::PostgreSQL
                                   ? "LOCK TABLE " + table + " IN EXCLUSIVE MODE"
                                   : "UPDATE " + table + " SET MsgBVName = MsgBVName";
    return connection.executeStmt(statement, 1) == 0;
}

bool LoggerHarness::unlockLogTable() {
    return connection.rollback() == 0 && connection.connectOptionAuto() == 0;
}

std::vector<std::vector<std::string>> LoggerHarness::rows(const std::string& columns) {
    return zqtest::queryRows(connection,
                             "SELECT " + ZQSTRING(columns) + " FROM " + db.prefix() + ".logmsgs ORDER BY MsgRecNum");
}

bool LoggerHarness::settledRows(const std::string& columns, std::vector<std::vector<std::string>>& settled) {
    // The closing parenthesis matters: "(marker 1)" is not found inside "(marker 12)". Earlier
    // markers stay in the table, so each call needs a new number.
    const std::string marker = "(marker " + std::to_string(++markers_) + ")";
    ZQLogMessage message = zqtest::jobMessage(marker);
    if (send(message) != 0) return false;
    std::vector<std::vector<std::string>> all;
    const bool arrived = zqtest::eventually([&] {
        // MsgBVName is put in front so that row[0] can be searched whatever columns the caller
        // asks for; it is erased again below.
        all = rows("MsgBVName, " + columns);
        for (const auto& row : all)
            if (row[0].find(marker) != std::string::npos) return true;
        return false;
    });
    settled.clear();
    for (auto& row : all) {
        // Drops the markers of earlier calls too. A test's own step name must therefore not
        // contain "(marker ".
        if (row[0].find("(marker ") != std::string::npos) continue;
        row.erase(row.begin());
        settled.push_back(std::move(row));
    }
    // After a time-out settled still holds the rows of the last look; when the send failed it was
    // not touched.
    return arrived;
}

std::string LoggerHarness::logFile(const std::string& name) const { return scratch_.read("log/" + name); }

std::string LoggerHarness::serviceFile(const std::string& name) const { return scratch_.file("services/" + name); }

std::size_t zqtest::occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search moves on by one character, so overlapping finds count: "aa" stands twice in
    // "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

void zqtest::sendRaw(unsigned port, const std::string& bytes) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("sendRaw: no socket");
    const sockaddr_in address = loopbackAddress(port);
    // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE that
    // would end the test process. A partial write counts as not sent.
    const bool sent = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    close(s);
    if (!sent) throw std::runtime_error("sendRaw: not sent to port " + std::to_string(port));
}

ZQLogMessage zqtest::jobMessage(const std::string& step) {
    ZQLogMessage m = filledLogMessage(6);
    // settledRows() finds its marker by this name, in the column MsgBVName.
    m.SetBVName(step);
    return m;
}
