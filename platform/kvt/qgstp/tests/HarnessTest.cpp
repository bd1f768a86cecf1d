// The harness plays the federated engine over the test wrapper and a real
// data source (SQLite, or PostgreSQL in that leg): the whole calling order,
// results compared with the data source's own client, the end-of-data code,
// the NULL cases of the allocator, and nothing left at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "Harness.h"
#include "ScratchFolder.h"
#include "clitesting.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqlt.h"
#include "targetpaths.h"

namespace {

using kvt::qg::Harness;
using kvt::qg::Step;

// Each test gets a table of five rows in the chosen data source and a scratch folder for the
// client program. The helpers bring a harness to the point where it can connect, and read the same
// data past the wrapper for comparison.
class QgstpHarness : public ::testing::Test {
protected:
    void SetUp() override {
        // Row 4 has a NULL name and row 5 a quote inside its text, so fetches and comparisons meet
        // both cases.
        db.run({"CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(20))", "INSERT INTO ITEMS VALUES (1, 'a')",
                "INSERT INTO ITEMS VALUES (2, 'b')", "INSERT INTO ITEMS VALUES (3, 'c')",
                "INSERT INTO ITEMS VALUES (4, NULL)", "INSERT INTO ITEMS VALUES (5, 'e''s')"});
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT skips its own reset; without this one, the armed
        // allocation fault would strike in the next test.
        kvtFaultReset();
        kvt::qg::setAuthorizationId("");
    }
    // The server SRV over the test database, and the agent's user mapping.
    void define(Harness& harness, bool load = true) {
        if (load) {
            // An ASSERT in a helper leaves the helper only. The calling test goes on, and its own
            // check of the connect is what stops it.
            ASSERT_TRUE(harness.loadWrapper("libqgtestwrap.so").ok());
        }
        const Step server = harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}});
        ASSERT_TRUE(server.ok()) << server.rc << " " << server.tokens();
        // This id must equal the name of the mapping created next, because connect looks the
        // mapping up by it.
        kvt::qg::setAuthorizationId("AGENT1");
        const Step user = harness.createUserMapping(
            "SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()}, {"REMOTE_PASSWORD", db.password()}});
        ASSERT_TRUE(user.ok()) << user.rc << " " << user.tokens();
    }
    // What the data source's own client prints for `sql`, '|' between values.
    std::string clientRows(const std::string& sql) const {
        // The client is a separate process with its own connection, so it sees committed data
        // only. Changes made through the harness must be committed before they are compared here.
        zqtest::ProgramRun client(scratch, "client");
        zqtest::ProgramEnd end;
        if (db.backend() == zqtest::Backend::SQLite) {
            end = client.run({"/usr/bin/sqlite3", db.file(), sql}, {});
        } else {
            const zqtest::PostgresServer pg = zqtest::postgresServer();
            // The options -At give bare rows with '|' between the values, the same form that
            // sqlite3 prints by default, so one expected text serves both.
            end = client.run({"/usr/bin/psql", "-At", "-h", pg.host, "-p", pg.port, "-U", pg.user, "-d", pg.database,
                              "-c", "SET search_path TO " + db.schema() + "; " + sql},
                             {{"PGPASSWORD", pg.password}});
            // psql prints the SET's tag first.
            if (end.out.rfind("SET\n", 0) == 0) end.out.erase(0, 4);
        }
        EXPECT_EQ(end.status, 0) << end.err;
        return end.out;
    }

    kvtclitest::CliDatabase db;
    zqtest::ScratchFolder scratch{"qgharness"};
};

