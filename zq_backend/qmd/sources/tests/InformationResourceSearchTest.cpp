// The owner searches over conditions that only the find builder makes, and
// the distinct-name lists.
#include <gtest/gtest.h>

#include <algorithm>

#include "FindAttributeKVT.h"
#include "drtesting.h"
#include "findcondition.h"

namespace {

using drtest::DRDatabase;
using drtest::text;
using Names = std::vector<std::string>;

const FindConditionForm kTables{"DataResource", "QMDPDRES"};
const FindConditionForm kColumns{"Attribute", "QMDPATTR", true};

class InformationResourceSearch : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        findRow("DataResource", "largeTableName", 2);
        findRow("Attribute", "largeName", 10);
        // Owner b holds ORDERS and ORDERS2, owner a holds ORDERX; LOST (a
        // match) lost its owner; OTHER does not match.
        ira = owner("a", IR_DBTYPE_KVT_FAMILY);
        irb = owner("b", IR_DBTYPE_KVT_FAMILY);
        makeTable(*irb, tables[0], "S.ORDERS");
        makeTable(*ira, tables[1], "S.ORDERX");
        makeTable(*irb, tables[2], "S.ORDERS2");
        makeTable(*ira, tables[3], "S.LOST");
        makeTable(*ira, tables[4], "S.OTHER");
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") + " WHERE target_rztid = '" +
                          tables[3].getDIRId().toString() + "'"),
                  0);
    }
    void findRow(const char* cls, const char* column, int identifier) {
        FindAttributeKVT row;
        ASSERT_EQ(row.setQMDClass(cls), 0);
        ASSERT_EQ(row.setName("Name"), 0);
        ASSERT_EQ(row.setColumnName(column), 0);
        ASSERT_EQ(row.setFindIdentifier(identifier), 0);
        ASSERT_EQ(row.setOrderNo(1), 0);
        ASSERT_EQ(row.setQuotes(1), 0);
        ASSERT_EQ(row.setLogicalOper(0), 0);
        ASSERT_EQ(row.create(), 0);
    }
    SearchCondition condition(const FindConditionForm& form, const char* op, const char* value,
                              SearchRestriction restriction = SearchRestriction::None, DIRBase* marked = nullptr) {
        SearchCriteria c;
        EXPECT_EQ(c.setAttributeName("Name"), 0);
        EXPECT_EQ(c.setOperatorExp(op), 0);
        EXPECT_EQ(c.setComparisonValue(value), 0);
        ZQLIST<SearchCriteria*> list;
        list.append(&c);
        ZQRC rc;
        SearchCondition built =
            buildSearchCondition(form, db.connection().dialect(), &list, 1, restriction, marked, rc);
        EXPECT_EQ(rc, 0);
        return built;
    }
    // The names of the owners a search delivers, each compared with the
    // same definition loaded by name.
    Names walk(InformationResource& ir, ZQRC rc, ZQRC (InformationResource::*next)()) {
        Names names;
        for (; rc == 0; rc = (ir.*next)()) {
            names.push_back(text(ir.getName()));
            InformationResource byName;
            EXPECT_EQ(byName.retrieve(ir.getName()), 0);
            EXPECT_EQ(text(byName.getDIRId().toString()), text(ir.getDIRId().toString()));
            EXPECT_EQ(byName.getUpdateTs().toString(), ir.getUpdateTs().toString());
            EXPECT_EQ(text(byName.getDbName()), text(ir.getDbName()));
            EXPECT_EQ(byName.getSubdbType(), ir.getSubdbType());
            EXPECT_TRUE(ir.isStored());
        }
        EXPECT_EQ(rc, qmd::kNotFound);
        return names;
    }

    std::unique_ptr<InformationResource> ira, irb;
    DataResource tables[5];
};

TEST_F(InformationResourceSearch, TableSearchWalksTheOwnersInTableIdOrder) {
    InformationResource ir;
    EXPECT_EQ(walk(ir, ir.listFirstByTable(condition(kTables, "LIKE", "order%")),
                   &InformationResource::listNextByTable),
              (Names{"b", "a", "b"}));
    ZQRC rc = ir.listNextByTable();
    EXPECT_EQ(rc, qmd::kNoListing) << "the end closed the search";
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::listNextByTable"));
    // The process restriction with its marker: b's tables only.
    EXPECT_EQ(walk(ir, ir.listFirstByTable(condition(kTables, "LIKE", "%", SearchRestriction::Source, irb.get())),
                   &InformationResource::listNextByAttribute),
              (Names{"b", "b"}));
}

