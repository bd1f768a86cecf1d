// The agent site of a step and the agent sites that suit it.
#include <algorithm>
#include <string>
#include <vector>

#include "steptesting.h"

using namespace steptest;

namespace {

class StepAgentSite : public StepDatabase {
protected:
    static std::vector<std::string> names(const ZQLIST<AgentSite*>& list) {
        std::vector<std::string> n;
        for (std::size_t i = 0; i < list.entries(); ++i) n.push_back(text(list.at(i)->getName()));
        return n;
    }
};

TEST_F(StepAgentSite, TheStepsOneAgentSite) {
    auto bv = step("S1");
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    EXPECT_EQ(bv->getAgentSite(rc), nullptr);
    EXPECT_EQ(rc, 0);
    auto a = agentSite("A");
    auto b = agentSite("B");
    ASSERT_EQ(bv->setAgentSite(a.get()), 0);
    ASSERT_EQ(bv->setAgentSite(b.get()), 0);
    // The site is the row's source, the step its target.
    EXPECT_EQ(rows("BV_TO_AgentSite", "", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_AgentSite", idOf(*b), idOf(*bv)), 1);
    BusinessView reader;
    DIRId id = bv->getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    AgentSite* site = reader.sync_getAgentSite(rc);
    ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage()) << text(rc.GetComment());
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(text(site->getName()), "B");

    const ZQRC none = bv->setAgentSite(nullptr);
    EXPECT_EQ(none, qmd::kNullObject);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::setAgentSite");
    EXPECT_EQ(text(none.token(1)), "setAgentSite");
    AgentSite unstored;
    EXPECT_EQ(bv->setAgentSite(&unstored), qmd::kUnsetTarget);
    EXPECT_EQ(rows("BV_TO_AgentSite", idOf(*b), idOf(*bv)), 1);

    BusinessView fresh;
    EXPECT_EQ(fresh.getAgentSite(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::getAgentSite");
    EXPECT_EQ(fresh.setAgentSite(a.get()), qmd::kNotStored);
}

TEST_F(StepAgentSite, TheSitesThatSourceAndTargetBothKnow) {
    auto src = warehouse("SRC", "SDB", "h1");
    auto trg = warehouse("TRG", "TDB", "h2");
    auto a = agentSite("A");
    auto b = agentSite("B");
    auto c = agentSite("C");
    knows(*src, *c);
    knows(*src, *a);
    knows(*src, *b);
    knows(*trg, *b);
    knows(*trg, *c);
    auto bv = step("S1");
    ZQRC rc;
    ZQLIST<AgentSite*>* sites = bv->getAvailableAgentSites(rc);
    // No target yet: the lookup's failure, named.
    EXPECT_EQ(rc, qmd::kNoTargetSource);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::getAvailableAgentSites"), std::string::npos);
    EXPECT_EQ(sites->entries(), 0u);

    ASSERT_EQ(bv->setSourceIR(src.get()), 0);
    ASSERT_EQ(bv->setTargetIR(trg.get()), 0);
    ASSERT_EQ(bv->getAvailableAgentSites(rc), sites);
    ASSERT_EQ(rc, 0);
    // The source's order: its rows as the database returns them.
    std::vector<std::string> common = names(*sites);
    std::sort(common.begin(), common.end());
    EXPECT_EQ(common, (std::vector<std::string>{"B", "C"}));
    AgentSite* first = sites->at(0);

    // One source as both: all its sites. The list is refilled; the sites
    // of the first call stay valid.
    ASSERT_EQ(bv->setTargetIR(src.get()), 0);
    ASSERT_EQ(bv->getAvailableAgentSites(rc), sites);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(sites->entries(), 3u);
    EXPECT_FALSE(text(first->getName()).empty());

    // Nothing in common: an empty list and success.
    auto lone = warehouse("LONE", "LDB", "h3");
    ASSERT_EQ(bv->setTargetIR(lone.get()), 0);
    bv->getAvailableAgentSites(rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sites->entries(), 0u);

    BusinessView fresh;
    fresh.getAvailableAgentSites(rc);
    EXPECT_EQ(rc, qmd::kNotStored);
}

}  // namespace
