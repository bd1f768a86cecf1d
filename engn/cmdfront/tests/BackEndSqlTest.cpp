// SQL through the command line against a real database: kvt in a kvtcmd
// window under a terminal, the front end loaded from the install, and the
// back-end peer running the statements through the product CLI on the data
// source "SAMPLE" (SQLite, or the PostgreSQL server of scripts/pg when
// ZQ_TEST_DB=postgresql). The rows shown are compared with what the
// database's own shell prints for the same query.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KvtTestInstall.h"
#include "PtySession.h"
#include "ScratchFolder.h"
#include "targetpaths.h"
#include "TestDataSources.h"
#include "boundedwait.h"
#include "clpfront.h"
#include "sqlomsg.h"

namespace {

constexpr const char* kScale = "50";

std::vector<std::string> split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The rows of every listing on a screen: the lines between a line of
// dashes and the blank line after them, as cells.
std::vector<std::vector<std::vector<std::string>>> listings(const std::string& screen) {
    std::vector<std::vector<std::vector<std::string>>> out;
    bool inRows = false;
    std::string text = screen;
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    for (const std::string& line : split(text, "\n")) {
        const bool dashes = !line.empty() && line.find_first_not_of("- ") == std::string::npos;
        if (dashes) {
            out.emplace_back();
            inRows = true;
        } else if (inRows && line.find_first_not_of(' ') == std::string::npos) {
            inRows = false;
        } else if (inRows) {
            out.back().push_back(words(line));
        }
    }
    return out;
}

class BackEndSqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KVT_COMMAND_WINDOW_PID");
        zqtest::odbcFolder();
        m_backend = zqtest::testBackend();
        // One data source "SAMPLE" for the process (a second entry of the
        // name would never be read): its database outlives the tests.
        static const zqtest::ScratchFolder database{"backendsqldb"};
        static bool added = false;
        if (m_backend == zqtest::Backend::SQLite) {
            m_database = database.file("sample.db");
            if (!added) zqtest::addDataSource("SAMPLE", {{"Driver", zqtest::kSqliteDriver}, {"Database", m_database}});
        } else {
            m_server = zqtest::postgresServer();
            zqtest::DataSourceEntries entries = zqtest::postgresEntries(m_server);
            entries.push_back({"Username", m_server.user});
            entries.push_back({"Password", m_server.password});
            if (!added) zqtest::addDataSource("SAMPLE", entries);
        }
        added = true;
        m_table = "clpsql" + std::to_string(getpid());
        dropTable();
    }
    void TearDown() override {
        dropTable();
        for (int32_t pid : m_backEnds)
            if (kill(pid, 0) == 0) kill(pid, SIGTERM);
    }
    void dropTable() {
        zqtest::runStatements("SAMPLE", m_server.user, m_server.password, {"DROP TABLE " + m_table});
    }
    std::vector<std::pair<std::string, std::string>> env(std::vector<std::pair<std::string, std::string>> more = {}) {
        more.push_back({"KVTBP_IDLE_LIMIT", "300"});
        more.push_back({"KVTBP_CAPTURE", m_scratch.folder("capture")});
        more.push_back({"KVT_TIME_SCALE", kScale});
        more.push_back({"PATH", m_install.install() + "/bin:/usr/bin:/bin"});
        return more;
    }
    std::vector<std::string> window(const std::string& lines) const {
        return {m_install.program("kvtcmd"), "/bin/sh", "-c", lines};
    }
    void noteBackEnd() {
        std::ifstream in(m_scratch.folder("capture") + "/pid");
        int32_t pid = 0;
        if (in >> pid && pid > 0) m_backEnds.push_back(pid);
    }
    // Runs a script of statements (one a line, ';' at their ends) with
    // kvt -tvf; answers the screen and sets *status.
    std::string runScript(const std::vector<std::string>& statements, int* status,
                          std::vector<std::pair<std::string, std::string>> more = {}, const std::string& options = "") {
        std::string text;
        for (const std::string& s : statements) text += s + ";\n";
        const std::string file = m_scratch.write("script.clp", text);
        zqtest::PtySession pty(window("cd " + m_scratch.folder("work") + " && kvt " + options + "-tvf " + file + "; echo rc=$?"), env(std::move(more)));
        EXPECT_TRUE(pty.expect("rc=", std::chrono::seconds(60))) << pty.screen();
        *status = pty.wait();
        noteBackEnd();
        const std::string screen = pty.screen();
        const size_t rc = screen.rfind("rc=");
        if (rc != std::string::npos) *status = std::atoi(screen.c_str() + rc + 3);
        return screen;
    }
    // The database's own shell: the rows of a query, cells split.
    std::vector<std::vector<std::string>> shellRows(const std::string& query) {
        std::vector<std::string> argv;
        std::vector<std::pair<std::string, std::string>> vars;
        std::string by;
        if (m_backend == zqtest::Backend::SQLite) {
            argv = {"/usr/bin/sqlite3", m_database, query};
            by = "|";
        } else {
            argv = {"/usr/bin/psql", "-At", "-h", m_server.host, "-p", m_server.port, "-U", m_server.user, "-d",
                    m_server.database, "-c", query};
            vars = {{"PGPASSWORD", m_server.password}};
            by = "|";
        }
        zqtest::PtySession shell(argv, vars);
        EXPECT_EQ(shell.wait(), 0) << shell.screen();
        std::vector<std::vector<std::string>> rows;
        std::string text = shell.screen();
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        for (const std::string& line : split(text, "\n"))
            if (!line.empty()) rows.push_back(split(line, by));
        return rows;
    }
    // A message's first line as the screen shows it (up to its first insert
    // when `beforeInsert`).
    static std::string message(const char* catalogue, int32_t number, std::initializer_list<std::string> tokens = {},
                               bool beforeInsert = false) {
        const sqlca ca = clp_message_sqlca(number, tokens);
        char out[4096] = {};
        sqlaintp_api(out, sizeof out, 79, catalogue, &ca);
        std::string text = out;
        text = text.substr(0, text.find('\n'));
        return beforeInsert ? text.substr(0, text.find('"')) : text;
    }
    bool postgres() const { return m_backend == zqtest::Backend::PostgreSQL; }

    const zqtest::KvtTestInstall m_install{
        1, {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM}, {CMDFRONT_LIBRARY}};
    const zqtest::ScratchFolder m_scratch{"backendsql"};
    zqtest::Backend m_backend = zqtest::Backend::SQLite;
    zqtest::PostgresServer m_server;
    std::string m_database, m_table;
    std::vector<int32_t> m_backEnds;
};

