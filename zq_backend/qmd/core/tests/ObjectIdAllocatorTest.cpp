// The control database's allocator of object ids.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QmdDatabase.h"
#include "objectids.h"

namespace {

std::string text(const DIRId& id) { return id.toString().toAscii(); }

class ObjectIdAllocator : public ::testing::Test {
protected:
    DIRId next(ZQOdbcConnect& c) {
        DIRId id;
        EXPECT_EQ(allocateObjectId(c, db.prefix(), id), 0);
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
    ZQRC rc = allocateObjectId(db.connection(), db.prefix(), id);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(id.isUnset());
}

}  // namespace
