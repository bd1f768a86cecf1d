// Copies of a table definition: the settings under a new name, and the
// deep copy with fresh column ids, key maps on the copy's own columns and
// foreign keys that keep their parent key, all or nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Attribute.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "drtesting.h"
#include "queries.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceCopy : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        db.setText("prefix", "DWH");
        a = owner("a", IR_DBTYPE_KVT_FAMILY);
        t = owner("t", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    }
    // Columns stored on the table, each of a sequence number.
    void columns(DataResource& dr, std::initializer_list<std::pair<const char*, int>> named) {
        std::vector<std::unique_ptr<Attribute>> made;
        ZQLIST<Attribute*> list;
        for (auto [name, seqNo] : named) {
            made.push_back(std::make_unique<Attribute>());
            Attribute& c = *made.back();
            ASSERT_EQ(c.setName(name), 0);
            ASSERT_EQ(c.setNativeDataType("CHAR"), 0);
            ASSERT_EQ(c.setPrecDigits(10), 0);
            ASSERT_EQ(c.setColLength(10), 0);
            ASSERT_EQ(c.setIsText(1), 0);
            ASSERT_EQ(c.setSeqNo(seqNo), 0);
            list.append(&c);
        }
        ASSERT_EQ(dr.createAttributes(&list), 0);
    }
    DIRId columnId(const char* ir, const DataResource& dr, const char* name) {
        Attribute c;
        EXPECT_EQ(c.retrieve(ir, dr.getName(), name), 0) << name;
        return c.getDIRId();
    }
    // The pair of the key's first key map: "table.column" of its primary-key
    // and of its foreign-key column ("-" for none).
    std::string firstPair(DIRBase* key) {
        KeyMap pair;
        EXPECT_EQ(pair.listFirstByRef(key), 0);
        ZQRC rc;
        Attribute* p = pair.getPrimaryKeyAttribute(rc);
        Attribute* f = pair.getForeignKeyAttribute(rc);
        EXPECT_EQ(rc, 0);
        auto named = [](Attribute* c) { return c ? text(c->getDRTableName() + "." + c->getName()) : "-"; };
        return named(p) + " " + named(f);
    }
    long long count(const char* table, const std::string& where) {
        return db.number("SELECT count(*) FROM " + db.table(table) + " WHERE " + ZQSTRING(where));
    }

    std::unique_ptr<InformationResource> a, t;
};

TEST_F(DataResourceCopy, TheNewNameGivesSchemaAndTable) {
    const struct {
        const char* name;
        const char* ownSchema;
        const char* schema;
        const char* table;
    } cases[] = {
        {"SALES.ORDERS", "", "SALES", "ORDERS"},
        {"ORDERS", "", "DWH", "ORDERS"},
        {"A.B.C", "", "A", "B.C"},
        {"ORDERS", "MINE", "MINE", "ORDERS"},
    };
    DataResource src;
    ASSERT_EQ(src.setName("X.Y"), 0);
    for (const auto& c : cases) {
        DataResource copy;
        ASSERT_EQ(copy.setSchemaName(c.ownSchema), 0);
        ASSERT_EQ(copy.copy(&src, c.name), 0) << c.name;
        EXPECT_EQ(text(copy.getSchemaName()), c.schema) << c.name;
        EXPECT_EQ(text(copy.getTableName()), c.table) << c.name;
    }
    DataResource copy;
    ZQRC rc = copy.copy(nullptr, "A.B");
    EXPECT_EQ(rc, qmd::kNoLinkToCopy);
    EXPECT_EQ(rc.token(0), ZQSTRING("DataResource"));
    EXPECT_EQ(copy.copy(nullptr, "A", "B"), qmd::kNoLinkToCopy);
}

