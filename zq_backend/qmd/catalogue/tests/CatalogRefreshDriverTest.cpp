// The catalogue run createZQPs: a fresh control database gets the whole
// catalogue (compared whole with its golden file); a second run corrects
// only the file group's icon and a third changes nothing; an older
// catalogue is brought to the current one in one run; the ends of a run
// (no default agent site, a missing program type, a failing creator).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cataloguerefresh.h"
#include "cataloguetesting.h"
#include "golden.h"
#include "grouptesting.h"
#include "qmdfailure.h"

namespace {

using cattest::shipped;
using drivertest::Earlier;
using progtest::idOf;
using progtest::text;
using Rows = std::vector<std::string>;

// Lines of a not in b.
Rows without(const Rows& a, const Rows& b) {
    Rows sa = a, sb = b, out;
    std::sort(sa.begin(), sa.end());
    std::sort(sb.begin(), sb.end());
    std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(out));
    return out;
}

class CatalogRefreshDriver : public grouptest::GroupCatalogue {
protected:
    // The default objects, without the groups: the run makes them.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(storeDefaultObjects()); }

    static ZQRC refresh() { return createZQPs("not read", "RZT"); }

    // The groups in the order made, the types by number, the definitions
    // with their parameters and links; no ids or stamps.
    Rows dump() {
        Rows out;
        for (const auto& g :
             zqtest::queryRows(db.connection(),
                               "SELECT name, short_description, JQZDefined, icon, groupType, "
                               "orderNo FROM " +
                                   db.table("udpgroup") + " ORDER BY rztid"))
            out.push_back("group|" + g[0] + "|" + g[1] + "|" + g[2] + "|" + g[3] + "|" + g[4] +
                          "|" + g[5]);
        for (const auto& t :
             zqtest::queryRows(db.connection(), "SELECT progNum, programType, delimiter FROM " +
                                                    db.table("progtype") + " ORDER BY progNum"))
            out.push_back("type|" + t[0] + "|" + t[1] + "|" + t[2]);
        for (std::string& line : definitions()) out.push_back(std::move(line));
        return out;
    }
    long long definitionCount() { return count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"); }
    std::unique_ptr<UDPGrouping> typedGroup(const std::string& name, gType type, const char* icon) {
        auto made = group(name.c_str());
        EXPECT_EQ(made->setGroupType(type), 0);
        EXPECT_EQ(made->setIcon(icon), 0);
        EXPECT_EQ(made->update(), 0);
        return made;
    }
};

TEST_F(CatalogRefreshDriver, AFreshControlDatabaseGetsTheWholeCatalogue) {
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(count("udpgroup"), 17);
    EXPECT_EQ(definitionCount(), 57);
    EXPECT_EQ(dump(), golden::lines("catalogue.txt"));
}

// The second run stores only the file group's corrected icon; the third
// leaves everything as the second left it.
TEST_F(CatalogRefreshDriver, ASecondRunCorrectsTheFileGroupIconAndAThirdChangesNothing) {
    ASSERT_EQ(refresh(), 0);
    const Rows first = dump();
    const Rows firstRows = cattest::storedRows(db, {"progparm", "relationship"});
    ASSERT_EQ(refresh(), 0);
    const Rows second = dump();
    const std::string files = "group|" + shipped(45279) + "||1|";
    EXPECT_EQ(without(first, second), (Rows{files + "330|7|5"}));
    EXPECT_EQ(without(second, first), (Rows{files + "320|7|5"}));
    EXPECT_EQ(cattest::storedRows(db, {"progparm", "relationship"}), firstRows);
    const Rows secondCatalogue = catalogue();
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(dump(), second);
    EXPECT_EQ(catalogue(), secondCatalogue);
}

// A catalogue as earlier releases left it becomes the current one in one
// run, the step program instances with it; a further run changes nothing.
TEST_F(CatalogRefreshDriver, AnOlderCatalogueIsBroughtUpToDateInOneRun) {
    auto kwbGroup = typedGroup("KVT for KWB", USERDEFINED_GROUP, "1");
    auto hidden = typedGroup("Hidden", USERDEFINED_GROUP, "1");
    auto fileGroup = typedGroup(shipped(45279), FILE_GROUP, "330");
    auto loadr = earlier({.name = "old load", .programName = "zqploadr.exe"});
    auto ldpr =
        earlier({.name = "old partitioned load", .programName = "zqldpr", .orders = {1, 2}});
    auto export1 =
        earlier({.name = "old export", .programName = "zqpexpt1.exe", .orders = {1, 2, 3, 4, 5}});
    setData(*export1, 5, "&STMT");
    AggreFunc& exportStep = instanceWithSelect(*export1, "export step", "SELECT \"X\" FROM T");
    auto copy = earlier(
        {.name = shipped(45131), .programName = "zqprcpy.exe", .orders = {1, 2, 3, 4, 5, 6}});
    AggreFunc& copyStep = instanceOf(*copy, "STEPCOPY01");
    auto outline = earlier(
        {.name = "old outline sync", .programName = "BXWNXOLU", .orders = {1, 2, 3, 4, 5, 6, 7}});
    AggreFunc& outlineStep1 = instanceOf(*outline, "STEPOUTL01");
    AggreFunc& outlineStep2 = instanceOf(*outline, "STEPOUTL02");
    auto olap = earlier(
        {.name = "old free text load", .programName = "essdata1", .orders = {1, 2, 3, 4, 5, 6}});
    auto export2 = earlier({.name = shipped(45200), .programName = "zqpexpt2"});
    ASSERT_EQ(export2->setUDPGrouping(kwbGroup.get()), 0);
    auto period =
        earlier({.name = text(nameOf(14)), .programName = "RZT.PERIODTABLE", .makerDefined = 0});
    auto elsewhere = site("transformer site", OS_LINUX);
    ASSERT_EQ(period->insertAgentSite(elsewhere.get()), 0);

    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(count("udpgroup"), 17);
    EXPECT_EQ(definitionCount(), 57);
    EXPECT_EQ(count("udpgroup", "WHERE name IN ('KVT for KWB', 'Hidden')"), 0);
    EXPECT_EQ(text(fileGroup->getIcon()), "330");  // the object read before; the row:
    EXPECT_EQ(count("udpgroup", "WHERE icon = '320' AND groupType = 7"), 1);
    EXPECT_EQ(idOf(*programNamed("zqploadr")), idOf(*loadr));
    EXPECT_EQ(idOf(*programNamed("zqpldpr")), idOf(*ldpr));
    EXPECT_EQ(text(parmOf(*programNamed("zqpexpt1"), 5).getParmData()), "");
    EXPECT_EQ(text(parmOf(exportStep, 5).getParmData()), "\"SELECT \\\"X\\\" FROM T\"");
    EXPECT_EQ(dataOf(copyStep).back(), "7=1");
    EXPECT_EQ(dataOf(*programNamed("zqprcpy")).back(), "7=1");
    const Rows layout = parmsOf(*programNamed("BXWNXOLN"));
    ASSERT_EQ(layout.size(), 11u);
    EXPECT_EQ(layout[2], "3|OLAP_OUTLINES|OLAP_OUTLINES||CHARACTER");
    EXPECT_EQ(parmsOf(outlineStep1), layout);
    EXPECT_EQ(parmsOf(outlineStep2), layout);
    EXPECT_EQ(valueColumns(*olap, 6), "||1");
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", *export2, *fileGroup), 1);
    EXPECT_EQ(programNamed("RZT.PERIODTABLE")->getJQZDefined(), 1);
    EXPECT_EQ(links("UDP_TO_AgentSite", idOf(*period)), 0);

    const Rows upgraded = dump();
    const Rows upgradedRows = catalogue();
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(dump(), upgraded);
    EXPECT_EQ(catalogue(), upgradedRows);
}

TEST_F(CatalogRefreshDriver, WithoutADefaultAgentSiteNoProgramIsLinkedToOne) {
    ASSERT_EQ(db.exec("UPDATE " + db.table("agentsite") + " SET ZQdefault = 0"), 0);
    ASSERT_EQ(refresh(), 0);
    EXPECT_EQ(definitionCount(), 57);
    EXPECT_EQ(links("UDP_TO_AgentSite"), 0);
}

// A missing program type 11 ends the run after the SAP program.
TEST_F(CatalogRefreshDriver, AMissingProgramTypeEndsTheRunWith3142) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("progtype") + " WHERE progNum = 11"), 0);
    EXPECT_EQ(refresh(), qmd::kNotFound);
    EXPECT_EQ(count("udpgroup"), 15);
    EXPECT_EQ(definitionCount(), 1);
    EXPECT_EQ(text(programNamed("sapdextr")->getName()), text(nameOf(1)));
}

// A failing metadata creator ends the run with its code: what came before
// it stays, the file and Quillmarsh creators are not called.
TEST_F(CatalogRefreshDriver, AFailingCreatorEndsTheRunAndKeepsWhatCameBefore) {
    ASSERT_EQ(db.refuseInserts("progfunc2", "name", shipped(45206).c_str()), 0);
    const ZQRC rc = refresh();
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetSecondaryCode(), -803);
    for (const char* stored : {"sapdextr", "RZT.INVERTDATA", "zqpreorg", "esscalc2"})
        EXPECT_EQ(count("progfunc2", "WHERE programName = '" + std::string(stored) + "'"), 1)
            << stored;
    EXPECT_EQ(count("progfunc2", "WHERE name = 'Publish Data Warehouse objects to Wyncombe.'"), 1);
    EXPECT_EQ(count("progfunc2", "WHERE programName IN ('BXWNXOLN', 'zqprcpy', 'qxtmuload')"), 0);
}

}  // namespace
