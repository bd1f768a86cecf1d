// The links of which a step has at most one: the target table (within the
// step's process), the source and target warehouse sources with their
// fallbacks, and the update security group.
#include <functional>
#include <string>
#include <vector>

#include "steptesting.h"

using namespace steptest;

namespace {

class StepSingleLinks : public StepDatabase {
protected:
    void SetUp() override {
        StepDatabase::SetUp();
        wh = warehouse("WH", "WHDB", "host1");
        t1 = table(*wh, "S.T1");
        t2 = table(*wh, "S.T2");
    }
    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> t1, t2;
};

TEST_F(StepSingleLinks, TheTargetTableOfAStoredOrANewStep) {
    auto bv = step("S1");
    ZQRC rc(1, 0, ZQRC::WhsQMD);
    EXPECT_EQ(bv->getTargetResource(rc), nullptr);
    EXPECT_EQ(rc, 0);

    BusinessView fresh;
    ASSERT_EQ(fresh.setName("new"), 0);
    EXPECT_EQ(fresh.getTargetResource(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "new");
    EXPECT_EQ(fresh.setTargetResource(t1.get()), qmd::kNotStored);
}

TEST_F(StepSingleLinks, LinkingTheHeldTableAgainKeepsItAndOneRow) {
    auto bv = step("S1");
    ASSERT_EQ(bv->setTargetResource(t1.get()), 0);
    // A new object reads its target table itself, and owns it.
    BusinessView reader;
    DIRId id = bv->getDIRId();
    ASSERT_EQ(reader.retrieveId(id), 0);
    ZQRC rc;
    DataResource* held = reader.getTargetResource(rc);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(reader.getTargetResource(rc), held);
    const unsigned tables = DIRBase::getInstCounter(DIRBase::DataResourceType);
    ASSERT_EQ(reader.setTargetResource(held), 0);
    // Not destroyed: the same live object, and one row.
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), tables);
    EXPECT_EQ(reader.getTargetResource(rc), held);
    EXPECT_EQ(text(held->getName()), "S.T1");
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv)), 1);

    // Another table replaces the link and destroys the table object read before.
    ASSERT_EQ(reader.setTargetResource(t2.get()), 0);
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), tables - 1);
    EXPECT_EQ(reader.getTargetResource(rc), t2.get());
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv), idOf(*t2)), 1);
}

TEST_F(StepSingleLinks, AStepInAProcessTakesOnlyATableOfItsProcess) {
    auto bv = step("S1");
    // Without a process any table will do.
    ASSERT_EQ(bv->setTargetResource(t2.get()), 0);
    auto p = process("P");
    holds(*p, *bv);
    holds(*p, *t1);
    ASSERT_EQ(bv->setTargetResource(t1.get()), 0);

    const ZQRC rc = bv->setTargetResource(t2.get());
    EXPECT_EQ(rc, qmd::kTableNotInProcess);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::setTargetResource");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "setTargetResource");
    // The step keeps its one row.
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv), idOf(*t1)), 1);
}

TEST_F(StepSingleLinks, TheSettersOfOneLinkEach) {
    auto other = warehouse("WH2", "DBB", "host2");
    auto g1 = securityGroup("G1");
    auto g2 = securityGroup("G2");
    struct Case {
        const char* operation;
        const char* relation;
        std::function<ZQRC(BusinessView&, bool second)> set;
        std::function<ZQRC(BusinessView&)> setNull;
        std::string secondId;
    };
    const std::vector<Case> cases = {
        {"setSourceIR", "BV_TO_SourceIR",
         [&](BusinessView& bv, bool second) { return bv.setSourceIR(second ? other.get() : wh.get()); },
         [](BusinessView& bv) { return bv.setSourceIR(nullptr); }, idOf(*other)},
        {"setTargetIR", "BV_TO_TargetIR",
         [&](BusinessView& bv, bool second) { return bv.setTargetIR(second ? other.get() : wh.get()); },
         [](BusinessView& bv) { return bv.setTargetIR(nullptr); }, idOf(*other)},
        {"setUpdateSG", "BV_TO_UpdateSG",
         [&](BusinessView& bv, bool second) { return bv.setUpdateSG(second ? g2.get() : g1.get()); },
         [](BusinessView& bv) { return bv.setUpdateSG(nullptr); }, idOf(*g2)},
    };
    auto bv = step("S1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const ZQRC none = c.setNull(*bv);
        EXPECT_EQ(none, qmd::kNullObject);
        EXPECT_EQ(text(none.GetMethodName()), std::string("BusinessView::") + c.operation);
        EXPECT_EQ(text(none.token(0)), "BusinessView");
        EXPECT_EQ(text(none.token(1)), c.operation);
        ASSERT_EQ(c.set(*bv, false), 0);
        ASSERT_EQ(c.set(*bv, true), 0);
        EXPECT_EQ(rows(c.relation, idOf(*bv)), 1);
        EXPECT_EQ(rows(c.relation, idOf(*bv), c.secondId), 1);
        BusinessView fresh;
        EXPECT_EQ(c.set(fresh, false), qmd::kNotStored);
    }
    ZQRC rc;
    EXPECT_EQ(bv->getUpdateSecurityGroup(rc), g2.get());
    // An object never stored has no id to link.
    SecurityGroup unstored;
    EXPECT_EQ(bv->setUpdateSG(&unstored), qmd::kUnsetTarget);
}

TEST_F(StepSingleLinks, TheWarehouseSourcesAndTheirFallbacks) {
    auto other = warehouse("WH2", "DBB", "host2");
    auto managedTable = table(*other, "M.T");
    auto bv = step("S1");
    ZQRC rc;
    EXPECT_EQ(bv->getTargetIR(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNoTargetSource);
    EXPECT_EQ(text(rc.token(0)), "");
    EXPECT_EQ(bv->getSourceIR(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNoSourceSource);

    // The owner of a table that the step's program manages, then that of
    // the target table, then the step's own link.
    relate("BV_TO_UDPManagedDR", idOf(*bv), idOf(*managedTable));
    EXPECT_EQ(text(bv->getTargetIR(rc)->getName()), "WH2");
    ASSERT_EQ(bv->setTargetResource(t1.get()), 0);
    EXPECT_EQ(text(bv->getTargetIR(rc)->getName()), "WH");
    ASSERT_EQ(bv->setTargetIR(other.get()), 0);
    EXPECT_EQ(bv->getTargetIR(rc), other.get());

    source(*bv, *t2);
    EXPECT_EQ(text(bv->getSourceIR(rc)->getName()), "WH");
    ASSERT_EQ(bv->setSourceIR(other.get()), 0);
    EXPECT_EQ(bv->sync_getSourceIR(rc), other.get());
    EXPECT_EQ(bv->sync_getTargetIR(rc), other.get());
    EXPECT_EQ(bv->sync_getTargetResource(rc), t1.get());
}

}  // namespace