TEST_F(DataResourceCopy, SettingsAndTextsCarryOverButNotTheCopysOwnState) {
    DataResource src;
    ASSERT_EQ(src.setName("S.SRC"), 0);
    ASSERT_EQ(src.setShortDescription("short"), 0);
    src.setLongDescription("long");
    ASSERT_EQ(src.setViewFlag(1), 0);
    ASSERT_EQ(src.setPassword("pw"), 0);
    ASSERT_EQ(src.setCDTableName("cd"), 0);
    ASSERT_EQ(src.setDataImportId(7), 0);
    ASSERT_EQ(src.setLastColSeqNmCreate(9), 0);
    ASSERT_EQ(src.setArchLevel("L9"), 0);
    ASSERT_EQ(src.setAutoGenCreateStmt(0), 0);  // the stored text is the statement
    src.setCreateStmt("CREATE X");
    src.setAlterStmt("ALTER X");
    const unsigned char sap[] = {1, 2, 3};
    ASSERT_EQ(src.setSAPParam(sizeof sap, sap), 0);
    DataResource copy, three;
    for (DataResource* c : {&copy, &three}) {
        ASSERT_EQ(c->setBusinessName("mine"), 0);
        ASSERT_EQ(c->setLastColSeqNmCreate(2), 0);
        ASSERT_EQ(c->setArchLevel("L1"), 0);
        ASSERT_EQ(c->setDecimalSymbol(","), 0);
    }
    ASSERT_EQ(copy.copy(&src, "N.COPY"), 0);
    ASSERT_EQ(three.copy(&src, "N", "COPY"), 0);
    ZQRC rc;
    for (DataResource* c : {&copy, &three}) {
        EXPECT_EQ(text(c->getShortDescription()), "short");
        EXPECT_EQ(text(c->getLongDescription(rc)), "long");
        EXPECT_EQ(c->getViewFlag(), 1);
        EXPECT_EQ(text(c->getPassword()), "pw");
        EXPECT_EQ(text(c->getCDTableName()), "cd");
        EXPECT_EQ(c->getDataImportId(), 7);
        EXPECT_EQ(text(c->getCreateStmt(rc)), "CREATE X");
        EXPECT_EQ(text(c->getBusinessName()), "mine");
        EXPECT_EQ(c->getLastColSeqNmCreate(), 2);
        EXPECT_EQ(text(c->getArchLevel()), "L1");
        EXPECT_EQ(text(c->getDecimalSymbol()), ",");
        EXPECT_EQ(text(c->getName()), "N.COPY");
    }
    EXPECT_EQ(copy.getSAPParamLength(rc), 3) << "the two-argument copy carries the SAP parameter";
    EXPECT_EQ(three.getSAPParamLength(rc), 0);
}

// The Done-when case: three columns (two sharing a sequence number), a
// primary key and a foreign key to another table's key, into a target.
TEST_F(DataResourceCopy, DeepCopyHasFreshIdsOwnKeyMapsAndTheOriginalsParentKey) {
    DataResource parent, src;
    makeTable(*a, parent, "S.PARENT");
    columns(parent, {{"PID", 1}});
    makeTable(*a, src, "S.SRC");
    columns(src, {{"C1", 1}, {"C2", 2}, {"C3", 2}});
    PrimaryKey parentKey, key;
    ASSERT_EQ(parentKey.setName("PK_PARENT"), 0);
    ASSERT_EQ(parent.createPrimaryKey(&parentKey), 0);
    {
        KeyMap m;
        ASSERT_EQ(m.setOrderNo(1), 0);
        ZQLIST<KeyMap*> maps;
        maps.append(&m);
        ZQLIST<DIRId> cols;
        cols.append(columnId("a", parent, "PID"));
        ASSERT_EQ(parentKey.createKeyMaps(&maps, &cols), 0);
    }
    ASSERT_EQ(key.setName("PK_SRC"), 0);
    ASSERT_EQ(src.createPrimaryKey(&key), 0);
    {
        KeyMap m;
        ASSERT_EQ(m.setOrderNo(1), 0);
        ZQLIST<KeyMap*> maps;
        maps.append(&m);
        ZQLIST<DIRId> cols;
        cols.append(columnId("a", src, "C1"));
        ASSERT_EQ(key.createKeyMaps(&maps, &cols), 0);
    }
    ForeignKey foreign;
    ASSERT_EQ(foreign.setName("FK_SRC"), 0);
    ASSERT_EQ(src.createForeignKey(&foreign, &parentKey), 0);
    {
        KeyMap m;
        ASSERT_EQ(m.setOrderNo(1), 0);
        ZQLIST<KeyMap*> maps;
        maps.append(&m);
        ZQLIST<DIRId> parents, cols;
        parents.append(columnId("a", parent, "PID"));
        cols.append(columnId("a", src, "C2"));
        ASSERT_EQ(foreign.createKeyMaps(&maps, &parents, &cols), 0);
    }

    DataResource copy;
    ASSERT_EQ(copy.deepCopy(&src, "T.COPY", t.get()), 0);
    EXPECT_TRUE(copy.isStored());
    EXPECT_EQ(text(copy.getIRName()), "t");
    const std::string copyId = text(copy.getDIRId().toString());
    EXPECT_NE(copyId, text(src.getDIRId().toString()));
    EXPECT_EQ(count("relationship", "relation_name = 'IR_TO_DR_Rel' AND target_rztid = '" + copyId + "'"), 1);

    // The copy's columns: new rows with ids of their own, linked to the copy.
    std::set<std::string> ids;
    for (const char* name : {"C1", "C2", "C3"}) ids.insert(text(columnId("t", copy, name).toString()));
    EXPECT_EQ(ids.size(), 3u);
    for (const char* name : {"C1", "C2", "C3"}) EXPECT_EQ(ids.count(text(columnId("a", src, name).toString())), 0u);
    EXPECT_EQ(count("attribute", "irname = 't' AND largedrschemaname = 'T' AND largedrtablename = 'COPY' AND "
                                 "drname = ''"),
              3);
    EXPECT_EQ(count("relationship", "relation_name = 'DR_TO_Attr_Rel' AND source_rztid = '" + copyId + "'"), 3);
    EXPECT_EQ(count("attribute", "irname = 'a'"), 4) << "the originals stay";

    // Its keys: the primary key on its own C1, the foreign key from its C2
    // to the parent's key.
    ZQRC rc;
    RelationCollection<ForeignKey>* foreignKeys = copy.getForeignKeyList();
    ASSERT_EQ(foreignKeys->entries(rc), 1u);
    ForeignKey* copiedForeign = foreignKeys->getFirst(rc);
    ASSERT_NE(copiedForeign, nullptr);
    EXPECT_EQ(text(copiedForeign->getName()), "FK_SRC");
    PrimaryKey* referred = copiedForeign->getPrimaryKey(rc);
    ASSERT_NE(referred, nullptr);
    EXPECT_EQ(text(referred->getDIRId().toString()), text(parentKey.getDIRId().toString()));
    EXPECT_EQ(firstPair(copiedForeign), "PARENT.PID COPY.C2");
    EXPECT_EQ(count("relationship", "relation_name = 'DR_TO_PrimaryKey_Rel' AND source_rztid = '" + copyId + "'"), 1);
    const auto keyIds = zqtest::queryRows(db.connection(), "SELECT target_rztid FROM " + db.table("relationship") +
                                                               " WHERE relation_name = 'DR_TO_PrimaryKey_Rel'"
                                                               " AND source_rztid = '" + ZQSTRING(copyId) + "'");
    ASSERT_EQ(keyIds.size(), 1u);
    PrimaryKey copiedKey;
    DIRId copiedKeyId{ZQSTRING(keyIds[0][0])};
    ASSERT_EQ(copiedKey.retrieveId(copiedKeyId), 0);
    EXPECT_EQ(text(copiedKey.getName()), "PK_SRC");
    EXPECT_EQ(firstPair(&copiedKey), "COPY.C1 -");
}

