// The relation edits of a stored step: unconditional cascades, notified
// users and groups, and the removal of its warehouse source, warehouse
// target and target table, each with its checks in order.
#include <string>

#include "SecurityGroup.h"
#include "ZQUser.h"
#include "steptesting.h"

using namespace steptest;

namespace {

class StepRelationEdits : public StepDatabase {
protected:
    std::unique_ptr<ZQUser> user(const char* userid) {
        auto u = std::make_unique<ZQUser>();
        EXPECT_EQ(u->setName(userid), 0);
        EXPECT_EQ(u->setUserid(userid), 0);
        EXPECT_EQ(u->create(1), 0);
        return u;
    }
    // A fresh object of the stored step, with nothing of it loaded yet.
    std::unique_ptr<BusinessView> reread(const BusinessView& bv) {
        auto fresh = std::make_unique<BusinessView>();
        DIRId id = bv.getDIRId();
        EXPECT_EQ(fresh->retrieveId(id), 0);
        return fresh;
    }
};

TEST_F(StepRelationEdits, AnUnconditionalCascadeIsBothRowsOnceAndCompletesAHalf) {
    auto a = step("a");
    auto b = step("b");
    auto c = step("c");
    ASSERT_EQ(a->insertPostCascadeToBV(b.get()), 0);
    EXPECT_EQ(a->insertPostCascadeToBVUnconditional(b.get()), 0);
    EXPECT_EQ(a->insertPostCascadeToBVUnconditional(b.get()), 0);
    EXPECT_EQ(a->insertPostCascadeToBVUnconditional(c.get()), 0);
    for (const auto* to : {b.get(), c.get()}) {
        EXPECT_EQ(rows("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*to)), 1);
        EXPECT_EQ(rows("BV_POSTCAS_TO_BVFAIL", idOf(*a), idOf(*to)), 1);
    }
    ASSERT_EQ(a->removePostCascadeToBV(c.get()), 0);  // a failure cascade alone is left
    EXPECT_EQ(a->removePostCascadeToBVUnconditional(c.get()), 0);
    EXPECT_EQ(a->removePostCascadeToBVUnconditional(b.get()), 0);
    EXPECT_EQ(rows("BV_POSTCASCADE_TO_BV"), 0);
    EXPECT_EQ(rows("BV_POSTCAS_TO_BVFAIL"), 0);
}

TEST_F(StepRelationEdits, NotifiedUsersAndGroups) {
    auto bv = step("notifying");
    auto u = user("ANNA");
    auto g = securityGroup("ops");
    EXPECT_EQ(bv->insertNotificationUser(u.get()), 0);
    EXPECT_EQ(bv->insertNotificationUser(u.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(rows("BV_NOTIFY_USERS", idOf(*bv), idOf(*u)), 1);
    EXPECT_EQ(bv->insertNotificationSecurityGroup(g.get()), 0);
    EXPECT_EQ(rows("BV_NOTIFY_GROUPS", idOf(*bv), idOf(*g)), 1);
    EXPECT_EQ(bv->removeNotificationUser(u.get()), 0);
    EXPECT_EQ(bv->removeNotificationSecurityGroup(g.get()), 0);
    EXPECT_EQ(bv->removeNotificationSecurityGroup(g.get()), 0) << "a group not related";
    EXPECT_EQ(rows("BV_NOTIFY_USERS") + rows("BV_NOTIFY_GROUPS"), 0);
}

TEST_F(StepRelationEdits, NotStoredAndNullObjectsAreRefusedFirst) {
    BusinessView never;
    ASSERT_EQ(never.setName("never"), 0);
    auto stored = step("stored");
    auto u = user("BERT");
    auto g = securityGroup("g");
    struct Case {
        const char* method;
        ZQRC (*call)(BusinessView&, BusinessView*, ZQUser*, SecurityGroup*);
    };
    const Case cases[] = {
        {"insertPostCascadeToBVUnconditional",
         [](BusinessView& s, BusinessView* b, ZQUser*, SecurityGroup*) { return s.insertPostCascadeToBVUnconditional(b); }},
        {"removePostCascadeToBVUnconditional",
         [](BusinessView& s, BusinessView* b, ZQUser*, SecurityGroup*) { return s.removePostCascadeToBVUnconditional(b); }},
        {"insertNotificationUser",
         [](BusinessView& s, BusinessView*, ZQUser* x, SecurityGroup*) { return s.insertNotificationUser(x); }},
        {"removeNotificationUser",
         [](BusinessView& s, BusinessView*, ZQUser* x, SecurityGroup*) { return s.removeNotificationUser(x); }},
        {"insertNotificationSecurityGroup",
         [](BusinessView& s, BusinessView*, ZQUser*, SecurityGroup* x) { return s.insertNotificationSecurityGroup(x); }},
        {"removeNotificationSecurityGroup",
         [](BusinessView& s, BusinessView*, ZQUser*, SecurityGroup* x) { return s.removeNotificationSecurityGroup(x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        ZQRC rc = c.call(never, stored.get(), u.get(), g.get());
        EXPECT_EQ(rc, qmd::kNotStored);
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + c.method);
        EXPECT_EQ(text(rc.token(1)), "never");
        rc = c.call(*stored, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.token(1)), c.method);
    }
    for (auto remove : {&BusinessView::removeSourceIR, &BusinessView::removeTargetIR,
                        &BusinessView::removeTargetResource})
        EXPECT_EQ((never.*remove)(), qmd::kNotStored);
}

TEST_F(StepRelationEdits, TheWarehouseSourceAndTargetGoOnlyInDevelopmentAndWithoutTables) {
    auto ir = warehouse("WH", "db", "host");
    auto t = table(*ir, "s.t");
    auto test = step("in test", BusinessView::Test);
    for (auto remove : {&BusinessView::removeSourceIR, &BusinessView::removeTargetIR,
                        &BusinessView::removeTargetResource}) {
        const ZQRC rc = ((*test).*remove)();
        EXPECT_EQ(rc, qmd::kStepInProduction);
        EXPECT_EQ(rc.token(0).size(), 0u) << "no tokens";
    }
    auto bv = step("dev");
    EXPECT_EQ(bv->removeSourceIR(), qmd::kNoSourceSource);
    EXPECT_EQ(bv->removeTargetIR(), qmd::kNoTargetSource);
    relate("BV_TO_SourceIR", idOf(*bv), idOf(*ir));
    relate("BV_TO_TargetIR", idOf(*bv), idOf(*ir));
    source(*bv, *t);
    target(*bv, *t);
    auto withTables = reread(*bv);
    EXPECT_EQ(withTables->removeSourceIR(), qmd::kSourceTableStays);
    EXPECT_EQ(withTables->removeTargetIR(), qmd::kTargetTableStays);
    exec("DELETE FROM " + text(db.table("relationship")) + " WHERE relation_name IN ('BV_TO_Input_DR', 'BV_TO_Output_DR')");
    auto bare = reread(*bv);
    EXPECT_EQ(bare->removeSourceIR(), 0);
    EXPECT_EQ(bare->removeTargetIR(), 0);
    EXPECT_EQ(rows("BV_TO_SourceIR") + rows("BV_TO_TargetIR"), 0);
}

TEST_F(StepRelationEdits, TheTargetTableStaysWhileAProductionStepReadsIt) {
    auto ir = warehouse("WH", "db", "host");
    auto t = table(*ir, "s.t");
    auto writer = step("writer");
    auto reader = step("reader", BusinessView::Production);
    auto parent = step("parent");
    target(*writer, *t);
    source(*reader, *t);
    relate("BV_TO_ChildBV", idOf(*parent), idOf(*writer));
    const ZQRC rc = writer->removeTargetResource();
    EXPECT_EQ(rc, qmd::kTargetReadInProduction);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::removeTargetResource");
    EXPECT_EQ(rows("BV_TO_Output_DR"), 1);
    EXPECT_EQ(rows("BV_TO_ChildBV"), 1);
}

TEST_F(StepRelationEdits, TheTargetTableGoesWithTheChildRowsOfTheStep) {
    auto ir = warehouse("WH", "db", "host");
    auto t = table(*ir, "s.t");
    auto writer = step("writer");
    auto reader = step("reader", BusinessView::Test);
    auto parent = step("parent");
    auto other = step("other");
    target(*writer, *t);
    source(*reader, *t);
    relate("BV_TO_ChildBV", idOf(*parent), idOf(*writer));
    relate("BV_TO_ChildBV", idOf(*writer), idOf(*other));
    EXPECT_EQ(writer->removeTargetResource(), 0);
    EXPECT_EQ(rows("BV_TO_Output_DR"), 0);
    EXPECT_EQ(rows("BV_TO_ChildBV", "", idOf(*writer)), 0);
    EXPECT_EQ(rows("BV_TO_ChildBV", idOf(*writer), idOf(*other)), 1) << "a child of this step stays";
    EXPECT_EQ(rows("BV_TO_Input_DR"), 1);
    // Without a target table nothing more is removed, the child rows neither.
    relate("BV_TO_ChildBV", idOf(*parent), idOf(*writer));
    auto bare = reread(*writer);
    EXPECT_EQ(bare->removeTargetResource(), 0);
    EXPECT_EQ(rows("BV_TO_ChildBV", "", idOf(*writer)), 1);
    // A step that is nobody's child: no row deleted is success, and the
    // other steps' rows stay.
    auto childless = step("childless");
    target(*childless, *t);
    ASSERT_EQ(rows("BV_TO_ChildBV", "", idOf(*childless)), 0);
    auto lone = reread(*childless);
    EXPECT_EQ(lone->removeTargetResource(), 0);
    EXPECT_EQ(rows("BV_TO_Output_DR"), 0);
    EXPECT_EQ(rows("BV_TO_ChildBV"), 2);
}

}  // namespace
