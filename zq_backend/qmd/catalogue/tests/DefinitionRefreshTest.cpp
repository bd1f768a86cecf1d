// The refresh of the driver's programs that are stored already: each rule
// corrects the stored definition in place (same row and id), and the
// parameter corrections reach the step program instances made from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "drivertesting.h"

namespace {

using cattest::shipped;
using drivertest::Earlier;
using progtest::idOf;
using progtest::text;
using F = qmd::DriverFamily;
using Rows = std::vector<std::string>;

constexpr const char* kLongTarget = "&TTBN,&TARGETTABLESPACE,&TARGETTABLEINDEX";

class DefinitionRefresh : public drivertest::DriverCatalogue {
protected:
    // The definition under the current display name of row n: the same row
    // as before.
    std::unique_ptr<ProgFunc> sameDefinition(int n, const ProgFunc& before) {
        auto now = definitionOf(n);
        EXPECT_EQ(idOf(*now), idOf(before));
        return now;
    }
    long long siteLinks(const ProgFunc& definition) {
        return links("UDP_TO_AgentSite", idOf(definition));
    }
    // The names of the groups the definition is in.
    Rows groupsOf(const ProgFunc& definition) {
        Rows out;
        for (const auto& r : zqtest::queryRows(
                 db.connection(), "SELECT g.name FROM " + db.table("udpgroup") + " g, " +
                                      db.table("relationship") +
                                      " r WHERE r.relation_name = 'UDP_TO_Grouping' AND "
                                      "r.source_rztid = '" + ZQSTRING(idOf(definition)) +
                                      "' AND r.target_rztid = g.rztid"))
            out.push_back(r[0]);
        return out;
    }
    std::string linkSite(ProgFunc& definition, const char* name) {
        sites.push_back(site(name, OS_LINUX));
        EXPECT_EQ(definition.insertAgentSite(sites.back().get()), 0);
        return idOf(*sites.back());
    }
    std::vector<std::unique_ptr<AgentSite>> sites;
};

// A transformer stored with the flag 0, an earlier bean class and agent
// sites: flag, bean class and description become the current ones, the
// sites are unlinked (another program keeps its link), the name, the
// program name and the parameters stay.
TEST_F(DefinitionRefresh, ATransformerGetsItsFlagAndBeanClassAndLosesItsAgentSites) {
    auto period = earlier({.name = text(nameOf(14)), .programName = "OLD.PERIODTABLE",
                           .makerDefined = 0, .orders = {1, 2}});
    auto other = earlier({.name = "another program"});
    linkSite(*period, "site a");
    linkSite(*period, "site b");
    linkSite(*other, "site c");
    ASSERT_EQ(write(F::Transformers), 0);
    auto now = sameDefinition(14, *period);
    EXPECT_EQ(now->getJQZDefined(), 1);
    EXPECT_EQ(text(now->getBeanClassName()), "GeneratePeriodTable");
    EXPECT_EQ(text(now->getShortDescription()), shipped(45107));
    EXPECT_EQ(text(now->getProgramName()), "OLD.PERIODTABLE");
    EXPECT_EQ(dataOf(*now), (Rows{"1=v1", "2=v2"}));
    EXPECT_EQ(siteLinks(*now), 0);
    EXPECT_EQ(siteLinks(*other), 1);
}

TEST_F(DefinitionRefresh, AFailedUnlinkEndsTheRun) {
    auto period = earlier({.name = text(nameOf(14)), .makerDefined = 0});
    linkSite(*period, "site a");
    ASSERT_EQ(db.refuseLinks("DELETE", "target_rztid", "agentsite", "site a"), 0);
    EXPECT_NE(write(F::Transformers), 0);
    EXPECT_EQ(siteLinks(*period), 1);
    EXPECT_EQ(count("progfunc2", "WHERE name = '" + text(nameOf(15)) + "'"), 0);
}

// An instance parameter with one blank gets the empty text, one with two
// blanks keeps them, for every transformer that is refreshed; the
// definitions' one-blank parameters too.
TEST_F(DefinitionRefresh, OneBlankBecomesEmptyTwoBlanksStay) {
    ASSERT_EQ(write(F::Transformers), 0);
    const int transformers[] = {14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26};
    std::vector<std::unique_ptr<ProgFunc>> definitions;
    std::vector<AggreFunc*> made;
    for (int n : transformers) {
        // The earlier clean-data program is known by its program name.
        definitions.push_back(std::make_unique<ProgFunc>());
        ASSERT_EQ(n == 20 ? definitions.back()->retrieveByProgramName("RZT.CLEAN")
                          : definitions.back()->retrieve(nameOf(n)),
                  0);
        setData(*definitions.back(), 5, " ");
        made.push_back(&instanceOf(*definitions.back(), ("BV0000" + std::to_string(n)).c_str()));
        setData(*made.back(), 4, "  ");
        setData(*made.back(), 5, " ");
    }
    ASSERT_EQ(write(F::Transformers), 0);
    for (std::size_t i = 0; i < std::size(transformers); ++i) {
        SCOPED_TRACE(transformers[i]);
        EXPECT_EQ(dataOf(*definitions[i])[4], "5=");
        EXPECT_EQ(dataOf(*made[i])[3], "4=  ");
        EXPECT_EQ(dataOf(*made[i])[4], "5=");
    }
}

// The target-table corrections run in the program's order and differ
// between a definition and its instances.
TEST_F(DefinitionRefresh, TargetTableTokensFollowEachProgramsCorrections) {
    ASSERT_EQ(write(F::Transformers), 0);
    auto pivot = definitionOf(24), regression = definitionOf(25), invert = definitionOf(26);
    AggreFunc& pivotStep = instanceOf(*pivot, "BV00000024");
    AggreFunc& regressionStep = instanceOf(*regression, "BV00000025");
    AggreFunc& invertStep = instanceOf(*invert, "BV00000026");
    setData(*pivot, 2, kLongTarget);
    setData(pivotStep, 2, kLongTarget);
    setData(*regression, 2, "&TTBN");
    setData(regressionStep, 1, "&TTBN");
    setData(*invert, 1, "&TTBN");
    setData(invertStep, 1, "&TTBN");
    ASSERT_EQ(write(F::Transformers), 0);
    struct Case {
        const char* what;
        UDPBaseFunc& owner;
        std::size_t index;
        std::string data;
    };
    const Case cases[] = {
        {"pivot definition: the short form", *pivot, 1, "2=&TTBN"},
        {"pivot instance: no such correction", pivotStep, 1, std::string("2=") + kLongTarget},
        {"regression definition: the long form", *regression, 1, std::string("2=") + kLongTarget},
        {"regression instance: no source correction", regressionStep, 0,
         std::string("1=") + kLongTarget},
        {"invert data definition: sources first", *invert, 0, "1=&STBNS"},
        {"invert data instance: long form, then sources", invertStep, 0, "1=&STBNS"},
    };
    for (const Case& c : cases) EXPECT_EQ(dataOf(c.owner)[c.index], c.data) << c.what;
}

// The midrange loads repair sources and target on definition and
// instances; only the insert program's definition gets the work file.
TEST_F(DefinitionRefresh, MidrangeLoadsRepairSourcesTargetAndWorkFile) {
    ASSERT_EQ(write(F::MidrangeLoads), 0);
    auto replace = definitionOf(7), insert = definitionOf(8);
    AggreFunc& insertStep = instanceOf(*insert, "BV00000008");
    for (UDPBaseFunc* owner : std::initializer_list<UDPBaseFunc*>{replace.get(), insert.get(),
                                                                 &insertStep})
        for (int order : {1, 2, 3}) setData(*owner, order, "x");
    ASSERT_EQ(write(F::MidrangeLoads), 0);
    EXPECT_EQ(dataOf(*replace), (Rows{"1=&STBNS", "2=&TTBN", "3=x"}));
    EXPECT_EQ(dataOf(*insert),
              (Rows{"1=&STBNS", "2=&TTBN", "3=QRZT/TKL&cur_edtn", "4=FLDDLM('','') RCDDLM(*ALL) "}));
    EXPECT_EQ(dataOf(insertStep)[2], "3=x");
    EXPECT_EQ(dataOf(insertStep)[0], "1=&STBNS");
}

// The insert program stored under its earlier program name takes the
// current one and keeps its row, parameters and instances.
TEST_F(DefinitionRefresh, TheEarlierLoadInsertNameIsReplaced) {
    auto old = earlier({.name = "Earlier load insert", .programName = "zqploadi.exe",
                        .makerDefined = 0, .orders = {1, 2, 3}});
    const std::unique_ptr<UDPGrouping> mine = group("my programs");
    ASSERT_EQ(old->setUDPGrouping(mine.get()), 0);
    AggreFunc& step = instanceOf(*old, "BV00000001");
    ASSERT_EQ(write(F::MidrangeLoads), 0);
    auto now = sameDefinition(8, *old);
    EXPECT_EQ(text(now->getProgramName()), "QRZT/ZQPLOADI");
    EXPECT_EQ(text(now->getShortDescription()), shipped(45368));
    EXPECT_EQ(text(now->getBeanClassName()), "HUVEKLoadInsert");
    EXPECT_EQ(now->getJQZDefined(), 1);
    EXPECT_EQ(groupsOf(*now), Rows{"my programs"});
    EXPECT_EQ(dataOf(*now), (Rows{"1=&STBNS", "2=&TTBN", "3=QRZT/TKL&cur_edtn"}));
    EXPECT_EQ(dataOf(step), (Rows{"1=&STBNS", "2=&TTBN", "3=v3"}));
    EXPECT_EQ(count("progfunc2", "WHERE programName = 'QRZT/ZQPLOADI' AND uniqueKey = 'ProgFunc'"), 1);
}

// Only a definition in the group named like the run's type-5 group moves
// to the type-1 group.
TEST_F(DefinitionRefresh, TheLoadInsertLeavesOnlyTheOldProgramsGroup) {
    struct Case {
        const char* what;
        UDPGrouping* in;
        Rows groups;
    };
    const std::unique_ptr<UDPGrouping> mine = group("my programs");
    const std::string oldPrograms = text(groups.byType(KVT_OLD_KVTPROGRAMS)->getName());
    const std::string midrange = text(groups.byType(KVTJWV_UDPGROUP)->getName());
    const Case cases[] = {
        {"the type-5 group", groups.byType(KVT_OLD_KVTPROGRAMS), {midrange}},
        {"another group", mine.get(), {"my programs"}},
        {"no group", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto load = earlier({.name = "Load insert", .programName = "QRZT/ZQPLOADI"});
        if (c.in) {
            ASSERT_EQ(load->setUDPGrouping(c.in), 0);
        }
        ASSERT_EQ(write(F::MidrangeLoads), 0);
        EXPECT_EQ(groupsOf(*sameDefinition(8, *load)), c.groups);
        DIRId id = load->getDIRId();
        ASSERT_EQ(ProgFunc::destroyId(id, true), 0);  // the next case has its own
    }
}

// Found by bean class, a host utility only takes the current texts; found
// by display name only, without parameters, it gets bean class, program
// name, description and the current list. The duplicate of row 5 is left
// as it is.
TEST_F(DefinitionRefresh, HostUtilitiesByBeanClassOrByDisplayName) {
    auto runstats = earlier({.name = "Earlier statistics utility", .programName = "OLD",
                             .beanClass = "KVTWGXRunstats", .orders = {1, 2}});
    auto reorg = earlier({.name = text(nameOf(4)), .programName = "OLD", .beanClass = "OldReorg"});
    auto utility = earlier({.name = text(nameOf(5)), .beanClass = "OldUtility"});
    ASSERT_EQ(write(F::HostUtilities), 0);
    auto nowRunstats = sameDefinition(3, *runstats);
    EXPECT_EQ(text(nowRunstats->getShortDescription()), shipped(45418));
    EXPECT_EQ(text(nowRunstats->getProgramName()), "OLD");
    EXPECT_EQ(dataOf(*nowRunstats), (Rows{"1=v1", "2=v2"}));
    auto nowReorg = sameDefinition(4, *reorg);
    EXPECT_EQ(text(nowReorg->getBeanClassName()), "KVTWGXReorg");
    EXPECT_EQ(text(nowReorg->getProgramName()), "SYSPROC.MEDRAXUL");
    EXPECT_EQ(text(nowReorg->getShortDescription()), shipped(45420));
    EXPECT_EQ(linksOf(*nowReorg), 41);
    EXPECT_EQ(text(sameDefinition(5, *utility)->getBeanClassName()), "OldUtility");
    EXPECT_EQ(count("progfunc2"), 4);
}

// A script keeps its row and gets the bean class and the row's type.
TEST_F(DefinitionRefresh, AScriptGetsItsBeanClassAndType) {
    auto runstats = earlier({.name = text(nameOf(10)), .beanClass = "OldScript"});
    ASSERT_EQ(runstats->setProgTypeObj(types[4].get()), 0);  // program number 8
    auto reorg = earlier({.name = text(nameOf(11)), .beanClass = "KVTXJWReorg"});
    ASSERT_EQ(write(F::DatabaseScripts), 0);
    auto now = sameDefinition(10, *runstats);
    EXPECT_EQ(text(now->getBeanClassName()), "KVTXJWRunstats");
    ZQRC rc;
    EXPECT_EQ(now->getProgType(rc), 9);
    EXPECT_EQ(links("UDP_TO_ProgType", idOf(*now)), 1);
    EXPECT_EQ(sameDefinition(11, *reorg)->getProgType(rc), 9);  // it had none
}

// The earlier clean-data program, found by its program name: current
// texts and flag, the type-5 group alone, no agent site, repaired
// parameters, and no second definition.
TEST_F(DefinitionRefresh, TheEarlierCleanDataProgramIsFoundByProgramName) {
    auto clean = earlier({.name = "Earlier clean", .programName = "RZT.CLEAN",
                          .beanClass = "Old", .makerDefined = 0, .orders = {1, 5}});
    const std::unique_ptr<UDPGrouping> mine = group("my programs");
    ASSERT_EQ(clean->setUDPGrouping(mine.get()), 0);
    linkSite(*clean, "site a");
    linkSite(*clean, "site b");
    AggreFunc& step = instanceOf(*clean, "BV00000020");
    setData(step, 5, " ");
    ASSERT_EQ(write(F::Transformers), 0);
    auto now = sameDefinition(20, *clean);
    EXPECT_EQ(text(now->getShortDescription()), shipped(45120));
    EXPECT_EQ(text(now->getBeanClassName()), "TKLv72CleanData");
    EXPECT_EQ(now->getJQZDefined(), 1);
    EXPECT_EQ(groupsOf(*now), Rows{text(groups.byType(KVT_OLD_KVTPROGRAMS)->getName())});
    EXPECT_EQ(siteLinks(*now), 0);
    EXPECT_EQ(dataOf(*now), (Rows{"1=&STBNS", "5=v5"}));
    EXPECT_EQ(dataOf(step), (Rows{"1=&STBNS", "5="}));
    EXPECT_EQ(count("progfunc2", "WHERE programName = 'RZT.CLEAN' AND uniqueKey = 'ProgFunc'"), 1);
}

// The chi-square instance's output table parameter "S.T": the step gets
// the first table of that qualified name as its program-managed output
// table when it has none; the parameter becomes "&UDPMPUTS" in any case.
struct OutputTableCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> tables;  // source, table
    bool managedAlready;
    std::vector<std::string> managed;  // the step's tables afterwards
};

class DefinitionRefreshOutputTable : public DefinitionRefresh,
                                     public testing::WithParamInterface<OutputTableCase> {
protected:
    std::vector<std::string> managedTables(BusinessView& step) {
        std::vector<std::string> out;
        DataResource table;
        DIRId id = step.getDIRId();
        for (ZQRC rc = table.listFirstUDPManaged(id); rc == 0; rc = table.listNext())
            out.push_back(text(table.getName()));
        return out;
    }
};

TEST_P(DefinitionRefreshOutputTable, TheStepGetsTheNamedTable) {
    const OutputTableCase& c = GetParam();
    ASSERT_EQ(write(F::Transformers), 0);
    auto chiSquare = definitionOf(19);
    AggreFunc& instance = instanceOf(*chiSquare, "BV00000019");
    setData(instance, 9, "S.T");
    for (const auto& [source, table] : c.tables) sourceWithTable(source, table);
    if (c.managedAlready) {
        sourceWithTable("Z", "X.Y");
        DataResource xy;
        ASSERT_EQ(xy.listFirstIR("Z"), 0);
        ASSERT_EQ(steps.back()->insertUDPManagedDR(&xy), 0);
    }
    ASSERT_EQ(write(F::Transformers), 0);
    EXPECT_EQ(dataOf(instance)[8], "9=&UDPMPUTS");
    EXPECT_EQ(managedTables(*steps.back()), c.managed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionRefreshOutputTable,
    testing::Values(
        OutputTableCase{"a later source lists S.T", {{"A", "S.U"}, {"B", "T"}, {"C", "S.T"}},
                        false, {"S.T"}},
        OutputTableCase{"no source lists S.T", {{"A", "S.U"}, {"B", "T"}}, false, {}},
        OutputTableCase{"the step has a managed table", {{"C", "S.T"}}, true, {"X.Y"}}),
    [](const testing::TestParamInfo<OutputTableCase>& info) {
        return std::to_string(info.index);
    });

}  // namespace
