// The list family of program definitions over a small fixture: two groups,
// agent sites that serve one or both of a step's resources, a stored
// procedure and the left-out programs.
#include <algorithm>
#include <string>
#include <vector>

#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::idOf;
using progtest::text;

using Names = std::vector<std::string>;

// Stores a small net of definitions, groups, sites and resource links, then compares the names
// that the list queries give. An opening call loads the first row into the ProgFunc itself, and
// listNext loads the following ones into the same object until kNotFound ends the list; names()
// walks this path. An object has one open list at a time, and asking on after the end gives
// kNoListing.
class ProgFuncQueries : public progtest::ProgramDatabase {
protected:
    // Sites: both serves resources A and B, onlyA and onlyB one each.
    // Programs (group, sites):
    //   reporter  g1  both          loader  g1  onlyA
    //   mixer     g2  onlyA, onlyB  zqpnotes g1 both (left out)
    //   proc      g2  both, of the stored-procedure type, linked to A
    //   plain     no group, no site, no type
    void SetUp() override {
        // Groups, sites and the type come before the programs, since program() and setProgTypeObj
        // link to them.
        g1 = group("g1");
        g2 = group("g2");
        both = site("both", OS_LINUX);
        onlyA = site("onlyA", OS_LINUX);
        onlyB = site("onlyB", OS_LINUX);
        // The resources are bare ids: the fixture makes no resource object, and the relation rows
        // are all that the queries get.
        a.setValue("IRA0000001");
        b.setValue("IRB0000001");
        relate("IR_TO_AgentSite", both->getDIRId(), a);
        relate("IR_TO_AgentSite", both->getDIRId(), b);
        relate("IR_TO_AgentSite", onlyA->getDIRId(), a);
        relate("IR_TO_AgentSite", onlyB->getDIRId(), b);
        storedProc = type("stored procedure", kStoredProcedureKind);
        program("reporter", g1.get(), {both.get()});
        program("loader", g1.get(), {onlyA.get()});
        program("mixer", g2.get(), {onlyA.get(), onlyB.get()});
        program("zqpnotes", g1.get(), {both.get()});
        ProgFunc& proc = program("proc", g2.get(), {both.get()});
        ASSERT_EQ(proc.setProgTypeObj(storedProc.get()), 0);
        relate("UDP_TO_IR", proc.getDIRId(), a);
        program("plain", nullptr, {});
    }

    // The checks are EXPECT because ASSERT needs a function that returns void. The returned
    // reference stays good when more programs are added: the vector holds pointers, so its growth
    // does not move the definitions.
    ProgFunc& program(const char* programName, UDPGrouping* g, std::vector<AgentSite*> sites) {
        programs.push_back(std::make_unique<ProgFunc>());
        ProgFunc& p = *programs.back();
        makeDefinition(p, programName);
        EXPECT_EQ(p.setProgramName(programName), 0);
        // The program name is set after makeDefinition has stored the row, so it takes an update
        // to reach the table.
        EXPECT_EQ(p.update(), 0);
        if (g) {
            EXPECT_EQ(p.setUDPGrouping(g), 0);
        }
        for (AgentSite* s : sites) EXPECT_EQ(p.insertAgentSite(s), 0);
        return p;
    }

    // The names the list gives from its opening on; the list ends with 3142.
    static Names names(ProgFunc& p, ZQRC first) {
        // The caller opens the list while building the arguments, so first already tells whether p
        // holds a row. Each name is copied before listNext overwrites p. An opening that gives
        // kNotFound yields an empty list and still passes the check.
        Names listed;
        ZQRC rc = first;
        for (; rc == 0; rc = p.listNext()) listed.push_back(text(p.getName()));
        EXPECT_EQ(rc, qmd::kNotFound) << progtest::everything(rc);
        return listed;
    }

    std::unique_ptr<UDPGrouping> g1, g2;
    std::unique_ptr<AgentSite> both, onlyA, onlyB;
    std::unique_ptr<ProgType> storedProc;
    std::vector<std::unique_ptr<ProgFunc>> programs;
    DIRId a, b;
};

TEST_F(ProgFuncQueries, EveryDefinitionByNameAndNoInstance) {
    // The row is written by SQL with the key of a program instance instead of "ProgFunc". Its name
    // "aaa" would sort first, so it would show at once if the list took it in.
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("progfunc2") +
                      " (rztid, updated_by, update_ts, name, short_description, programName,"
                      " funcName, uniqueKey, contact, userid, VBForm, JQZDefined, beanClassName)"
                      " VALUES ('I000000001', 'u', CURRENT_TIMESTAMP, 'aaa', '', 'x', '',"
                      " 'S000000001AggreFunc', '', '', '', 0, '')"),
              0);
    ProgFunc p;
    EXPECT_EQ(names(p, p.listFirst()),
              (Names{"loader", "mixer", "plain", "proc", "reporter", "zqpnotes"}));
    EXPECT_EQ(p.listNext(), qmd::kNoListing);
}

TEST_F(ProgFuncQueries, BothResourcesNeedOneSiteThatServesBoth) {
    ProgFunc p;
    const Names expected{"proc", "reporter", "zqpnotes"};  // not mixer: no one site serves both
    EXPECT_EQ(names(p, p.listFirstBySIRTIR(a, b)), expected);
    EXPECT_EQ(names(p, p.listFirstBySIRTIR(b, a)), expected);
    // The single lists do contain mixer, which reaches A through onlyA and B through onlyB.
    // "plain" has no site and is in neither.
    EXPECT_EQ(names(p, p.listFirstBySIR(a)),
              (Names{"loader", "mixer", "proc", "reporter", "zqpnotes"}));
    EXPECT_EQ(names(p, p.listFirstBySIR(b)), (Names{"mixer", "proc", "reporter", "zqpnotes"}));
}

