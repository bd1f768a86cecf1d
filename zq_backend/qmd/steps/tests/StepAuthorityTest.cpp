// A user's authority over a step through security groups, and making a
// group the step's update group.
#include "Subject.h"
#include "listtesting.h"

using namespace steptest;

namespace {

// Puts a logged-on user in two of three groups and checks the read and update flags a step reports
// as links are added one by one. The base SetUp runs first, since the groups, the user and the
// step are rows in its database. The user is not in bystanders, so a link to that group shows that
// a group the user is outside gives nothing. loggedOn() asks a newly read step, so links added
// after bv was made count.
class StepAuthority : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        // Groups in name order: "a-readers" comes before "b-updaters".
        readers = securityGroup("a-readers");
        updaters = securityGroup("b-updaters");
        bystanders = securityGroup("c-bystanders");
        ZQUser& u = logOn("someone");
        member(u, *readers);
        member(u, *updaters);
        bv = step("step");
    }

    // The flags start at -1, so a getAuthority that left one unwritten could not pass for an
    // answer of 0.
    struct Flags {
        int read = -1, update = -1;
        ZQRC rc;
        bool operator==(const std::pair<int, int>& expected) const {
            return read == expected.first && update == expected.second;
        }
    };
    Flags loggedOn() {
        BusinessView fresh;  // reads its collections anew
        DIRId stepId = bv->getDIRId();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning Flags cannot do.
        EXPECT_EQ(fresh.retrieveId(stepId), 0);
        Flags f;
        f.rc = fresh.getAuthority(f.read, f.update);
        return f;
    }

    std::unique_ptr<SecurityGroup> readers, updaters, bystanders;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(StepAuthority, TheLoggedOnUsersFlags) {
    // No update group: nobody has authority.
    Flags f = loggedOn();
    EXPECT_EQ(f.rc, 0);
    EXPECT_TRUE(f == std::make_pair(0, 0));

    // A target that one of the user's groups may write to gives read.
    auto target = warehouse("TGT", "DB", "H");
    targetOf(*bv, *target);
    updatedBy(*bv, *bystanders);
    f = loggedOn();
    EXPECT_TRUE(f == std::make_pair(0, 0));
    // This link is the one change between (0, 0) and (1, 0).
    writesTo(*readers, *target);
    f = loggedOn();
    EXPECT_EQ(f.rc, 0);
    EXPECT_TRUE(f == std::make_pair(1, 0));

    // Member of the update group: both, though an earlier group gave read.
    ASSERT_EQ(bv->setUpdateSG(updaters.get()), 0);
    // The group was set on bv but another object is asked, so (1, 1) comes from what was stored.
    f = loggedOn();
    EXPECT_TRUE(f == std::make_pair(1, 1));

    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    f = loggedOn();
    EXPECT_EQ(f.rc, qmd::kNoLoggedOnUser);
    // Both flags are written as 0 on the failure too; untouched ones would still be -1.
    EXPECT_TRUE(f == std::make_pair(0, 0));
}

TEST_F(StepAuthority, WithoutATargetReadComesThroughSubjects) {
    updatedBy(*bv, *bystanders);
    Subject area;
    ASSERT_EQ(area.setName("area"), 0);
    ASSERT_EQ(area.create(1), 0);
    Subject other;
    ASSERT_EQ(other.setName("other"), 0);
    ASSERT_EQ(other.create(1), 0);
    relate("COLL_TO_SG", idOf(other), idOf(*readers));
    relate("COLL_TO_BV", idOf(area), idOf(*bv));
    // Two half paths give nothing: "other" has the user's group but not the step, "area" has the
    // step but no group.
    EXPECT_TRUE(loggedOn() == std::make_pair(0, 0));
    // This closes the path from user to updaters to area to step. It gives read alone, because the
    // update group is still bystanders.
    relate("COLL_TO_SG", idOf(area), idOf(*updaters));
    Flags f = loggedOn();
    EXPECT_EQ(f.rc, 0);
    EXPECT_TRUE(f == std::make_pair(1, 0));
}

