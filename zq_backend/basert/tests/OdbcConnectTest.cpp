/*
 * Runs connections, their numbered cursors and the shared ODBC environment against a control
 * database, SQLite or PostgreSQL, and against a fake driver for outcomes a real one does not give
 * on demand. A connection moves from Nothing through HandleAllocated to StatementAllocated, and
 * disconnect takes it back. Failures come back as ZQRC records whose code, method, SQLSTATE and
 * tokens the tests compare. Cursors point at their connection, so much of the later part concerns
 * the order in which the two go away. The environment is one shared object, freed after each test
 * that uses these fixtures.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "ControlDatabase.h"
#include "targetpaths.h"
#include "ZQOdbc.h"
#include "failingmutex.h"
#include "sqlerrors.h"

namespace {

using zqtest::Backend;

// True when no field of the record contains the text.
bool recordHides(const ZQRC& rc, const ZQSTRING& secret) {
    // Covers the text fields here and the tokens below; a text field added to ZQRC has to be added
    // to this list, or a secret in it would go unnoticed.
    const ZQSTRING fields[] = {rc.GetMethodName(), rc.GetExecutableName(), rc.GetSystemMessage(),
                               rc.GetComment(),    rc.GetHostname(),       rc.GetSQLState()};
    for (const ZQSTRING& f : fields)
        if (f.contains(secret)) return false;
    for (int i = 0; i < ZQRC::kTokens; ++i)
        if (rc.token(i).contains(secret)) return false;
    return true;
}

class OdbcConnect : public ::testing::Test {
protected:
    // Connections local to a test body are destroyed before this runs, so the environment goes
    // after them; db, a member, goes later still.
    void TearDown() override { ZQOdbc::free(); }

    ZQSTRING table() const { return db.prefix() + ".t"; }
    // Returns void because ASSERT needs it. A failure here ends the helper alone, and the calling
    // test carries on.
    void createTable(ZQOdbcConnect& c) {
        ASSERT_EQ(c.executeStmt("CREATE TABLE " + table() + " (k INTEGER PRIMARY KEY, v VARCHAR(20))", 0), 0);
    }

    zqtest::ControlDatabase db;
};

TEST_F(OdbcConnect, ConnectsAndChoosesTheDialectFromTheDbmsName) {
    ZQOdbcConnect c;
    // The dialect is Standard until a connection has reported its DBMS name.
    EXPECT_EQ(c.dialect().kind(), SqlDialect::Standard);
    ASSERT_EQ(db.connect(c), 0);
    EXPECT_EQ(c.state(), ZQOdbcConnect::StatementAllocated);
    // Starts at 1, so the 0 expected below shows that getDBType did set the result.
    ZQRC rc(1);
    const ZQSTRING type = c.getDBType(rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(c.getDBVersion(rc).empty());
    if (db.backend() == Backend::SQLite) {
        EXPECT_EQ(type, ZQSTRING("SQLite"));
        EXPECT_EQ(c.dialect().kind(), SqlDialect::SQLite);
    } else {
        EXPECT_EQ(type, ZQSTRING("PostgreSQL"));
        EXPECT_EQ(c.dialect().kind(), SqlDialect::PostgreSQL);
    }
}

TEST_F(OdbcConnect, UnknownDataSourceFailsWith2009AndConnectCanBeRetried) {
    ZQOdbcConnect c;
    for (int attempt = 0; attempt < 2; ++attempt) {  // the second goes straight to SQLConnect
        const ZQRC rc = c.connect("NOSUCHDSN", "someone", "pw", 0);
        EXPECT_EQ(rc, 2009);
        EXPECT_EQ(rc.GetDomain(), ZQRC::ODBC);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbc::connect"));
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("IM002"));
        EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoNativeCode);  // native error 0
        EXPECT_EQ(rc.token(0), ZQSTRING("NOSUCHDSN"));
        EXPECT_EQ(rc.token(1), ZQSTRING("someone"));
        EXPECT_FALSE(rc.GetExecutableName().empty());
        // A failed connect keeps the connection handle, which is why the next attempt has no
        // allocation to do.
        EXPECT_EQ(c.state(), ZQOdbcConnect::HandleAllocated);
    }
    EXPECT_EQ(c.disconnect(), 0);
    EXPECT_EQ(c.state(), ZQOdbcConnect::Nothing);
}

TEST_F(OdbcConnect, PasswordIsInNoFailureRecord) {
    const ZQSTRING secret = "Pw-Secret-77";
    ZQOdbcConnect c;
    EXPECT_TRUE(recordHides(c.connect("NOSUCHDSN", "someone", secret, 0), secret));
    // A wrong password for an existing user is tried on PostgreSQL alone; kSqlSecurity shows that
    // the server refused the login and not the data source lookup.
    if (db.backend() == Backend::PostgreSQL) {
        const ZQRC rc = c.connect(db.dataSource(), db.userId(), secret, 0);
        EXPECT_EQ(rc, 2009);
        EXPECT_EQ(rc.GetSecondaryCode(), kSqlSecurity);
        EXPECT_TRUE(recordHides(rc, secret));
    }
}

TEST_F(OdbcConnect, DriverConnectTakesAWholeConnectStringAndAttachesSchemaFiles) {
    const ZQSTRING secret = "Pw-Secret-78";
    ZQOdbcConnect c;
    // The second argument names the data source for the record and for later lookups such as
    // openSchema, so the connect string with its password need not be quoted.
    const ZQRC refused = c.driverConnect("DSN=NOSUCHDSN;UID=someone;PWD=" + secret, "NOSUCHDSN");
    EXPECT_EQ(refused, 2009);
    EXPECT_EQ(refused.token(0), ZQSTRING("NOSUCHDSN"));
    EXPECT_TRUE(recordHides(refused, secret));
    ASSERT_EQ(c.driverConnect("DSN=" + db.dataSource() + ";UID=" + db.userId() + ";PWD=" + db.password(),
                              db.dataSource()),
              0);
    EXPECT_EQ(c.dataSource(), db.dataSource());
    EXPECT_EQ(c.openSchema(db.prefix()), 0);  // the entries of the data source named
    // The process id in the name keeps test runs side by side from sharing a file.
    const std::filesystem::path file =
        std::filesystem::path(zqtest::odbcFolder()) / ("attached" + std::to_string(getpid()) + ".db");
    ASSERT_EQ(c.attachSchemaFile("extra", file.string()), 0);
    // Schema names are compared without regard to case, so this succeeds without a second
    // attachment.
    EXPECT_EQ(c.attachSchemaFile("EXTRA", file.string()), 0);  // once per schema name
    if (db.backend() == Backend::SQLite) {
        ASSERT_EQ(c.executeStmt("CREATE TABLE extra.t (k INTEGER)", 0), 0);
        EXPECT_TRUE(std::filesystem::exists(file));
        const ZQRC nameRefused = c.attachSchemaFile("no such name", file.string());
        EXPECT_NE(nameRefused, 0);
    }
    // The connection has the attached file open, so it is closed before the file is removed.
    EXPECT_EQ(c.disconnect(), 0);
    std::filesystem::remove(file);
}

TEST_F(OdbcConnect, DisconnectReleasesEverythingAndCanBeRepeated) {
    ZQOdbcConnect never;
    EXPECT_EQ(never.disconnect(), 0);
    ZQOdbcConnect c;
    ASSERT_EQ(db.connect(c), 0);
    ZQRC rc;
    ZQOdbcCursor* cursor = c.getCursor(2, rc);
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->prepare("SELECT 1"), 0);
    // Dropping gives the number back but leaves the statement prepared; it is the disconnect below
    // that brings the cursor to None.
    EXPECT_EQ(c.dropCursor(2), 0);
    EXPECT_EQ(c.disconnect(), 0);
    EXPECT_EQ(c.state(), ZQOdbcConnect::Nothing);
    EXPECT_EQ(cursor->state, ZQOdbcCursor::None);
    EXPECT_EQ(c.disconnect(), 0);
    ASSERT_EQ(db.connect(c), 0);  // and connects again
}

TEST_F(OdbcConnect, ExecuteStmtCountsNoDataAsTheFlagSays) {
    ZQOdbcConnect c;
    ASSERT_EQ(db.connect(c), 0);
    createTable(c);
    // The table is still empty, so both changes are valid statements that touch no row.
    for (const char* change : {"UPDATE %s SET v = 'x' WHERE k = 5", "DELETE FROM %s WHERE k = 5"}) {
        ZQSTRING sql(change);
        sql.replace(sql.find(u"%s"), 2, table());
        // Flag 1 turns "no data" into success; flag 0 reports it as 2012 with SQLSTATE 02000.
        EXPECT_EQ(c.executeStmt(sql, 1), 0) << change;
        const ZQRC rc = c.executeStmt(sql, 0);
        EXPECT_EQ(rc, 2012) << change;
        EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoData);
        EXPECT_EQ(rc.GetSQLState(), ZQSTRING("02000"));
        EXPECT_EQ(rc.token(0), sql);
    }
    // A change that touches a row is no "no data", with either flag.
    ASSERT_EQ(c.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (5, 'a')", 0), 0);
    EXPECT_EQ(c.executeStmt("UPDATE " + table() + " SET v = 'b' WHERE k = 5", 0), 0);
}

TEST_F(OdbcConnect, ExecuteDropForgivesOnlyAMissingObject) {
    ZQOdbcConnect c;
    ASSERT_EQ(db.connect(c), 0);
    EXPECT_EQ(c.executeDrop("DROP TABLE " + db.prefix() + ".nosuchtable"), 0);
    // A syntax error is not a missing object, so it comes through, under the name of executeStmt,
    // which does the work.
    const ZQRC rc = c.executeDrop("DROP TABLE WITH SYNTAX ERRORS (");
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbcConnect::executeStmt"));
    EXPECT_FALSE(rc.GetSystemMessage().empty());
}

TEST_F(OdbcConnect, RollbackAndCommitEndTheUnitOfWork) {
    ZQOdbcConnect c, other;
    ASSERT_EQ(db.connect(c), 0);
    ASSERT_EQ(db.connect(other), 0);
    createTable(c);
    // The table was made before manual commit began, so the rollback below takes back the insert
    // and not the table.
    ASSERT_EQ(c.connectOptionManual(), 0);
    EXPECT_TRUE(c.isManualCommit());
    const ZQSTRING insert = "INSERT INTO " + table() + " (k, v) VALUES (1, 'a')";
    ASSERT_EQ(c.executeStmt(insert, 0), 0);
    ASSERT_EQ(c.rollback(), 0);
    ASSERT_EQ(c.executeStmt(insert, 0), 0);  // no duplicate: the first insert is gone
    ASSERT_EQ(c.commit(), 0);
    // With flag 0 a delete that finds no row would be 2012, so 0 proves that the second connection
    // sees the committed row.
    EXPECT_EQ(other.executeStmt("DELETE FROM " + table() + " WHERE k = 1", 0), 0);
}

// A statement that waits on another connection's lock ends at the
// connection's time-out with the server's cancellation.
TEST_F(OdbcConnect, StatementTimeoutEndsAWaitForALock) {
    if (db.backend() != Backend::PostgreSQL) GTEST_SKIP() << "the SQLite driver waits as its data source says";
    ZQOdbcConnect holder, waiter;
    ASSERT_EQ(db.connect(holder), 0);
    ASSERT_EQ(db.connect(waiter), 0);
    createTable(holder);
    ASSERT_EQ(waiter.setStatementTimeout(300), 0);
    ASSERT_EQ(holder.connectOptionManual(), 0);
    ASSERT_EQ(holder.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (1, 'held')", 0), 0);
    // The insert of key 1 would not hold up an insert of key 2. This table lock conflicts with
    // every other lock, so the waiter has to stop.
    ASSERT_EQ(holder.executeStmt("LOCK TABLE " + table() + " IN ACCESS EXCLUSIVE MODE", 0), 0);
    const auto started = std::chrono::steady_clock::now();
    const ZQRC rc = waiter.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (2, 'waits')", 0);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_NE(rc, 0);
    EXPECT_EQ(rc.GetSQLState(), ZQSTRING("57014"));
    EXPECT_LT(waited, std::chrono::seconds(5));
    ASSERT_EQ(holder.rollback(), 0);
    // The cancelled insert left no row behind, so key 2 is free, and the waiter's connection goes
    // on working after the time-out.
    EXPECT_EQ(waiter.executeStmt("INSERT INTO " + table() + " (k, v) VALUES (2, 'free')", 0), 0);
}

TEST_F(OdbcConnect, CursorNumbersOutsideTheTableAreRefused) {
    ZQOdbcConnect c;
    // Valid numbers run from 0 to kCursors - 1, so kCursors itself is the first one too high. The
    // check comes before any need for a connection.
    for (int number : {-1, ZQOdbcConnect::kCursors, 1000}) {
        ZQRC rc;
        EXPECT_EQ(c.getCursor(number, rc), nullptr) << number;
        EXPECT_EQ(rc, 2001);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbcConnect::getCursor"));
        EXPECT_EQ(c.dropCursor(number), 2001);
    }
}

TEST_F(OdbcConnect, GetCursorWaitsUntilTheHolderDropsIt) {
    // Holding a cursor number needs no database, so the connection stays unconnected here.
    ZQOdbcConnect c;
    ZQRC rc;
    ASSERT_EQ(c.getCursor(3, rc), &c.cursors[3]);
    EXPECT_EQ(c.getCursor(4, rc), &c.cursors[4]);  // other numbers stay free
    EXPECT_EQ(c.dropCursor(4), 0);
    std::atomic<bool> got{false};
    std::promise<void> started;
    std::thread waiter([&] {
        started.set_value();
        ZQRC r;
        // Blocks here while the test thread holds number 3; got is set only once the cursor has
        // been handed over.
        ZQOdbcCursor* cursor = c.getCursor(3, r);
        got = true;
        EXPECT_EQ(cursor, &c.cursors[3]);
        EXPECT_EQ(c.dropCursor(3), 0);
    });
    // Without this the look below could come before the thread had started, and would prove
    // nothing.
    started.get_future().wait();
    // Not a synchronisation: a look whether the waiter got through too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    EXPECT_EQ(c.dropCursor(3), 0);
    waiter.join();
    EXPECT_TRUE(got);
}

TEST_F(OdbcConnect, FreeEndsTheEnvironmentAndGetEnvMakesANewOne) {
    ZQOdbc* env = ZQOdbc::getEnv();
    ASSERT_EQ(db.connect(env->connections[0]), 0);
    ZQOdbc::free();
    // free also clears the static pointer, so that getEnv can tell that it has to build a new
    // environment.
    EXPECT_EQ(ZQOdbc::env, nullptr);
    env = ZQOdbc::getEnv();
    EXPECT_EQ(ZQOdbc::env, env);
    EXPECT_EQ(env->connections[0].state(), ZQOdbcConnect::Nothing);
    EXPECT_EQ(db.connect(env->connections[0]), 0);
}

TEST_F(OdbcConnect, TheEnvironmentHandleIsAllocatedOnceAndReportedThroughAResult) {
    SQLHENV first = SQL_NULL_HENV, again = SQL_NULL_HENV;
    ASSERT_EQ(ZQOdbc::getEnv()->environment(first), 0);
    ASSERT_EQ(ZQOdbc::getEnv()->environment(again), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(again, first);
}

TEST_F(OdbcConnect, InformationOfAnUnconnectedConnectionFailsWith2005) {
    ZQOdbcConnect c;
    ZQRC rc;
    EXPECT_TRUE(c.getDBType(rc).empty());
    EXPECT_EQ(rc, 2005);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbcConnect::getDBType"));
    // There is no server to name yet, so the host name stays empty.
    EXPECT_TRUE(rc.GetHostname().empty());
    EXPECT_TRUE(c.getDBVersion(rc).empty());
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQOdbcConnect::getDBVersion"));
}

// A connection that goes away frees the statements of the cursors that
// outlive it, also when its disconnect fails part-way, and leaves them
// without a connection: they touch nothing of it later (asan watches).
TEST_F(OdbcConnect, CursorsOutlivingTheirConnectionTouchNothingOfIt) {
    // Locals are destroyed in reverse order: declared before the connection, this cursor is
    // destroyed after it on every way out of the test.
    ZQOdbcCursor outliving;  // goes away after the connection
    auto c = std::make_unique<ZQOdbcConnect>();
    ASSERT_EQ(db.connect(*c), 0);
    createTable(*c);
    ASSERT_EQ(c->connectOptionManual(), 0);
    outliving.connection = c.get();
    ASSERT_EQ(outliving.prepare("SELECT v FROM " + table()), 0);
    // Work left open in the unit of work: SQLite's driver then refuses to disconnect.
    ASSERT_EQ(c->executeStmt("INSERT INTO " + table() + " (k, v) VALUES (1, 'x')", 0), 0);
    if (db.backend() == Backend::SQLite) {
        // The refused disconnect leaves the connection itself in being, so the cursor can be
        // prepared once more and give the destructor a statement to free.
        EXPECT_NE(c->disconnect(), 0);
        EXPECT_EQ(outliving.state, ZQOdbcCursor::None);  // its statement was taken all the same
        ASSERT_EQ(outliving.prepare("SELECT v FROM " + table()), 0);
    }
    c.reset();
    // The connection clears the back pointer of a cursor it does not own; a pointer left standing
    // would lead the cursor's later calls into freed memory.
    EXPECT_EQ(outliving.connection, nullptr);
    EXPECT_EQ(outliving.state, ZQOdbcCursor::None);
    EXPECT_EQ(outliving.prepare("SELECT 1"), 2002);
}

TEST_F(OdbcConnect, ADisconnectStoppedByALockFailureLeavesNoCursorOnTheLockGone) {
    // Declared first and so destroyed last, since the connection goes on using the mutexes that
    // came from it.
    zqtest::FailingMutexFactory factory;  // its mutexes go with the connection
    ZQOdbcCursor outliving;
    std::unique_ptr<ZQOdbcConnect> c;
    {
        // The replacement lasts for the construction alone, so the connection gets its mutexes
        // from the failing factory while code outside this block gets the usual ones.
        zqtest::ReplacedFactory replaced(factory);
        c = std::make_unique<ZQOdbcConnect>();
    }
    ASSERT_EQ(db.connect(*c), 0);
    createTable(*c);
    // Row-set statements are dropped, not kept, when they are freed: that needs the lock.
    ZQRC rc;
    ZQOdbcCursor* numbered = c->getCursor(3, rc);
    ASSERT_NE(numbered, nullptr);
    ASSERT_EQ(numbered->prepareArray("SELECT k FROM " + table(), 4, 0), 0);
    outliving.connection = c.get();
    ASSERT_EQ(outliving.prepareArray("SELECT v FROM " + table(), 4, 0), 0);
    // Switched on only now, because the connecting and preparing above need the locks to work.
    factory.failing = true;
    EXPECT_EQ(c->disconnect(), zqcode::kMutexNotCreated);
    // Disconnect stops at the first failure and reports it, so this cursor keeps its statement.
    EXPECT_EQ(numbered->state, ZQOdbcCursor::Prepared);  // the cursors went first: stopped there
    c.reset();  // disconnects again, fails again, and frees what is left
    factory.failing = false;
    // The destructor cannot report a failure, yet it still has to detach the cursor and set it to
    // None.
    EXPECT_EQ(outliving.connection, nullptr);
    EXPECT_EQ(outliving.state, ZQOdbcCursor::None);
}

// Connect outcomes that only a driver of our own produces on demand.
class OdbcConnectOutcome : public ::testing::Test {
protected:
    // Every source made here uses the same driver, so the name of the source is what sets the
    // outcomes apart.
    static ZQSTRING fakeSource(const std::string& name) {
        zqtest::addDataSource(name, {{"Driver", ZQ_FAKE_ODBC_DRIVER}});
        return ZQSTRING(name);
    }
    void TearDown() override { ZQOdbc::free(); }
};

TEST_F(OdbcConnectOutcome, SuccessWithInformationIsConnected) {
    ZQOdbcConnect c;
    EXPECT_EQ(c.connect(fakeSource("FAKEINFO1"), "u", "p", 0), 0);
    EXPECT_EQ(c.state(), ZQOdbcConnect::StatementAllocated);
    // A DBMS name that is not recognised leaves the Standard dialect in place.
    EXPECT_EQ(c.dialect().kind(), SqlDialect::Standard);  // DBMS name "FakeDB"
}

// The result code comes from the failed call and not from the diagnostic: with no diagnostic to
// read it must still be 2009, with kSqlNoNativeCode as secondary code.
TEST_F(OdbcConnectOutcome, FailureWithoutDiagnosticIsNoSuccess) {
    ZQOdbcConnect c;
    const ZQRC rc = c.connect(fakeSource("FAKESILENT1"), "u", "p", 0);
    EXPECT_EQ(rc, 2009);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlNoNativeCode);
    EXPECT_EQ(c.state(), ZQOdbcConnect::HandleAllocated);
}

TEST_F(OdbcConnectOutcome, NoUserFlagSendsEmptyUserAndPassword) {
    const ZQSTRING dsn = fakeSource("FAKEECHO1");
    ZQOdbcConnect c;
    // The driver manager puts its own mark before the driver's text.
    EXPECT_TRUE(c.connect(dsn, "someone", "secret", 1).GetSystemMessage().contains(
        u"user=[] password-length=0"));
    // Flag 0 passes on what was given: "secret" has 6 characters, and the driver's text tells the
    // length instead of the password.
    EXPECT_TRUE(c.connect(dsn, "someone", "secret", 0).GetSystemMessage().contains(
        u"user=[someone] password-length=6"));
}

}  // namespace
