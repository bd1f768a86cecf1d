// The CLI fault hook: chosen calls fail with a chosen state and native code
// and do nothing else; every failed call is traced under the CLI's word.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ScratchFolder.h"
#include "clitesting.h"
#include "kvtfault.h"
#include "sqlt.h"

namespace kvtclitest {
namespace {

// Sets the fault hook by its text, by a function call and through a new process's environment, and
// checks that the chosen call fails as told while its neighbours work. SetUp connects before a
// test sets the hook, so the connect is not among the calls counted. The new process has the hook
// from its start, and there the fault names SQLPrepare, so its connect passes. Failed calls are
// also looked up in the trace file, by id and name.
class KvtCliFault : public CliTest {
protected:
    CliDatabase db_;
    Connection connection_;

    void SetUp() override { ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS); }

    SQLRETURN prepare(SQLHSTMT stmt) { return SQLPrepare(stmt, sqlChars("SELECT 1"), SQL_NTS); }
};

TEST_F(KvtCliFault, TheHookTextFailsExactlyTheSecondPrepare) {
    // The parts used here are the count, the call, the state and the native code: the second
    // SQLPrepare fails with 57033 and -913.
    ASSERT_EQ(kvtFaultSet("cli:2:SQLPrepare:57033:-913"), 0);
    SQLHSTMT stmt = connection_.statement();
    EXPECT_EQ(connection_.exec("SELECT 1"), SQL_SUCCESS) << "another call does not count";
    EXPECT_EQ(prepare(stmt), SQL_SUCCESS);
    EXPECT_EQ(prepare(stmt), SQL_ERROR);
    const Record record = diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(record.sqlstate, "57033");
    EXPECT_EQ(record.native, -913);
    // A second record would mean that the driver had been called as well.
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, 2).sqlstate, "") << "one record";
    EXPECT_EQ(prepare(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << "the failed prepare did nothing; the one after it stands";
}

// Runs KvtCliFaultChild.* of this program in a new process whose
// environment holds `fault`; true when it ran and passed.
bool childPasses(const std::string& fault) {
    zqtest::ScratchFolder folder("kvtclichild");
    // A skipped test, or a filter that matches nothing, also exits with 0. Only this file, written
    // by the child at its very end, shows that the test ran.
    const std::string done = folder.file("done");
    // Placed ahead of the inherited variables, so that a lookup taking the first match finds these
    // even if the parent has the same names set.
    std::vector<std::string> variables = {"KVT_FAULT=" + fault, "KVTCLI_FAULT_CHILD=" + done};
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    // The pointers are taken only once `variables` is complete, since a growing vector moves its
    // strings and would leave them dangling.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=KvtCliFaultChild.*";
    // Leads to the running program whatever path or folder it was started from.
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    // Waits for the child before its status and its file are looked at, and before the folder
    // goes.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && folder.exists("done");
}

TEST_F(KvtCliFault, TheEnvironmentsHookFailsExactlyTheSecondPrepareOfANewProcess) {
    EXPECT_TRUE(childPasses("cli:2:SQLPrepare:57033:-913"));
}

// The new process's side: only under KvtCliFault's environment.
TEST(KvtCliFaultChild, TheSecondPrepareFails) {
    const char* done = std::getenv("KVTCLI_FAULT_CHILD");
    if (!done) GTEST_SKIP() << "runs in the process that KvtCliFault starts";
    CliDatabase db;
    Connection connection;
    ASSERT_EQ(connection.connect(db), SQL_SUCCESS);
    SQLHSTMT stmt = connection.statement();
    EXPECT_EQ(SQLPrepare(stmt, sqlChars("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLPrepare(stmt, sqlChars("SELECT 1"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt).native, -913);
    EXPECT_EQ(SQLPrepare(stmt, sqlChars("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    // Written last, and only without a failure; a failed ASSERT returns before it gets here.
    if (!testing::Test::HasFailure()) std::ofstream(done) << "passed";
}

TEST_F(KvtCliFault, ACallFailsAsOftenAsToldThenWorksAsARetryExpects) {
    // Starts at the first call and lasts for three: attempts 1 to 3 fail and the fourth succeeds.
    kvtFaultFailCli("SQLExecDirect", 1, "57033", -913, 3);
    SQLHSTMT stmt = connection_.statement();
    int attempts = 0;
    SQLRETURN rc = SQL_ERROR;
    // The limit ends the loop if the hook never stops failing.
    while (rc == SQL_ERROR && attempts < 20) {
        ++attempts;
        rc = SQLExecDirect(stmt, sqlChars("SELECT 1"), SQL_NTS);
        if (rc == SQL_ERROR) {
            EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt).sqlstate, "57033");
        }
    }
    EXPECT_EQ(rc, SQL_SUCCESS);
    EXPECT_EQ(attempts, 4);
}

TEST_F(KvtCliFault, AnyCallAndTheEnvironmentsAllocationCanFailAndResetClearsTheHook) {
    // A null name matches whichever call comes next, here the allocation that has no handle yet to
    // hold a diagnostic.
    kvtFaultFailCli(nullptr, 1, nullptr, KVT_FAULT_CLI_NATIVE, 1);
    SQLHENV env = SQL_NULL_HENV;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_ERROR);
    EXPECT_EQ(env, nullptr);
    // Setting the hook again starts a new count: the first call passes and the second fails. The
    // null state gives the default one, checked below.
    kvtFaultFailCli(nullptr, 2, nullptr, KVT_FAULT_CLI_NATIVE, 1);
    EXPECT_EQ(kvtcliSetConnection(connection_.dbc()), SQL_SUCCESS);
    EXPECT_EQ(kvtcliSetConnection(connection_.dbc()), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection_.dbc()).sqlstate, KVT_FAULT_CLI_STATE);
    // Would fail the next five calls, so the statement after the reset can succeed only if the
    // reset cleared them all.
    kvtFaultFailCli(nullptr, 1, nullptr, KVT_FAULT_CLI_NATIVE, 5);
    kvtFaultReset();
    EXPECT_EQ(connection_.exec("SELECT 1"), SQL_SUCCESS);
}

TEST_F(KvtCliFault, FailedCallsAreTracedUnderTheCliWordWithTheirOwnIds) {
    zqtest::ScratchFolder folder("kvtclitrace");
    sqltSetDiagPath(folder.path().c_str());
    // Only errors are traced, so the successful query below must leave no line and the file holds
    // two.
    sqltSetTraceFlags(KVTCLI_TRACE_WORD, SQLT_TRACE_ERROR);
    kvtFaultFailCli("SQLPrepare", 1, nullptr, KVT_FAULT_CLI_NATIVE, 1);
    EXPECT_EQ(prepare(connection_.statement()), SQL_ERROR);
    EXPECT_EQ(connection_.exec("SELECT * FROM no_such_table"), SQL_ERROR);
    EXPECT_EQ(connection_.exec("SELECT 1"), SQL_SUCCESS);
    sqltSetTraceFlags(KVTCLI_TRACE_WORD, 0);
    sqltSetDiagPath(nullptr);

    std::ifstream file(folder.file("kvttrace." + std::to_string(getpid()) + ".trc"));
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << text.str();
    // Names fill eight columns: "Prepare" is padded with a space, and the next line's "ExecDire"
    // is cut to fit.
    EXPECT_NE(lines[0].find("0x00BF000E Prepare  error"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("0x00BF0010 ExecDire error"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace kvtclitest
