// The column search and its owners' search keep one order, column id and
// then owner id, whatever order the tables' storage and the relation rows
// hold them in: each row pairs a column with an owner of its table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "attrtesting.h"

namespace {

using attrtest::text;
using Pairs = std::vector<std::string>;

std::string idOf(const DIRBase& o) { return text(o.getDIRId().toString()); }

class MetadataMendsColumnSearchOrder : public attrtest::AttrDatabase {
protected:
    // Columns C1 and C2 of S.T, held by six processes and six star schemas
    // (each named for its place in id order), linked in another order and
    // some stored after the others: only the searches' own order can
    // deliver them by id.
    void SetUp() override {
        AttrDatabase::SetUp();
        src = owner("SRC", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
        makeTable(*src, table, "S.T");
        const std::string c1 = addColumn(table, IR_DBTYPE_KVT_FAMILY, {.name = "C1", .nativeType = "INTEGER", .seqNo = 1});
        addColumn(table, IR_DBTYPE_KVT_FAMILY, {.name = "C2", .nativeType = "INTEGER", .seqNo = 2});
        for (int i = 0; i < kOwners; ++i) {
            ASSERT_EQ(processes[i].setName("P" + std::to_string(i + 1)), 0);
            ASSERT_EQ(processes[i].create(1), 0);
            ASSERT_EQ(stars[i].setName("X" + std::to_string(i + 1)), 0);
            ASSERT_EQ(stars[i].create(true), 0);
        }
        for (int i : {3, 1, 5, 0, 4, 2}) {
            relate("Process_TO_DR", idOf(processes[i]), idOf(table));
            relate("StarSchema_TO_DR", idOf(stars[i]), idOf(table));
        }
        ASSERT_EQ(db.moveToEnd("attribute", c1), 0);
        for (int i : {0, 2}) {
            ASSERT_EQ(db.moveToEnd("process", processes[i].getDIRId().toString()), 0);
            ASSERT_EQ(db.moveToEnd("starschema", stars[i].getDIRId().toString()), 0);
        }
    }
    template <class Owner>
    Pairs walk(ZQRC rc, Owner& owner, const std::function<ZQRC()>& next) {
        Pairs pairs;
        for (; rc == 0; rc = next()) pairs.push_back(text(column.getName()) + "@" + text(owner.getName()));
        EXPECT_EQ(rc, qmd::kNotFound) << text(rc.GetMethodName());
        return pairs;
    }
    // Each column with each owner, by column and then by owner.
    static Pairs byId(const char* owner) {
        Pairs pairs;
        for (const char* c : {"C1", "C2"})
            for (int i = 1; i <= kOwners; ++i) pairs.push_back(std::string(c) + "@" + owner + std::to_string(i));
        return pairs;
    }

    static constexpr int kOwners = 6;
    std::unique_ptr<InformationResource> src;
    DataResource table;
    Process processes[kOwners];
    StarSchema stars[kOwners];
    Attribute column;
    ZQLIST<SearchCriteria*> every;
};

TEST_F(MetadataMendsColumnSearchOrder, EachColumnComesWithEachProcessInIdOrder) {
    Process with;
    EXPECT_EQ(walk(column.listFirstByFindInfoProcess(&every, 1, 0, with, nullptr, 0, 0, 1), with,
                   [&] { return column.listNextByFindInfoRetProcess(with); }),
              byId("P"));
}

TEST_F(MetadataMendsColumnSearchOrder, EachColumnComesWithEachStarSchemaInIdOrder) {
    StarSchema with;
    EXPECT_EQ(walk(column.listFirstByFindInfoStarSchema(&every, 1, 0, with), with,
                   [&] { return column.listNextByFindInfoRetSTAR(with); }),
              byId("X"));
}

}  // namespace
