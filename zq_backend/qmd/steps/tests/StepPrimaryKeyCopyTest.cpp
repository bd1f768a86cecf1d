// A primary key copied from a step's old target table onto the table that a
// deep copy made: same name, the new table's columns of the same names, in
// the key's order, every id new.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KeyMap.h"
#include "PrimaryKey.h"
#include "queries.h"
#include "stepcopytesting.h"
#include "steplinktesting.h"

using namespace steptest;

namespace {

class StepPrimaryKeyCopy : public StepLinkDatabase {
protected:
    void SetUp() override {
        StepLinkDatabase::SetUp();
        w = warehouse("W", "SALES", "h1");
        old = table(*w, "S.ORDERS");
        // The new table's columns in another order, so that their ids differ in order too.
        for (const char* name : {"NOTE", "ORDER_NO", "CUST_ID"}) oldColumns.push_back(addColumn(*old, name));
        copyTable = table(*w, "T.ORDERS");
    }
    // A key on the old table over the named columns, orders 1, 2, ...
    void keyOver(const char* name, const std::vector<const char*>& columns) {
        key = std::make_unique<PrimaryKey>();
        ASSERT_EQ(key->setName(name), 0);
        ASSERT_EQ(old->createPrimaryKey(key.get()), 0);
        if (columns.empty()) return;
        std::vector<std::unique_ptr<KeyMap>> owned;
        ZQLIST<KeyMap*> maps;
        ZQLIST<DIRId> ids;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            owned.push_back(std::make_unique<KeyMap>());
            ASSERT_EQ(owned.back()->setOrderNo(static_cast<std::int32_t>(i + 1)), 0);
            maps.append(owned.back().get());
            ids.append(idFrom(columnId(*old, columns[i])));
        }
        ASSERT_EQ(key->createKeyMaps(&maps, &ids), 0);
    }
    std::string columnId(const DataResource& dr, const char* name) {
        const auto found = zqtest::queryRows(
            db.connection(), ZQSTRING("SELECT a.rztid FROM " + text(db.table("attribute")) + " a, " +
                                      text(db.table("relationship")) +
                                      " r WHERE r.relation_name = 'DR_TO_Attr_Rel' AND r.source_rztid = '" +
                                      idOf(dr) + "' AND r.target_rztid = a.rztid AND a.largename = '" + name + "'"));
        return found.size() == 1 ? found[0][0] : "<none>";
    }
    ZQRC copyKey() {
        BusinessView bv;  // the copy reads nothing of the step
        return StepCopyAccess::copyPrimaryKeys(bv, old.get(), copyTable.get(), "W", "T.ORDERS");
    }
    // The keys of the table: "name: order column, ..." each, with their ids.
    struct Found {
        std::string text;
        std::vector<std::string> ids;  // the key's, then its pairs'
    };
    Found keysOf(DataResource& dr) {
        Found f;
        const auto keys = zqtest::queryRows(
            db.connection(), ZQSTRING("SELECT target_rztid FROM " + text(db.table("relationship")) +
                                      " WHERE relation_name = 'DR_TO_PrimaryKey_Rel' AND source_rztid = '" +
                                      idOf(dr) + "'"));
        for (const auto& row : keys) {
            PrimaryKey k;
            DIRId id = idFrom(row[0]);
            EXPECT_EQ(k.retrieveId(id), 0);
            f.text += text(k.getName()) + ":";
            f.ids.push_back(row[0]);
            KeyMap pair;
            ZQRC rc;
            for (rc = pair.listFirstByRef(&k); rc == 0; rc = pair.listNext()) {
                Attribute* column = pair.getPrimaryKeyAttribute(rc);
                EXPECT_EQ(rc, 0);
                f.text += " " + std::to_string(pair.getOrderNo()) + " " +
                          (column ? idOf(*column) == columnId(dr, text(column->getName()).c_str())
                                        ? text(column->getName())
                                        : text(column->getName()) + "(of another table)"
                                  : std::string("-"));
                f.ids.push_back(idOf(pair));
            }
            EXPECT_EQ(rc, qmd::kNotFound);
        }
        return f;
    }

    std::unique_ptr<InformationResource> w;
    std::unique_ptr<DataResource> old, copyTable;
    std::vector<std::unique_ptr<Attribute>> oldColumns, newColumns;
    std::unique_ptr<PrimaryKey> key;
};

TEST_F(StepPrimaryKeyCopy, TheKeyIsCopiedOverTheNewTablesColumnsOfTheSameNames) {
    for (const char* name : {"CUST_ID", "NOTE", "ORDER_NO"}) newColumns.push_back(addColumn(*copyTable, name));
    keyOver("PK_ORDERS", {"CUST_ID", "ORDER_NO"});
    ASSERT_EQ(copyKey(), 0);
    const Found copied = keysOf(*copyTable), original = keysOf(*old);
    EXPECT_EQ(copied.text, "PK_ORDERS: 1 CUST_ID 2 ORDER_NO");
    EXPECT_EQ(original.text, "PK_ORDERS: 1 CUST_ID 2 ORDER_NO") << "the old key stays as it was";
    // Every id new: distinct from each other and from the old key's.
    std::set<std::string> all(copied.ids.begin(), copied.ids.end());
    all.insert(original.ids.begin(), original.ids.end());
    EXPECT_EQ(all.size(), copied.ids.size() + original.ids.size());
    EXPECT_EQ(copied.ids.size(), 3u);
}

TEST_F(StepPrimaryKeyCopy, WhatTheNewTableLacksAndKeysWithoutPairs) {
    // No ORDER_NO on the new table: the lookup's 3142; the key stays without pairs.
    newColumns.push_back(addColumn(*copyTable, "CUST_ID"));
    keyOver("PK_ORDERS", {"CUST_ID", "ORDER_NO"});
    EXPECT_EQ(copyKey(), qmd::kNotFound);
    EXPECT_EQ(keysOf(*copyTable).text, "PK_ORDERS:");
}

TEST_F(StepPrimaryKeyCopy, AKeyWithoutPairsGivesAKeyWithoutPairs) {
    keyOver("PK_EMPTY", {});
    ASSERT_EQ(copyKey(), 0);
    EXPECT_EQ(keysOf(*copyTable).text, "PK_EMPTY:");
}

TEST_F(StepPrimaryKeyCopy, NoKeyOrNoTable) {
    // A table without a primary key gives nothing to copy.
    ASSERT_EQ(copyKey(), 0);
    EXPECT_EQ(keysOf(*copyTable).text, "");
    BusinessView bv;
    for (ZQRC rc : {StepCopyAccess::copyPrimaryKeys(bv, nullptr, copyTable.get(), "W", "T.ORDERS"),
                    StepCopyAccess::copyPrimaryKeys(bv, old.get(), nullptr, "W", "T.ORDERS")}) {
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::copyPrimaryKeys");
    }
}

}  // namespace