TEST_F(ProgFuncQueries, GroupListsAndTheirSiteForms) {
    DIRId group1 = g1->getDIRId(), group2 = g2->getDIRId();
    ProgFunc p;
    EXPECT_EQ(names(p, p.listFirstByGrp(group1)), (Names{"loader", "reporter", "zqpnotes"}));
    // "loader" drops out here because its one site, onlyA, serves only A. With A as the resource
    // it is back.
    EXPECT_EQ(names(p, p.listFirstByGrpTIR(group1, b)), (Names{"reporter", "zqpnotes"}));
    EXPECT_EQ(names(p, p.listFirstByGrpSIR(group1, b)), (Names{"reporter", "zqpnotes"}));
    EXPECT_EQ(names(p, p.listFirstByGrpTIR(group1, a)),
              (Names{"loader", "reporter", "zqpnotes"}));
    EXPECT_EQ(names(p, p.listFirstByGrpTIRSIR(group2, b, a)), Names{"proc"});
    EXPECT_EQ(names(p, p.listFirstByGrpTIRSIR(group2, a, b)), Names{"proc"});
    // This list follows the direct link UDP_TO_IR and not the sites. Four other programs reach A
    // through a site, but proc alone is linked to it.
    EXPECT_EQ(names(p, p.listFirstByIR(a)), Names{"proc"});
}

TEST_F(ProgFuncQueries, TheAgentAndExclusionListsLeaveOutTheirPrograms) {
    DIRId site = both->getDIRId();
    ProgFunc p;
    // Three programs run on this site, and zqpnotes is left out. The exclusion list below leaves
    // out proc as well but keeps plain, so it needs neither a site nor a type.
    EXPECT_EQ(names(p, p.listFirstByAgent(site)), (Names{"proc", "reporter"}));
    Names excluded = names(p, p.listFirstExclude());  // in the database's order
    std::sort(excluded.begin(), excluded.end());
    EXPECT_EQ(excluded, (Names{"loader", "mixer", "plain", "reporter"}));
}

TEST_F(ProgFuncQueries, AnEmptyListIs3142AndLeavesNoListOpen) {
    auto empty = group("empty");
    DIRId id = empty->getDIRId();
    ProgFunc p;
    // The name of the asking object goes into the second token of the failure, so it is set to
    // something that can be recognised.
    ASSERT_EQ(p.setName("asking"), 0);
    const ZQRC rc = p.listFirstByGrp(id);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "ProgFunc");
    EXPECT_EQ(text(rc.token(1)), "asking");
    EXPECT_EQ(text(rc.GetMethodName()), "ProgFunc::listFirstByGrp");
    EXPECT_EQ(p.isValid(), 0);
    EXPECT_EQ(p.listNext(), qmd::kNoListing);
}

TEST_F(ProgFuncQueries, TheEndOfAListHasNoTokensAndANewListReplacesAnOpenOne) {
    DIRId group1 = g1->getDIRId();
    ProgFunc p;
    // Three rows match the group and only the first has been read. Opening the second list drops
    // the rest, otherwise names() would go on to reporter and zqpnotes.
    ASSERT_EQ(p.listFirstByGrp(group1), 0);
    EXPECT_EQ(names(p, p.listFirstByIR(a)), Names{"proc"});  // the group's rows are gone
    ASSERT_EQ(p.listFirstByIR(a), 0);
    const ZQRC end = p.listNext();
    EXPECT_EQ(end, qmd::kNotFound);
    // An opening that finds nothing fills the tokens with class and name; running off the end
    // gives the same code with empty tokens.
    EXPECT_EQ(text(end.token(0)), "");
    EXPECT_EQ(text(end.GetMethodName()), "ProgFunc::ListNext");
    EXPECT_EQ(p.listNext(), qmd::kNoListing);
}

TEST_F(ProgFuncQueries, RelationsAndTheLongDescriptionAreReadAgainForEachRow) {
    // programs[0] is reporter, the first one made in SetUp.
    programs[0]->setLongDescription("about the reporter");
    ASSERT_EQ(programs[0]->update(), 0);
    DIRId site = both->getDIRId();
    ProgFunc p;
    ASSERT_EQ(p.listFirstByAgent(site), 0);  // proc
    ZQRC rc;
    // Group, type and description are read on the proc row first, so that values kept from it
    // would show after listNext. The next row has another group, no type and a description of its
    // own.
    ASSERT_NE(p.getUDPGrouping(rc), nullptr);
    EXPECT_EQ(text(p.getUDPGrouping(rc)->getName()), "g2");
    EXPECT_EQ(p.getProgType(rc), kStoredProcedureKind);
    EXPECT_EQ(text(p.getLongDescription(rc)), "");
    ASSERT_EQ(p.listNext(), 0);  // reporter
    EXPECT_EQ(text(p.getUDPGrouping(rc)->getName()), "g1");
    EXPECT_EQ(p.getProgType(rc), PROG_NOTSET);
    EXPECT_EQ(text(p.getLongDescription(rc)), "about the reporter");
}

}  // namespace
