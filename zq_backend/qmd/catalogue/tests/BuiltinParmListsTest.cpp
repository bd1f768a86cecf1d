// The parameter lists of the built-in programs, through their exported
// builders, against the golden list worked out from the programs' tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "golden.h"
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"
#include "parmlisttesting.h"
#include "qmdfailure.h"

namespace {

using cattest::ParmList;
using cattest::rows;
using Rows = std::vector<std::string>;

class BuiltinParmLists : public testing::Test {
protected:
    void SetUp() override { unsetenv("ZQ_MSG_DIR"); }  // the shipped catalogue
};

TEST_F(BuiltinParmLists, EveryBuilderMatchesTheGoldenList) {
    Rows built;
    for (const qmd::ParmListTable& t : qmd::builtinParmLists()) {
        ParmList list;
        EXPECT_EQ(t.build(&list), 0) << t.builder;
        for (const std::string& row : rows(list)) built.push_back(std::string(t.builder) + "|" + row);
    }
    EXPECT_EQ(built, golden::lines("parmlists.txt"));
}

// The defaults that are easiest to get wrong come out exactly as written.
TEST_F(BuiltinParmLists, LongDefaultsAreExact) {
    ParmList chiSquare, loadReplace, loadInsert;
    ASSERT_EQ(populateChiSquareParms(&chiSquare), 0);
    ASSERT_EQ(populateHUVEKLOADRParms(&loadReplace), 0);
    ASSERT_EQ(populateHUVEKLOADIParms(&loadInsert), 0);
    const ZQSTRING targetWithSpaces = chiSquare.at(1)->getParmData();
    EXPECT_EQ(targetWithSpaces, ZQSTRING("&TTBN,&TARGETTABLESPACE,&TARGETTABLEINDEX"));
    EXPECT_EQ(targetWithSpaces.length(), 41u);
    for (ProgParm* last : {loadReplace.at(2), loadInsert.at(3)}) {
        const ZQSTRING format = last->getParmData();
        EXPECT_EQ(format, ZQSTRING("FLDDLM('','') RCDDLM(*ALL) "));
        EXPECT_EQ(format.length(), 27u);
    }
}

// Each call makes parameters of its own: two lists, equal content, no
// object in both; the statistics and reorganisation lists are alike.
TEST_F(BuiltinParmLists, TwoCallsGiveTwoIndependentLists) {
    for (const qmd::ParmListTable& t : qmd::builtinParmLists()) {
        SCOPED_TRACE(t.builder);
        ParmList first, second;
        ASSERT_EQ(t.build(&first), 0);
        ASSERT_EQ(t.build(&second), 0);
        EXPECT_EQ(rows(first), rows(second));
        std::set<ProgParm*> objects;
        for (ParmList* l : {&first, &second})
            for (std::size_t i = 0; i < l->entries(); ++i) objects.insert(l->at(i));
        EXPECT_EQ(objects.size(), first.entries() + second.entries());
    }
    ParmList stats, reorg;
    ASSERT_EQ(populateZQPSTATS(&stats), 0);
    ASSERT_EQ(populateZQPREORG(&reorg), 0);
    EXPECT_EQ(rows(stats), rows(reorg));
}

// A catalogue whose third name is one byte too long: the builder stops there.
TEST_F(BuiltinParmLists, ABuilderStopsAtAThirdNameOf81Bytes) {
    const cattest::TestCatalogue catalogue("45038 Source tables\n45028 Target database\n45029 " +
                                           std::string(81, 'u') + "\n");
    ParmList list;
    const ZQRC rc = populateZQPLOADR(&list);
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rows(list), (Rows{"1|Source tables|Source tables|&STBNS|CHARACTER",
                                "2|Target database|Target database|&TDB|CHARACTER"}));
}

// The table the catalogue lists for a builder is the one it walks.
TEST_F(BuiltinParmLists, NoParameterIsAKeywordOrHasAConditionAndOrdersRunFromOne) {
    for (const qmd::ParmListTable& t : qmd::builtinParmLists()) {
        SCOPED_TRACE(t.builder);
        ParmList list;
        ASSERT_EQ(t.build(&list), 0);
        const std::vector<qmd::ParmRow> table = cattest::rowsOf(t);  // what the builder walks
        ASSERT_EQ(list.entries(), table.size());
        for (std::size_t i = 0; i < list.entries(); ++i) {
            const ProgParm& p = *list.at(i);
            EXPECT_EQ(p.getOrderNo(), table[i].order);
            EXPECT_EQ(p.getOrderNo(), static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(p.getZQProgKey(), 0);
            EXPECT_EQ(p.isSuccessCondition() + p.isFailureCondition() + p.isCompletionCondition(), 0);
        }
    }
}

}  // namespace