TEST_F(StepAuthority, ANamedUsersUpdateComesThroughTheStepsProcess) {
    int read = -1, update = -1;
    // A step in no process: no authority, no failure.
    EXPECT_EQ(bv->getAuthority(ZQSTRING("someone"), read, update), 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(update, 0);

    auto p = process("P");
    holds(*p, *bv);
    relate("Process_TO_SG", idOf(*p), idOf(*bystanders));
    BusinessView fresh;
    DIRId stepId = bv->getDIRId();
    ASSERT_EQ(fresh.retrieveId(stepId), 0);
    EXPECT_EQ(fresh.getAuthority(ZQSTRING("someone"), read, update), 0);
    EXPECT_EQ(update, 0);
    relate("Process_TO_SG", idOf(*p), idOf(*updaters));
    // fresh was read before this link was added, so an answer of 1 shows that the links are looked
    // up at the call.
    EXPECT_EQ(fresh.sync_getAuthority(ZQSTRING("someone"), read, update), 0);
    // Update does not bring read with it on this path, unlike the update group of the logged-on
    // user.
    EXPECT_EQ(read, 0);
    EXPECT_EQ(update, 1);
    // The user id is compared exactly.
    EXPECT_EQ(fresh.getAuthority(ZQSTRING("SOMEONE"), read, update), qmd::kNotFound);
    // It was 1 after the previous call, so a failure resets the flag.
    EXPECT_EQ(update, 0);

    // The forms that return the update group.
    ZQRC rc;
    // Update comes through the process here while the step has no update group, hence null with a
    // code of 0.
    EXPECT_EQ(fresh.getAuthority(ZQSTRING("someone"), read, update, rc), nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(update, 1);
    ASSERT_EQ(fresh.giveBVUpdateNoTar(readers.get()), 0);
    SecurityGroup* g = fresh.getAuthority(read, update, rc);
    EXPECT_EQ(rc, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(idOf(*g), idOf(*readers));
    EXPECT_EQ(read, 1);
    EXPECT_EQ(update, 1);
}

TEST_F(StepAuthority, GivingAGroupReplacesTheUpdateGroup) {
    ASSERT_EQ(bv->giveReadUpdateLoggedOnUser(readers.get()), 0);
    ASSERT_EQ(bv->giveBVUpdateNoTar(bystanders.get()), 0);
    // Two gives through different members leave one row: the second takes the place of the first.
    EXPECT_EQ(rows("BV_TO_UpdateSG", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_UpdateSG", idOf(*bv), idOf(*bystanders)), 1);

    BusinessView unstored;
    ASSERT_EQ(unstored.setName("new"), 0);
    for (auto give : {&BusinessView::giveReadUpdateLoggedOnUser, &BusinessView::giveBVUpdateNoTar}) {
        const ZQRC rc = (unstored.*give)(readers.get());
        EXPECT_EQ(rc, qmd::kNotStored);
        EXPECT_EQ(text(rc.token(0)), "BusinessView");
        EXPECT_EQ(text(rc.token(1)), "new");
        // A null group on a stored step answers with the same code as an unstored step.
        EXPECT_EQ((bv.get()->*give)(nullptr), qmd::kNotStored);
    }
    // The reported name lacks the "Read" of the member's own name, so text matched against it must
    // use this spelling.
    EXPECT_EQ(text(unstored.giveReadUpdateLoggedOnUser(readers.get()).GetMethodName()),
              "BusinessView::giveUpdateLoggedOnUser");
    EXPECT_EQ(text(unstored.giveBVUpdateNoTar(readers.get()).GetMethodName()), "BusinessView::giveBVUpdateNoTar");
    // The null calls in the loop were made on bv, and its group is still the one given before
    // them.
    EXPECT_EQ(rows("BV_TO_UpdateSG", idOf(*bv), idOf(*bystanders)), 1);
    EXPECT_EQ(rowsNaming(idOf(unstored)), 0);
}

}  // namespace
