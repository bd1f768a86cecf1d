// The steps the GUI offers as cascades of a step.
#include "listtesting.h"

using namespace steptest;

namespace {

// Makes steps that the logged-on user's group may update and checks which of them
// getAvailableCascade offers to the step self. updatable() makes a candidate, and the tests then
// change status, persistence, group or links to see it left out. The user has to be logged on and
// in the group before a list is asked for, because the offer depends on both. A step hands back
// the same list object on later calls, so its contents last only until the next call.
class StepCascadeCandidates : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        group = securityGroup("updaters");
        ZQUser& user = logOn();
        member(user, *group);
        // self meets the same conditions as the candidates, so its absence from the expected names
        // shows that a step is not offered to itself.
        self = updatable("self");
    }

    // A persistent step (unless told) that the group may update.
    std::unique_ptr<BusinessView> updatable(const char* name,
                                            BusinessView::statusEnum status = BusinessView::Development,
                                            int persistent = 1) {
        auto bv = step(name, status);
        updatedBy(*bv, *group);
        // The flag is written straight to the row, past the object, so bv itself may not hold the
        // new value.
        exec("UPDATE " + text(db.table("businessview")) + " SET persistentFlag = " + std::to_string(persistent) +
             " WHERE rztid = '" + idOf(*bv) + "'");
        return bv;
    }

    static Names names(ZQLIST<BusinessView*>* list) {
        Names n;
        for (std::size_t i = 0; i < list->entries(); ++i) n.push_back(text(list->at(i)->getName()));
        // Sorted, so the checks do not depend on the order in which the steps are listed.
        return sorted(n);
    }

    std::unique_ptr<SecurityGroup> group;
    std::unique_ptr<BusinessView> self;
};

TEST_F(StepCascadeCandidates, UpdatableDevelopmentAndTestStepsNotLinkedEitherWay) {
    auto dev = updatable("dev");
    auto test = updatable("test", BusinessView::Test);
    auto prod = updatable("prod", BusinessView::Production);
    auto transient = updatable("transient", BusinessView::Development, 0);
    auto foreign = step("not updatable");
    // Linked with self by each relation, either way: never offered.
    const char* relations[] = {"BV_PRECASCADE_TO_BV", "BV_POSTCASCADE_TO_BV", "BV_POSTCAS_TO_BVFAIL"};
    std::vector<std::unique_ptr<BusinessView>> linked;
    for (const char* relation : relations) {
        linked.push_back(updatable((std::string("to by ") + relation).c_str()));
        relate(relation, idOf(*self), idOf(*linked.back()));
        linked.push_back(updatable((std::string("from by ") + relation).c_str()));
        relate(relation, idOf(*linked.back()), idOf(*self));
    }
    // Linked only through a third step: offered.
    auto third = updatable("third");
    // linked[0] is the step that self names as its pre-cascade, which puts "third" two links away
    // from self.
    relate("BV_POSTCASCADE_TO_BV", idOf(*linked[0]), idOf(*third));

    ZQRC rc;
    ZQLIST<BusinessView*>* list = self->getAvailableCascade(rc);
    ASSERT_EQ(rc, 0);
    // Twelve steps were made besides self. prod falls out by status, transient by its flag,
    // foreign for want of the group and six by their links, which leaves three.
    EXPECT_EQ(names(list), (Names{"dev", "test", "third"}));
    for (std::size_t i = 0; i < list->entries(); ++i) EXPECT_TRUE(list->at(i)->isStored());
    // The same list again, refilled.
    EXPECT_EQ(self->getAvailableCascade(rc), list);
    // Still 3 and not 6: the list is emptied before it is filled again.
    EXPECT_EQ(list->entries(), 3u);
}

TEST_F(StepCascadeCandidates, NoGroupNobodyOrAnUnstoredStep) {
    auto dev = updatable("dev");
    ZQRC rc;
    ZQLIST<BusinessView*>* list = self->getAvailableCascade(rc);
    ASSERT_EQ(rc, 0);
    // One entry to begin with, so the 0 after the next logon comes from the change of user.
    ASSERT_EQ(list->entries(), 1u);

    logOn("loner");  // in no group: an empty list, no failure
    EXPECT_EQ(self->getAvailableCascade(rc), list);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(list->entries(), 0u);

    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    EXPECT_EQ(self->getAvailableCascade(rc), list);
    EXPECT_EQ(rc, qmd::kNoLoggedOnUser);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::getAvailableCascade");

    BusinessView unstored;
    ASSERT_EQ(unstored.setName("new"), 0);
    ZQLIST<BusinessView*>* empty = unstored.getAvailableCascade(rc);
    // Nobody is logged on at this point, yet the answer is kNotStored: the step is checked before
    // the user.
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.token(1)), "new");
    EXPECT_EQ(empty->entries(), 0u);
}

}  // namespace