class BackEndSql : public BackEndSqlTest {};

TEST_F(BackEndSql, AScriptOfStatementsAndACursorShowsTheDatabasesRows) {
    const std::string select = "SELECT a, b FROM " + m_table + " ORDER BY a";
    int status = -1;
    const std::string screen = runScript(
        {"CONNECT TO sample", "CREATE TABLE " + m_table + " (a INT, b VARCHAR(10))",
         "INSERT INTO " + m_table + " VALUES (1, 'one')", "INSERT INTO " + m_table + " VALUES (2, 'two')",
         "INSERT INTO " + m_table + " VALUES (3, 'three')", select,
         "DECLARE c1 CURSOR FOR " + select, "OPEN c1", "FETCH c1 FOR 2 ROWS", "FETCH c1", "CLOSE c1", "COMMIT",
         "CONNECT RESET"},
        &status);
    EXPECT_EQ(status, 0) << screen;
    const std::vector<std::vector<std::string>> expected = shellRows(select);
    ASSERT_EQ(expected.size(), 3u);
    const auto shown = listings(screen);
    ASSERT_EQ(shown.size(), 3u) << screen;
    EXPECT_EQ(shown[0], expected) << screen;
    EXPECT_EQ(shown[1], (std::vector<std::vector<std::string>>{expected[0], expected[1]})) << screen;
    EXPECT_EQ(shown[2], (std::vector<std::vector<std::string>>{expected[2]})) << screen;
    // The connection information names the alias.
    EXPECT_NE(screen.find("SAMPLE"), std::string::npos) << screen;
}

TEST_F(BackEndSql, DescribeListsTheColumnsOfATableAndOfAQuery) {
    int status = -1;
    const std::string screen = runScript({"CONNECT TO sample", "CREATE TABLE " + m_table + " (a INT, b VARCHAR(10))",
                                          "DESCRIBE TABLE " + m_table, "DESCRIBE SELECT a, b FROM " + m_table,
                                          "CONNECT RESET"},
                                         &status);
    EXPECT_EQ(status, 0) << screen;
    const auto shown = listings(screen);
    ASSERT_EQ(shown.size(), 2u) << screen;
    ASSERT_EQ(shown[0].size(), 2u) << screen;
    for (size_t i = 0; i < 2; ++i) {
        std::string name = shown[0][i].at(0);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(name, i == 0 ? "a" : "b") << screen;
    }
    EXPECT_EQ(shown[1].size(), 2u) << screen;
    // A table that is not there is an error.
    const std::string missing = runScript({"CONNECT TO sample", "DESCRIBE TABLE no_such_" + m_table, "CONNECT RESET"},
                                          &status);
    EXPECT_EQ(status, CLP_EXIT_ERROR) << missing;
}

