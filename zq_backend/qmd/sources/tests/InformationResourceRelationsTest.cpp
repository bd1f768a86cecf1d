// The tables, agent sites and security groups of a source or target: the
// collections, the links made and removed, and a table moved to another
// definition with the steps that use it.
#include <gtest/gtest.h>

#include <string>

#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

using InformationResourceRelations = DRDatabase;

TEST_F(InformationResourceRelations, AccessorsAnswerOnlyForAStoredDefinitionAndClearTheCallersCode) {
    InformationResource unstored;
    // The name is set although the definition is never created, because the failure carries it as
    // token 1.
    ASSERT_EQ(unstored.setName("NEW"), 0);
    ZQRC rc;
    EXPECT_EQ(unstored.getAgentSiteList(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::getAgentSiteList");
    EXPECT_EQ(text(rc.token(1)), "NEW");
    EXPECT_EQ(unstored.getSecurityGroupSourceList(rc), nullptr);
    EXPECT_EQ(unstored.getSecurityGroupTargetList(rc), nullptr);
    EXPECT_EQ(unstored.getBlackOutPeriodList(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);

    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    // A failure is put into rc on purpose. The accessor has to reset it, or a caller who reuses
    // one variable would take an old failure for a new one.
    rc = qmd::failure(qmd::kNotFound, "TEST");
    EXPECT_NE(source->getAgentSiteList(rc), nullptr);
    EXPECT_EQ(rc, 0) << "a failure the caller left is cleared";
    EXPECT_NE(source->getSecurityGroupSourceList(rc), nullptr);
    EXPECT_NE(source->getSecurityGroupTargetList(rc), nullptr);
    rc = qmd::failure(qmd::kNotFound, "TEST");
    // This list is a null pointer even for a stored definition, with a code of 0. Callers must
    // judge success by the code here and check the pointer before using it.
    EXPECT_EQ(source->getBlackOutPeriodList(rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(source->sync_getAgentSiteList(rc), nullptr);
    EXPECT_EQ(rc, 0);
}

TEST_F(InformationResourceRelations, AGroupIsLinkedPerAccessKindOnceAndUnlinkedAlone) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    auto g = group("G");
    // The same group is linked once for source access and once for target access. Each kind has
    // its own link table, so the second call is no duplicate of the first.
    ASSERT_EQ(source->addSourceSecurityGroup(g.get()), 0);
    ASSERT_EQ(source->addTargetSecurityGroup(g.get()), 0);
    EXPECT_EQ(links("IR_TO_SecGR_Rel", idOf(*source), idOf(*g)), 1);
    EXPECT_EQ(links("IR_TO_SecGrTar_Rel", idOf(*source), idOf(*g)), 1);
    // Linking again for the same access kind is refused and the count stays at 1. Removing is more
    // lenient: a second removal returns 0, so callers need not check first whether the link
    // exists.
    EXPECT_EQ(source->addSourceSecurityGroup(g.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(links("IR_TO_SecGR_Rel"), 1);
    ASSERT_EQ(source->removeSourceSecurityGroup(g.get()), 0);
    EXPECT_EQ(links("IR_TO_SecGR_Rel"), 0);
    EXPECT_EQ(links("IR_TO_SecGrTar_Rel"), 1) << "target access stays";
    EXPECT_EQ(source->removeSourceSecurityGroup(g.get()), 0) << "a missing link is no failure";
    ASSERT_EQ(source->removeTargetSecurityGroup(g.get()), 0);
    EXPECT_EQ(links("IR_TO_SecGrTar_Rel"), 0);
}

TEST_F(InformationResourceRelations, LinksRefuseAnUnstoredSideAndNoObject) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    SecurityGroup unstoredGroup;
    ASSERT_EQ(unstoredGroup.setName("LOOSE"), 0);
    InformationResource unstored;
    ASSERT_EQ(unstored.setName("NEW"), 0);
    auto g = group("G");
    auto s = site("SITE");
    // The calls run while this table is being filled, from top to bottom, so all of them are done
    // before the loop compares anything. A null object gives kNullObject and an unstored side
    // kNotStored. The method texts are compared exactly, with uneven spellings such as
    // "InformationResrc::addAgentSite" and "removeaAgentSite", and changing one breaks whoever
    // matches on it.
    const struct {
        const char* what;
        ZQRC rc;
        int code;
        const char* method;
    } cases[] = {
        {"unstored group", source->addSourceSecurityGroup(&unstoredGroup), qmd::kNotStored,
         "InformationResource::addSourceSecurityGroup"},
        {"unstored group", source->removeTargetSecurityGroup(&unstoredGroup), qmd::kNotStored,
         "InformationResource::removeTargetSecurityGroup"},
        {"unstored definition", unstored.addTargetSecurityGroup(g.get()), qmd::kNotStored,
         "InformationResource::addTargetSecurityGroup"},
        {"unstored definition", unstored.addAgentSite(s.get()), qmd::kNotStored, "InformationResrc::addAgentSite"},
        {"unstored definition", unstored.removeAgentSite(s.get()), qmd::kNotStored,
         "InformationResource::removeaAgentSite"},
        {"no group", source->addSourceSecurityGroup(nullptr), qmd::kNullObject,
         "InformationResource::addSourceSecurityGroup"},
        {"no group", source->removeTargetSecurityGroup(nullptr), qmd::kNullObject,
         "InformationResource::removeTargetSecurityGroup"},
        {"no site", source->addAgentSite(nullptr), qmd::kNullObject, "InformationResource::addAgentSite"},
        {"no site", source->removeAgentSite(nullptr), qmd::kNullObject, "InformationResource::removeAgentSite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.method);
        EXPECT_EQ(c.rc, c.code);
        EXPECT_EQ(text(c.rc.GetMethodName()), c.method);
        EXPECT_EQ(text(c.rc.token(0)), "InformationResource");
    }
    // The sum over the three link tables is 0 only if none of the refused calls left a row behind.
    EXPECT_EQ(links("IR_TO_SecGR_Rel") + links("IR_TO_SecGrTar_Rel") + links("IR_TO_AgentSite"), 0);
}

TEST_F(InformationResourceRelations, AnAgentSiteStaysWhileAStepOverTheTablesRunsOnIt) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    auto other = owner("OTHER", IR_DBTYPE_KVT_FAMILY);
    DataResource mine, theirs;
    makeTable(*source, mine, "S.MINE");
    makeTable(*other, theirs, "S.THEIRS");
    auto busy = site("BUSY");
    auto idle = site("IDLE");
    for (AgentSite* s : {busy.get(), idle.get()}) ASSERT_EQ(source->addAgentSite(s), 0);
    EXPECT_EQ(links("IR_TO_AgentSite", idOf(*busy), idOf(*source)), 1) << "the site is the row's source";
    writeStep("B000000001", "Development");
    writeStep("B000000002", "Development");
    // The first step runs on BUSY and writes S.MINE, a table of SRC. The second runs on IDLE but
    // reads S.THEIRS, which belongs to OTHER. Only the first ties a site to the tables of SRC, so
    // only BUSY must be kept.
    relate("BV_TO_AgentSite", idOf(*busy), "B000000001");
    relate("BV_TO_Output_DR", "B000000001", idOf(mine));
    relate("BV_TO_AgentSite", idOf(*idle), "B000000002");
    relate("BV_TO_Input_DR", "B000000002", idOf(theirs));  // another definition's table

    const ZQRC rc = source->removeAgentSite(busy.get());
    EXPECT_EQ(rc, qmd::kAgentSiteRunsSteps);
    // The method reported is the inner check that found the step, while the comment text names the
    // removeAgentSite call that led to it. Both are needed to follow the failure back.
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::checkAgentSourceUsed");
    EXPECT_EQ(text(rc.token(0)), "SRC");
    EXPECT_EQ(text(rc.token(1)), "BUSY");
    EXPECT_NE(text(rc.GetComment()).find("InformationResource::removeAgentSite"), std::string::npos);
    EXPECT_EQ(links("IR_TO_AgentSite", idOf(*busy)), 1);
    // IDLE can go although a step still runs on it, because that step uses no table of this
    // definition.
    EXPECT_EQ(source->removeAgentSite(idle.get()), 0);
    EXPECT_EQ(links("IR_TO_AgentSite", idOf(*idle)), 0);
}

using InformationResourceRelationsMove = drtest::MoveDatabase;

TEST_F(InformationResourceRelationsMove, TheTableItsColumnsAndTheStepsThatUseItFollowTheNewOwner) {
    DataResource moving;
    // The table is loaded through its present owner, since moveDataResource is called on that
    // owner and refuses a table that is not its own.
    ASSERT_EQ(from->retrieveDataResource("S.T", &moving), 0);
    ASSERT_EQ(from->moveDataResource(&moving, to.get()), 0);
    // The owner's name is kept in the table's row and again with its columns, besides the link
    // between the two objects. A move has to change all of these together, or they would name
    // different owners.
    EXPECT_EQ(column(table, "IRName"), "TO");
    EXPECT_EQ(columnsOwnedBy("TO"), 1);
    EXPECT_EQ(links("IR_TO_DR_Rel", idOf(*from), idOf(table)), 0);
    EXPECT_EQ(links("IR_TO_DR_Rel", idOf(*to), idOf(table)), 1);
    // The step that reads the table gets the new owner as its source, and the step that writes it
    // gets it as its target. The third step uses the other table and keeps FROM.
    EXPECT_EQ(links("BV_TO_SourceIR", "B000000001", idOf(*to)), 1) << "the reader's source";
    EXPECT_EQ(links("BV_TO_TargetIR", "B000000002", idOf(*to)), 1) << "the writer's target";
    EXPECT_EQ(links("BV_TO_SourceIR", "B000000003", idOf(*from)), 1) << "a step of the other table stays";
    ZQRC rc;
    // Both objects were in memory before the move, so the lists must show the new state too: the
    // moved table under TO and the one that stayed under FROM.
    EXPECT_EQ(to->getDataResourceList(rc)->entries(rc), 1);
    EXPECT_EQ(from->getDataResourceList(rc)->entries(rc), 1);
}

TEST_F(InformationResourceRelationsMove, RefusalsChangeNothing) {
    DataResource production, foreign;
    // The status is set directly in the database and before the table is loaded, so the loaded
    // object and its row agree. With highestStatus 3 the move is refused as in production.
    ASSERT_EQ(db.exec("UPDATE " + db.table("dataresource") + " SET highestStatus = 3 WHERE rztid = '" +
                      ZQSTRING(idOf(stays)) + "'"),
              0);
    ASSERT_EQ(from->retrieveDataResource("S.STAYS", &production), 0);
    // This table already belongs to the target of the move. It is still refused with kNotFound,
    // because the definition asked to give it away does not own it.
    makeTable(*to, foreign, "S.FOREIGN");
    InformationResource unstored;
    ASSERT_EQ(unstored.setName("NEW"), 0);
    DataResource moving;
    ASSERT_EQ(from->retrieveDataResource("S.T", &moving), 0);
    // The snapshot is taken after all the preparation and before the table below, whose entries
    // already run the moves. Taken any later, it could include a change it is meant to reveal.
    const std::string before = state();
    const struct {
        const char* what;
        ZQRC rc;
        int code;
    } cases[] = {
        {"a table in production", from->moveDataResource(&production, to.get()), qmd::kTableInProduction},
        {"a table of another definition", from->moveDataResource(&foreign, to.get()), qmd::kNotFound},
        {"an unstored target", from->moveDataResource(&moving, &unstored), qmd::kNotStored},
        {"no table", from->moveDataResource(nullptr, to.get()), qmd::kNullObject},
        {"no target", from->moveDataResource(&moving, nullptr), qmd::kNullObject},
        {"an unstored owner", unstored.moveDataResource(&moving, to.get()), qmd::kNotStored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rc, c.code);
        EXPECT_EQ(text(c.rc.GetExecutableName()), "DODIZA");
    }
    EXPECT_EQ(state(), before);
    // The foreign table is looked at by itself as well: its row and its link must both still name
    // TO.
    EXPECT_EQ(column(foreign, "IRName"), "TO");
    EXPECT_EQ(links("IR_TO_DR_Rel", idOf(*to), idOf(foreign)), 1);
}

}  // namespace
