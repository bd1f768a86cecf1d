// The sample program's database routines on a store database of a test
// instance: tables from descriptions, imports of DEL files, connect and drop
// with their log lines and failures.
#include <gmock/gmock.h>

#include "StoreTesting.h"
#include "sampleroutines.h"
#include "sqlu.h"
#include "targetpaths.h"

namespace {

using namespace kvtstoretest;
using testing::HasSubstr;

// One session goes through creating, importing, connecting and dropping, and each step is judged
// by its return code, its log lines and the data left behind. The fixture hands every test an open
// log and a live connection. Tests end that connection before they look at tables, because rows()
// opens one of its own, and they take the log through logText(), which also starts the next one.
const std::string kSamples = ZQ_SAMPLE_FILES;

class SampleRoutines : public testing::Test {
protected:
    // The log is opened before the connect so that the connect's own lines land in it; the first
    // test looks for them. The import's message file is later read from the folder set here.
    void SetUp() override {
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("TKLTBC", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
        m_logPath = m_store.scratch().file("hubsample.log");
        ASSERT_TRUE(m_session.openLog(m_logPath));
        m_session.setLogFolder(m_store.scratch().path().string() + "/");
        ASSERT_EQ(m_session.connectDb("TKLTBC"), 0) << logText();
    }
    // What the routines logged since the last call: each call goes on in a
    // new log file.
    std::string logText() {
        // The log is closed before it is read, then reopened under a new name: hubsample.log,
        // hubsample1.log, hubsample2.log and so on. Text taken once does not turn up in a later
        // call.
        m_session.closeLog();
        const std::string text = fileText(m_logPath);
        m_logPath = m_store.scratch().file("hubsample" + std::to_string(++m_logs) + ".log");
        EXPECT_TRUE(m_session.openLog(m_logPath));
        return text;
    }
    std::string write(const std::string& name, const std::string& text) { return m_store.scratch().write(name, text); }
    // A fresh connection for each query shows what others can see of the session's work. A query
    // on a table that does not exist gives an empty string, while an empty table counts as "0\n".
    std::string rows(const std::string& sql) {
        CliConnection cli;
        EXPECT_TRUE(SQL_SUCCEEDED(cli.connect("TKLTBC"))) << cli.connectState();
        return cli.rows(sql);
    }

    StoreInstance m_store;
    sample::SampleSession m_session;
    std::string m_logPath;
    int m_logs = 0;
};

TEST_F(SampleRoutines, TheSampleTablesAreCreatedAndLoadedAndCommitted) {
    ASSERT_EQ(m_session.crtTable(kSamples + "/tkl/tkltbc.txt", true), 0);
    EXPECT_EQ(m_session.impTable(kSamples + "/tkl/scenario.txt", "SAMPLTBC.SCENARIO"), 0);
    // The work has to be kept when the connection ends, as the rows are read over another
    // connection.
    m_session.endConnection(true);
    EXPECT_FALSE(m_session.connected());
    EXPECT_EQ(rows("SELECT SCENARIO_NAME FROM SAMPLTBC.SCENARIO ORDER BY SCENARIO_KEY"),
              "Actual\nBudget\nForecast, revised\n");
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("Environment handle for database TKLTBC allocated successfully, rc = 0\n"
                               "Connect handle for database TKLTBC allocated successfully, rc = 0\n"
                               "Connect to database TKLTBC was successful\n"));
    EXPECT_THAT(log, HasSubstr("Table create of SALES was successful\n"));
    EXPECT_THAT(log, HasSubstr("Table create of SCENARIO was successful\n"));
    EXPECT_THAT(log, HasSubstr("Import to table SAMPLTBC.SCENARIO was successful\n"));
}

struct CreateCase {
    const char* what;
    std::string description;  // empty: no file
    // Names without a schema; the test puts SAMPLTBC before them and expects each table to exist
    // and be empty.
    std::vector<std::string> created;
    // Each text is looked for on its own, so the order of the lines is not checked.
    std::vector<std::string> logged;
};

TEST_F(SampleRoutines, FailedTablesAreReportedAndTheOthersStillCreated) {
    const CreateCase cases[] = {
        {"no description file", "", {}, {"**ERROR** the table description file "}},
        {"the second table rejected",
         "create table A\n(\n X INTEGER\n);\ncreate table B\n(\n X NOSUCHTYPE(\n);\ncreate table C\n(\n X INTEGER\n);\n",
         {"A", "C"},
         {"Table create of A was successful\n", "**ERROR** create table B failed, SQLSTATE = ",
          "0028 Native Error Code: ", "Table create of C was successful\n"}},
        {"a column list the database refuses",
         "create table D\n(\n X INTEGER,\n);\n", {}, {"**ERROR** create table D failed"}},
        {"a block the file cuts off",
         "create table E\n(\n X INTEGER\n);\ncreate table F\n(\n X INTEGER\n", {"E"},
         {"the file ends inside the description of table F"}},
    };
    // Only cases with a description take a number, so the files are case1.txt to case3.txt.
    int n = 0;
    for (const CreateCase& c : cases) {
        const std::string path = c.description.empty() ? m_store.scratch().file("missing.txt")
                                                       : write("case" + std::to_string(++n) + ".txt", c.description);
        // One bad table is enough for a nonzero result, even when others were made: the second
        // case fails on B but still leaves A and C.
        EXPECT_NE(m_session.crtTable(path, true), 0) << c.what;
        m_session.endConnection(true);
        const std::string log = logText();
        for (const std::string& line : c.logged) EXPECT_THAT(log, HasSubstr(line)) << c.what;
        for (const std::string& table : c.created)
            EXPECT_EQ(rows("SELECT COUNT(*) FROM SAMPLTBC." + table), "0\n") << c.what << " " << table;
        // The next case needs a connection again. The database stays the same throughout, so the
        // cases use different table names; a second A would meet the one already there.
        ASSERT_EQ(m_session.connectDb("TKLTBC"), 0);
    }
    // The empty answer means F was never created, whereas E, complete in the same file, was.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM SAMPLTBC.F"), "");
}

TEST_F(SampleRoutines, ImportsFailOnErrorsAndGoOnAfterRejectedRows) {
    ASSERT_EQ(m_session.crtTable(kSamples + "/tkl/tkltbc.txt", true), 0);
    // A missing data file: a negative SQL code, reported.
    EXPECT_LT(m_session.impTable(m_store.scratch().file("none.txt"), "SAMPLTBC.TIME"), 0);
    // A row the table refuses: a positive warning, the other rows in.
    const std::string data = write("time.txt", "1,\"January\",1,2004\nx,\"bad key\",1,2004\n2,\"February\",1,2004\n");
    EXPECT_GT(m_session.impTable(data, "SAMPLTBC.TIME"), 0);
    m_session.endConnection(true);
    EXPECT_EQ(rows("SELECT MONTH_NAME FROM SAMPLTBC.TIME ORDER BY TIME_KEY"), "January\nFebruary\n");
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("Import to SAMPLTBC.TIME failed, SQLCODE = -"));
    EXPECT_THAT(log, HasSubstr("0028          SQLSTATE: "));
    // Rejected rows do not count as a failed import: the success line is logged although the code
    // was positive.
    EXPECT_THAT(log, HasSubstr("Import to table SAMPLTBC.TIME was successful\n"));
    EXPECT_THAT(fileText(m_store.scratch().file("IMPMSG.TXT")), HasSubstr("line 2 "));
}

