// Writing a stored column back, copying one, and removing one with the maps
// that write it, its relation rows, its table's ALTER sequence number and
// its catalog-history row.
#include <gtest/gtest.h>

#include "controlddl.h"
#include "linktesting.h"

namespace {

using attrtest::text;
using linktest::kStep;

class AttributeUpdate : public linktest::LinkDatabase {
protected:
    void SetUp() override {
        LinkDatabase::SetUp();
        ASSERT_EQ(source->setDbName("SALES"), 0);
        ASSERT_EQ(source->update(), 0);
        inputTable(table, "S.T");
    }
    std::unique_ptr<Attribute> load(const std::string& id) {
        auto a = std::make_unique<Attribute>();
        DIRId wanted = idOf(id);
        EXPECT_EQ(a->retrieveId(wanted), 0) << id;
        return a;
    }
    std::string column(const char* name) {
        return addColumn(table, IR_DBTYPE_KVT_FAMILY, {.name = name, .nativeType = "INTEGER"});
    }
    ZQSTRING historyTable() {
        ZQSTRING history;
        EXPECT_EQ(catalogHistoryTable(db.connection(), db.prefix(), history), 0);
        return history;
    }
    long long historyRows(const std::string& tag) {
        std::string literal;
        for (char ch : tag) literal += ch == '\'' ? std::string("''") : std::string(1, ch);
        return db.number("SELECT COUNT(*) FROM " + historyTable() + " WHERE histype = 2 AND histag = '" +
                         ZQSTRING(literal) + "'");
    }
    // Rows that name the id anywhere: its own, its relation rows, its texts.
    long long traces(const std::string& id) {
        return rowsWith("attribute", "rztid", id) + rowsWith("map", "rztid", id) +
               rowsWith("relationship", "source_rztid", id) + rowsWith("relationship", "target_rztid", id) +
               rowsWith("rztstrings", "rztid", id);
    }
    std::string tag(const char* column) {
        return std::string("TYPE(COLUMN) COLNAME(") + column + ") TABNAME(T) OWNER(S) DBNAME(SALES) DBTYPE(" +
               std::to_string(static_cast<int>(IR_DBTYPE_KVT_FAMILY)) + ")";
    }

