// The table searches: the forms with fewer flags search as the full forms
// do (never an empty success), and the star schemas' search gives its
// tables in id order whatever order the table's storage holds them in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;
using Rows = std::vector<std::string>;

class MetadataMendsTableSearches : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        source = owner("a", IR_DBTYPE_KVT_FAMILY);
        target = owner("t", IR_DBTYPE_KVT_FAMILY, 1);
        makeTable(*source, ordinary, "S.ORD");
        ASSERT_EQ(view.setViewFlag(1), 0);
        makeTable(*source, view, "S.V");
        makeTable(*target, warehouseTable, "W.T");
        ASSERT_EQ(holder.setName("p"), 0);
        ASSERT_EQ(holder.create(1), 0);
        ASSERT_EQ(holder.addDataResource(&ordinary), 0);
        ASSERT_EQ(holder.addDataResource(&view), 0);
        ASSERT_EQ(idle.setName("idle"), 0);
        ASSERT_EQ(idle.create(1), 0);
    }
    // The table names a search delivers, then its end.
    Rows walk(ZQRC rc, const std::function<ZQRC()>& next) {
        Rows names;
        for (; rc == 0; rc = next()) names.push_back(text(found.getTableName()));
        EXPECT_EQ(rc, qmd::kNotFound);
        return names;
    }
    Rows byProcess(ZQRC first) {
        return walk(first, [&] { return found.listNextByFindInfoRetProcess(assocPR); });
    }
    Rows byOwner(ZQRC first) {
        return walk(first, [&] { return found.listNextByFindInfo(assocIR); });
    }

    std::unique_ptr<InformationResource> source, target;
    DataResource ordinary, view, warehouseTable, found;
    Process holder, idle, assocPR;
    InformationResource assocIR;
    ZQLIST<SearchCriteria*> every;
};

TEST_F(MetadataMendsTableSearches, TheFormsWithFewerFlagsTakeOrdinaryTablesAndWhatTheirFlagsAsk) {
    EXPECT_EQ(byProcess(found.listFirstByFindInfoProcess(&every, 1, 0, assocPR, nullptr, 0, 0)), Rows{"ORD"});
    EXPECT_EQ(text(assocPR.getName()), "p");
    EXPECT_EQ(byProcess(found.listFirstByFindInfoProcess(&every, 1, 0, assocPR, &holder, 1, 0)), (Rows{"ORD", "V"}));
    EXPECT_EQ(byProcess(found.listFirstByFindInfoSubject(&every, 1, 0, assocPR, nullptr, 1, 0)), (Rows{"ORD", "V"}));
    EXPECT_EQ(byOwner(found.listFirstByFindInfoSIR(&every, 1, 0, assocIR, nullptr, 0, 0)), Rows{"ORD"});
    EXPECT_EQ(byOwner(found.listFirstByFindInfoSIR(&every, 1, 0, assocIR, source.get(), 1, 0)), (Rows{"ORD", "V"}));
    EXPECT_EQ(byOwner(found.listFirstByFindInfoTIR(&every, 1, 0, assocIR, nullptr)), Rows{"T"});
    EXPECT_EQ(byOwner(found.listFirstByFindInfoTIRF(&every, 1, 0, assocIR, target.get(), 0)), Rows{"T"});
}

TEST_F(MetadataMendsTableSearches, AFormWithFewerFlagsThatFindsNothingSaysSo) {
    const ZQRC rc = found.listFirstByFindInfoProcess(&every, 1, 0, assocPR, &idle, 1, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::listFirstByFindInfoProcess");
    EXPECT_EQ(found.listNextByFindInfoRetProcess(assocPR), qmd::kNoListing);
    Process never;
    EXPECT_EQ(found.listFirstByFindInfoSubject(&every, 1, 0, assocPR, nullptr, 0, 1), 0);
    EXPECT_EQ(found.listFirstByFindInfoProcess(&every, 1, 0, assocPR, &never, 0, 0), qmd::kNotStored);
}

TEST_F(MetadataMendsTableSearches, TheStarSchemasTablesComeInIdOrder) {
    StarSchema star;
    ASSERT_EQ(star.setName("x"), 0);
    ASSERT_EQ(star.create(true), 0);
    // Tables F1 to F6 in id order, linked in another order and some stored
    // after the others.
    DataResource members[6];
    for (int i = 0; i < 6; ++i) makeTable(*source, members[i], ("S.F" + std::to_string(i + 1)).c_str());
    for (int i : {3, 1, 5, 0, 4, 2}) ASSERT_EQ(star.addDataResource(&members[i]), 0);
    for (int i : {0, 2}) ASSERT_EQ(db.moveToEnd("dataresource", members[i].getDIRId().toString()), 0);
    StarSchema with;
    ZQRC rc = found.listFirstByFindInfoStarSchema(&every, 1, 0, with, &star, assocIR);
    Rows names;
    for (; rc == 0; rc = found.listNextByFindInfoRetStar(with, assocIR))
        names.push_back(text(found.getTableName()) + " " + text(assocIR.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(names, (Rows{"F1 a", "F2 a", "F3 a", "F4 a", "F5 a", "F6 a"}));
}

}  // namespace
