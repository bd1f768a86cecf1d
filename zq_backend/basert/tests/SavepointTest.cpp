// Savepoint scopes inside the caller's unit of work, on both back ends.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ControlDatabase.h"
#include "Savepoint.h"
#include "ZQOdbc.h"
#include "queries.h"
#include "sqlerrors.h"

namespace {

// A manual-commit connection and the table prefix.t (k INTEGER PRIMARY KEY).
class SavepointScope : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        ASSERT_EQ(c.executeStmt("CREATE TABLE " + table() + " (k INTEGER PRIMARY KEY)", 0), 0);
        ASSERT_EQ(c.connectOptionManual(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(c.rollback(), 0);
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }

    ZQSTRING table() const { return db.prefix() + ".t"; }
    ZQRC insert(int k) {
        return c.executeStmt("INSERT INTO " + table() + " (k) VALUES (" + ZQSTRING::number(k) + ")",
                             0);
    }
    // The keys in the table, as this connection sees them.
    std::vector<std::vector<std::string>> keys() {
        return zqtest::queryRows(c, "SELECT k FROM " + table() + " ORDER BY k");
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect c;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(SavepointScope, AScopeLeftWithoutReleaseUndoesOnlyItsOwnWork) {
    ASSERT_EQ(insert(1), 0);
    {
        Savepoint unit(c);
        ASSERT_EQ(unit.start(), 0);
        ASSERT_EQ(insert(2), 0);
        EXPECT_EQ(keys(), (Rows{{"1"}, {"2"}}));
    }
    EXPECT_EQ(keys(), (Rows{{"1"}}));
    ASSERT_EQ(insert(3), 0);  // the unit of work goes on
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(), (Rows{{"1"}, {"3"}}));
}

// Also a savepoint that opens the unit of work: releasing it commits nothing.
TEST_F(SavepointScope, ReleaseKeepsTheWorkButLeavesTheUnitOfWorkToTheCaller) {
    for (bool workBefore : {false, true}) {
        if (workBefore) {
            ASSERT_EQ(insert(1), 0);
        }
        Savepoint unit(c);
        ASSERT_EQ(unit.start(), 0);
        ASSERT_EQ(insert(2), 0);
        ASSERT_EQ(unit.release(), 0);
        EXPECT_EQ(keys().size(), workBefore ? 2u : 1u);
        ASSERT_EQ(c.rollback(), 0);
        EXPECT_EQ(keys(), Rows{}) << "work before the savepoint: " << workBefore;
    }
}

TEST_F(SavepointScope, ScopesNestAndAnInnerRollbackLeavesTheOuterWork) {
    Savepoint outer(c);
    ASSERT_EQ(outer.start(), 0);
    ASSERT_EQ(insert(1), 0);
    {
        Savepoint inner(c);
        ASSERT_EQ(inner.start(), 0);
        EXPECT_NE(inner.name(), outer.name());
        ASSERT_EQ(insert(2), 0);
        EXPECT_EQ(inner.rollback(), 0);
        EXPECT_EQ(inner.release(), 0);  // ended: nothing more to do
    }
    ASSERT_EQ(insert(3), 0);
    ASSERT_EQ(outer.release(), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(), (Rows{{"1"}, {"3"}}));
}

TEST_F(SavepointScope, AFailedStatementInsideRollsBackTheScopeAndTheCallerGoesOn) {
    ASSERT_EQ(insert(1), 0);
    auto copyTwice = [&]() -> ZQRC {
        Savepoint unit(c);
        if (ZQRC rc = unit.start(); rc != 0) return rc;
        if (ZQRC rc = insert(2); rc != 0) return rc;
        if (ZQRC rc = insert(1); rc != 0) return rc;  // taken: the unit fails
        return unit.release();
    };
    EXPECT_EQ(copyTwice().GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_EQ(keys(), (Rows{{"1"}}));
    ASSERT_EQ(insert(4), 0);
    ASSERT_EQ(c.commit(), 0);
    EXPECT_EQ(keys(), (Rows{{"1"}, {"4"}}));
}

// The savepoint is the unit of work's first statement and the next one
// fails: the scope's rollback still works, and what the caller does after it
// is one unit of work with what it did before (none here), kept or undone
// together.
TEST_F(SavepointScope, AFailureRightAfterASavepointThatOpensTheUnitOfWorkLeavesTheUnitWhole) {
    ASSERT_EQ(insert(1), 0);
    ASSERT_EQ(c.commit(), 0);
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        {
            Savepoint unit(c);
            ASSERT_EQ(unit.start(), 0);
            EXPECT_EQ(insert(1).GetSecondaryCode(), kSqlDuplicateKey);
            EXPECT_EQ(unit.rollback(), 0);
        }
        ASSERT_EQ(insert(2), 0);
        {
            Savepoint second(c);
            ASSERT_EQ(second.start(), 0);
            ASSERT_EQ(insert(3), 0);
            ASSERT_EQ(second.release(), 0);
        }
        ASSERT_EQ(commit ? c.commit() : c.rollback(), 0);
        EXPECT_EQ(keys(), commit ? (Rows{{"1"}, {"2"}, {"3"}}) : (Rows{{"1"}}));
    }
}

TEST_F(SavepointScope, AnExceptionLeavingTheScopeRollsItBack) {
    ASSERT_EQ(insert(1), 0);
    try {
        Savepoint unit(c);
        ASSERT_EQ(unit.start(), 0);
        ASSERT_EQ(insert(2), 0);
        throw std::runtime_error("out");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(keys(), (Rows{{"1"}}));
}

TEST_F(SavepointScope, ARollbackIsCountedByTheConnection) {
    const auto before = c.rollbacks();
    {
        Savepoint kept(c);
        ASSERT_EQ(kept.start(), 0);
        ASSERT_EQ(kept.release(), 0);
    }
    EXPECT_EQ(c.rollbacks(), before);
    {
        Savepoint undone(c);
        ASSERT_EQ(undone.start(), 0);
    }
    EXPECT_EQ(c.rollbacks(), before + 1);
}

}  // namespace
