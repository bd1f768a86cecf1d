// The foreign keys of a step's old target table given to a copied table:
// same names and parent keys, the pairs on the new table's namesakes.
#include <gtest/gtest.h>

#include "copytesting.h"

namespace {

using steptest::idOf;
using steptest::text;

// A table with foreign keys in one warehouse and a table with the same column names in another are
// set up, and copyForeignKeys is run from the first to the second. The tests then read the keys
// back through the new table: new key objects, the same parent key, and pairs that point to the
// columns of the same name. SetUp stores the parent and its primary key before any foreign key, as
// each foreign key refers to them.
class StepForeignKeyCopy : public steptest::StepCopyDatabase {
protected:
    void SetUp() override {
        StepCopyDatabase::SetUp();
        src = warehouse("src", "SRCDB", "host");
        tgt = warehouse("tgt", "TGTDB", "host");
        parent = tableWith(*src, "S.PARENT", {"P1", "P2"});
        parentKey = primaryKey(*src, *parent, "PK_PARENT", {"P1", "P2"});
        old = tableWith(*src, "S.OLD", {"C1", "C2", "C3"});
        copied = tableWith(*tgt, "T.NEW", {"C1", "C2", "C3"});
    }
    ZQRC copyKeys() { return bv.copyForeignKeys(old.get(), copied.get(), "tgt", "T.NEW"); }
    // Counts relation rows from the table to its keys, not the keys themselves.
    long long keysOf(const DataResource& dr) { return rows("DR_TO_ForeignKey_Rel", idOf(dr)); }

    BusinessView bv;
    std::unique_ptr<InformationResource> src, tgt;
    std::unique_ptr<DataResource> parent, old, copied;
    std::unique_ptr<PrimaryKey> parentKey;
};

TEST_F(StepForeignKeyCopy, EachKeyKeepsItsNameParentAndPairOrderOnTheNewColumns) {
    // The pairs stored out of order: the copy follows the order numbers.
    auto fk = foreignKey(*src, *old, "FK_TWO", *src, *parent, *parentKey, {{2, "P2", "C3"}, {1, "P1", "C1"}});
    // A second key shows that the copy goes through all the keys of the table and does not mix up
    // their pairs.
    auto single = foreignKey(*src, *old, "FK_ONE", *src, *parent, *parentKey, {{1, "P1", "C2"}});
    ASSERT_EQ(copyKeys(), 0);

    ZQRC rc;
    std::map<std::string, std::vector<std::string>> pairs;
    RelationCollection<ForeignKey>* keys = copied->getForeignKeyList();
    for (ForeignKey* k = keys->getFirst(rc); k; k = keys->getNext(rc)) {
        // An id equal to one of the old ones would mean that the key was shared, not copied.
        EXPECT_NE(idOf(*k), idOf(*fk));
        EXPECT_NE(idOf(*k), idOf(*single));
        PrimaryKey* refers = k->getPrimaryKey(rc);
        ASSERT_NE(refers, nullptr);
        EXPECT_EQ(idOf(*refers), idOf(*parentKey)) << "the same parent key, not a copy";
        pairs[text(k->getName())] = pairsOf(*k);
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(pairs, (std::map<std::string, std::vector<std::string>>{
                         {"FK_ONE", {"1 PARENT.P1 NEW.C2"}},
                         {"FK_TWO", {"1 PARENT.P1 NEW.C1", "2 PARENT.P2 NEW.C3"}},
                     }));
    // Copying must not move the keys: the old table still has both, and their pairs still name its
    // own columns.
    EXPECT_EQ(keysOf(*old), 2) << "the old table keeps its keys";
    EXPECT_EQ(pairsOf(*fk), (std::vector<std::string>{"1 PARENT.P1 OLD.C1", "2 PARENT.P2 OLD.C3"}));
}

TEST_F(StepForeignKeyCopy, ATableWithoutForeignKeysGivesNothing) {
    // Taken before the call, since the parent's primary key may already be among the rows.
    const long long keyRows = count("key");
    ASSERT_EQ(copyKeys(), 0);
    EXPECT_EQ(count("key"), keyRows);
    EXPECT_EQ(keysOf(*copied), 0);
}

TEST_F(StepForeignKeyCopy, AKeyWithoutPairsIsRefusedAfterItsCopyIsStored) {
    foreignKey(*src, *old, "FK_BARE", *src, *parent, *parentKey, {});
    const ZQRC rc = copyKeys();
    EXPECT_EQ(rc, qmd::kNoDatesToCreate);
    // The refusal does not undo what was done before it: the relation of the new key to the table
    // is still there, so a caller that wants nothing left behind has to roll back.
    EXPECT_EQ(keysOf(*copied), 1);
}

TEST_F(StepForeignKeyCopy, AColumnNameTheNewTableLacksIsNotFound) {
    foreignKey(*src, *old, "FK_ONE", *src, *parent, *parentKey, {{1, "P1", "C2"}});
    // Only C1 exists here, while the pair of FK_ONE needs a column named C2.
    auto narrow = tableWith(*tgt, "T.NARROW", {"C1"});
    EXPECT_EQ(bv.copyForeignKeys(old.get(), narrow.get(), "tgt", "T.NARROW"), qmd::kNotFound);
}

// Old and new table are tested in turn, each with the other one given, so neither check can stand
// in for the other.
TEST_F(StepForeignKeyCopy, NoTableIsRefused) {
    for (ZQRC rc : {bv.copyForeignKeys(nullptr, copied.get(), "tgt", "T.NEW"),
                    bv.copyForeignKeys(old.get(), nullptr, "tgt", "T.NEW")}) {
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BusinessView::copyForeignKeys"));
    }
}

}  // namespace