TEST_F(BackEndSql, FetchWritesLargeValuesIntoAFileOfTheFrontEndsFolder) {
    int status = -1;
    const std::string screen = runScript(
        {"CONNECT TO sample", "CREATE TABLE " + m_table + " (a INT, c TEXT)",
         "INSERT INTO " + m_table + " VALUES (1, 'hello')", "INSERT INTO " + m_table + " VALUES (2, 'world!')",
         "DECLARE c1 CURSOR FOR SELECT a, c FROM " + m_table + " ORDER BY a", "OPEN c1",
         "FETCH c1 LOB COLUMNS ALL INTO lobs.out NEW", "FETCH c1 LOB COLUMN ALL INTO lobs.out APPEND", "CLOSE c1",
         "OPEN c1", "FETCH c1 LOB COLUMNS ALL INTO lobs.out NEW", "CLOSE c1", "CONNECT RESET"},
        &status);
    // The last FETCH finds the file there: NEW refuses it.
    EXPECT_EQ(status, CLP_EXIT_ERROR) << screen;
    EXPECT_EQ(m_scratch.read("work/lobs.out"), "helloworld!");
    const auto shown = listings(screen);
    ASSERT_EQ(shown.size(), 2u) << screen;
    EXPECT_EQ(shown[0], (std::vector<std::vector<std::string>>{{"1", "lobs.out.0.5/"}})) << screen;
    EXPECT_EQ(shown[1], (std::vector<std::vector<std::string>>{{"2", "lobs.out.5.6/"}})) << screen;
}

TEST_F(BackEndSql, AStatementOnAMissingTableEndsWithTheErrorBit) {
    int status = -1;
    const std::string screen = runScript({"CONNECT TO sample", "SELECT * FROM no_such_table_" + m_table,
                                          "SELECT 7", "CONNECT RESET"},
                                         &status);
    EXPECT_EQ(status & CLP_EXIT_ERROR, CLP_EXIT_ERROR) << screen;
    // The statement after it ran.
    const auto shown = listings(screen);
    ASSERT_EQ(shown.size(), 1u) << screen;
    EXPECT_EQ(shown[0], (std::vector<std::vector<std::string>>{{"7"}})) << screen;
}

TEST_F(BackEndSql, AFailedCallOfTheCliReportsItsCodeAndTheNextStatementRuns) {
    int status = -1;
    const std::string screen = runScript({"CONNECT TO sample", "SELECT 1", "SELECT 2",
                                          "CONNECT RESET"},
                                         &status, {{"KVT_FAULT", "cli:1:SQLExecDirect:40001:-911"}}, "-a ");
    EXPECT_EQ(status, CLP_EXIT_ERROR) << screen;
    // The sqlca that option a shows: the code and the state.
    EXPECT_NE(screen.find(" -911 "), std::string::npos) << screen;
    EXPECT_NE(screen.find(message(kClpCatalogue, CLP_MSG_SQLCA_FIRST + 8, {"40001"})), std::string::npos) << screen;
    const auto shown = listings(screen);
    ASSERT_EQ(shown.size(), 1u) << screen;
    EXPECT_EQ(shown[0], (std::vector<std::vector<std::string>>{{"2"}})) << screen;
}

TEST_F(BackEndSql, ConnectionsSwitchReleaseAndEnd) {
    int status = -1;
    const std::string screen = runScript(
        {"CONNECT TO sample", "SET CONNECTION sample", "RELEASE CURRENT", "COMMIT", "SELECT 1"}, &status);
    // After RELEASE and COMMIT no connection is left: the last statement is
    // refused with -1024.
    EXPECT_EQ(status, CLP_EXIT_ERROR) << screen;
    EXPECT_NE(screen.find(message(kSqlCatalogue, -1024)), std::string::npos) << screen;
    const std::string second = runScript({"SET CONNECTION other", "CONNECT TO sample", "DISCONNECT ALL SQL"}, &status);
    EXPECT_EQ(status, CLP_EXIT_ERROR) << second;
    EXPECT_NE(second.find(message(kSqlCatalogue, -843)), std::string::npos) << second;
}

