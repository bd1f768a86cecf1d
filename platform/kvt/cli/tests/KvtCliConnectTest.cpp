// Connecting: the local data source, the session statements, the current
// connection of each thread.
#include <thread>

#include "clitesting.h"

namespace kvtclitest {
namespace {

// Checks what a connect, a failed connect and a disconnect leave behind: the data source reached,
// the session statements' rows, the caller's settings, the statements on the handle and the
// thread's current connection. Each test works on a Connection and judges the outcome by a query's
// answer or by the diagnostics on the connection handle. Settings such as automatic commit are
// made on the handle before it connects, because the connect has to respect them and give them
// back.
class KvtCliConnect : public CliTest {};

TEST_F(KvtCliConnect, AnEmptyOrNullServerReachesTheLocalDataSourceWithTheUserGiven) {
    CliDatabase db;
    // Must come before the connects, which name no server and have only this setting to go by.
    kvtcliSetLocalDataSource(db.dataSource().c_str());
    // Null and "" are both passed with SQL_NTS, so the length gives no hint and the pointer or the
    // text itself must be recognised as empty.
    for (SQLCHAR* server : {static_cast<SQLCHAR*>(nullptr), sqlChars("")}) {
        Connection connection;
        EXPECT_EQ(SQLConnect(connection.dbc(), server, SQL_NTS, sqlChars(db.user()), SQL_NTS,
                             sqlChars(db.password()), SQL_NTS),
                  SQL_SUCCESS)
            << (server ? "empty" : "null") << " server";
        // A query's answer shows a working session, not just a handle that reports success.
        EXPECT_EQ(connection.single("SELECT 7"), "7");
    }
}

TEST_F(KvtCliConnect, WithoutALocalDataSourceAnEmptyServerFailsWith1013) {
    Connection connection;
    // This test sets no local data source and relies on none being in force from an earlier one.
    EXPECT_EQ(SQLConnect(connection.dbc(), sqlChars(""), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    const Record record = diagnostic(SQL_HANDLE_DBC, connection.dbc());
    EXPECT_EQ(record.sqlstate, "08001");
    EXPECT_EQ(record.native, KVTCLI_NO_LOCAL_DATA_SOURCE);
}

TEST_F(KvtCliConnect, SessionStatementsRunOnceEachAsUnitsOfTheirOwn) {
    CliDatabase setup;
    setup.run({"CREATE TABLE session_log (n INTEGER)"});
    // The numbers 2 and 9 leave gaps before and between them, so the entries need not start at 1
    // or follow each other. Each inserts its own number, which lets the table tell which one ran.
    const std::string dataSource = setup.addDataSource(
        {{"KvtSessionSql2", "INSERT INTO session_log VALUES (2)"}, {"KvtSessionSql9", "INSERT INTO session_log VALUES (9)"}});
    for (int round = 1; round <= 2; ++round) {
        Connection connection;
        // Automatic commit off, as the promotion connects: the session's
        // rows stay although the caller rolls its work back.
        ASSERT_EQ(SQLSetConnectAttr(connection.dbc(), SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_NTS),
                  SQL_SUCCESS);
        ASSERT_EQ(connection.connect(setup, dataSource), SQL_SUCCESS) << diagnostic(SQL_HANDLE_DBC, connection.dbc()).message;
        // This rollback comes straight after the connect. Had the session statements run in the
        // caller's unit of work, their rows would go with it.
        EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
        // Each connect adds two rows that stay, so the count is 2 after the first round and 4
        // after the second. A statement run twice, or skipped, would change it.
        EXPECT_EQ(connection.single("SELECT COUNT(*) FROM session_log"), std::to_string(2 * round));
        EXPECT_EQ(connection.single("SELECT MIN(n) FROM session_log"), "2");
        // Starts as the opposite of the expected value, so a call that writes nothing cannot pass.
        SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
        EXPECT_EQ(SQLGetConnectAttr(connection.dbc(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr), SQL_SUCCESS);
        EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_OFF) << "the caller's setting is back";
    }
}

// A connection ends with its statements, prepared or not, and connects
// again on the same handle; an open unit of work still keeps it.
TEST_F(KvtCliConnect, DisconnectsWithPreparedStatementsAndConnectsAgain) {
    CliDatabase db;
    db.run({"CREATE TABLE kept (n INTEGER)"});
    Connection connection;
    // Set once, before the first connect. The second round relies on the handle keeping it across
    // the disconnect, because the SQLite branch needs manual commit for its insert to stay
    // pending.
    ASSERT_EQ(SQLSetConnectAttr(connection.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                SQL_NTS),
              SQL_SUCCESS);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(connection.connect(db), SQL_SUCCESS) << diagnostic(SQL_HANDLE_DBC, connection.dbc()).message;
        // Allocated directly and not freed by the test: the disconnect has to take them along, one
        // only prepared and one already run.
        SQLHSTMT prepared = SQL_NULL_HSTMT, run = SQL_NULL_HSTMT;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &prepared), SQL_SUCCESS);
        ASSERT_EQ(SQLPrepare(prepared, sqlChars("SELECT n FROM kept"), SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &run), SQL_SUCCESS);
        ASSERT_EQ(SQLExecDirect(run, sqlChars("SELECT COUNT(*) FROM kept"), SQL_NTS), SQL_SUCCESS);
        // Closes the cursor only; the statement handle stays allocated for the disconnect to deal
        // with.
        ASSERT_EQ(SQLFreeStmt(run, SQL_CLOSE), SQL_SUCCESS);
        // SQLite's driver does not end a unit of work with a change in it
        // (PostgreSQL's rolls it back): the refusal stands, the statements stay.
        if (db.backend() == zqtest::Backend::SQLite) {
            SQLHSTMT change = SQL_NULL_HSTMT;
            ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc(), &change), SQL_SUCCESS);
            ASSERT_EQ(SQLExecDirect(change, sqlChars("INSERT INTO kept VALUES (1)"), SQL_NTS), SQL_SUCCESS);
            // The pending insert makes the driver refuse, with 25000 for an invalid transaction
            // state. The rollback then takes the row back and clears the way for the disconnect
            // below.
            EXPECT_EQ(SQLDisconnect(connection.dbc()), SQL_ERROR);
            EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection.dbc()).sqlstate, "25000");
            ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
        }
        // On SQLite this follows a refused disconnect, so it also shows that the refusal did not
        // drop the prepared statement halfway.
        EXPECT_EQ(SQLExecute(prepared), SQL_SUCCESS) << "the statements stay while the connection does";
        SQLFreeStmt(prepared, SQL_CLOSE);
        // With automatic commit off, the execution above belongs to an open unit of work, which is
        // ended before the disconnect.
        ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(connection.dbc()), SQL_SUCCESS) << diagnostic(SQL_HANDLE_DBC, connection.dbc()).message;
    }
}

