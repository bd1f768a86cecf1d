// The control database's allocator of object ids, and the blocks of ids
// that inserts take theirs from.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "Savepoint.h"
#include "ZQOdbcCursor.h"
#include "objectids.h"
#include "zqcodes.h"

namespace {

std::string text(const DIRId& id) { return id.toString().toAscii(); }

class ObjectIdAllocator : public ::testing::Test {
protected:
    DIRId next(ZQOdbcConnect& c) {
        DIRId id;
        EXPECT_EQ(nextObjectId(c, db.prefix(), id), 0);
        return id;
    }
    qmdtest::QmdDatabase db;
};

TEST_F(ObjectIdAllocator, StartsAtOneAndRisesInTenDigits) {
    EXPECT_EQ(text(next(db.connection())), "0000000001");
    EXPECT_EQ(text(next(db.connection())), "0000000002");
}

TEST_F(ObjectIdAllocator, TwoConnectionsNeverDrawTheSameId) {
    // Each draw is committed at once, as two independent writers would.
    ZQOdbcConnect other;
    ASSERT_EQ(db.database().connect(other), 0);
    ASSERT_EQ(other.connectOptionManual(), 0);
    std::set<std::string> drawn;
    for (int i = 0; i < 20; ++i) {
        ZQOdbcConnect& c = i % 2 ? other : db.connection();
        EXPECT_TRUE(drawn.insert(text(next(c))).second);
        ASSERT_EQ(c.commit(), 0);
    }
    EXPECT_EQ(other.disconnect(), 0);
}

TEST_F(ObjectIdAllocator, AdvancingSkipsAheadButNeverBack) {
    next(db.connection());
    ASSERT_EQ(advanceObjectIds(db.connection(), db.prefix(), 500), 0);
    EXPECT_EQ(text(next(db.connection())), "0000000500");
    ASSERT_EQ(advanceObjectIds(db.connection(), db.prefix(), 10), 0);
    EXPECT_EQ(text(next(db.connection())), "0000000501");
}

TEST_F(ObjectIdAllocator, AMissingAllocatorIsAClearFailure) {
    ASSERT_EQ(dropObjectIdAllocator(db.connection(), db.prefix()), 0);
    ASSERT_EQ(dropObjectIdAllocator(db.connection(), db.prefix()), 0);  // gone counts as dropped
    DIRId id;
    ZQRC rc = nextObjectId(db.connection(), db.prefix(), id);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(id.isUnset());
}

// A back end whose dialect knows no allocator (here the standard dialect of
// a connection that never connected) refuses every call with 2012 and runs
// nothing.
TEST(ObjectIdAllocatorOfNoBackEnd, EveryCallIsRefusedWith2012) {
    ZQOdbcConnect unconnected;
    std::vector<DIRId> ids;
    DIRId id;
    const std::uint64_t before = ZQOdbcCursor::executeCount + ZQOdbcConnect::executeDirectCount;
    const ZQRC refusals[] = {createObjectIdAllocator(unconnected, "P"), dropObjectIdAllocator(unconnected, "P"),
                             allocateObjectIds(unconnected, "P", 3, ids), nextObjectId(unconnected, "P", id),
                             advanceObjectIds(unconnected, "P", 10)};
    for (const ZQRC& rc : refusals) {
        EXPECT_EQ(rc, zqcode::kOdbcExecuteDirect);
        EXPECT_NE(rc.GetSystemMessage().toAscii().find("SQLite or PostgreSQL"), std::string::npos);
    }
    EXPECT_EQ(ZQOdbcCursor::executeCount + ZQOdbcConnect::executeDirectCount, before);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(id.isUnset());
}

class ObjectIdBlock : public ObjectIdAllocator {
protected:
    // Statements run on any connection of the process.
    static std::uint64_t statementsRun() {
        return ZQOdbcCursor::executeCount + ZQOdbcConnect::executeDirectCount;
    }
    // Every id of the block the connection holds now, drawn out.
    std::set<std::string> drawWholeBlock(ZQOdbcConnect& c) {
        std::set<std::string> ids;
        for (std::size_t i = 0; i < kObjectIdBlock; ++i) ids.insert(text(next(c)));
        return ids;
    }
};

TEST_F(ObjectIdBlock, InsertsCostTheAllocatorOneDrawPerBlock) {
    const std::uint64_t before = statementsRun();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 2 * kObjectIdBlock; ++i) ids.insert(text(next(db.connection())));
    EXPECT_EQ(ids.size(), 2 * kObjectIdBlock);
    EXPECT_LE(statementsRun() - before, 2u * 3);  // two draws of at most three statements
}

TEST_F(ObjectIdBlock, ABulkDrawGivesIdsOfTheTenDigitFormThatNoOtherDrawGives) {
    std::vector<DIRId> bulk;
    ASSERT_EQ(allocateObjectIds(db.connection(), db.prefix(), 0, bulk), 0);
    EXPECT_TRUE(bulk.empty());
    std::set<std::string> ids{text(next(db.connection()))};
    ASSERT_EQ(allocateObjectIds(db.connection(), db.prefix(), 500, bulk), 0);
    ASSERT_EQ(bulk.size(), 500u);
    for (const DIRId& id : bulk) ids.insert(text(id));
    for (int i = 0; i < 150; ++i) ids.insert(text(next(db.connection())));
    EXPECT_EQ(ids.size(), 651u);
    for (const std::string& id : ids) {
        ASSERT_EQ(id.size(), 10u);
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    }
}

// A block drawn in work that is rolled back, whole or to a savepoint, may
// have gone back to the allocator (it does on SQLite): its ids are never
// given out next to the same ids drawn by another writer.
TEST_F(ObjectIdBlock, ADrawThatWasRolledBackIsNeverUsed) {
    ZQOdbcConnect other;
    ASSERT_EQ(db.database().connect(other), 0);
    ASSERT_EQ(other.connectOptionManual(), 0);
    for (bool toSavepoint : {false, true}) {
        {
            Savepoint unit(db.connection());
            ASSERT_EQ(unit.start(), 0);
            next(db.connection());
            if (!toSavepoint) {
                ASSERT_EQ(db.connection().rollback(), 0);
            }
        }
        ASSERT_EQ(db.connection().commit(), 0);
        const std::set<std::string> others = drawWholeBlock(other);
        ASSERT_EQ(other.commit(), 0);
        const std::set<std::string> mine = drawWholeBlock(db.connection());
        ASSERT_EQ(db.connection().commit(), 0);
        for (const std::string& id : mine) EXPECT_EQ(others.count(id), 0u) << id;
    }
    EXPECT_EQ(other.disconnect(), 0);
}

TEST_F(ObjectIdBlock, ACommittedDrawServesTheUnitsOfWorkThatFollow) {
    const DIRId first = next(db.connection());
    ASSERT_EQ(db.connection().commit(), 0);
    const DIRId second = next(db.connection());
    ASSERT_EQ(db.connection().rollback(), 0);
    const DIRId third = next(db.connection());
    EXPECT_EQ(std::stoull(text(second)), std::stoull(text(first)) + 1);
    EXPECT_EQ(std::stoull(text(third)), std::stoull(text(second)) + 1);
}

}  // namespace
