// Whether a step may move from Development to Test, Test to Production and
// back, and whether a step that reads its output is in Production.
#include <string>

#include "stepvalidationtesting.h"

namespace steptest {
namespace {

// The tests build steps, target tables and links directly in the database, then ask a step read
// back by name whether it may change status, and compare the code returned. The order of the
// checks matters: validateTestToProduction first asks whether something starts a step with a
// persistent target (3766), then runs the general checks (3730, 3737, 3745), and last looks at
// transient targets (3726). validateDevToTest runs the general checks alone. The second fixture
// follows the consumers of a step downstream through validateParentProduction.
class StepPromotion : public StepCheckDatabase {
protected:
    void SetUp() override {
        StepCheckDatabase::SetUp();
        wh = warehouse("WH", "DB", "H");
        site = agentSite("SITE");
    }
    // A stored Test step with a target table of its own, runs on the site when asked.
    std::unique_ptr<BusinessView> testStep(const char* name, bool persistent, bool withSite = true) {
        auto bv = step(name, BusinessView::Test);
        // The table takes the step's name, so no two steps of a test share a target.
        auto t = columnTable(*wh, ("S." + std::string(name)).c_str(), persistent);
        target(*bv, *t);
        // The site comes first and the step second in this relation. Without this link the general
        // checks return 3730, which the tests use as a sign that those checks were reached.
        if (withSite) relate("BV_TO_AgentSite", idOf(*site), idOf(*bv));
        return bv;
    }
    void byRequest(const BusinessView& bv) {
        // The flag is written straight to the row, past the step object, so the tests read the
        // step again before they check it.
        exec("UPDATE " + text(db.table("BusinessView")) + " SET by_req_schedule = 1 WHERE rztid = '" + idOf(bv) +
             "'");
    }
    // A map row of the kind for the step, without columns.
    void map(const BusinessView& bv, const char* id, const char* kind) {
        // Only the map row is written, with no links to columns. The kind decides whether the map
        // counts as one that can run.
        exec("INSERT INTO " + text(db.table("map")) +
             " (rztid, updated_by, update_ts, name, typeOfMap, seqNo, BVName) VALUES ('" + id +
             "', 'test', CURRENT_TIMESTAMP, '" + id + "', '" + kind + "', 1, '" + text(bv.getName()) + "')");
        // The map comes first here and the step second.
        relate("BV_TO_Map", id, idOf(bv));
    }

    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<AgentSite> site;
};

TEST_F(StepPromotion, APersistentTargetThatNothingStartsFailsBeforeTheGeneralChecks) {
    // The step has two faults at once, no start and no agent site. Getting 3766 rather than 3730
    // therefore proves which check runs first.
    auto s = testStep("S", true, false);
    const ZQRC rc = reread("S")->validateTestToProduction();
    EXPECT_EQ(rc, 3766);
    EXPECT_EQ(text(rc.token(0)), "S");
    EXPECT_EQ(reread("S")->validateDevToTest(), 3730) << "the general checks alone";
}

TEST_F(StepPromotion, ARequestAScheduleOrACascadeStartsTheStep) {
    const char* const ways[] = {"by request", "schedule", "pre-cascade to it", "on-success cascade from it"};
    for (const char* way : ways) {
        const std::string name = std::string("S ") + way;
        auto s = testStep(name.c_str(), true, false);
        auto other = step((name + " other").c_str());
        const std::string w(way);
        if (w == "by request") byRequest(*s);
        // The place of the step in the link matters: it is first for a schedule and for an
        // on-success cascade, but second for a pre-cascade.
        if (w == "schedule") relate("BV_TO_Schedule", idOf(*s), idOf(*other));
        if (w == "pre-cascade to it") relate("BV_PRECASCADE_TO_BV", idOf(*other), idOf(*s));
        if (w == "on-success cascade from it") relate("BV_POSTCASCADE_TO_BV", idOf(*s), idOf(*other));
        // Still without a site, so 3730 means that the start check was passed. Once the site is
        // linked the result is 0.
        EXPECT_EQ(reread(name.c_str())->validateTestToProduction(), 3730) << way << ": on to the general checks";
        relate("BV_TO_AgentSite", idOf(*site), idOf(*s));
        EXPECT_EQ(reread(name.c_str())->validateTestToProduction(), 0) << way;
    }
}

TEST_F(StepPromotion, ATransientTargetMayNotBeScheduledOnceTheGeneralChecksPass) {
    auto s = testStep("S", false, false);
    auto other = step("OTHER");
    relate("BV_TO_Schedule", idOf(*s), idOf(*other));
    // Scheduled with a transient target and without a site: the missing site is reported first,
    // and 3726 appears only after the site is linked.
    EXPECT_EQ(reread("S")->validateTestToProduction(), 3730) << "general checks first";
    relate("BV_TO_AgentSite", idOf(*site), idOf(*s));
    const ZQRC rc = reread("S")->validateTestToProduction();
    EXPECT_EQ(rc, 3726);
    EXPECT_EQ(text(rc.token(0)), "S");
    EXPECT_EQ(reread("S")->validateDevToTest(), 0) << "Development to Test asks the general checks only";

    auto alone = testStep("ALONE", false);
    EXPECT_EQ(reread("ALONE")->validateTestToProduction(), 0) << "transient, in no cascade, not scheduled";
}

TEST_F(StepPromotion, AStepStartedOnSuccessOnlyOrFailureOnlyMustNotHaveATransientTarget) {
    struct Case {
        const char* name;
        bool success;
        bool failure;
        int code;
    } cases[] = {
        {"SUCCESS", true, false, 3726},
        {"FAILURE", false, true, 3726},
        {"BOTH", true, true, 0},
    };
    // Step a has a persistent target and runs by request, so it passes the start check by itself.
    // What is left to decide the result is b, the step with a transient target that a starts.
    for (const Case& c : cases) {
        auto a = testStep(c.name, true);
        byRequest(*a);
        auto b = testStep((std::string(c.name) + " B").c_str(), false);
        if (c.success) relate("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*b));
        if (c.failure) relate("BV_POSTCAS_TO_BVFAIL", idOf(*a), idOf(*b));
        const ZQRC rc = reread(c.name)->validateTestToProduction();
        EXPECT_EQ(rc, c.code) << c.name;
        if (c.code != 0) {
            // The token names a, the step being promoted, not b, whose target is the cause.
            EXPECT_EQ(text(rc.token(0)), c.name) << "the checked step is named";
        }
    }
}

TEST_F(StepPromotion, AStartedStepOfASystemProcessIsNotExamined) {
    auto a = testStep("A", true);
    byRequest(*a);
    auto b = testStep("B", false);
    relate("BV_POSTCASCADE_TO_BV", idOf(*a), idOf(*b));
    auto system = process("SYSTEM");
    // Apart from the process this is the SUCCESS case of the test before, which gives 3726.
    // Putting B into a process of type 2 turns the result into 0.
    ASSERT_EQ(system->setProcessType(2), 0);
    ASSERT_EQ(system->update(), 0);
    holds(*system, *b);
    EXPECT_EQ(reread("A")->validateTestToProduction(), 0);
}

TEST_F(StepPromotion, TheStepsColumnMaps) {
    auto s = testStep("S", false);
    map(*s, "M000000001", "None");
    auto checked = reread("S");
    // A step without maps passes, as PLAIN does in the next test, but one whose maps are all of
    // kind None does not.
    EXPECT_EQ(checked->validateDevToTest(), 3737) << "no map that can run";

    // The None map stays beside the new one. One Literal map is enough to get past 3737, and the
    // check then stops at the missing output column.
    map(*s, "M000000002", "Literal");
    const ZQRC rc = reread("S")->validateDevToTest();
    EXPECT_EQ(rc, 3745) << "a runnable map that writes no column";
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::validateGeneral"), std::string::npos);
}

TEST_F(StepPromotion, AReplicationStepNeedsColumnMaps) {
    auto replication = testStep("REPL", false);
    auto plain = testStep("PLAIN", false);
    auto r = reread("REPL");
    r->setBVType(0x20000);
    // The type has to be stored, because the check below runs on an object read again from the
    // database.
    ASSERT_EQ(r->update(), 0);
    const ZQRC rc = reread("REPL")->validateDevToTest();
    EXPECT_EQ(rc, 3737);
    EXPECT_EQ(text(rc.token(0)), "REPL");
    // The same set-up without the replication type passes, so the type alone makes the missing
    // maps an error.
    EXPECT_EQ(reread("PLAIN")->validateDevToTest(), 0);
}

TEST_F(StepPromotion, AStepNotStoredAndTheWayBack) {
    BusinessView loose;
    ASSERT_EQ(loose.setName("LOOSE"), 0);
    const ZQRC rc = loose.validateDevToTest();
    EXPECT_EQ(rc, 3104);
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "LOOSE");
    // Moves back ask for nothing: even a step that is not stored gets 0.
    EXPECT_EQ(loose.validateProductionToTest(), 0);
    EXPECT_EQ(loose.validateTestToDev(), 0);
    // With a persistent target, no start and no site, this step fails both forward checks, yet
    // both ways back are open.
    auto s = testStep("S", true, false);
    EXPECT_EQ(reread("S")->validateProductionToTest(), 0);
    EXPECT_EQ(reread("S")->validateTestToDev(), 0);
}

TEST_F(StepPromotion, TheCheckLeavesTheStateAsItWas) {
    auto s = testStep("S", true, false);
    auto checked = reread("S");
    EXPECT_EQ(checked->validateTestToProduction(), 3766);
    // The status is compared in the object and in the row, since a check could change either one.
    EXPECT_EQ(checked->getStatus(), BusinessView::Test);
    EXPECT_EQ(column("businessview", "status", idOf(*s)), "Test");
}

class StepPromotionConsumers : public StepCheckDatabase {
protected:
    // consumer reads what step writes.
    void reads(const BusinessView& consumer, const BusinessView& step) {
        // The consumer is first and the step it reads second; swapped, the walk would run
        // upstream.
        relate("BV_TO_ChildBV", idOf(consumer), idOf(step));
    }
};

TEST_F(StepPromotionConsumers, AConsumerDownstreamInProductionIsNamedWithTheStepItReads) {
    auto s = step("S", BusinessView::Test);
    auto c1 = step("C1", BusinessView::Test);
    auto c2 = step("C2", BusinessView::Production);
    EXPECT_EQ(reread("S")->validateParentProduction(), 0) << "no consumers";
    reads(*c1, *s);
    // C1 is only in Test and is not reported itself, but the walk goes on through it to C2.
    reads(*c2, *c1);
    const ZQRC rc = reread("S")->validateParentProduction();
    EXPECT_EQ(rc, 3757);
    // Token 0 is the step being read and token 1 its consumer in Production, so the message names
    // the link C1 to C2 and not S, where the walk began.
    EXPECT_EQ(text(rc.token(0)), "C1");
    EXPECT_EQ(text(rc.token(1)), "C2");
}

TEST_F(StepPromotionConsumers, AChainThatLeadsBackEnds) {
    auto s = step("S", BusinessView::Production);
    auto c1 = step("C1", BusinessView::Test);
    auto c2 = step("C2", BusinessView::Test);
    reads(*c1, *s);
    reads(*c2, *c1);
    // This closes the ring S, C1, C2, S, and the next line makes C1 its own consumer. A walk that
    // did not remember the steps it has met would never end.
    reads(*s, *c2);
    reads(*c1, *c1);
    // S is in Production and is reached again through C2, but the step the walk started from does
    // not count as its own consumer.
    EXPECT_EQ(reread("S")->validateParentProduction(), 0);
    // From C1 the walk meets S through C2 before it could meet C1 again.
    const ZQRC rc = reread("C1")->validateParentProduction();
    EXPECT_EQ(rc, 3757);
    EXPECT_EQ(text(rc.token(0)), "C2");
    EXPECT_EQ(text(rc.token(1)), "S");
}

}  // namespace
}  // namespace steptest