// Runs one agent's work in sequence against a single connection: query, changes, savepoint,
// commit, pass-through, lock, rollback, registration and remote tables. Later steps count on the
// rows that earlier ones left, so moving a step changes the expected numbers.
TEST_F(QgstpHarness, DrivesTheWrapperThroughTheWholeCallingOrder) {
    Harness harness(QG_TESTWRAP_DIR);
    define(harness);
    ASSERT_TRUE(harness.connect("SRV").ok());

    // A query with two bound values gives what the data source's client prints.
    std::vector<std::vector<kvt::qg::Value>> rows;
    int ended = 0;
    // The blank after each marker belongs to it, so every marker in these statements needs one,
    // even before a parenthesis or at the end.
    const Step query = harness.query("SRV", "SELECT ID, NAME FROM ITEMS WHERE ID >= :H0 AND ID <> :H1 ORDER BY ID",
                                     {kvt::qg::integerValue(2), kvt::qg::integerValue(3)},
                                     {kvt::qg::column(1), kvt::qg::column(257, 20)}, &rows, &ended);
    ASSERT_TRUE(query.ok()) << query.rc << " " << query.tokens();
    // The constant does not fit a signed int as written, hence the cast before comparing it with
    // the code that ended the fetch.
    EXPECT_EQ(ended, static_cast<int>(0x80040001u));
    EXPECT_EQ(kvt::qg::rowsText(rows), clientRows("SELECT ID, NAME FROM ITEMS WHERE ID >= 2 AND ID <> 3 ORDER BY ID"));
    // The fixed text is checked as well as the client's output, so an error common to both would
    // still show. NULL prints as nothing, which gives "4|".
    EXPECT_EQ(kvt::qg::rowsText(rows), "2|b\n4|\n5|e's\n");

    // A marker inside a quoted string is text, not a value.
    rows.clear();
    // A single value is passed for two marker-like texts. The quoted one has to stay as it is, and
    // the other takes "b", which leaves row 2.
    ASSERT_TRUE(harness.query("SRV", "SELECT ID FROM ITEMS WHERE NAME <> ':H0 ' AND NAME = :H0 ",
                              {kvt::qg::textValue("b")}, {kvt::qg::column(1)}, &rows).ok());
    EXPECT_EQ(kvt::qg::rowsText(rows), "2\n");

    // Data changes with their row counts; none changed is the end of data.
    int32_t changed = -1;
    EXPECT_TRUE(harness.change("SRV", "INSERT INTO ITEMS VALUES (:H0 , :H1 )",
                               {kvt::qg::integerValue(6), kvt::qg::textValue("f")}, &changed).ok());
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(harness.change("SRV", "UPDATE ITEMS SET NAME = :H0 WHERE ID > :H1 ",
                               {kvt::qg::textValue("z"), kvt::qg::integerValue(4)}, &changed).ok());
    // The rows above 4 are 5 and the 6 inserted just before.
    EXPECT_EQ(changed, 2);
    // A change that hits no row answers with the end-of-data code instead of success, and the
    // count is set to 0.
    EXPECT_EQ(harness.change("SRV", "DELETE FROM ITEMS WHERE ID = :H0 ", {kvt::qg::integerValue(99)}, &changed).rc,
              static_cast<int>(0x80040001u));
    EXPECT_EQ(changed, 0);

    // A savepoint rolled back to undoes the change after it.
    ASSERT_TRUE(harness.savepoint("SRV", "SP 1", Harness::Savepoint::Set).ok());
    EXPECT_TRUE(harness.change("SRV", "DELETE FROM ITEMS WHERE ID = :H0 ", {kvt::qg::integerValue(1)}, &changed).ok());
    // The name "SP 1" contains a blank, so it works only if it is quoted on the way to the data
    // source. Rolling back to a savepoint keeps it in place, which is why it can still be released
    // afterwards.
    ASSERT_TRUE(harness.savepoint("SRV", "SP 1", Harness::Savepoint::RollbackTo).ok());
    ASSERT_TRUE(harness.savepoint("SRV", "SP 1", Harness::Savepoint::Release).ok());
    EXPECT_TRUE(harness.commit("SRV").ok());
    // Five rows at the start and one inserted make six; the deletion of row 1 was undone by the
    // savepoint.
    EXPECT_EQ(clientRows("SELECT COUNT(*) FROM ITEMS"), "6\n");
    EXPECT_EQ(clientRows("SELECT NAME FROM ITEMS WHERE ID = 5"), "z\n");

    // A pass-through statement is described, then fetched.
    std::vector<std::string> described;
    rows.clear();
    const Step passthru = harness.passthru("SRV", "SELECT ID, NAME FROM ITEMS WHERE ID = :H0 ", {kvt::qg::integerValue(2)},
                                           {kvt::qg::column(1), kvt::qg::column(257, 20)}, &described, &rows);
    ASSERT_TRUE(passthru.ok()) << passthru.tokens();
    ASSERT_EQ(described.size(), 2u);
    // Only the part from the colon on is compared, so the text before it may differ between data
    // sources.
    EXPECT_EQ(described[0].substr(described[0].find(':')), ":496");
    EXPECT_EQ(kvt::qg::rowsText(rows), "2|b\n");
    described.clear();
    // An UPDATE returns no columns, so its description stays empty and no place for rows is
    // passed.
    EXPECT_TRUE(harness.passthru("SRV", "UPDATE ITEMS SET NAME = NAME WHERE ID = 2", {}, {}, &described, nullptr).ok());
    EXPECT_TRUE(described.empty());
    // A lock runs the engine's statement (here one that locks nothing).
    EXPECT_TRUE(harness.lock("SRV", "SELECT 1").ok());

    // A rollback leaves the data source as it was.
    EXPECT_TRUE(harness.change("SRV", "DELETE FROM ITEMS WHERE ID > :H0 ", {kvt::qg::integerValue(0)}, &changed).ok());
    EXPECT_TRUE(harness.rollback("SRV").ok());
    // The deletion covered all six rows, so the count of six shows that the rollback reached the
    // data source.
    EXPECT_EQ(clientRows("SELECT COUNT(*) FROM ITEMS"), "6\n");
    EXPECT_TRUE(harness.xaRoundTrip("SRV").ok());

    // A nickname's registration describes the remote table (whose name
    // PostgreSQL folded to lower case).
    Nickname_Info* delta = nullptr;
    const char* table = db.backend() == zqtest::Backend::PostgreSQL ? "items" : "ITEMS";
    const Step registered = harness.registerNickname("SRV", "", table, &delta);
    ASSERT_TRUE(registered.ok()) << registered.tokens();
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->get_column_count(), 2);
    ASSERT_NE(delta->get_first_column(), nullptr);
    // The comparison ignores case, because PostgreSQL folds the unquoted column name to lower
    // case.
    EXPECT_STRCASEEQ(delta->get_first_column()->column_name.value, "ID");

    // Remote tables are created and dropped, their names quoted.
    const Step created = harness.createRemoteTable("SRV", "NEW \"T\"", {{"K", "INTEGER", 0}, {"V", "VARCHAR", 12}});
    ASSERT_TRUE(created.ok()) << created.tokens();
    EXPECT_TRUE(harness.commit("SRV").ok());
    // The table's name is NEW "T"; inside a quoted name each quote is doubled. The text of twelve
    // characters fills the VARCHAR(12) column exactly.
    EXPECT_TRUE(harness.change("SRV", "INSERT INTO \"NEW \"\"T\"\"\" VALUES (:H0 , :H1 )",
                               {kvt::qg::integerValue(1), kvt::qg::textValue("twelve chars")}, &changed).ok());
    const Step unmapped = harness.createRemoteTable("SRV", "BAD", {{"X", "XMLDOC", 0}});
    // A column type without a remote counterpart fails the creation with a code of its own.
    EXPECT_EQ(unmapped.rc, -3324);
    EXPECT_TRUE(harness.dropRemoteTable("SRV", "NEW \"T\"").ok());
    EXPECT_TRUE(harness.commit("SRV").ok());

    std::string leak;
    // Finish is checked twice: by its result, and by the text that names what was left over.
    const Step finished = harness.finish(&leak);
    EXPECT_TRUE(finished.ok()) << leak;
    EXPECT_EQ(leak, "");
}

