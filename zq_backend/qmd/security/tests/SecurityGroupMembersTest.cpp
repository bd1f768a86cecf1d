// The members of a security group, and the administration rule on the
// logged-on user's own right.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sectesting.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;
using sectest::text;
using testing::HasSubstr;

using SecurityGroupMembers = SecurityDatabase;

// Each relation goes through the same steps: add, add again, remove, remove again. The user
// relation differs because U1 is the logged-on user, whose own removal falls under the
// administration rule.
TEST_F(SecurityGroupMembers, EachKindOfMemberIsAddedAndRemovedAsItsOwnRelationRow) {
    auto g = group("SALES");
    auto u = user("U1");
    auto f = function("UFOperations");
    auto src = resource("SRC");
    auto tgt = resource("TGT", 1);
    logOn(*u);  // removals need a logged-on user
    // The member's id is the source side of the relationship row and the group's id the target
    // side, which is the order rows takes them in.
    const struct {
        const char* relation;
        std::string member;
        std::function<ZQRC()> add, remove;
    } cases[] = {
        {"User_TO_SecGr_Rel", idOf(*u), [&] { return g->addUser(u.get()); },
         [&] {
             // U2 is added and removed inside this step, so U1's row survives for the counts after
             // the loop. The default ZQRC returned at the end compares equal to 0 and satisfies
             // the loop's assertion.
             auto other = user("U2");  // the logged-on user removes someone else: no check
             EXPECT_EQ(g->addUser(other.get()), 0);
             EXPECT_EQ(g->removeUser(other.get()), 0);
             return ZQRC();
         }},
        {"UserFun_TO_SecGr_Rel", idOf(*f), [&] { return g->addUserFunction(f.get()); },
         [&] { return g->removeUserFunction(f.get()); }},
        {"IR_TO_SecGR_Rel", idOf(*src), [&] { return g->addSourceIR(src.get()); },
         [&] { return g->removeSourceIR(src.get()); }},
        {"IR_TO_SecGrTar_Rel", idOf(*tgt), [&] { return g->addTargetIR(tgt.get(), 1); },
         [&] { return g->removeTargetIR(tgt.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relation);
        ASSERT_EQ(c.add(), 0);
        EXPECT_EQ(rows(c.relation, c.member, idOf(*g)), 1);
        // The second add must be refused with kDuplicateTarget. The count that follows names no
        // member, so it covers the whole relation and would also find a row written under other
        // ids.
        const ZQRC again = c.add();
        EXPECT_EQ(again, qmd::kDuplicateTarget);
        EXPECT_EQ(rows(c.relation), 1) << "no second row";
        ASSERT_EQ(c.remove(), 0);
        // The std::string makes this a comparison of contents; two const char pointers would be
        // compared by address. The user relation is left out because U1's row is meant to remain.
        if (std::string(c.relation) != "User_TO_SecGr_Rel") {
            EXPECT_EQ(rows(c.relation), 0);
            EXPECT_EQ(c.remove(), 0) << "removing a non-member succeeds";
        }
    }
    // Both sides in memory: the user's groups hold the group.
    ZQRC rc;
    // A count of 1 on both sides also shows that U2 has gone from the group's collection in
    // memory, not only from the table.
    EXPECT_EQ(u->getSecurityGroupList()->entries(rc), 1);
    EXPECT_EQ(g->getUserList()->entries(rc), 1);
}

TEST_F(SecurityGroupMembers, AddTargetIRIgnoresTheBypassFlag) {
    auto g = group("SALES");
    auto a = resource("A", 1);
    auto b = resource("B", 1);
    // The two calls differ in the flag, 0 and then 1, and both write their row.
    ASSERT_EQ(g->addTargetIR(a.get(), 0), 0);
    ASSERT_EQ(g->addTargetIR(b.get(), 1), 0);
    EXPECT_EQ(rows("IR_TO_SecGrTar_Rel", "", idOf(*g)), 2);
}

TEST_F(SecurityGroupMembers, AGroupNotStoredOrNoMemberIs3104WithTheOperationsNames) {
    // This group has a name but no row, while the other one is stored. Both are given a null
    // member, so either the group or the member alone is enough to bring about the same code.
    SecurityGroup loose;
    ASSERT_EQ(loose.setName("LOOSE"), 0);
    auto stored = group("SALES");
    const struct {
        const char* method;
        // Tells whether the refusal carries the group's name as token 1. In this table addUser is
        // the one method that leaves the token empty.
        bool tokens;
        std::function<ZQRC(SecurityGroup&)> call;
    } cases[] = {
        {"SecurityGroup::addUser", false, [](SecurityGroup& g) { return g.addUser(nullptr); }},
        {"SecurityGroup::removeUser", true, [](SecurityGroup& g) { return g.removeUser(nullptr); }},
        {"SecurityGroup::addUserFunction", true,
         [](SecurityGroup& g) { return g.addUserFunction(nullptr); }},
        {"SecurityGroup::removeUserFunction", true,
         [](SecurityGroup& g) { return g.removeUserFunction(nullptr); }},
        {"SecurityGroup::addSourceIR", true,
         [](SecurityGroup& g) { return g.addSourceIR(nullptr); }},
        {"SecurityGroup::removeSourceIR", true,
         [](SecurityGroup& g) { return g.removeSourceIR(nullptr); }},
        {"SecurityGroup::addTargetIR", true,
         [](SecurityGroup& g) { return g.addTargetIR(nullptr, 0); }},
        {"SecurityGroup::removeTargetIR", true,
         [](SecurityGroup& g) { return g.removeTargetIR(nullptr); }},
    };
    for (const auto& c : cases) {
        // Eight methods on two groups make sixteen refusals, and each has to name the method that
        // was called.
        for (SecurityGroup* g : {&loose, stored.get()}) {
            SCOPED_TRACE(std::string(c.method) + " on " + text(g->getName()));
            const ZQRC rc = c.call(*g);
            EXPECT_EQ(rc, qmd::kNotStored);
            EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
            EXPECT_EQ(rc.GetMethodName(), ZQSTRING(c.method));
            EXPECT_EQ(text(rc.token(1)), c.tokens ? text(g->getName()) : "");
        }
    }
}

TEST_F(SecurityGroupMembers, AMemberNotStoredIs3103AndWritesNoRow) {
    auto g = group("SALES");
    ZQUser loose;
    // The group is stored, so its own check passes and the refusal concerns the member, which has
    // no id yet. The method name is therefore looked for in the comment, not in GetMethodName as
    // for the group's own refusals.
    const ZQRC rc = g->addUser(&loose);
    EXPECT_EQ(rc, qmd::kUnsetTarget);
    EXPECT_THAT(text(rc.GetComment()), HasSubstr("SecurityGroup::addUser"));
    EXPECT_EQ(rows("User_TO_SecGr_Rel"), 0);
}

// U logged on and in G1 and G2, both holding the administration right.
class SecurityGroupAdministration : public SecurityDatabase {
protected:
    void SetUp() override {
        SecurityDatabase::SetUp();
        // Adding members needs no logged-on user, so the log-on can wait until both groups hold
        // the user and the right.
        for (SecurityGroup* g : {g1.get(), g2.get()}) {
            ASSERT_EQ(g->addUser(u.get()), 0);
            ASSERT_EQ(g->addUserFunction(admin.get()), 0);
        }
        logOn(*u);
    }
    // Counts the user's row for one group in the table, giving 1 while he is a member and 0 after
    // he has left. The collections in memory are not consulted.
    long long memberships(const SecurityGroup& g) {
        return rows("User_TO_SecGr_Rel", idOf(*u), idOf(g));
    }
    // Does the same for the administration right: 1 while the group holds it, 0 once it has been
    // withdrawn.
    long long grants(const SecurityGroup& g) {
        return rows("UserFun_TO_SecGr_Rel", idOf(*admin), idOf(g));
    }

    std::unique_ptr<ZQUser> u = user("ADMIN1");
    std::unique_ptr<SecurityGroup> g1 = group("G1");
    std::unique_ptr<SecurityGroup> g2 = group("G2");
    std::unique_ptr<UserFunction> admin = function("UFAdministration");
};

TEST_F(SecurityGroupAdministration, TheLoggedOnUserKeepsTheRightThroughOneGroupAtLeast) {
    // He still has the right through G2, so leaving G1 is allowed. From here on G2 is the only
    // group that gives it to him.
    ASSERT_EQ(g1->removeUser(u.get()), 0);
    EXPECT_EQ(memberships(*g1), 0);

    // Leaving G2 would take the right from him, so the call is refused and his membership row
    // stays. The tokens carry his user id and then the group's name.
    ZQRC rc = g2->removeUser(u.get());
    EXPECT_EQ(rc, qmd::kLastAdministrationGroup);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::removeUser"));
    EXPECT_EQ(rc.token(0), ZQSTRING("ADMIN1"));
    EXPECT_EQ(rc.token(1), ZQSTRING("G2"));
    EXPECT_EQ(memberships(*g2), 1);

    // The other way to lose the right is to take it from G2 while he stays a member. This is
    // refused with a code of its own, and here the group's name is token 0.
    rc = g2->removeUserFunction(admin.get());
    EXPECT_EQ(rc, qmd::kAdministrationWithdrawn);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::removeUserFunction"));
    EXPECT_EQ(rc.token(0), ZQSTRING("G2"));
    EXPECT_EQ(grants(*g2), 1);

    // Passing null logs the user off. With nobody logged on, both removals are refused and the
    // rows stay as they were.
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    // Both calls run while the initialiser list is built, before the first pass of the loop, so
    // the second is made whatever the checks on the first one show.
    for (ZQRC refused : {g2->removeUser(u.get()), g2->removeUserFunction(admin.get())}) {
        EXPECT_EQ(refused, qmd::kNoLoggedOnUser);
        EXPECT_EQ(refused.GetExecutableName(), ZQSTRING("QMDPSECU"));
    }
    EXPECT_EQ(memberships(*g2), 1);
    EXPECT_EQ(grants(*g2), 1);
}

TEST_F(SecurityGroupAdministration, WithdrawingTheRightFromOneOfTwoGroupsIsAllowed) {
    // G2 still gives him the right, so G1 may give it up.
    ASSERT_EQ(g1->removeUserFunction(admin.get()), 0);
    EXPECT_EQ(grants(*g1), 0);
    // G1 no longer gives the right: leaving G2 would lose it.
    EXPECT_EQ(g2->removeUser(u.get()), qmd::kLastAdministrationGroup);
    // Only groups that hold the right count for the rule. G1 has lost it, so leaving G1 takes
    // nothing from him, although leaving G2 was refused just before.
    EXPECT_EQ(g1->removeUser(u.get()), 0) << "leaving a group without the right";
}

TEST_F(SecurityGroupAdministration, WithdrawingTheRightFromAGroupNotHisNeedsAnotherGroupOfHis) {
    auto other = group("OTHER");
    // ADMIN1 is not a member of OTHER, so his own right does not depend on this grant.
    ASSERT_EQ(other->addUserFunction(admin.get()), 0);
    EXPECT_EQ(other->removeUserFunction(admin.get()), 0) << "G1 and G2 keep it for him";
    // The grant is put back so that the same removal can be tried again under a different user.
    ASSERT_EQ(other->addUserFunction(admin.get()), 0);
    auto newcomer = user("U2");
    // The newcomer replaces ADMIN1 as the logged-on user. The removal takes nothing from him, yet
    // it is refused, because the rule asks for another group of his that holds the right.
    logOn(*newcomer);
    EXPECT_EQ(other->removeUserFunction(admin.get()), qmd::kAdministrationWithdrawn)
        << "he belongs to no group that holds the right";
    EXPECT_EQ(grants(*other), 1);
}

TEST_F(SecurityGroupAdministration, OnlyTheExactNameIsTheAdministrationRight) {
    auto lookalike = function("ufadministration");
    // Leaving G1 makes G2 his last group with the right. If names were compared without regard to
    // case, withdrawing the lookalike from G2 would now be refused.
    ASSERT_EQ(g1->removeUser(u.get()), 0);
    ASSERT_EQ(g2->addUserFunction(lookalike.get()), 0);
    EXPECT_EQ(g2->removeUserFunction(lookalike.get()), 0);
    EXPECT_EQ(rows("UserFun_TO_SecGr_Rel", idOf(*lookalike)), 0);
}

TEST_F(SecurityGroupAdministration, OtherUsersLeaveWithoutTheCheck) {
    auto other = user("U2");
    ASSERT_EQ(g2->addUser(other.get()), 0);
    // G2 is now the last group that gives ADMIN1 the right, so his own removal from it would be
    // refused. U2's removal succeeds because the rule concerns only the logged-on user.
    ASSERT_EQ(g1->removeUser(u.get()), 0);
    EXPECT_EQ(g2->removeUser(other.get()), 0);
    EXPECT_EQ(rows("User_TO_SecGr_Rel", idOf(*other)), 0);
    EXPECT_EQ(g2->removeUser(other.get()), 0) << "removing a non-member succeeds";
}

}  // namespace