// Option c changed by UPDATE COMMAND OPTIONS is the open connection's
// auto-commit from then on: work done with it off is rolled back, with it
// on again it stays.
TEST_F(BackEndSql, UpdateCommandOptionsTurnsAutoCommitOfTheOpenConnection) {
    int status = -1;
    const std::string insert = "INSERT INTO " + m_table + " VALUES ";
    const std::string screen = runScript({"CONNECT TO sample", "CREATE TABLE " + m_table + " (a INT)",
                                          "UPDATE COMMAND OPTIONS USING C OFF", insert + "(1)", "ROLLBACK",
                                          "UPDATE COMMAND OPTIONS USING C ON", insert + "(2)", "ROLLBACK",
                                          "CONNECT RESET"},
                                         &status);
    EXPECT_EQ(status, 0) << screen;
    EXPECT_EQ(shellRows("SELECT a FROM " + m_table), (std::vector<std::vector<std::string>>{{"2"}})) << screen;
}

class ClpOutputLines : public BackEndSqlTest {};

// A query without rows shows its header and count and ends with +100: the
// exit status has the no-row bit, as FETCH past the end gives it; the
// screen's lines end in LF.
TEST_F(ClpOutputLines, ASelectWithoutRowsEndsWith100AndItsExitStatus) {
    int status = -1;
    const std::string screen = runScript({"CONNECT TO sample", "CREATE TABLE " + m_table + " (a INT)",
                                          "SELECT a FROM " + m_table, "CONNECT RESET"},
                                         &status, {}, "-a ");
    EXPECT_EQ(status, static_cast<int>(CLP_EXIT_NO_ROW)) << screen;
    EXPECT_NE(screen.find("0 record(s) selected."), std::string::npos) << screen;
    // Option a shows the sqlca of the query's end: +100.
    EXPECT_NE(screen.find(" 100 "), std::string::npos) << screen;
    // With no rows of a constant either; a query with a row ends with 0.
    const std::string rows = runScript({"CONNECT TO sample", "SELECT 1 FROM " + m_table, "CONNECT RESET"},
                                       &status);
    EXPECT_EQ(status, static_cast<int>(CLP_EXIT_NO_ROW)) << rows;
    const std::string one = runScript({"CONNECT TO sample", "SELECT 7", "CONNECT RESET"}, &status);
    EXPECT_EQ(status, 0) << one;
}

class ClpReconnect : public BackEndSqlTest {};

// CONNECT TO the open alias with a user logs on again: a failed log-on
// reports its code and leaves the old connection answering; a good one
// replaces it, and the display shows the new user.
TEST_F(ClpReconnect, AnOpenAliasLogsOnAgainOrKeepsTheOldConnection) {
    std::string user = "clpother", password = "other_pw1";
    std::vector<std::string> script = {"CONNECT TO sample", "SELECT 11"};
    if (postgres()) {
        user += std::to_string(getpid());
        zqtest::runStatements("SAMPLE", m_server.user, m_server.password,
                              {"CREATE ROLE " + user + " LOGIN PASSWORD '" + password + "'"});
        script.insert(script.end(), {"CONNECT TO sample USER " + m_server.user + " USING wrong_pw9", "SELECT 12"});
    }
    script.insert(script.end(), {"CONNECT TO sample USER " + user + " USING " + password, "SELECT 13", "CONNECT RESET"});
    int status = -1;
    const std::string screen = runScript(script, &status);
    std::string shown = screen;
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(status, postgres() ? static_cast<int>(CLP_EXIT_ERROR) : 0) << screen;
    if (postgres()) {
        EXPECT_NE(shown.find(message(kSqlCatalogue, -30082)), std::string::npos) << screen;
    }
    // Every SELECT answered: the old connection after the failed log-on too.
    const auto rows = listings(screen);
    ASSERT_EQ(rows.size(), postgres() ? 3u : 2u) << screen;
    EXPECT_EQ(rows.back(), (std::vector<std::vector<std::string>>{{"13"}})) << screen;
    std::string upperUser = user;
    std::transform(upperUser.begin(), upperUser.end(), upperUser.begin(), [](unsigned char c) { return std::toupper(c); });
    const size_t last = shown.rfind("SQL authorization ID");
    ASSERT_NE(last, std::string::npos) << screen;
    EXPECT_EQ(shown.substr(last, shown.find('\n', last) - last), "SQL authorization ID = " + upperUser) << screen;
    if (postgres()) {
        zqtest::runStatements("SAMPLE", m_server.user, m_server.password, {"DROP OWNED BY " + user, "DROP ROLE " + user});
    }
}