// Lets one allocation fail at each place where the wrapper creates an object: server, user,
// connection and query. Each failure must come back as a code and token of that step, and the same
// step must then succeed, so a failed attempt leaves nothing behind that blocks the next.
TEST_F(QgstpHarness, AllocationFailureReachesEachFactorysNullCase) {
    Harness harness(QG_TESTWRAP_DIR);
    ASSERT_TRUE(harness.loadWrapper("libqgtestwrap.so").ok());
    // Counting starts at this call: "alloc:1" fails the very next allocation, so nothing that
    // allocates through the same allocator may be put between this line and the step under test.
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);
    Step server = harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}});
    EXPECT_EQ(server.rc, -901);
    EXPECT_EQ(server.tokens(), "NULL Server");
    kvtFaultReset();
    // The same server name is accepted now, which shows that the failed attempt did not register
    // it.
    ASSERT_TRUE(harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}}).ok());
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);
    const Step user = harness.createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()}});
    EXPECT_EQ(user.rc, -901);
    EXPECT_EQ(user.tokens(), "null remote user");
    kvtFaultReset();
    kvt::qg::setAuthorizationId("AGENT1");
    ASSERT_TRUE(harness.createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()}, {"REMOTE_PASSWORD", db.password()}})
                    .ok());
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);
    const Step connection = harness.connect("SRV");
    EXPECT_EQ(connection.rc, -901);
    EXPECT_EQ(connection.tokens(), "null connection");
    // Connected, the harness's run-time operation is the first allocation
    // of a query and the wrapper's query object the second.
    ASSERT_TRUE(harness.connect("SRV").ok());
    // No reset stands between the failed connect and the successful one, so the fault hits the
    // numbered allocation and not those after it. It is armed anew here for the second.
    ASSERT_EQ(kvtFaultSet("alloc:2"), 0);
    const Step query = harness.query("SRV", "SELECT ID FROM ITEMS", {}, {kvt::qg::column(1)}, nullptr);
    EXPECT_EQ(query.rc, -1822);
    EXPECT_EQ(query.tokens(), "NULL Query");
    kvtFaultReset();
    std::vector<std::vector<kvt::qg::Value>> rows;
    // After the failed query the same connection still serves another one.
    EXPECT_TRUE(harness.query("SRV", "SELECT ID FROM ITEMS WHERE ID = 1", {}, {kvt::qg::column(1)}, &rows).ok());
    EXPECT_EQ(rows.size(), 1u);
    std::string leak;
    EXPECT_TRUE(harness.finish(&leak).ok()) << leak;
}

