// Primary keys: their pairs stored, compared and removed, the refusal of
// every change while a foreign key refers to the key, and deletion.
#include <gtest/gtest.h>

#include "keymodule.h"
#include "keytesting.h"

namespace {

using attrtest::text;
using keytest::KeyDatabase;

class PrimaryKeyPairs : public KeyDatabase {
protected:
    // Stores a key of the parent table with count pairs on its first count columns. The caller
    // keeps made alive as long as it uses the pairs, since the list holds plain pointers into it.
    // SetUp creates four columns, so count is at most 4.
    std::unique_ptr<PrimaryKey> keyWithPairs(const char* name, int count, Pairs& made) {
        auto key = primaryKey(name);
        made = pairs(name, count);
        ZQLIST<DIRId> parents = parentColumns(count);
        EXPECT_EQ(key->createKeyMaps(&made.list, &parents), 0) << name;
        return key;
    }
    // One total over four tables: a refused operation that left a row behind or took one away
    // shifts it.
    long long everyRow() {
        return rows("Key") + rows("KeyMap") + rows("relationship") + rows("rztstrings");
    }
};

TEST_F(PrimaryKeyPairs, ANewKeyRefusesEveryOperation) {
    PrimaryKey key;
    Pairs some = pairs("X", 1);
    ZQLIST<DIRId> columns = parentColumns(1);
    EXPECT_EQ(key.isInUse(), qmd::kNotStored);
    EXPECT_EQ(key.createKeyMaps(&some.list, &columns), qmd::kNotStored);
    EXPECT_EQ(key.removeKeyMaps(), qmd::kNotStored);
    EXPECT_EQ(key.insertKeyMap(some.list[0]), qmd::kNotStored);
    ZQRC rc;
    // The answer 0 alone does not mean "different". The code in rc tells an unequal list, where it
    // is 0, from a comparison that could not be made.
    EXPECT_EQ(key.compareKeyMaps(&some.list, rc), 0);
    EXPECT_EQ(rc, qmd::kNotStored);
}

TEST_F(PrimaryKeyPairs, PairsAreComparedByTheForeignKeysRule) {
    Pairs mine, same, longer, none;
    auto key = keyWithPairs("PK", 3, mine);
    // The returned key is dropped at once, but its rows stay stored and its pairs live on in same.
    keyWithPairs("TWIN", 3, same);
    keyWithPairs("WIDE", 4, longer);
    ZQLIST<KeyMap*> swapped, shorter, empty;
    // Borrows the pairs of the twin in the order 2, 1, 3. Their order numbers are unchanged; just
    // the list positions differ.
    for (int i : {1, 0, 2}) swapped.append(same.list[static_cast<std::size_t>(i)]);
    for (int i : {0, 1}) shorter.append(same.list[static_cast<std::size_t>(i)]);
    struct Case {
        const char* what;
        ZQLIST<KeyMap*>* list;
        int answer;
    };
    // The equal list has pairs named TWIN.1 to TWIN.3 against PK.1 to PK.3, so names play no part.
    // The longer list starts with the same columns P1 to P3 and fails through its fourth pair.
    const Case cases[] = {{"equal", &same.list, 1},
                          {"swapped", &swapped, 0},
                          {"shorter", &shorter, 0},
                          {"longer", &longer.list, 0},
                          {"empty", &empty, 0}};
    for (const Case& c : cases) {
        ZQRC rc;
        EXPECT_EQ(key->compareKeyMaps(c.list, rc), c.answer) << c.what;
        EXPECT_EQ(rc, 0) << c.what;
    }
    // A key without pairs does equal an empty list, unlike the key with three pairs above.
    auto bare = primaryKey("BARE");
    ZQRC rc;
    EXPECT_EQ(bare->compareKeyMaps(&empty, rc), 1);
}

TEST_F(PrimaryKeyPairs, AReferencedKeyRefusesItsChangesAndChangesNothing) {
    Pairs mine;
    auto key = keyWithPairs("PK", 2, mine);
    auto foreign = foreignKey("FK");
    ASSERT_EQ(foreign->setPrimaryKey(key.get()), 0);
    // Counted after the foreign key is tied to the primary key, so that the rows of that step are
    // part of the total. The pairs and ids built next exist in memory only.
    const long long before = everyRow();
    Pairs more = pairs("MORE", 1);
    ZQLIST<DIRId> columns = parentColumns(1);
    ZQRC rc = key->createKeyMaps(&more.list, &columns);
    EXPECT_EQ(rc, qmd::kPrimaryKeyReferenced);
    // The failure carries the name of the check that raised it, so createKeyMaps has to pass the
    // result of isInUse on unchanged.
    EXPECT_EQ(text(rc.GetMethodName()), "PrimaryKey::isInUse");
    EXPECT_EQ(key->removeKeyMaps(), qmd::kPrimaryKeyReferenced);
    DIRId id = key->getDIRId();
    EXPECT_EQ(PrimaryKey::destroyId(id, 1), qmd::kPrimaryKeyReferenced);
    EXPECT_EQ(everyRow(), before);
    EXPECT_EQ(key->isInUse(), qmd::kPrimaryKeyReferenced);
}

TEST_F(PrimaryKeyPairs, DestroyIdTakesPairsRelationsAndDescription) {
    Pairs mine;
    auto key = keyWithPairs("PK", 2, mine);
    key->setLongDescription("the key");
    // Stores the description before the deletion, so that there is something in rztstrings to take
    // away.
    ASSERT_EQ(key->update(), 0);
    DIRId id = key->getDIRId();
    ASSERT_EQ(PrimaryKey::destroyId(id, 1), 0);
    EXPECT_EQ(rows("KeyMap") + rows("rztstrings"), 0);
    // The three relations tie pairs to the key, columns to the pairs and the table to the key;
    // primaryKey() wrote the last one itself.
    EXPECT_EQ(relationRows("KeyMap_TO_PrimaryKey") + relationRows("Attr_TO_PKeyMap_Rel") +
                  relationRows("DR_TO_PrimaryKey_Rel"),
              0);
    EXPECT_EQ(PrimaryKey::destroyId(id, 1), qmd::kNotFound);
}

TEST_F(PrimaryKeyPairs, InsertKeyMapMovesAPairFromAnotherKey) {
    Pairs mine;
    auto first = keyWithPairs("PK", 1, mine);
    auto second = primaryKey("OTHER");
    EXPECT_EQ(second->insertKeyMap(nullptr), qmd::kNullObject);
    ASSERT_EQ(second->insertKeyMap(mine.list[0]), 0);
    // Still one row in all, so the tie to the first key was replaced and not added to.
    EXPECT_EQ(relationRows("KeyMap_TO_PrimaryKey"), 1);
    ZQRC rc;
    EXPECT_EQ(second->getKeyMapList()->entries(rc), 1);
    EXPECT_EQ(first->getKeyMapList()->entries(rc), 0);
}

TEST_F(PrimaryKeyPairs, RemoveKeyMapsDeletesThePairsOnly) {
    Pairs mine;
    auto key = keyWithPairs("PK", 3, mine);
    ASSERT_EQ(key->removeKeyMaps(), 0);
    EXPECT_EQ(rows("KeyMap"), 0);
    EXPECT_EQ(rows("Key"), 1);
}

}  // namespace
