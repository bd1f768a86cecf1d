// A person's session at the command line, end to end: a test instance with
// one node started by kvtstart, the install's kvt, kvtcmd and kvtbp, and
// testing/sessions/person.sh typing the session's statements into a
// detached tmux session, each screen compared with its golden screen. The
// session on an SQL-store database (the store of the test leg) shows the
// store's refusal of BACKUP and LOAD and runs IMPORT, EXPORT and SELECT;
// the session on a page-store database loads, backs up, drops, restores
// and interrupts a load. After each: the rows against kvtgen's oracle, no
// password on any screen or in kvtbp's capture, and, once kvtstop ran, no
// process of the instance left and its run folder empty.
#include <gtest/gtest.h>
#include <signal.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ClpStoreLeg.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "programrun.h"
#include "sqle.h"
#include "sqleapp.h"
#include "targetpaths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Whether two dumps hold the same rows in the same order; else where they
// part (a whole dump is too long for a failure message).
testing::AssertionResult sameRows(const std::string& dump, const std::string& oracle) {
    if (dump == oracle) return testing::AssertionSuccess();
    std::istringstream a(dump), b(oracle);
    std::string x, y;
    for (size_t line = 1;; ++line) {
        const bool more = bool(std::getline(a, x)), expected = bool(std::getline(b, y));
        if (!more || !expected || x != y)
            return testing::AssertionFailure() << "the dump (" << lines(dump) << " rows) parts from the oracle ("
                                               << lines(oracle) << " rows) at row " << line << ": \"" << (more ? x : "")
                                               << "\" instead of \"" << (expected ? y : "") << "\"";
    }
}

// The line numbers (from 1) of the rows that kvtgen made wrong: its .bad
// file's "row code" lines number the rows from 1. `rejecting`: only the
// rows whose code rejects the row (a bad value in a column that takes a
// null is loaded as null instead).
std::set<long> badRows(const std::string& path, bool rejecting = false) {
    static const std::set<long> rejects = {3116, 3118, 3120, 3122, 3124, 3134, 3412, 3416, 3512};
    std::set<long> rows;
    std::istringstream in(fileText(path));
    long row = 0, code = 0;
    while (in >> row >> code)
        if (!rejecting || rejects.count(code)) rows.insert(row);
    return rows;
}

// The lines that a utility's message file names as rejected.
std::set<long> rejectedLines(const std::string& path) {
    std::set<long> found;
    const std::string text = fileText(path);
    static const std::regex line("line ([0-9]+) was rejected");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        found.insert(std::stol((*it)[1]));
    return found;
}