// Two failures at connect are told apart. A missing mapping is the wrapper's finding, with -1822
// and its own token, while an unknown server name ends with -901.
TEST_F(QgstpHarness, WrongLogOnAndMissingMappingFailWithTheWrappersCode) {
    Harness harness(QG_TESTWRAP_DIR);
    ASSERT_TRUE(harness.loadWrapper("libqgtestwrap.so").ok());
    ASSERT_TRUE(harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}}).ok());
    kvt::qg::setAuthorizationId("NOBODY");
    const Step unmapped = harness.connect("SRV");
    EXPECT_EQ(unmapped.rc, -1822);
    EXPECT_EQ(unmapped.tokens(), "User mapping missing");
    const Step noServer = harness.connect("NOSUCH");
    EXPECT_EQ(noServer.rc, -901);
    EXPECT_TRUE(harness.finish().ok());
}

// Every file in `folder` read whole.
std::string folderText(const std::string& folder) {
    std::string all;
    // The iterator does not enter subfolders and promises no order; a search for one text does not
    // depend on the order.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The file is read byte by byte in binary mode, so trace records that are not text come
        // through unchanged.
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// Runs a log-on and a failing query with tracing fully on, then searches the written files and the
// returned error tokens for the password.
TEST_F(QgstpHarness, TheRemotePasswordIsNeverTracedLoggedOrShown) {
    // Every trace record of the framework and the CLI, and the diagnostic
    // log, go to a folder of this test.
    zqtest::ScratchFolder logs("qgtrace");
    // Path, level and flags are set before the harness exists, so loading the wrapper and passing
    // the options are traced too.
    sqltSetDiagPath(logs.path().c_str());
    sqltSetDiagLevel(4);
    for (int word : {0x62, KVTCLI_TRACE_WORD}) sqltSetTraceFlags(word, SQLT_TRACE_ALL | SQLT_TRACE_ERROR);
    // The process number makes the text distinctive, so a match is very unlikely to be chance.
    const std::string secret = "Pw-" + std::to_string(getpid()) + "-never-shown";
    std::string shown;
    {
        // The inner block ends the harness while tracing is still on, so what its destruction
        // writes is searched as well.
        Harness harness(QG_TESTWRAP_DIR);
        ASSERT_TRUE(harness.loadWrapper("libqgtestwrap.so").ok());
        // The secret enters in two ways: with the server's creation here and as the mapping's
        // REMOTE_PASSWORD below.
        ASSERT_TRUE(harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}, {"PASSWORD", "Y"}},
                                         std::make_pair(db.user(), secret))
                        .ok());
        kvt::qg::setAuthorizationId("AGENT1");
        ASSERT_TRUE(harness.createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()}, {"REMOTE_PASSWORD", secret}})
                        .ok());
        // PostgreSQL refuses the log-on; SQLite takes any.
        const Step connected = harness.connect("SRV");
        shown += connected.tokens();
        // Both outcomes are wanted: a refused log-on yields an error text to search, and an
        // accepted one takes the password through the whole connect.
        EXPECT_EQ(connected.ok(), db.backend() == zqtest::Backend::SQLite) << connected.tokens();
        // This statement cannot succeed on either data source, so there is an error text to search
        // in both cases.
        const Step failing = harness.query("SRV", "SELECT NO_SUCH_COLUMN FROM ITEMS", {}, {kvt::qg::column(1)}, nullptr);
        shown += failing.tokens();
        EXPECT_FALSE(failing.ok());
        EXPECT_TRUE(harness.finish().ok());
    }
    // Tracing is turned off and the path given back before the files are read, so nothing is added
    // during the search and later tests do not write there.
    for (int word : {0x62, KVTCLI_TRACE_WORD}) sqltSetTraceFlags(word, 0);
    sqltSetDiagPath(nullptr);
    const std::string written = folderText(logs.path());
    EXPECT_FALSE(written.empty());  // the trace was on
    EXPECT_EQ(written.find(secret), std::string::npos);
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
}

