// Key-column pairs: one at a time (create, read, update, the column setters,
// destroyId), all of a key at once (createKeyMaps, removeKeyMaps) and the
// ordered listing of a key's pairs.
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "ZQOdbcConnect.h"
#include "keymodule.h"
#include "keytesting.h"

namespace {

using attrtest::text;
using keytest::idOf;
using keytest::KeyDatabase;

class KeyMapRecord : public KeyDatabase {};
class KeyMapBulk : public KeyDatabase {};

TEST_F(KeyMapRecord, APairIsStoredReadUpdatedAndRemovedWithItsRelationsAndText) {
    KeyMap pair;
    ASSERT_EQ(pair.setName("P1 pair"), 0);
    ASSERT_EQ(pair.setOrderNo(7), 0);
    EXPECT_EQ(pair.setPrimaryKeyAttribute(nullptr), qmd::kNotStored) << "not stored yet";
    ASSERT_EQ(pair.create(1), 0);
    pair.setLongDescription("why this pair");
    ASSERT_EQ(pair.update(), 0);
    EXPECT_EQ(pair.setPrimaryKeyAttribute(nullptr), qmd::kNullObject);

    // A second column replaces the first.
    Attribute first, second;
    DIRId p1 = idOf(parentIds[0]), p2 = idOf(parentIds[1]);
    ASSERT_EQ(first.retrieveId(p1), 0);
    ASSERT_EQ(second.retrieveId(p2), 0);
    ASSERT_EQ(pair.setPrimaryKeyAttribute(&first), 0);
    ASSERT_EQ(pair.setPrimaryKeyAttribute(&second), 0);
    const ZQSTRING id = pair.getDIRId().toString();
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT target_rztid FROM " + db.table("relationship") +
                                                     " WHERE relation_name = 'Attr_TO_PKeyMap_Rel' AND"
                                                     " source_rztid = '" + id + "'"),
              (std::vector<std::vector<std::string>>{{parentIds[1]}}));

    KeyMap read;
    DIRId stored = pair.getDIRId();
    ASSERT_EQ(read.retrieveId(stored), 0);
    EXPECT_EQ(read.getOrderNo(), 7);
    ZQRC rc;
    ASSERT_NE(read.getPrimaryKeyAttribute(rc), nullptr);
    EXPECT_EQ(text(read.getPrimaryKeyAttribute(rc)->getName()), "P2");

    ASSERT_EQ(KeyMap::destroyId(stored, 1), 0);
    EXPECT_EQ(rows("keymap"), 0);
    EXPECT_EQ(relationRows("Attr_TO_PKeyMap_Rel"), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("rztstrings") + " WHERE rztid = '" + id + "'"),
              0)
        << "the long description goes with the pair";
    const ZQRC gone = KeyMap::destroyId(stored, 1);
    EXPECT_EQ(gone, qmd::kNotFound);
    EXPECT_NE(text(gone.GetComment()).find("KeyMap::destroyId"), std::string::npos);
    EXPECT_EQ(KeyMap::destroyId(stored, 0), 0) << "no row to delete is no failure";
}

TEST_F(KeyMapRecord, AKeysPairsAreListedByOrderNumberAndTheEndClosesTheListing) {
    auto key = primaryKey("PK");
    for (int order : {3, 1, 2}) {
        KeyMap pair;
        ASSERT_EQ(pair.setName("pair " + std::to_string(order)), 0);
        ASSERT_EQ(pair.setOrderNo(order), 0);
        ASSERT_EQ(pair.create(1), 0);
        relate("KeyMap_TO_PrimaryKey", text(pair.getDIRId().toString()), text(key->getDIRId().toString()));
    }
    KeyMap walker;
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);
    std::vector<int> orders;
    ZQRC rc;
    for (rc = walker.listFirstByRef(key.get()); rc == 0; rc = walker.listNext())
        orders.push_back(walker.getOrderNo());
    EXPECT_EQ(orders, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "KeyMap::ListNext");
    EXPECT_EQ(walker.listNext(), qmd::kNoListing);

    // A listing started anew, before the end of the last one, starts afresh.
    ASSERT_EQ(walker.listFirstByRef(key.get()), 0);
    ASSERT_EQ(walker.listFirstByRef(key.get()), 0);
    EXPECT_EQ(walker.getOrderNo(), 1);

    auto bare = foreignKey("FK");
    const ZQRC none = walker.listFirstByRef(bare.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.token(0)), "KeyMap");
    EXPECT_EQ(walker.listNext(), qmd::kNoListing) << "no listing is left behind";
}

TEST_F(KeyMapBulk, RefusalsComeBeforeAnythingIsWritten) {
    auto primary = primaryKey("PK");
    auto foreign = foreignKey("FK");
    KeyMap writer;
    auto three = pairs("pair", 3);
    ZQLIST<KeyMap*> none;
    ZQLIST<DIRId> parents = parentColumns(3), children = childColumns(3), shortList = childColumns(2);
    struct Case {
        const char* what;
        DIRBase* key;
        ZQLIST<KeyMap*>* pairs;
        ZQLIST<DIRId>* foreignColumns;
        int code;
    };
    Attribute column;
    const Case cases[] = {
        {"no pairs", foreign.get(), &none, &children, qmd::kNoDatesToCreate},
        {"a foreign-key list one short", foreign.get(), &three.list, &shortList, qmd::kPairColumnsMiss},
        {"a foreign key without its list", foreign.get(), &three.list, nullptr, qmd::kPairColumnsMiss},
        {"a primary key given a short list", primary.get(), &three.list, &shortList, qmd::kPairColumnsMiss},
        {"an owner that is no key", &column, &three.list, &children, qmd::kNullObject},
        {"no owner", nullptr, &three.list, &children, qmd::kNullObject},
    };
    for (const Case& c : cases) {
        const ZQRC rc = writer.createKeyMaps(c.key, c.pairs, &parents, c.foreignColumns);
        EXPECT_EQ(rc, c.code) << c.what;
        EXPECT_EQ(text(rc.GetExecutableName()), kKeyMapModule) << c.what;
    }
    EXPECT_EQ(rows("keymap"), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("relationship") +
                        " WHERE relation_name LIKE '%KeyMap%' OR relation_name LIKE '%KMap%'"),
              0);
    for (const auto& p : three.owned) EXPECT_EQ(p->isStored(), 0);
}