    DataResource table;
};

TEST_F(AttributeUpdate, UpdateWritesTheColumnBackAndRefusesWhatCreateRefuses) {
    auto a = load(columns["S.T.C1"]);
    ASSERT_EQ(a->setPrecDigits(12), 0);
    ASSERT_EQ(a->setTransName("second name"), 0);
    ASSERT_EQ(a->update(), 0);
    auto read = load(columns["S.T.C1"]);
    EXPECT_EQ(read->getPrecDigits(), 12);
    EXPECT_EQ(text(read->getTransName()), "second name");
    EXPECT_EQ(a->isChanged(), 1) << "update leaves the changed mark";

    Attribute never;
    EXPECT_EQ(never.update(), qmd::kNotStored);
    auto amp = load(columns["S.T.C2"]);
    (void)amp->setName("A&B");
    const ZQRC refused = amp->update();
    EXPECT_EQ(refused, qmd::kAmpersandInName);
    EXPECT_EQ(text(refused.token(0)), "&");
    auto odd = load(columns["S.T.C2"]);
    ASSERT_EQ(odd->setNativeDataType("NO SUCH TYPE"), 0);
    EXPECT_EQ(odd->update(), qmd::kNoOdbcType);
    EXPECT_EQ(text(odd->getODBCDataType()), "");
    EXPECT_EQ(rowsWith("attribute", "nativeDataType", "NO SUCH TYPE"), 0);

    // Another writer came first.
    auto stale = load(columns["S.T.C2"]);
    ASSERT_EQ(load(columns["S.T.C2"])->update(), 0);
    EXPECT_EQ(stale->update(), qmd::kChangedSinceRead);
}

TEST_F(AttributeUpdate, AColumnWithoutItsTableIsNotWritten) {
    auto a = load(columns["S.T.C1"]);
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE relation_name = 'DR_TO_Attr_Rel'"), 0);
    ASSERT_EQ(a->setPrecDigits(99), 0);
    // Nothing written is no success: the missing table is the answer.
    const ZQRC rc = a->update();
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::update");
    EXPECT_NE(load(columns["S.T.C1"])->getPrecDigits(), 99);
}

TEST_F(AttributeUpdate, ACopyStandsForTheSameStoredColumn) {
    auto src = load(columns["S.T.C1"]);
    src->setLongDescription("the first column");
    Attribute copy;
    EXPECT_EQ(copy.copy(nullptr), qmd::kNoLinkToCopy);
    ASSERT_EQ(copy.copy(src.get()), 0);
    EXPECT_EQ(copy.getDIRId(), src->getDIRId());
    EXPECT_EQ(copy.isStored(), 1);
    EXPECT_EQ(text(copy.getName()), "C1");
    ZQRC rc;
    EXPECT_EQ(text(copy.getLongDescription(rc)), "the first column");
    ASSERT_EQ(copy.setScale(3), 0);
    ASSERT_EQ(copy.update(), 0);
    EXPECT_EQ(load(columns["S.T.C1"])->getScale(), 3);
}

TEST_F(AttributeUpdate, AFreeColumnGoesWithTheMapsThatWriteItAndLeavesItsHistory) {
    const std::string id = column("A(B)");
    for (const char* m : {"M000000001", "M000000002"}) {
        writeMap(m, kStep, 1, "Attribute", "");
        relate("Attr_TO_MapOut_Rel", m, id);
        relate("Attr_TO_MapIn_Rel", m, columns["S.T.C1"]);  // the maps read another column
    }
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET lastcolseqnmalter = 3"), 0);
    auto described = load(id);
    described->setLongDescription("going");
    ASSERT_EQ(described->update(), 0);

    DIRId doomed = idOf(id);
    ASSERT_EQ(Attribute::destroyID(doomed, 1), 0);
    EXPECT_EQ(traces(id), 0);
    EXPECT_EQ(traces("M000000001") + traces("M000000002"), 0);
    EXPECT_EQ(db.number("SELECT lastcolseqnmalter FROM " + db.table("dataresource")), 2);
    EXPECT_EQ(historyRows(tag("A'('B')'")), 1);

    const ZQRC again = Attribute::destroyID(doomed, 1);
    EXPECT_EQ(again, qmd::kNotFound);
    EXPECT_NE(text(again.GetComment()).find("Attribute::destroyId"), std::string::npos);
}

TEST_F(AttributeUpdate, AColumnInUseIsRefusedAndNothingIsDeleted) {
    writeMap("M000000001", kStep, 1, "Attribute", "");
    relate("Attr_TO_MapIn_Rel", "M000000001", columns["S.T.C1"]);
    link({.label = "join", .kind = JOIN, .name = "JOIN", .column1 = columns["S.T.C2"]});
    const std::string paired = column("PAIRED");
    relate("Attr_TO_PKeyMap_Rel", "K000000001", paired);
    const std::pair<std::string, int> cases[] = {{columns["S.T.C1"], qmd::kColumnMapped},
                                                 {columns["S.T.C2"], qmd::kColumnFirstInLink},
                                                 {paired, qmd::kColumnPrimaryKeyPair}};
    for (const auto& [id, code] : cases) {
        const long long before = traces(id);
        DIRId doomed = idOf(id);
        EXPECT_EQ(Attribute::destroyID(doomed, 1), code) << id;
        EXPECT_EQ(traces(id), before) << id;
    }
}

TEST_F(AttributeUpdate, AFailedReadOfAWritingMapDeletesNothing) {
    const std::string id = column("WRITTEN");
    writeMap("M000000001", kStep, 1, "Attribute", "");
    relate("Attr_TO_MapOut_Rel", "M000000001", id);
    ASSERT_EQ(db.exec("ALTER TABLE " + db.table("map") + " RENAME TO MAPGONE"), 0);
    DIRId doomed = idOf(id);
    EXPECT_NE(Attribute::destroyID(doomed, 1), 0);
    EXPECT_EQ(rowsWith("attribute", "rztid", id), 1);
    EXPECT_EQ(rowsWith("relationship", "target_rztid", id), 2);
}

TEST_F(AttributeUpdate, WithoutRelationsOnlyTheRowGoes) {
    const std::string id = column("KEPT");
    writeMap("M000000001", kStep, 1, "Attribute", "");
    relate("Attr_TO_MapOut_Rel", "M000000001", id);
    DIRId doomed = idOf(id);
    ASSERT_EQ(Attribute::destroyID(doomed, 0), 0);
    EXPECT_EQ(rowsWith("attribute", "rztid", id), 0);
    EXPECT_EQ(rowsWith("relationship", "target_rztid", id), 2) << "its table's row and the map's";
    EXPECT_EQ(rowsWith("map", "rztid", "M000000001"), 1);
    EXPECT_EQ(historyRows(tag("KEPT")), 1);
}

TEST_F(AttributeUpdate, AColumnWithoutATableIsRemovedWithoutHistory) {
    const std::string id = column("LOOSE");
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE target_rztid = '" + ZQSTRING(id) +
                      "'"),
              0);
    DIRId doomed = idOf(id);
    ASSERT_EQ(Attribute::destroyID(doomed, 1), 0);
    EXPECT_EQ(rowsWith("attribute", "rztid", id), 0);
    EXPECT_EQ(historyRows(tag("LOOSE")), 0);
}

TEST_F(AttributeUpdate, WithoutTheHistoryTableTheRemovalSucceedsAndItsWorkCommits) {
    const std::string id = column("UNRECORDED");
    const ZQSTRING history = historyTable();
    const ZQSTRING away = ZQSTRING(history.substr(0, history.rfind(u'.') + 1)) + "HISTORY_AWAY";
    ASSERT_EQ(db.exec("ALTER TABLE " + history + " RENAME TO HISTORY_AWAY"), 0);
    DIRId doomed = idOf(id);
    EXPECT_EQ(Attribute::destroyID(doomed, 1), 0);
    // The table comes back in the same unit of work, which then commits.
    ASSERT_EQ(db.exec("ALTER TABLE " + away + " RENAME TO HISTORY"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(rowsWith("attribute", "rztid", id), 0);
    EXPECT_EQ(historyRows(tag("UNRECORDED")), 0);
}

}  // namespace