TEST_F(QgstpHarness, AConnectionIsTheAgentThreadsOwn) {
    Harness harness(QG_TESTWRAP_DIR);
    define(harness);
    ASSERT_TRUE(harness.connect("SRV").ok());
    bool refused = false;
    std::thread([&] {
        // The exception has to be caught inside the thread, because one that leaves a thread's
        // function ends the whole program. The flag is read after join, so the two threads never
        // touch it at the same time.
        try {
            harness.connect("SRV");
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    EXPECT_TRUE(refused);
    // The refused call from the other thread must not have disturbed the connection, and finish
    // runs on the thread that made it.
    EXPECT_TRUE(harness.finish().ok());
}

// The hook's release check needs no data source.
TEST(QgstpHarnessHook, AWrapperOfAnotherReleaseIsRefusedAtItsHook) {
    kvt::qg::EngineSettings settings;
    // The release is compared while the wrapper loads, so the setting has to be in place before
    // loadWrapper. It differs by one from the default of 8010500.
    settings.release = 8010501;
    kvt::qg::setEngineSettings(settings);
    Harness harness(QG_TESTWRAP_DIR);
    const Step loaded = harness.loadWrapper("libqgtestwrap.so");
    // This test has no fixture to restore the defaults, so it does so itself, ahead of the checks.
    kvt::qg::setEngineSettings({});
    EXPECT_EQ(loaded.rc, -901);
    EXPECT_EQ(loaded.tokens(), "KVT release is different than wrapper release");
    // Finish must also work when no wrapper was accepted.
    EXPECT_TRUE(harness.finish().ok());
}

}  // namespace
