// Foreign keys: their pairs stored, listed, compared and removed with the
// key; the listings of a table's and a source's foreign keys; the referenced
// primary key; the needs-alter reset; copy.
#include <gtest/gtest.h>

#include <set>

#include "keymodule.h"
#include "keytesting.h"

namespace {

using attrtest::text;
using keytest::idOf;
using keytest::KeyDatabase;

class ForeignKeyPairs : public KeyDatabase {
protected:
    // A foreign key of the child with pairs of the first count columns.
    std::unique_ptr<ForeignKey> keyWithPairs(const char* name, int count, Pairs& made) {
        auto key = foreignKey(name);
        made = pairs(name, count);
        ZQLIST<DIRId> parents = parentColumns(count), children = childColumns(count);
        EXPECT_EQ(key->createKeyMaps(&made.list, &parents, &children), 0) << name;
        return key;
    }
    long long rowsWithId(const char* table, const DIRId& id) {
        return db.number("SELECT COUNT(*) FROM " + db.table(table) + " WHERE rztid = '" + id.toString() +
                         "'");
    }
    long long relationRowsOf(const DIRId& id) {
        return db.number("SELECT COUNT(*) FROM " + db.table("relationship") + " WHERE source_rztid = '" +
                         id.toString() + "' OR target_rztid = '" + id.toString() + "'");
    }
};

class ForeignKeyLists : public KeyDatabase {};

TEST_F(ForeignKeyPairs, StoredListedComparedResetAndRemovedWhole) {
    Pairs mine, same, longer;
    auto key = keyWithPairs("FK", 3, mine);
    key->makeNeedsAlter();
    key->setLongDescription("why the key");
    ASSERT_EQ(key->update(), 0);
    ASSERT_EQ(rowsWithId("rztstrings", key->getDIRId()), 1);

    KeyMap walker;
    std::vector<std::string> names;
    ZQRC rc;
    for (rc = walker.listFirstByRef(key.get()); rc == 0; rc = walker.listNext())
        names.push_back(text(walker.getName()) + ":" + text(walker.getForeignKeyAttribute(rc)->getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(names, (std::vector<std::string>{"FK.1:C1", "FK.2:C2", "FK.3:C3"}));

    // Lists of stored pairs of other keys: equal, swapped, shorter, longer.
    auto twin = keyWithPairs("TWIN", 3, same);
    auto wide = keyWithPairs("WIDE", 4, longer);
    ZQLIST<KeyMap*> swapped, shorter;
    for (int i : {1, 0, 2}) swapped.append(same.list[static_cast<std::size_t>(i)]);
    for (int i : {0, 1}) shorter.append(same.list[static_cast<std::size_t>(i)]);
    struct Case {
        const char* what;
        ZQLIST<KeyMap*>* list;
        int answer;
    };
    const Case cases[] = {{"equal", &same.list, 1},
                          {"swapped", &swapped, 0},
                          {"shorter", &shorter, 0},
                          {"longer", &longer.list, 0}};
    for (const Case& c : cases) {
        ZQRC outcome = qmd::failure(qmd::kNotFound, "set before");
        EXPECT_EQ(key->compareKeyMaps(c.list, outcome), c.answer) << c.what;
        EXPECT_EQ(outcome, 0) << c.what;
    }

    DIRId table = child.getDIRId();
    ASSERT_EQ(key->resetNeedsAlter(table), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("key") + " WHERE needsAlter <> 0"), 0);

    DIRId id = key->getDIRId();
    ASSERT_EQ(ForeignKey::destroyId(id, 1), 0);
    EXPECT_EQ(rowsWithId("key", id), 0);
    for (const auto& p : mine.owned) {
        EXPECT_EQ(rowsWithId("keymap", p->getDIRId()), 0);
        EXPECT_EQ(relationRowsOf(p->getDIRId()), 0);
    }
    EXPECT_EQ(relationRowsOf(id), 0);
    EXPECT_EQ(rowsWithId("rztstrings", id), 0) << "the long description goes with the key";
    EXPECT_EQ(rows("keymap"), 7) << "the other keys' pairs stay";

    auto bare = foreignKey("BARE");
    DIRId bareId = bare->getDIRId();
    EXPECT_EQ(ForeignKey::destroyId(bareId, 1), 0);
    EXPECT_EQ(rowsWithId("key", bareId), 0);
    EXPECT_EQ(relationRowsOf(bareId), 0);
}

TEST_F(ForeignKeyPairs, AKeyWithoutPairsEqualsOnlyAnEmptyListAndAnUnstoredKeyNothing) {
    auto key = foreignKey("FK");
    Pairs some = pairs("x", 1);
    ZQLIST<KeyMap*> none;
    ZQRC rc;
    EXPECT_EQ(key->compareKeyMaps(&none, rc), 1);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(key->compareKeyMaps(&some.list, rc), 0);
    EXPECT_EQ(rc, 0);

    ForeignKey never;
    EXPECT_EQ(never.compareKeyMaps(&none, rc), 0);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetExecutableName()), kKeyStoreModule);
}

TEST_F(ForeignKeyPairs, AFailedReadAnswersDifferentWithTheFailure) {
    Pairs mine, same;
    auto key = keyWithPairs("FK", 2, mine);
    auto twin = keyWithPairs("TWIN", 2, same);
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("attribute")), 0);
    ZQRC rc;
    EXPECT_EQ(key->compareKeyMaps(&same.list, rc), 0);
    EXPECT_NE(rc, 0);
}