std::string lowerUser() {
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}
// A user name as the screens show it (the authorisation id).
std::string upper(std::string name) {
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

class ClpEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KVT_COMMAND_WINDOW_PID");
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        m_install.linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        fs::create_directories(work());
    }
    void TearDown() override {
        program("kvtstop", {"FORCE"});
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }

    std::string work() const { return m_scratch.folder("work"); }
    zqtest::ProgramEnd program(const std::string& name, const std::vector<std::string>& args,
                               std::chrono::milliseconds bound = zqtest::kWaitBound) {
        std::vector<std::string> argv = {m_install.program(name)};
        argv.insert(argv.end(), args.begin(), args.end());
        return zqtest::ProgramRun(m_scratch, name, bound).run(argv, {});
    }
    // kvtgen's DEL file of `rows` rows (`badRate` of them made wrong, the
    // rows of `seed`) as work/<name>.del, with its oracle and bad-row list
    // beside it.
    void generate(const std::string& ddl, int rows, const std::string& badRate, const std::string& seed = "257",
                  const std::string& name = "data") {
        std::ofstream(m_scratch.file("t.sql")) << ddl << "\n";
        const zqtest::ProgramEnd made =
            zqtest::ProgramRun(m_scratch, "kvtgen")
                .run({KVTGEN_PROGRAM, "--schema", m_scratch.file("t.sql"), "--seed", seed, "--rows",
                      std::to_string(rows), "--format", "del", "--bad-rate", badRate, "--out", work() + "/" + name},
                     {});
        ASSERT_EQ(made.status, 0) << made.err;
    }
    // The session of `steps` (a file of testing/sessions, its {DB}
    // replaced) against the goldens of `golden`: person.sh's exit status.
    int session(const std::string& steps, const std::string& golden, const std::string& database) {
        std::string text = fileText(std::string(CLP_SESSIONS_FOLDER) + "/" + steps);
        for (const auto& [word, value] : std::vector<std::pair<std::string, std::string>>{
                 {"{CONNECT}", m_connect}, {"{DB}", database}, {"{USER}", m_user}, {"{PASSWORD}", m_password}})
            for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at))
                text.replace(at, word.size(), value);
        const std::string stepFile = m_scratch.write(steps, text);
        const std::vector<std::string> args = {"/bin/sh", std::string(CLP_SESSIONS_FOLDER) + "/person.sh", stepFile,
                                               std::string(CLP_SESSIONS_FOLDER) + "/golden/" + golden,
                                               m_scratch.folder("screens")};
        const std::vector<std::pair<std::string, std::string>> env = {
            // clp-tmux-check names the session so that a person can watch it.
            {"CLP_SESSION", getenv("CLP_SESSION") ? getenv("CLP_SESSION") : "clpe2e" + std::to_string(getpid())},
            {"CLP_SESSION_DIR", work()},
            {"CLP_SESSION_MASK", "USER " + m_user + "=USER <USER>\nof " + m_user + ":=of <USER>:\n" + upper(m_user) + "=<USER>\n" + database +
                                     "=<DB>\n" + work() + "=<WORK>\n" + m_install.root() + "=<INSTROOT>\n"},
            {"KVTBP_CAPTURE", m_scratch.folder("capture")},
            {"KVTBP_IDLE_LIMIT", "900"},
            {"CLP_SESSION_WAIT", "120"},
            // Ctrl-C once the node's load has made its message file: its
            // start is behind it, so that it notices the interrupt at its
            // next check (before its load phase or at its end) and is left
            // pending.
            {"CLP_SESSION_BUSY", "load.msg"},
            {"CLP_SESSION_BUSY_DIR", m_install.root()},
            {"PATH", m_install.install() + "/bin:/usr/bin:/bin"}};
        const zqtest::ProgramEnd end = zqtest::ProgramRun(m_scratch, "person", 900s).run(args, env);
        m_sessionOutput = end.out + end.err;
        return end.status;
    }
    // Every screen the session captured, joined.
    std::string screens() const {
        std::string all;
        for (const auto& e : fs::directory_iterator(m_scratch.folder("screens"))) all += fileText(e.path().string());
        return all;
    }
    // No file of the session (screens, kvtbp's capture, the instance's logs,
    // the message files) holds the typed password.
    void expectPasswordNowhere() {
        for (const std::string& root : {m_scratch.path().string(), m_install.root()})
            for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
                if (e.is_regular_file() && !e.path().string().ends_with(".steps") &&
                    e.path().filename() != "pgpass")
                    EXPECT_EQ(fileText(e.path().string()).find(m_password), std::string::npos) << e.path();
    }
    // After kvtstop: no process of the instance's install left, and the
    // run folder holds nothing.
    void expectNothingLeft() {
        const zqtest::ProgramEnd stopped = program("kvtstop", {});
        EXPECT_TRUE(stopped.status == 0 || stopped.status == 1) << stopped.err;
        const std::string marker = m_install.install();
        EXPECT_TRUE(zqtest::waitUntil(
            [&] {
                for (const auto& e : fs::directory_iterator("/proc")) {
                    const std::string cmd = fileText(e.path().string() + "/cmdline");
                    if (cmd.find(marker) != std::string::npos) return false;
                }
                return true;
            },
            "the end of every process of the instance"));
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(m_install.layout().runFolder()))
            if (!(e.is_regular_file() && fs::file_size(e.path()) == 0)) left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left in the run folder: " << testing::PrintToString(left);
    }

    const zqtest::KvtTestInstall m_install{1,
                                           {KVTBP_PROGRAM, KVT_PROGRAM, KVTCMD_PROGRAM, KVT_INSTD, KVT_START, KVT_STOP,
                                            ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                           {CMDFRONT_LIBRARY, KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}};
    const zqtest::ScratchFolder m_scratch{"clpendtoend"};
    std::string m_sessionOutput;
    // The log-on that the session types: the password only at the prompt.
    std::string m_user = lowerUser(), m_password = "Pw" + std::to_string(getpid() % 100000) + "-unseen";
    std::string m_connect = "type CONNECT TO {DB} USER {USER}\nsecret {PASSWORD}";
};

