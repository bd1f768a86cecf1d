// The columns of a table: stored one at a time and in bulk under ids of the
// allocator, linked, read, sorted, counted and deleted; and the ALTER
// counter that follows columns added to an existing test or production target.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Attribute.h"
#include "drtesting.h"
#include "queries.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceColumns : public DRDatabase {
protected:
    // A column ready to store, of native type native.
    static std::unique_ptr<Attribute> newColumn(const std::string& name, int seqNo, const char* native = "CHAR",
                                             int isText = 1) {
        auto a = std::make_unique<Attribute>();
        EXPECT_EQ(a->setName(name), 0);
        EXPECT_EQ(a->setNativeDataType(native), 0);
        EXPECT_EQ(a->setPrecDigits(10), 0);
        EXPECT_EQ(a->setColLength(10), 0);
        EXPECT_EQ(a->setIsText(isText), 0);
        EXPECT_EQ(a->setSeqNo(seqNo), 0);
        return a;
    }
    // The list of the columns, which stay the caller's.
    static ZQLIST<Attribute*> listOf(const std::vector<std::unique_ptr<Attribute>>& columns) {
        ZQLIST<Attribute*> list;
        for (const auto& c : columns) list.append(c.get());
        return list;
    }
    long long count(const char* table, const std::string& where) {
        return db.number("SELECT count(*) FROM " + db.table(table) + " WHERE " + ZQSTRING(where));
    }
    long long links(const DataResource& dr) {
        return count("relationship", "relation_name = 'DR_TO_Attr_Rel' AND source_rztid = '" +
                                         text(dr.getDIRId().toString()) + "'");
    }
    // A target table whose target exists, written by a step in status.
    void existingTarget(DataResource& dr, InformationResource& ir, const char* status) {
        makeTable(ir, dr, "S.T");
        ASSERT_EQ(dr.setCreateTarTab(1), 0);
        ASSERT_EQ(dr.setTableCreated(1), 0);
        ASSERT_EQ(dr.setLastColSeqNmCreate(3), 0);
        ASSERT_EQ(dr.setLastColSeqNmAlter(3), 0);
        ASSERT_EQ(dr.update(1), 0);
        writeStep("B000000001", status);
        relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));
    }
};

TEST_F(DataResourceColumns, AnUnstoredTableStoresNoColumn) {
    DataResource dr;
    ASSERT_EQ(dr.setName("S.T"), 0);
    auto c = newColumn("A", 1);
    ZQRC rc = dr.createAttribute(c.get(), 0);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::createAttribute");
    EXPECT_EQ(text(rc.token(0)), "DataResource");
    EXPECT_EQ(text(rc.token(1)), "T");
    ZQLIST<Attribute*> none;
    EXPECT_EQ(dr.createAttributes(&none), qmd::kNotStored);
    EXPECT_EQ(dr.retrieveAttribute("A", c.get()), qmd::kNotStored);
}