TEST_F(ForeignKeyLists, ATablesAndASourcesForeignKeysAreListed) {
    auto plain = foreignKey("PLAIN");
    auto altered = foreignKey("ALTERED");
    altered->makeNeedsAlter();
    ASSERT_EQ(altered->update(), 0);
    DataResource elsewhere;
    auto other = owner("OTHER", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    makeTable(*other, elsewhere, "S.ELSEWHERE");
    ForeignKey away;
    ASSERT_EQ(away.setName("AWAY"), 0);
    ASSERT_EQ(away.setDRName("S.ELSEWHERE"), 0);
    ASSERT_EQ(away.create(1), 0);
    relate("DR_TO_ForeignKey_Rel", text(elsewhere.getDIRId().toString()), text(away.getDIRId().toString()));

    const auto walk = [](ForeignKey& k, ZQRC first) {
        std::set<std::string> names;
        for (ZQRC rc = first; rc == 0; rc = k.listNext()) names.insert(text(k.getName()));
        return names;
    };
    ForeignKey lister;
    DIRId table = child.getDIRId(), sourceId = source->getDIRId(), parentId = parent.getDIRId();
    EXPECT_EQ(walk(lister, lister.listFirstByDR(table)), (std::set<std::string>{"PLAIN", "ALTERED"}));
    EXPECT_EQ(walk(lister, lister.listFirstByDRAlter(table)), (std::set<std::string>{"ALTERED"}));
    EXPECT_EQ(walk(lister, lister.listFirstByIR(sourceId)), (std::set<std::string>{"PLAIN", "ALTERED"}));
    // A listing left before its end: the next one starts from a fresh select.
    ASSERT_EQ(lister.listFirstByDR(table), 0);
    EXPECT_EQ(walk(lister, lister.listFirstByDRAlter(table)), (std::set<std::string>{"ALTERED"}));

    const ZQRC none = lister.listFirstByDR(parentId);
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.token(0)), "ForeignKey");
    EXPECT_EQ(lister.listNext(), qmd::kNoListing);
    EXPECT_EQ(lister.resetNeedsAlter(parentId), 0) << "a table without foreign keys";
}

TEST_F(ForeignKeyLists, TheReferencedPrimaryKeyIsReplacedAndACopyWritesTheSourcesRow) {
    auto primary = primaryKey("PK");
    auto other = primaryKey("PK2");
    auto key = foreignKey("FK");
    ForeignKey never;
    EXPECT_EQ(never.setPrimaryKey(primary.get()), qmd::kNotStored);
    EXPECT_EQ(key->setPrimaryKey(nullptr), qmd::kNullObject);
    ASSERT_EQ(key->setPrimaryKey(primary.get()), 0);
    ASSERT_EQ(key->setPrimaryKey(other.get()), 0);
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT target_rztid FROM " + db.table("relationship") +
                                                     " WHERE relation_name = 'PrimK_TO_ForeignK'"),
              (std::vector<std::vector<std::string>>{{text(other->getDIRId().toString())}}));

    ForeignKey listed;
    DIRId table = child.getDIRId();
    ASSERT_EQ(listed.listFirstByDR(table), 0);
    ZQRC rc;
    ASSERT_NE(listed.getPrimaryKey(rc), nullptr);
    EXPECT_EQ(text(listed.getPrimaryKey(rc)->getName()), "PK2");

    ForeignKey copied;
    EXPECT_EQ(copied.copy(nullptr), qmd::kNoLinkToCopy);
    key->setLongDescription("the key's text");
    ASSERT_EQ(copied.copy(key.get()), 0);
    EXPECT_EQ(copied.getDIRId(), key->getDIRId());
    EXPECT_EQ(copied.isStored(), 1);
    ASSERT_EQ(copied.setDRTableName("COPIED"), 0);
    ASSERT_EQ(copied.update(), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("key") + " WHERE largeDRTableName = 'COPIED'"), 1);
}

TEST_F(ForeignKeyLists, APairStoredAloneIsTiedToTheKeyAndListedWithIt) {
    auto key = foreignKey("FK");
    KeyMap pair;
    ASSERT_EQ(pair.setName("alone"), 0);
    ASSERT_EQ(pair.create(1), 0);
    ForeignKey never;
    EXPECT_EQ(never.insertKeyMap(&pair), qmd::kNotStored);
    EXPECT_EQ(key->insertKeyMap(nullptr), qmd::kNullObject);
    ASSERT_EQ(key->insertKeyMap(&pair), 0);
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT source_rztid, target_rztid FROM " +
                                                     db.table("relationship") +
                                                     " WHERE relation_name = 'KeyMap_TO_ForeignKey'"),
              (std::vector<std::vector<std::string>>{
                  {text(pair.getDIRId().toString()), text(key->getDIRId().toString())}}));
    KeyMap walker;
    ASSERT_EQ(walker.listFirstByRef(key.get()), 0);
    EXPECT_EQ(text(walker.getName()), "alone");
    ZQRC rc;
    ASSERT_NE(walker.getForeignKey(rc), nullptr);
    EXPECT_EQ(text(walker.getForeignKey(rc)->getName()), "FK");
}

TEST_F(ForeignKeyLists, DestroyIdOfAMissingKey) {
    DIRId nobody = idOf("0000099999");
    EXPECT_EQ(ForeignKey::destroyId(nobody, 0), 0);
    const ZQRC rc = ForeignKey::destroyId(nobody, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("ForeignKey::destroyId"), std::string::npos);
}

}  // namespace
