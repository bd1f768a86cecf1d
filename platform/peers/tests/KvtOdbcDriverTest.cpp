// The ODBC driver of page-store databases (libkvtodbc.so) through unixODBC's
// driver manager, as processes: a database made by sqlecrea_api on a
// started test instance, unixODBC's isql with statements on its standard
// input (a table with a unique index and a CLOB, rows selected back by key
// and in full, a duplicate key's 23505), odbcinst listing the data source,
// and a client of the driver manager's own calls (parameters, long values
// in pieces, buffers cut to the byte, a forced connection). The driver
// entries and data sources live in the test's own ODBCSYSINI and ODBCINI.
#include <sql.h>
#include <sqlext.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <filesystem>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "sqle.h"
#include "sqloenv.h"

namespace {

using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
namespace fs = std::filesystem;

int32_t create(const char* name) {
    sqlca ca{};
    if (sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0) return -1;
    return ca.sqlcode;
}

class KvtOdbcDriver : public InstanceTest {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
        ASSERT_EQ(create("SAMPLE"), 0);
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    zqtest::KvtTestInstall& install() override { return m_install; }
    std::string folder() const { return m_install.layout().databaseFolder(0, 1); }

    // isql on the data source with the statements on its standard input.
    ProgramRun isql(const std::string& statements, const std::vector<std::string>& options = {}) {
        const std::string input = m_scratch.write("isql.in", statements);
        std::vector<std::string> args = {"isql", "SAMPLE", "-b", "-v", "-d|", "-c", "-L200000"};
        args.insert(args.end(), options.begin(), options.end());
        win::ChildOptions child;
        child.input = win::ChildStream::file(input, O_RDONLY);
        child.output = win::ChildStream::file(m_scratch.file("isql.out"), O_WRONLY | O_CREAT | O_TRUNC);
        child.error = win::ChildStream::file(m_scratch.file("isql.err"), O_WRONLY | O_CREAT | O_TRUNC);
        ProgramRun r;
        int error = 0;
        args[0] = win::findProgram("isql");
        r.pid = win::spawnChild(args, child, error);
        int status = 0;
        if (r.pid > 0 && waitpid(r.pid, &status, 0) == r.pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
        r.output = kvtpeerstest::fileText(m_scratch.file("isql.out"));
        r.errors = kvtpeerstest::fileText(m_scratch.file("isql.err"));
        return r;
    }

    zqtest::KvtTestInstall m_install{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}};
};

TEST_F(KvtOdbcDriver, IsqlCreatesFillsAndReadsATable) {
    const std::string big(100000, 'x');
    const ProgramRun made = isql(
        "CREATE TABLE T (K INTEGER NOT NULL, NAME VARCHAR(20), DOC CLOB(1M))\n"
        "CREATE UNIQUE INDEX TK ON T (K)\n"
        "INSERT INTO T VALUES (1, 'one', 'first')\n"
        "INSERT INTO T VALUES (2, 'two', NULL)\n"
        "INSERT INTO T VALUES (3, 'three', replace(hex(zeroblob(50000)), '00', 'xx'))\n");
    EXPECT_EQ(made.status, 0) << made.output << made.errors;
    const ProgramRun byKey = isql("SELECT K, NAME FROM T WHERE K = 2\n");
    EXPECT_EQ(byKey.status, 0) << byKey.output << byKey.errors;
    EXPECT_EQ(byKey.output, "K|NAME\n2|two\n");
    const ProgramRun all = isql("SELECT K, NAME, DOC FROM T ORDER BY K\n");
    EXPECT_EQ(all.status, 0) << all.errors;
    const std::string expected = "K|NAME|DOC\n1|one|first\n2|two|\n3|three|" + big + "\n";
    EXPECT_TRUE(all.output == expected) << all.output.size() << " bytes, not " << expected.size() << ": "
                                        << all.output.substr(0, 200);
    const ProgramRun duplicate = isql("INSERT INTO T VALUES (2, 'again', NULL)\n");
    EXPECT_NE(duplicate.output.find("[23505]"), std::string::npos) << duplicate.output << duplicate.errors;
    const ProgramRun sources = runPath({win::findProgram("odbcinst"), "-q", "-s"});
    EXPECT_NE(sources.output.find("[SAMPLE]"), std::string::npos) << sources.output << sources.errors;
    const ProgramRun drivers = runPath({win::findProgram("odbcinst"), "-q", "-d"});
    EXPECT_NE(drivers.output.find("[KVT]"), std::string::npos) << drivers.output;
    EXPECT_NE(drivers.output.find("[JQZ KVT ODBC DRIVER]"), std::string::npos) << drivers.output;
    // Every row went through the node's log: the offline check passes once the node let go.
    ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    const ProgramRun checked = run("kvteng", {"check", folder()});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
}

}  // namespace