// Nine columns: three statements of four, four and one rows, ids of one
// block in list order, every column stored and linked. The rows of later
// statements take the first ones' places again: names short and long in
// turn, so that a place's text outgrows its buffer and shrinks again.
TEST_F(DataResourceColumns, ABulkInsertStoresAndLinksEveryColumnUnderFreshIds) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY, 0, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    std::vector<std::unique_ptr<Attribute>> columns;
    const auto nameOf = [](int i) { return (i % 3 ? "C" : "A_MUCH_LONGER_NAME_") + std::to_string(i); };
    for (int i = 1; i <= 9; ++i) columns.push_back(newColumn(nameOf(i), i));
    EXPECT_EQ(columns[2]->setOffset(7), 0);  // a column whose name is reserved on PostgreSQL
    ZQLIST<Attribute*> list = listOf(columns);
    ASSERT_EQ(dr.createAttributes(&list), 0);

    std::vector<unsigned long long> ids;
    for (const auto& c : columns) {
        EXPECT_TRUE(c->isStored());
        EXPECT_FALSE(c->isChanged());
        EXPECT_EQ(c->getDIRId().toString().size(), 10u);
        ids.push_back(std::stoull(text(c->getDIRId().toString())));
    }
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
    EXPECT_EQ(links(dr), 9);
    EXPECT_EQ(dr.getAttributeCount(), 9);
    const auto all = zqtest::queryRows(db.connection(), "SELECT largeName, seqNo FROM " + db.table("attribute") +
                                                            " WHERE largeDRTableName = 'T' ORDER BY seqNo");
    ASSERT_EQ(all.size(), 9u);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(all[i - 1], (std::vector<std::string>{nameOf(i), std::to_string(i)})) << i;
    const auto stored = zqtest::queryRows(
        db.connection(), "SELECT largeName, seqNo, ODBCDataType, irname, largeDRSchemaName, largeDRTableName FROM " +
                             db.table("attribute") + " WHERE rztid = '" + columns[2]->getDIRId().toString() + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (std::vector<std::string>{nameOf(3), "3", "CHAR", "SRC", "S", "T"}));
    EXPECT_EQ(db.number("SELECT " + db.connection().dialect().column("offset") + " FROM " + db.table("attribute") +
                        " WHERE rztid = '" + columns[2]->getDIRId().toString() + "'"),
              7);
    // A second writer draws other ids.
    DataResource other;
    makeTable(*source, other, "S.U");
    auto more = newColumn("D", 1);
    ZQLIST<Attribute*> second;
    second.append(more.get());
    ASSERT_EQ(other.createAttributes(&second), 0);
    EXPECT_GT(std::stoull(text(more->getDIRId().toString())), ids.back());
}

// Rows of the table that no relation row ties to it (left by an earlier
// failed call) are linked by the next call, even with an empty list.
TEST_F(DataResourceColumns, AnEmptyListLinksTheTablesStrayColumnRows) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY, 0, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    writeColumn(dr, "A000000001");
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE target_rztid = 'A000000001'"), 0);
    ZQLIST<Attribute*> none;
    ASSERT_EQ(dr.createAttributes(&none), 0);
    EXPECT_EQ(links(dr), 1);
    ASSERT_EQ(dr.createAttributes(&none), 0);
    EXPECT_EQ(links(dr), 1) << "a linked row gets no second relation row";
}

TEST_F(DataResourceColumns, AnOverlongColumnNameOfATargetStoresNothing) {
    auto target = owner("TGT", IR_DBTYPE_SYBASE, 1, IR_SDBTYPE_SYBASE);
    DataResource dr;
    makeTable(*target, dr, "T");
    std::vector<std::unique_ptr<Attribute>> columns;
    columns.push_back(newColumn("A", 1));
    columns.push_back(newColumn("B", 2));
    columns.push_back(newColumn(std::string(19, 'N'), 3));
    ZQLIST<Attribute*> list = listOf(columns);
    const ZQRC rc = dr.createAttributes(&list);
    EXPECT_EQ(rc, qmd::kTableNameTooLong);
    EXPECT_EQ(text(rc.token(0)), "column");
    EXPECT_EQ(text(rc.token(2)), "18");
    EXPECT_EQ(count("attribute", "1 = 1"), 0);
    // A source is not checked.
    auto source = owner("SRC", IR_DBTYPE_SYBASE, 0, IR_SDBTYPE_SYBASE);
    DataResource fromSource;
    makeTable(*source, fromSource, "T");
    EXPECT_EQ(fromSource.createAttributes(&list), 0);
}

TEST_F(DataResourceColumns, RecordFilesKeepBinaryCharacterDataAsGraphicTypes) {
    auto target = owner("REC", IR_DBTYPE_QORB, 0, IR_SDBTYPE_QORB);
    DataResource dr;
    makeTable(*target, dr, "T");
    std::vector<std::unique_ptr<Attribute>> columns;
    columns.push_back(newColumn("B", 1, "CHAR", 0));
    columns.push_back(newColumn("D", 2, "DECIMAL", 0));
    columns.push_back(newColumn("C", 3, "CHAR", 1));
    ZQLIST<Attribute*> list = listOf(columns);
    ASSERT_EQ(dr.createAttributes(&list), 0);
    EXPECT_EQ(text(columns[0]->getODBCDataType()), "GRAPHIC");
    EXPECT_EQ(columns[0]->getIsText(), 1);
    EXPECT_EQ(text(columns[1]->getODBCDataType()), "DECIMAL");
    EXPECT_EQ(columns[1]->getIsText(), 0);
    EXPECT_EQ(text(columns[2]->getODBCDataType()), "CHAR");
    EXPECT_EQ(count("attribute", "ODBCDataType = 'GRAPHIC' AND isText = 1"), 1);
}