TEST_F(ClpEndToEnd, ASessionOnAnSqlStoreDatabaseImportsExportsAndIsRefusedBackupAndLoad) {
    const clptest::StoreLeg store(m_scratch.file("pgpass"));
    // Each back end shows its own names, widths and cases: a golden set each.
    const bool pg = zqtest::testBackend() == zqtest::Backend::PostgreSQL;
    if (pg) m_connect = "type CONNECT TO {DB}", m_user = zqtest::postgresServer().user;
    ASSERT_EQ(program("kvtstart", {"NOMSG"}).status, 0);
    generate("CREATE TABLE S.T (ID INTEGER NOT NULL, NAME VARCHAR(40), PRICE DECIMAL(9,2))", 2000, "0.004");
    const std::string database = "E" + std::to_string(getpid() % 10000000);
    EXPECT_EQ(session("sqlstore.steps", pg ? "sqlstore-postgresql" : "sqlstore-sqlite", database), 0) << m_sessionOutput;
    // The rejected lines are exactly the generator's bad rows, and every
    // other row came in: the export holds them.
    EXPECT_EQ(rejectedLines(work() + "/import.msg"), badRows(work() + "/data.bad"));
    EXPECT_EQ(lines(fileText(work() + "/out.del")), 2000u - badRows(work() + "/data.bad").size());
    EXPECT_FALSE(fs::exists(work() + "/images")) << "a refused backup writes nothing";
    sqlca ca;
    sqledrpd_api(database.c_str(), "", &ca);
    expectPasswordNowhere();
    expectNothingLeft();
}

class ClpEndToEndPage : public ClpEndToEnd {
protected:
    void SetUp() override {
        ClpEndToEnd::SetUp();
        if (IsSkipped()) return;
        // The page store does not depend on the back end of the leg.
        if (zqtest::testBackend() != zqtest::Backend::SQLite) GTEST_SKIP() << "the page store runs on the SQLite leg";
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        ASSERT_EQ(program("kvtstart", {"NOMSG"}).status, 0);
    }
};

TEST_F(ClpEndToEndPage, APersonLoadsBacksUpDropsRestoresAndInterruptsALoad) {
    const std::string table = "CREATE TABLE S.T (ID INTEGER NOT NULL, NAME VARCHAR(40), PRICE DECIMAL(9,2), NOTE CLOB(64K))";
    generate(table, 50000, "0.0004", "28");
    // The interrupted load's rows have no bad line, so that its restart's
    // screen is the same wherever the interrupt met it, and are many, so
    // that the interrupt meets it on a machine of any speed.
    generate(table, 300000, "0", "29", "clean");
    const std::string database = "SAMPLE";
    EXPECT_EQ(session("page.steps", "page", database), 0) << m_sessionOutput;
    // The 12 rejected lines are the oracle's, and the restored table holds
    // the oracle's good rows in order.
    const std::string oracle = fileText(work() + "/data.oracle.csv");
    EXPECT_EQ(50000u - lines(oracle), 12u);
    EXPECT_EQ(rejectedLines(work() + "/load.msg"), badRows(work() + "/data.bad", true));
    EXPECT_EQ(rejectedLines(work() + "/load.msg").size(), 12u);
    const zqtest::ProgramEnd dump =
        program("kvteng", {"dump", m_install.layout().databaseFolder(0, 1), "S.T", "--canonical-csv"}, 120s);
    EXPECT_TRUE(sameRows(dump.out, oracle)) << dump.err;
    // The interrupted load, restarted, loaded every row once.
    const zqtest::ProgramEnd second =
        program("kvteng", {"dump", m_install.layout().databaseFolder(0, 1), "S.U", "--canonical-csv"}, 120s);
    EXPECT_TRUE(sameRows(second.out, fileText(work() + "/clean.oracle.csv"))) << second.err;
    // The screens show the interrupt and no success for it.
    const std::string shown = fileText(m_scratch.folder("screens") + "/17.txt");
    EXPECT_EQ(shown.find("successfully"), std::string::npos) << shown;
    expectNothingLeft();
}

}  // namespace