TEST_F(KeyMapBulk, AForeignKeysPairsAreStoredWithTheirRelationsAndRemovedWhole) {
    auto key = foreignKey("FK");
    auto three = pairs("pair", 3);
    ZQLIST<DIRId> parents = parentColumns(3), children = childColumns(3);
    ASSERT_EQ(key->createKeyMaps(&three.list, &parents, &children), 0);
    std::set<std::string> ids;
    for (const auto& p : three.owned) {
        EXPECT_EQ(p->isStored(), 1);
        ids.insert(text(p->getDIRId().toString()));
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(rows("keymap"), 3);
    EXPECT_EQ(relationRows("KeyMap_TO_ForeignKey"), 3);
    EXPECT_EQ(relationRows("Attr_TO_PKeyMap_Rel"), 3);
    EXPECT_EQ(relationRows("Attr_TO_FKeyMap_Rel"), 3);
    // Pair i holds column i of each list.
    ZQRC rc;
    EXPECT_EQ(text(three.owned[1]->getPrimaryKeyAttribute(rc)->getName()), "P2");
    EXPECT_EQ(text(three.owned[2]->getForeignKeyAttribute(rc)->getName()), "C3");

    ASSERT_EQ(key->removeKeyMaps(), 0);
    EXPECT_EQ(rows("keymap"), 0);
    for (const char* relation : {"KeyMap_TO_ForeignKey", "Attr_TO_PKeyMap_Rel", "Attr_TO_FKeyMap_Rel"})
        EXPECT_EQ(relationRows(relation), 0) << relation;
    EXPECT_EQ(relationRows("DR_TO_ForeignKey_Rel"), 1) << "the key's own row stays";
    EXPECT_EQ(key->removeKeyMaps(), 0) << "a key without pairs has nothing to remove";

    KeyMap remover;
    Attribute column;
    EXPECT_EQ(remover.removeKeyMaps(&column), qmd::kNotFound);
}

TEST_F(KeyMapBulk, AFailureLeavesNoRowAndThePairsAsTheyWere) {
    auto key = primaryKey("PK");
    auto three = pairs("pair", 3);
    ZQLIST<DIRId> parents = parentColumns(3);
    ASSERT_EQ(db.refuseLinks("INSERT", "target_rztid", "attribute", "column P3"), 0);
    KeyMap writer;
    EXPECT_NE(writer.createKeyMaps(key.get(), &three.list, &parents, nullptr), 0);
    EXPECT_EQ(rows("keymap"), 0);
    EXPECT_EQ(relationRows("KeyMap_TO_PrimaryKey"), 0);
    for (const auto& p : three.owned) {
        EXPECT_EQ(p->isStored(), 0);
        EXPECT_TRUE(p->getDIRId().isUnset());
    }
}

TEST_F(KeyMapBulk, TwoWritersOnTheirOwnConnectionsGetDistinctIdsAndLoseNoRow) {
    auto first = primaryKey("PK1");
    auto second = primaryKey("PK2");
    ASSERT_EQ(db.connection().commit(), 0);
    std::latch start(2);
    const auto writer = [&](PrimaryKey* key, std::vector<std::string>& ids, ZQRC& result) {
        ZQOdbcConnect c;
        ZQRC rc = db.database().connect(c);
        if (rc == 0) rc = c.connectOptionManual();
        auto mine = pairs(text(key->getName()).c_str(), 3);
        ZQLIST<DIRId> parents = parentColumns(3);
        start.arrive_and_wait();
        KeyMap bulk;
        if (rc == 0) rc = bulk.createKeyMaps(c, key, &mine.list, &parents, nullptr);
        if (rc == 0) rc = c.commit();
        for (const auto& p : mine.owned) ids.push_back(text(p->getDIRId().toString()));
        (void)c.disconnect();
        result = rc;
    };
    std::vector<std::string> firstIds, secondIds;
    ZQRC firstResult, secondResult;
    std::thread a(writer, first.get(), std::ref(firstIds), std::ref(firstResult));
    std::thread b(writer, second.get(), std::ref(secondIds), std::ref(secondResult));
    a.join();
    b.join();
    ASSERT_EQ(firstResult, 0) << text(firstResult.GetSystemMessage());
    ASSERT_EQ(secondResult, 0) << text(secondResult.GetSystemMessage());
    std::set<std::string> all(firstIds.begin(), firstIds.end());
    all.insert(secondIds.begin(), secondIds.end());
    EXPECT_EQ(all.size(), 6u);
    EXPECT_EQ(rows("keymap"), 6);
    EXPECT_EQ(relationRows("KeyMap_TO_PrimaryKey"), 6);
    EXPECT_EQ(relationRows("Attr_TO_PKeyMap_Rel"), 6);
}

}  // namespace