TEST_F(KvtCliConnect, SqliteSessionsCompareLikeWithCaseAndKeepForeignKeys) {
    CliDatabase db;
    if (db.backend() != zqtest::Backend::SQLite) GTEST_SKIP() << "the SQLite session's own statements";
    db.run({"CREATE TABLE parent (id INTEGER PRIMARY KEY)",
            "CREATE TABLE child (id INTEGER, parent INTEGER REFERENCES parent(id))"});
    Connection connection;
    ASSERT_EQ(connection.connect(db), SQL_SUCCESS);
    // SQLite's LIKE ignores the case of ASCII letters by default and would answer 1, so 0 shows
    // that the session changed it.
    EXPECT_EQ(connection.single("SELECT 'abc' LIKE 'ABC'"), "0");
    // No parent 42 exists. SQLite by default does not enforce foreign keys until a connection
    // turns them on, so the error comes from the session's setting.
    EXPECT_EQ(connection.exec("INSERT INTO child VALUES (1, 42)"), SQL_ERROR);
}

TEST_F(KvtCliConnect, AFailingSessionStatementUndoesTheConnectAndGivesItsDiagnostics) {
    CliDatabase db;
    const std::string failing = db.addDataSource({{"KvtSessionSql3", "INSERT INTO no_such_table VALUES (1)"}});
    Connection connection;
    EXPECT_EQ(connection.connect(db, failing), SQL_ERROR);
    // Read from the connection handle: the statement that failed was the session's own, and the
    // caller has no handle for it.
    const Record record = diagnostic(SQL_HANDLE_DBC, connection.dbc());
    EXPECT_EQ(record.native, -204) << record.message;
    EXPECT_NE(record.message.find("no_such_table"), std::string::npos) << record.message;
    // The handle is not connected: the information call finds it closed,
    // and it connects again (a connected handle would refuse with 08002).
    char id[9];
    EXPECT_EQ(SQLGetInfo(connection.dbc(), KVTCLI_INFO_PRODUCT_ID, id, sizeof id, nullptr), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection.dbc()).sqlstate, "08003");
    EXPECT_EQ(connection.connect(db), SQL_SUCCESS);
}

class KvtCliCurrentConnection : public CliTest {};

TEST_F(KvtCliCurrentConnection, IsEachThreadsLastConnectOrSetAndGoesWithItsHandle) {
    CliDatabase db;
    // Held by pointer so that it can be destroyed in the middle of the test while `second` stays
    // connected.
    auto first = std::make_unique<Connection>();
    Connection second;
    ASSERT_EQ(first->connect(db), SQL_SUCCESS);
    EXPECT_EQ(kvtcliCurrentConnection(), first->dbc());
    ASSERT_EQ(second.connect(db), SQL_SUCCESS);
    EXPECT_EQ(kvtcliCurrentConnection(), second.dbc());
    // Switches back without a new connect: both connections stay open and only the thread's choice
    // changes.
    EXPECT_EQ(kvtcliSetConnection(first->dbc()), SQL_SUCCESS);
    EXPECT_EQ(kvtcliCurrentConnection(), first->dbc());

    // Another thread has its own.
    SQLHDBC seen = second.dbc();
    // `seen` starts as a real handle, so null afterwards must have been read in the new thread.
    // That thread then chooses `second`, which must not show in this one.
    std::thread other([&] {
        seen = kvtcliCurrentConnection();
        EXPECT_EQ(kvtcliSetConnection(second.dbc()), SQL_SUCCESS);
    });
    // The join comes before `seen` is read, so the two threads do not touch it at the same time.
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(kvtcliCurrentConnection(), first->dbc());

    // The value is saved because the object is gone when it is needed; it is passed on only to be
    // refused.
    const SQLHDBC freed = first->dbc();
    first.reset();
    // The thread is left with no current connection; it does not fall back to `second`, which is
    // still open.
    EXPECT_EQ(kvtcliCurrentConnection(), nullptr);
    EXPECT_EQ(kvtcliSetConnection(freed), SQL_INVALID_HANDLE);
}

}  // namespace
}  // namespace kvtclitest