TEST_F(SampleRoutines, ConnectToAnUnknownDatabaseFailsAndDropRemovesTheDatabase) {
    // The fixture's connection is ended first, and the session is also reset after each failed
    // connect before it is used again.
    m_session.endConnection(false);
    EXPECT_NE(m_session.connectDb("NOSUCHDB"), 0);
    m_session.endConnection(false);
    // The driver manager's own failure carries native error 0: still a failure.
    zqtest::addDataSource("NODRIVER", {{"Driver", m_store.scratch().file("nosuchdriver.so")}});
    EXPECT_NE(m_session.connectDb("NODRIVER"), 0);
    m_session.endConnection(false);
    // Seeing the alias before the drop shows that its absence afterwards is the drop's doing.
    EXPECT_THAT(StoreInstance::aliases(), testing::Contains("TKLTBC"));
    EXPECT_EQ(m_session.dropDb("TKLTBC"), 0);
    EXPECT_THAT(StoreInstance::aliases(), testing::Not(testing::Contains("TKLTBC")));
    const std::string log = logText();
    EXPECT_THAT(log, HasSubstr("Cannot connect to NOSUCHDB ...\n"));
    EXPECT_THAT(log, HasSubstr("Database TKLTBC was successfully dropped\n"));
    // A second drop finds no database and must report it. It runs after the log was taken, so its
    // lines are not among those checked above.
    EXPECT_NE(m_session.dropDb("TKLTBC"), 0);
}

}  // namespace