TEST_F(DataResourceCopy, DeepCopyRefusesWhatItCannotCopy) {
    DataResource src, unstored;
    makeTable(*a, src, "S.SRC");
    DataResource copy;
    for (ZQRC rc : {copy.deepCopy(nullptr, "T.C", t.get()), copy.deepCopy(&src, "", t.get()),
                    copy.deepCopy2(&src, "T.C", nullptr, 1)}) {
        EXPECT_EQ(rc, qmd::kNoCopySource);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource::deepCopy"));
    }
    EXPECT_EQ(copy.deepCopy(&unstored, "T.C", t.get()), qmd::kCopySourceNotStored);
    EXPECT_FALSE(copy.isStored());
}

TEST_F(DataResourceCopy, DeepCopy2SetsTheCreateFlagAndAFileKeepsItsDots) {
    DataResource src;
    ASSERT_EQ(src.setCreateTarTab(1), 0);
    makeTable(*a, src, "S.SRC");
    DataResource second, plain;
    ASSERT_EQ(second.deepCopy2(&src, "T.TWO", t.get(), 0), 0);
    EXPECT_EQ(column(second, "createTarTab"), "0");
    ASSERT_EQ(plain.deepCopy(&src, "T.ONE", t.get()), 0);
    EXPECT_EQ(column(plain, "createTarTab"), "1");
    EXPECT_EQ(count("attribute", "1 = 1"), 0) << "no columns, no column rows";

    const auto files = owner("f", IR_DBTYPE_FLATFILE);
    DataResource file;
    ASSERT_EQ(file.deepCopy(&src, "orders.txt", files.get()), 0);
    EXPECT_EQ(text(file.getSchemaName()), "");
    EXPECT_EQ(text(file.getTableName()), "orders.txt");
}

TEST_F(DataResourceCopy, QuotesInNamesAreStoredUnchanged) {
    const auto quoted = owner("o'q", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource src, copy;
    makeTable(*a, src, "S.SRC");
    columns(src, {{"C1", 1}});
    ASSERT_EQ(copy.deepCopy(&src, "S'Q.IT'S", quoted.get()), 0);
    EXPECT_EQ(count("attribute", "irname = 'o''q' AND largedrschemaname = 'S''Q' AND largedrtablename = 'IT''S'"),
              1);
}

TEST_F(DataResourceCopy, AFailedDeepCopyLeavesNothing) {
    DataResource src, copy;
    makeTable(*a, src, "S.SRC");
    columns(src, {{"C1", 1}, {"C2", 2}});
    const long long tables = count("dataresource", "1 = 1");
    const long long rows = count("attribute", "1 = 1");
    const long long links = count("relationship", "1 = 1");
    // The relation rows of the new columns are refused.
    ASSERT_EQ(copy.setBusinessName("COPY"), 0);
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "dataresource", "COPY"), 0);
    EXPECT_NE(copy.deepCopy(&src, "T.COPY", t.get()), 0);
    EXPECT_FALSE(copy.isStored());
    EXPECT_EQ(count("dataresource", "1 = 1"), tables);
    EXPECT_EQ(count("attribute", "1 = 1"), rows);
    EXPECT_EQ(count("relationship", "1 = 1"), links);
}

}  // namespace
