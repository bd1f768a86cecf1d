// The table lists of steps, processes and hosts, and the list of a step's
// source tables with the number of correlation names of each.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

// Runs the list methods of DataResource over rows written by the fixture and checks which tables a
// list gives and how it ends. The first call of a list already loads a table into the object, and
// the next calls load the others until kNotFound. Plain lists go on with listNext, while the
// multi-link list has a next call of its own. SetUp stores an owner and two steps; table then
// records the id of each table it makes, and relate ties those ids to steps or processes, so table
// has to run first.
class DataResourceStepLists : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
        writeStep("B000000001", "Development");
        writeStep("B000000002", "Development");
        // The steps are written as bare rows, so the BusinessView objects that the list calls take
        // are loaded from them by id.
        ASSERT_EQ(step1.retrieveId(stepId1), 0);
        ASSERT_EQ(step2.retrieveId(stepId2), 0);
    }
    std::string table(const char* qualified) {
        DataResource dr;
        makeTable(*source, dr, qualified);
        // The key is the name just as it was passed in. Looking up a name that was never made
        // would add an empty id instead of failing.
        return ids[qualified] = text(dr.getDIRId().toString());
    }
    // Rows of the plain list as "schema.table", sorted.
    std::vector<std::string> names(DataResource& dr, ZQRC rc) {
        std::vector<std::string> out;
        // When rc is 0 the table is already in dr, so its name is taken before listNext replaces
        // it. The guard stops a list that never ends after 100 tables.
        for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = dr.listNext()) out.push_back(text(dr.getName()));
        // Besides a missing end this catches a list broken off by an error, which would otherwise
        // look like a short one.
        EXPECT_EQ(rc, qmd::kNotFound);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<InformationResource> source;
    DIRId stepId1{ZQSTRING("B000000001")}, stepId2{ZQSTRING("B000000002")};
    BusinessView step1, step2;
    std::map<std::string, std::string> ids;
};

TEST_F(DataResourceStepLists, MultiLinkCountsTheAliasesOfEachSourceTableInTheStep) {
    table("S.T1");
    table("S.T2");
    table("S.T3");
    for (const char* t : {"S.T1", "S.T2", "S.T3"}) relate("BV_TO_Input_DR", "B000000001", ids[t]);
    DataResource t1, t3;
    DIRId id1{ZQSTRING(ids["S.T1"])}, id3{ZQSTRING(ids["S.T3"])};
    ASSERT_EQ(t1.retrieveId(id1), 0);
    ASSERT_EQ(t3.retrieveId(id3), 0);
    ASSERT_EQ(t1.setCorrelationName(&step1, "A"), 0);
    ASSERT_EQ(t1.setCorrelationName(&step1, "B"), 0);
    ASSERT_EQ(t3.setCorrelationName(&step2, "OTHER"), 0);  // another step's alias counts not

    DataResource dr;
    std::map<std::string, int> counts;
    ZQRC rc = dr.listFirstByBVSourceMultiLinkTables(&step1);
    for (int guard = 0; rc == 0 && guard < 10; ++guard, rc = dr.listNextByBVSourceMultiLinkTables())
        counts[text(dr.getName())] = dr.getSourceLinkCount();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::listNextByBVSourceMultiLinkTables");
    EXPECT_EQ(text(rc.token(0)), "");
    // S.T1 has two aliases in step 1 and counts 2. S.T2 has none and S.T3 has one in step 2 alone,
    // and both count 1: a source table without an alias in the step is still linked once.
    EXPECT_EQ(counts, (std::map<std::string, int>{{"S.T1", 2}, {"S.T2", 1}, {"S.T3", 1}}));
    // Reaching the end has closed the list, so one more call reports that none is open and not
    // kNotFound again.
    EXPECT_EQ(dr.listNextByBVSourceMultiLinkTables(), qmd::kNoListing);
}

