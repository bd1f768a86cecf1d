// A key whose stored pairs cannot be read is never "equal" to a list of
// pairs, not even to an empty one: the comparison answers 0 with the
// failure.
#include <gtest/gtest.h>

#include "keytesting.h"

namespace {

class MetadataMendsKeyCompare : public keytest::KeyDatabase {};

TEST_F(MetadataMendsKeyCompare, AFailedReadOfTheStoredPairsIsNoEquality) {
    auto primary = primaryKey("PK");
    Pairs made = pairs("PK", 2);
    ZQLIST<DIRId> columns = parentColumns(2);
    ASSERT_EQ(primary->createKeyMaps(&made.list, &columns), 0);
    auto foreign = foreignKey("FK");
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("KeyMap")), 0);
    ZQLIST<KeyMap*> none;
    ZQRC primaryRead, foreignRead;
    EXPECT_EQ(primary->compareKeyMaps(&none, primaryRead), 0);
    EXPECT_NE(primaryRead, 0);
    EXPECT_EQ(foreign->compareKeyMaps(&none, foreignRead), 0);
    EXPECT_NE(foreignRead, 0);
}

}  // namespace