class ClpInteractive : public BackEndSqlTest {
protected:
    // The log-on that the data source takes: any on SQLite; on PostgreSQL a
    // role of the test's own, as the test role's password is longer than the
    // 18 characters that the password reader keeps.
    void SetUp() override {
        BackEndSqlTest::SetUp();
        if (postgres())
            zqtest::runStatements("SAMPLE", m_server.user, m_server.password,
                                  {"CREATE ROLE " + user() + " LOGIN PASSWORD '" + password() + "'"});
    }
    void TearDown() override {
        BackEndSqlTest::TearDown();
        if (postgres()) zqtest::runStatements("SAMPLE", m_server.user, m_server.password, {"DROP ROLE " + user()});
    }
    std::string user() const { return postgres() ? "clpu" + std::to_string(getpid()) : "u"; }
    std::string password() const { return "typed-Secret9"; }
    void interruptSlowQuery(uint32_t pauseMs);
    bool captured(const std::string& what) const {
        for (const auto& e : std::filesystem::directory_iterator(m_scratch.folder("capture")))
            if (e.path().filename().string().find(what) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ClpInteractive, AUserWithoutPasswordIsAskedAndTheTypedPasswordIsNeverShown) {
    zqtest::PtySession pty(window("kvt; echo rc=$?"), env());
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 4031))) << pty.screen();
    pty.send("CONNECT TO sample USER " + user());
    pty.enter();
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 4029, {user()}))) << pty.screen();
    EXPECT_FALSE(pty.echoes());
    pty.send(password());
    pty.enter();
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 5214, {"SAMPLE"}))) << pty.screen();
    pty.send("CONNECT RESET");
    pty.enter();
    pty.send("\x04");
    ASSERT_TRUE(pty.expect("rc=")) << pty.screen();
    noteBackEnd();
    EXPECT_EQ(pty.screen().find(password()), std::string::npos) << pty.screen();
    EXPECT_EQ(pty.screen().find("rc=0"), pty.screen().rfind("rc=")) << pty.screen();
    pty.wait();
}

// The interrupt key while the back end holds a slow query: kvt answers
// -952, ends, and the back end, its query cancelled, takes the next statement
// on the same connection; the window's shell outlives the interrupt. With
// `pauseMs` the back end waits that long between the statement's arrival and
// its answer, so that the interrupt comes before the statement is run.
void ClpInteractive::interruptSlowQuery(uint32_t pauseMs) {
    const std::string slow = postgres() ? "SELECT pg_sleep(600)"
                                        : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                          "WHERE x < 4000000000) SELECT count(*) FROM c";
    std::vector<std::pair<std::string, std::string>> more;
    if (pauseMs)
        more.push_back({"KVTBP_SCRIPT", m_scratch.write("pause.bp", "pause-before-answer " + std::to_string(pauseMs) + "\n")});
    zqtest::PtySession pty(window("trap : INT; kvt; echo rc=$?; kvt 'SELECT 5'; echo next=$?; kvt CONNECT RESET"),
                           env(std::move(more)));
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 4031))) << pty.screen();
    pty.send("CONNECT TO sample");
    pty.enter();
    ASSERT_TRUE(pty.expect(message(kClpCatalogue, 5214, {"SAMPLE"}))) << pty.screen();
    pty.send(slow);
    pty.enter();
    ASSERT_TRUE(zqtest::waitUntil([&] { return captured("cmdcb-68"); }, "the slow query at the back end"));
    noteBackEnd();
    pty.ctrlC();
    ASSERT_TRUE(pty.expect(message(kSqlCatalogue, -952), std::chrono::seconds(60))) << pty.screen();
    ASSERT_TRUE(pty.expect("rc=")) << pty.screen();
    ASSERT_TRUE(pty.expect("1 record(s) selected.")) << pty.screen();
    ASSERT_TRUE(pty.expect("next=0")) << pty.screen();
    EXPECT_EQ(pty.wait(), 0) << pty.screen();
}

TEST_F(ClpInteractive, CtrlCDuringASlowQueryAnswers952AndTheSessionGoesOn) { interruptSlowQuery(0); }

TEST_F(ClpInteractive, CtrlCBetweenTheStatementsArrivalAndItsRunIsNotLost) { interruptSlowQuery(1500); }

