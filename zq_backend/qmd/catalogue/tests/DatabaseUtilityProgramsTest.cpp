// The database utility program group: the six programs created in order,
// definitions stored under earlier program names found and renamed, the
// repairs of "zqpldpr" parameter 10 and of "zqpexpt1" parameter 5 (the
// instances' "&STMT" replaced by their steps' quoted SELECT statements),
// and a second run that changes no parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "databaseutilityprograms.h"
#include "grouptesting.h"
#include "qmdfailure.h"

namespace {

using cattest::shipped;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

class DatabaseUtilityPrograms : public grouptest::GroupCatalogue {
protected:
    ZQRC run() { return createKVTProgGroupZQPS(runSite(), groupOf(KVT_OLD_KVTPROGRAMS)); }
    Rows programNames() {
        Rows out;
        for (const auto& r :
             zqtest::queryRows(db.connection(), "SELECT programName FROM " + db.table("progfunc2") +
                                                    " WHERE uniqueKey = 'ProgFunc' ORDER BY rztid"))
            out.push_back(r[0]);
        return out;
    }
};

TEST_F(DatabaseUtilityPrograms, AnEmptyCatalogueGetsTheSixInOrderAndZqpldprNoAgentSite) {
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(programNames(),
              (Rows{"zqploadr", "zqploadi", "zqpldpr", "zqpexpt1", "zqpstats", "zqpreorg"}));
    for (const char* name :
         {"zqploadr", "zqploadi", "zqpldpr", "zqpexpt1", "zqpstats", "zqpreorg"}) {
        auto stored = programNamed(name);
        const bool linked = std::string(name) != "zqpldpr";
        EXPECT_EQ(links("UDP_TO_AgentSite", idOf(*stored)), linked ? 1 : 0) << name;
        EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *stored, *groupOf(KVT_OLD_KVTPROGRAMS)), 1)
            << name;
        EXPECT_EQ(text(stored->getBeanClassName()), "") << name;
    }
    EXPECT_EQ(parmsOf(*programNamed("zqpexpt1")).size(), 6u);
}

// A definition under an earlier program name gets the current program name
// and values; its form and parameters stay.
TEST_F(DatabaseUtilityPrograms, AnEarlierProgramNameIsReplaced) {
    auto old = earlier({.name = "old load",
                        .programName = "zqploadr.exe",
                        .beanClass = "OldBean",
                        .makerDefined = 0,
                        .orders = {1, 2}});
    ASSERT_EQ(old->setVBForm("frmOLD"), 0);
    ASSERT_EQ(old->update(), 0);
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqploadr");
    EXPECT_EQ(idOf(*now), idOf(*old));
    EXPECT_EQ(text(now->getName()), shipped(45192));
    EXPECT_EQ(text(now->getShortDescription()), shipped(45193));
    EXPECT_EQ(text(now->getBeanClassName()), "");
    EXPECT_EQ(now->getJQZDefined(), 1);
    EXPECT_EQ(text(now->getVBForm()), "frmOLD");
    EXPECT_EQ(dataOf(*now), (Rows{"1=v1", "2=v2"}));
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"), 6);
}

// "zqldpr" is renamed; its parameter 10 is repaired by the next run, which
// finds it under the current name, on the definition and its instance.
TEST_F(DatabaseUtilityPrograms, ZqldprIsRenamedAndItsParameter10RepairedOnTheNextRun) {
    auto old =
        earlier({.name = "old partitioned load", .programName = "zqldpr", .orders = {9, 10, 11}});
    AggreFunc& instance = instanceOf(*old, "STEPLDPR00");
    ASSERT_EQ(run(), 0);
    auto renamed = programNamed("zqpldpr");
    EXPECT_EQ(text(parmOf(*renamed, 10).getName()), "p10");
    ASSERT_EQ(run(), 0);
    const std::string repaired = "10|" + shipped(45244) + "|" + shipped(45244) + "|v10|CHARACTER";
    EXPECT_EQ(parmsOf(*renamed)[1], repaired);
    EXPECT_EQ(parmsOf(instance)[1], repaired);
    EXPECT_EQ(text(parmOf(instance, 9).getName()), "p9");
}

// The definition's parameter 5 loses its default; each instance holding
// "&STMT", bare or quoted, gets its own step's statement in the form that
// "&STMT" takes on the command line; other values stay, and a second run
// changes nothing.
TEST_F(DatabaseUtilityPrograms, Zqpexpt1StatementTokensBecomeTheQuotedSelect) {
    auto old =
        earlier({.name = "old export", .programName = "zqpexpt1.exe", .orders = {1, 2, 3, 4, 5}});
    setData(*old, 5, "&STMT");
    AggreFunc& bare = instanceWithSelect(*old, "bare", "SELECT \"A\"\nFROM T");
    AggreFunc& quoted = instanceWithSelect(*old, "quoted", "\"SELECT B FROM U\"");
    AggreFunc& other = instanceWithSelect(*old, "other", "SELECT C FROM V");
    setData(quoted, 5, "\"&STMT\"");
    setData(other, 5, "my own statement");
    ASSERT_EQ(run(), 0);
    auto now = programNamed("zqpexpt1");
    EXPECT_EQ(text(parmOf(*now, 5).getParmData()), "");
    EXPECT_EQ(text(parmOf(bare, 5).getParmData()), "\"SELECT \\\"A\\\" FROM T\"");
    EXPECT_EQ(text(parmOf(quoted, 5).getParmData()), "\"SELECT B FROM U\"");
    EXPECT_EQ(text(parmOf(other, 5).getParmData()), "my own statement");
    const Rows before = catalogue();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(catalogue(), before);
}

// A definition holding the display name of "zqpstats" under another
// program name: its creation is refused, the run still succeeds and the
// stored definition stays as it was.
TEST_F(DatabaseUtilityPrograms, ADisplayNameTakenLeavesTheProgramUncreated) {
    auto other = earlier({.name = shipped(45202), .programName = "statistics.cmd"});
    ASSERT_EQ(run(), 0);
    ProgFunc stats;
    EXPECT_EQ(stats.retrieveByProgramName("zqpstats"), qmd::kNotFound);
    EXPECT_EQ(count("progfunc2", "WHERE programName = 'statistics.cmd'"), 1);
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"), 6);
}

}  // namespace
