// The Quillmarsh program group: the load and the SQL export created with
// their lists, and a stored definition of either left exactly as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "grouptesting.h"
#include "quillmarshprograms.h"

namespace {

using cattest::shipped;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

class QuillmarshPrograms : public grouptest::GroupCatalogue {
protected:
    ZQRC run() { return createQuillmoorZQPS(runSite(), groupOf(QUILLMARSH_GROUP)); }
};

TEST_F(QuillmarshPrograms, AnEmptyCatalogueGetsTheLoadAndTheExport) {
    ASSERT_EQ(run(), 0);
    auto load = programNamed("qxtmuload");
    auto exporter = programNamed("qxsqlexpt");
    EXPECT_EQ(text(load->getName()), shipped(45610));
    EXPECT_EQ(text(exporter->getBeanClassName()), "QXExport");
    EXPECT_EQ(parmsOf(*load).size(), 6u);
    EXPECT_EQ(parmsOf(*exporter).size(), 7u);
    EXPECT_EQ(links("UDP_TO_Grouping", "", idOf(*groupOf(QUILLMARSH_GROUP))), 2);
    EXPECT_EQ(links("UDP_TO_ProgType", "", idOf(*types.front())), 2);
    EXPECT_EQ(links("UDP_TO_AgentSite"), 2);
}

// A stored load with five parameters keeps them; the export is created;
// a further run changes nothing.
TEST_F(QuillmarshPrograms, AStoredProgramIsLeftAsItIs) {
    auto load =
        earlier({.name = shipped(45610), .programName = "qxload.exe", .orders = {1, 2, 3, 4, 5}});
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(dataOf(*programNamed("qxload.exe")), (Rows{"1=v1", "2=v2", "3=v3", "4=v4", "5=v5"}));
    EXPECT_EQ(parmsOf(*programNamed("qxsqlexpt")).size(), 7u);
    const Rows second = catalogue();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(catalogue(), second);
}

// A refused creation that is no duplicate ends the run: the export is not tried.
TEST_F(QuillmarshPrograms, ARefusedCreationEndsTheRun) {
    ASSERT_EQ(db.refuseInserts("progfunc2", "name", shipped(45610).c_str()), 0);
    const ZQRC rc = run();
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(count("progfunc2"), 0);
}

}  // namespace