class ClpStopSignal : public ClpInteractive {};

// SIGTERM while the back end runs a slow query: the back end is interrupted
// as by the interrupt key, kvt ends within seconds with the system bit of
// its status, and the back end, its query cancelled, answers the next kvt.
TEST_F(ClpStopSignal, TerminationDuringASlowQueryEndsKvtAndCancelsTheQuery) {
    const std::string slow = postgres() ? "SELECT pg_sleep(60)"
                                        : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                          "WHERE x < 4000000000) SELECT count(*) FROM c";
    const std::string file = m_scratch.write("slow.clp", "CONNECT TO sample;\n" + slow + ";\n");
    zqtest::PtySession pty(window("kvt -tvf " + file + " & echo pid=$!; wait $!; echo rc=$?; kvt 'SELECT 5'; "
                                  "echo next=$?; kvt CONNECT RESET"),
                           env());
    ASSERT_TRUE(pty.expect("pid=")) << pty.screen();
    ASSERT_TRUE(zqtest::waitUntil([&] { return captured("cmdcb-68"); }, "the slow query at the back end"));
    noteBackEnd();
    const std::string before = pty.screen();
    const pid_t kvt = std::atoi(before.c_str() + before.find("pid=") + 4);
    ASSERT_GT(kvt, 0) << before;
    ASSERT_EQ(kill(kvt, SIGTERM), 0);
    ASSERT_TRUE(pty.expect("rc=", std::chrono::seconds(5))) << pty.screen();
    const std::string after = pty.screen();
    const int status = std::atoi(after.c_str() + after.rfind("rc=") + 3);
    EXPECT_EQ(status & CLP_EXIT_SYSTEM, CLP_EXIT_SYSTEM) << after;
    // The query was cancelled: the back end takes the next statement at once.
    ASSERT_TRUE(pty.expect("1 record(s) selected.", std::chrono::seconds(20))) << pty.screen();
    ASSERT_TRUE(pty.expect("next=0")) << pty.screen();
    EXPECT_EQ(pty.wait(), 0) << pty.screen();
}

}  // namespace

// IMPORT and EXPORT of DEL files through the back end's administration
// interface, on the data source's own database.
class ClpImportExportSql : public BackEndSqlTest {};

TEST_F(ClpImportExportSql, ADelFileGoesInAndTheGoodRowsComeBackByteForByte) {
    const std::string good = "1,\"Smith, John\",12.50,2024-01-31\n"
                             "2,\"He said \"\"hi\"\"\",-3.25,\n"
                             "4,,0.00,2000-02-29\n"
                             "5,\"\",100.00,2001-01-01\n";
    const std::string bad = "1,\"the key again\",3.00,2024-01-03\n";
    std::ofstream(m_scratch.folder("work") + "/in.del") << good.substr(0, good.find("4,")) << bad
                                                        << good.substr(good.find("4,"));
    int status = -1;
    const std::string screen = runScript(
        {"CONNECT TO sample",
         "CREATE TABLE " + m_table + " (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT DECIMAL(9,2), BORN DATE)",
         "COMMIT", "IMPORT FROM in.del OF DEL COMMITCOUNT 10 INSERT INTO " + m_table,
         "EXPORT TO out.del OF DEL SELECT ID, NAME, AMOUNT, BORN FROM " + m_table + " ORDER BY ID", "CONNECT RESET"},
        &status);
    // The summary with the interface's counters: 5 read, 4 inserted, 1
    // rejected, 5 committed (the rejected row too); then the rows-rejected
    // warning.
    for (const auto& [number, value] : std::vector<std::pair<int32_t, std::string>>{
             {4051, "5"}, {4052, "0"}, {4053, "4"}, {4054, "0"}, {4055, "1"}, {4056, "5"}}) {
        clp_format_inserts(number, {value});
        EXPECT_NE(screen.find(clp_message_text()), std::string::npos) << number << "\n" << screen;
    }
    EXPECT_NE(screen.find(message(kSqlCatalogue, 3107)), std::string::npos) << screen;
    EXPECT_NE(screen.find(message(kClpCatalogue, 4050, {"4"})), std::string::npos) << screen;
    std::ifstream in(m_scratch.folder("work") + "/out.del");
    std::stringstream exported;
    exported << in.rdbuf();
    EXPECT_EQ(exported.str(), good) << screen;
    EXPECT_EQ(status & 4, 0) << screen;
}