TEST_F(InformationResourceSearch, ACriterionValueFindsOnlyWhatMatchesIt) {
    InformationResource ir;
    ASSERT_EQ(ir.setName("before"), 0);
    const ZQRC rc = ir.listFirstByTable(condition(kTables, "=", "x') OR 1=1 --"));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::listFirstByTable"));
    EXPECT_EQ(rc.token(1), ZQSTRING("before"));
    EXPECT_EQ(text(ir.getName()), "before");
    EXPECT_EQ(ir.listNextByTable(), qmd::kNoListing);
    ZQRC refused(0, 0, ZQRC::WhsSrv);
    ZQLIST<SearchCriteria*> none;
    SearchCriteria c;
    ASSERT_EQ(c.setAttributeName("Name"), 0);
    ASSERT_EQ(c.setOperatorExp("= 'a' OR"), 0);
    none.append(&c);
    const SearchCondition bad =
        buildSearchCondition(kTables, db.connection().dialect(), &none, 1, SearchRestriction::None, nullptr, refused);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(ir.listFirstByTable(bad), qmd::kNotFound) << "a refused condition matches nothing";
}

TEST_F(InformationResourceSearch, ColumnSearchWalksTheOwnersOfTheColumnsTables) {
    writeColumn(tables[2], "C000000001");
    writeColumn(tables[1], "C000000002");
    writeColumn(tables[3], "C000000003");
    InformationResource ir;
    EXPECT_EQ(ir.listNextByAttribute(), qmd::kNoListing);
    EXPECT_EQ(walk(ir, ir.listFirstByAttribute(condition(kColumns, "=", "C")),
                   &InformationResource::listNextByAttribute),
              (Names{"b", "a"}));
}

class InformationResourceNameLists : public DRDatabase {
protected:
    static Names names(const ZQLIST<ZQSTRING>& list, const ZQRC& rc) {
        EXPECT_EQ(rc, 0);
        Names out;
        for (const ZQSTRING& s : list) out.push_back(text(s));
        return out;
    }
    void define(const char* name, const char* host, const char* database, int warehouse, sdbType kind) {
        InformationResource ir;
        ASSERT_EQ(ir.setName(name), 0);
        ASSERT_EQ(ir.setDbType(InformationResource::dbaseTypeFromsdbType(kind)), 0);
        ASSERT_EQ(ir.setSubdbType(kind), 0);
        ASSERT_EQ(ir.setHostName(host), 0);
        ASSERT_EQ(ir.setDbName(database), 0);
        ASSERT_EQ(ir.setisWarehouse(warehouse), 0);
        ASSERT_EQ(ir.create(1), 0) << name;
    }
};

TEST_F(InformationResourceNameLists, DistinctNamesAndTrimmedHosts) {
    ZQRC rc(5, 0, ZQRC::WhsSrv);
    EXPECT_EQ(names(InformationResource::getZQDefinedDatabaseNames(rc), rc), Names{});
    define("t1", "H", "DB", 1, IR_SDBTYPE_NT);
    define("t2", "H", "", 1, IR_SDBTYPE_NT);
    define("t3", "", "DB", 1, IR_SDBTYPE_ORACLE);
    define("s1", "S", "SRC", 0, IR_SDBTYPE_NT);
    EXPECT_EQ(names(InformationResource::getZQDefinedDatabaseNames(rc), rc), (Names{"DB", "SRC"}));
    EXPECT_EQ(names(InformationResource::getZQDefinedDatabaseNamesByType(IR_SDBTYPE_ORACLE, rc), rc), (Names{"DB"}));
    EXPECT_EQ(names(InformationResource::getUniqueHostnameDatabase(rc), rc), (Names{"DB", "H", "H.DB"}));
    EXPECT_EQ(names(InformationResource::getUniqueHostnameDatabaseByType(IR_SDBTYPE_NT, rc), rc),
              (Names{"H", "H.DB"}));
}

TEST_F(InformationResourceNameLists, SchemasOfTheSameDatabase) {
    auto a = owner("a", IR_DBTYPE_KVT_FAMILY);
    auto b = owner("b", IR_DBTYPE_KVT_FAMILY);
    DataResource t1, t2, t3;
    makeTable(*a, t1, "S1.T");
    makeTable(*b, t2, "S2.T");
    makeTable(*b, t3, "S1.U");
    ZQRC rc;
    Names schemas = names(a->getSchemaSameDatabase(rc), rc);
    std::sort(schemas.begin(), schemas.end());
    EXPECT_EQ(schemas, (Names{"S1", "S2"}));
    InformationResource elsewhere;
    ASSERT_EQ(elsewhere.setDbName("x' OR '1'='1"), 0);
    EXPECT_EQ(names(elsewhere.getSchemaSameDatabase(rc), rc), Names{});
}

}  // namespace