struct CounterCase {
    const char* status;
    long alterAfterTwo;
};

class DataResourceColumnsCounter : public DataResourceColumns,
                                   public testing::WithParamInterface<CounterCase> {};

// Two columns added to an existing target move the stored ALTER counter by
// two when a step in test or production writes it; not in development.
TEST_P(DataResourceColumnsCounter, FollowsColumnsAddedToAnExistingTarget) {
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    existingTarget(dr, *target, GetParam().status);
    std::vector<std::unique_ptr<Attribute>> columns;
    columns.push_back(newColumn("A", 4));
    columns.push_back(newColumn("B", 5));
    ZQLIST<Attribute*> list = listOf(columns);
    ASSERT_EQ(dr.createAttributes(&list), 0);
    EXPECT_EQ(dr.getLastColSeqNmAlter(), GetParam().alterAfterTwo);
    EXPECT_EQ(column(dr, "lastColSeqNmAlter"), std::to_string(GetParam().alterAfterTwo));
    auto one = newColumn("C", 6);
    ASSERT_EQ(dr.createAttribute(one.get(), 0), 0);
    const long expected = GetParam().alterAfterTwo + (GetParam().alterAfterTwo > 3 ? 1 : 0);
    EXPECT_EQ(column(dr, "lastColSeqNmAlter"), std::to_string(expected));
    EXPECT_EQ(column(dr, "lastColSeqNmCreate"), "3");
}

INSTANTIATE_TEST_SUITE_P(ByStatus, DataResourceColumnsCounter,
                         testing::Values(CounterCase{"Test", 5}, CounterCase{"Production", 5},
                                         CounterCase{"Development", 3}));

TEST_F(DataResourceColumns, ATableNotYetCreatedKeepsItsCounter) {
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    existingTarget(dr, *target, "Production");
    ASSERT_EQ(dr.setTableCreated(0), 0);
    auto one = newColumn("C", 4);
    ASSERT_EQ(dr.createAttribute(one.get(), 0), 0);
    EXPECT_EQ(dr.getLastColSeqNmAlter(), 3);
}

TEST_F(DataResourceColumns, SortedReadAndDeleted) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY, 0, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    std::vector<std::unique_ptr<Attribute>> columns;
    const int seqNos[] = {3, 1, 2, 1};
    const char* names[] = {"C", "A1", "B", "A2"};
    for (int i = 0; i < 4; ++i) {
        columns.push_back(newColumn(names[i], seqNos[i]));
        ASSERT_EQ(dr.createAttribute(columns.back().get(), 0), 0) << names[i];
    }
    ZQRC rc;
    ZQPSORTEDLIST<Attribute>* sorted = dr.getSortedAttributeList(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(sorted->entries(), 4u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < sorted->entries(); ++i) order.push_back(text((*sorted)[i]->getName()));
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "A2", "B", "C"}));
    EXPECT_EQ(dr.getSortedAttributeList(rc)->entries(), 4u) << "refilled, not appended to";

    Attribute found;
    ASSERT_EQ(dr.retrieveAttribute("B", &found), 0);
    EXPECT_EQ(found.getSeqNo(), 2);
    rc = dr.retrieveAttribute("Z", &found);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("DataResource::retrieveAttribute"), std::string::npos);

    writeColumn(dr, "A000000099");  // a row no relation row ties to the table stays
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE target_rztid = 'A000000099'"), 0);
    ASSERT_EQ(dr.destroyAttributes(), 0);
    EXPECT_EQ(links(dr), 0);
    EXPECT_EQ(count("attribute", "1 = 1"), 1);
}

}  // namespace
