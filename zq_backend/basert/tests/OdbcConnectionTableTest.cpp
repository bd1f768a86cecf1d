// The ODBC environment's table of connections: the control connection
// first, further ones opened and released by a program for work of its own,
// on a real control database.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ControlDatabase.h"
#include "ZQOdbc.h"
#include "queries.h"

namespace {

class OdbcConnectionTable : public testing::Test {
protected:
    void TearDown() override { ZQOdbc::free(); }

    ZQOdbcConnectionTable& table() { return ZQOdbc::getEnv()->connections; }
    ZQSTRING counted() const { return "SELECT COUNT(*) FROM " + db.prefix() + ".t"; }

    zqtest::ControlDatabase db;
};

TEST_F(OdbcConnectionTable, TheControlConnectionStandsAloneAtFirst) {
    EXPECT_EQ(table().size(), 1u);
    EXPECT_EQ(&table()[0], &ZQOdbc::getEnv()->connections[0]);
    EXPECT_THROW((void)table()[1], std::out_of_range);
    EXPECT_FALSE(table().release(table()[0])) << "the control connection stays";
    ZQOdbcConnect standAlone;
    EXPECT_FALSE(table().release(standAlone)) << "not one of the table's";
}

// An opened connection has a unit of work of its own beside the control
// connection's.
TEST_F(OdbcConnectionTable, AnOpenedConnectionWorksBesideTheControlConnection) {
    ZQOdbcConnect& control = table()[0];
    ZQOdbcConnect& own = table().open();
    EXPECT_NE(&own, &control);
    EXPECT_EQ(table().size(), 2u);
    EXPECT_EQ(&table()[1], &own);
    ASSERT_EQ(db.connect(control), 0);
    ASSERT_EQ(db.connect(own), 0);
    ASSERT_EQ(control.executeStmt("CREATE TABLE " + db.prefix() + ".t (k INTEGER)", 0), 0);
    ASSERT_EQ(control.commit(), 0);

    ASSERT_EQ(own.connectOptionManual(), 0);
    ASSERT_EQ(own.executeStmt("INSERT INTO " + db.prefix() + ".t VALUES (1)", 0), 0);
    EXPECT_EQ(zqtest::queryNumber(control, counted()), 0) << "the other connection's work is not committed";
    ASSERT_EQ(own.commit(), 0);
    EXPECT_EQ(zqtest::queryNumber(control, counted()), 1);
}

// A released connection is disconnected, its open work rolled back, and
// its place handed out by the next open.
TEST_F(OdbcConnectionTable, AReleasedConnectionIsRolledBackAndItsPlaceHandedOutAgain) {
    ZQOdbcConnect& control = table()[0];
    ASSERT_EQ(db.connect(control), 0);
    ASSERT_EQ(control.executeStmt("CREATE TABLE " + db.prefix() + ".t (k INTEGER)", 0), 0);
    ASSERT_EQ(control.commit(), 0);

    ZQOdbcConnect& own = table().open();
    ASSERT_EQ(db.connect(own), 0);
    ASSERT_EQ(own.connectOptionManual(), 0);
    ASSERT_EQ(own.executeStmt("INSERT INTO " + db.prefix() + ".t VALUES (1)", 0), 0);
    EXPECT_TRUE(table().release(own));
    EXPECT_EQ(own.state(), ZQOdbcConnect::Nothing);
    EXPECT_FALSE(table().release(own)) << "released already";
    EXPECT_EQ(zqtest::queryNumber(control, counted()), 0) << "the open work was rolled back";
    // Nothing of it holds the table: the control connection writes at once.
    EXPECT_EQ(control.executeStmt("INSERT INTO " + db.prefix() + ".t VALUES (2)", 0), 0);
    EXPECT_EQ(control.commit(), 0);

    EXPECT_EQ(&table().open(), &own);
    EXPECT_EQ(table().size(), 2u);
    ZQOdbcConnect& third = table().open();
    EXPECT_EQ(&third, &table()[2]);
}

// The environment closes every connection when it goes, open work rolled
// back: nothing is left holding the database, and the next environment
// starts with the control connection alone.
TEST_F(OdbcConnectionTable, FreeClosesEveryConnection) {
    ZQOdbcConnect& control = table()[0];
    ASSERT_EQ(db.connect(control), 0);
    ASSERT_EQ(control.executeStmt("CREATE TABLE " + db.prefix() + ".t (k INTEGER)", 0), 0);
    ASSERT_EQ(control.commit(), 0);
    for (int i = 0; i < 3; ++i) {
        ZQOdbcConnect& own = table().open();
        ASSERT_EQ(db.connect(own), 0);
        ASSERT_EQ(own.connectOptionManual(), 0);
    }
    ASSERT_EQ(table()[3].executeStmt("INSERT INTO " + db.prefix() + ".t VALUES (1)", 0), 0);
    EXPECT_NO_THROW(ZQOdbc::free());

    EXPECT_EQ(table().size(), 1u);
    ZQOdbcConnect& checker = table().open();
    ASSERT_EQ(db.connect(checker), 0);
    EXPECT_EQ(zqtest::queryNumber(checker, counted()), 0);
    EXPECT_EQ(checker.executeStmt("INSERT INTO " + db.prefix() + ".t VALUES (2)", 0), 0);
}

// Threads open and release at once: a connection is never handed to two
// holders, and released places are used again.
TEST_F(OdbcConnectionTable, ThreadsOpenAndReleaseWithoutSharingAConnection) {
    constexpr int kThreads = 6, kRounds = 200;
    std::mutex heldMutex;
    std::set<ZQOdbcConnect*> held;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                ZQOdbcConnect& own = table().open();
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    if (!held.insert(&own).second) ++shared;
                }
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    held.erase(&own);
                }
                EXPECT_TRUE(table().release(own));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared, 0);
    EXPECT_LE(table().size(), static_cast<std::size_t>(kThreads + 1));
}

}  // namespace