TEST_F(DataResourceStepLists, MultiLinkWithoutAStepLeavesAnOpenListAlone) {
    table("S.T1");
    table("S.T2");
    DataResource dr;
    // This loads the first of two tables and leaves one waiting. The listNext at the end can
    // succeed only if the refused call in between has not closed or replaced this list.
    ASSERT_EQ(dr.listFirstIR("SRC"), 0);
    const ZQRC rc = dr.listFirstByBVSourceMultiLinkTables(nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::listFirstByBVSourceMultiLinkTables");
    EXPECT_EQ(dr.listNext(), 0);
}

TEST_F(DataResourceStepLists, EachPlainListFollowsItsRelationOrFilter) {
    table("S.READ");
    table("S.HIDDEN");
    table("S.PROC");
    table("S.IMPORTED");
    // This table has no relation and no import flag, so it must turn up in the list by schema and
    // in none of the others.
    table("OTHER.T");
    relate("BV_TO_Input_DR", "B000000001", ids["S.READ"]);
    relate("BV_TO_Hidden_DR", "B000000001", ids["S.HIDDEN"]);
    relate("Process_TO_DR", "P000000001", ids["S.PROC"]);
    // The flag is set directly in the row of one table, which makes it the one entry of the import
    // list.
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET dataimportflag = 1 WHERE rztid = '" +
                      ZQSTRING(ids["S.IMPORTED"]) + "'"),
              0);
    DIRId process(ZQSTRING("P000000001"));
    DataResource dr;
    // One object serves all the lists in turn; names reads each to its end before the next is
    // opened.
    EXPECT_EQ(names(dr, dr.listFirstByBVSourceTables(&step1)), std::vector<std::string>{"S.READ"});
    EXPECT_EQ(names(dr, dr.listFirstHiddenBV(&step1)), std::vector<std::string>{"S.HIDDEN"});
    EXPECT_EQ(names(dr, dr.listFirstByProcess(process)), std::vector<std::string>{"S.PROC"});
    EXPECT_EQ(names(dr, dr.listFirstByDataImport("SRC")), std::vector<std::string>{"S.IMPORTED"});
    EXPECT_EQ(names(dr, dr.listFirstBySchemaDatabase("OTHER", source.get())), std::vector<std::string>{"OTHER.T"});
    // Step 2 has no relations, so an empty list shows at the first call, as kNotFound, and not as
    // a success without a table.
    const ZQRC rc = dr.listFirstHiddenBV(&step2);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "listFirstHiddenBV");
    // Nobody is logged on in this test, and without a user there are no groups to choose the
    // targets by.
    EXPECT_EQ(dr.listFirstByHostnameDatabase("HOST.DB"), qmd::kNoLoggedOnUser);
}

// The tables of the warehouse targets of one "host.database" that a group
// of the logged-on user may write, in schema and table order.
TEST_F(DataResourceStepLists, HostAndDatabaseListHoldsTheTargetsTheUsersGroupsMayWrite) {
    auto user = logOn("U1");
    relate("User_TO_SecGr_Rel", text(user->getDIRId().toString()), "G000000001");
    // MINE meets all the conditions and each other row breaks one: THEIRS the group, READONLY the
    // relation, SOURCE the warehouse flag, ELSEWHERE the database. DBB begins with DB, so a match
    // on the beginning of the name would let it in.
    const struct {
        const char* name;
        int isWarehouse;
        const char* host;
        const char* db;
        const char* relation;
        const char* group;
    } owners[] = {
        {"MINE", 1, "HOST", "DB", "IR_TO_SecGrTar_Rel", "G000000001"},
        {"THEIRS", 1, "HOST", "DB", "IR_TO_SecGrTar_Rel", "G000000002"},
        {"READONLY", 1, "HOST", "DB", "IR_TO_SecGR_Rel", "G000000001"},
        {"SOURCE", 0, "HOST", "DB", "IR_TO_SecGrTar_Rel", "G000000001"},
        {"ELSEWHERE", 1, "HOST", "DBB", "IR_TO_SecGrTar_Rel", "G000000001"},
    };
    std::vector<std::unique_ptr<InformationResource>> made;
    for (const auto& o : owners) {
        made.push_back(placed(o.name, o.isWarehouse, o.host, o.db));
        relate(o.relation, text(made.back()->getDIRId().toString()), o.group);
        // B is stored before A, so the expected order cannot come from the order of insertion.
        for (const char* t : {".B", ".A"}) {
            DataResource dr;
            makeTable(*made.back(), dr, (std::string(o.name) + t).c_str());
        }
    }
    DataResource dr;
    std::vector<std::string> seen;
    ZQRC rc = dr.listFirstByHostnameDatabase("HOST.DB");
    // The names are gathered here and not through names, which sorts them and would hide a wrong
    // order.
    for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = dr.listNext()) seen.push_back(text(dr.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(seen, (std::vector<std::string>{"MINE.A", "MINE.B"})) << "in order, unsorted";
}

}  // namespace
