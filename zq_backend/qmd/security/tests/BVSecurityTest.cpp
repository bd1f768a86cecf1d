// Step security links: the three flags in their row, the one step and the
// one group of a link, and destroyId.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sectesting.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;
using sectest::text;
using testing::HasSubstr;

// Gives the tests a ready stored link, so each starts from a known row: read and AES view set,
// update not set.
class BVSecurityStore : public SecurityDatabase {
protected:
    // A stored link with the read and AES view flags.
    std::unique_ptr<BVSecurity> link(const char* name = "link") {
        auto l = std::make_unique<BVSecurity>();
        // The checks here are EXPECT because ASSERT can only be used in a function returning void.
        // The link is therefore returned even if a step failed, and the test goes on with it.
        EXPECT_EQ(l->setName(name), 0);
        l->addReadAuthority();
        l->addAESviewAuthority();
        EXPECT_EQ(l->create(1), 0);
        return l;
    }
};

// Reads the flags through a second object, then changes two of them in opposite directions, so the
// update has to write a cleared flag as well as a set one.
TEST_F(BVSecurityStore, TheFlagsAreStoredAndReadBack) {
    auto stored = link();
    EXPECT_EQ(stored->isValid(), 1);
    BVSecurity loaded;
    DIRId id = stored->getDIRId();
    ASSERT_EQ(loaded.retrieveId(id), 0);
    EXPECT_EQ(loaded.isValid(), 1);
    EXPECT_EQ(loaded.hasReadAuthority(), 1);
    EXPECT_EQ(loaded.hasAESviewAuthority(), 1);
    EXPECT_EQ(loaded.hasUpdateAuthority(), 0);

    loaded.addUpdateAuthority();
    loaded.removeReadAuthority();
    ASSERT_EQ(loaded.update(), 0);
    BVSecurity again;
    ASSERT_EQ(again.retrieveId(id), 0);
    EXPECT_EQ(again.hasUpdateAuthority(), 1);
    EXPECT_EQ(again.hasReadAuthority(), 0);
}

// A failed load makes the object not valid, although its own row is still stored. An update after
// it is refused as not stored, so a caller must load again before writing.
TEST_F(BVSecurityStore, AnUnknownIdIs3142AndLeavesTheLinkNotValid) {
    auto l = link();
    DIRId unknown{ZQSTRING("0000099999")};
    const ZQRC rc = l->retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPVSEC"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BVSecurity::retrieveId"));
    EXPECT_EQ(rc.token(0), ZQSTRING("BVSecurity"));
    EXPECT_EQ(rc.token(1), ZQSTRING("0000099999"));
    EXPECT_EQ(l->isValid(), 0);
    EXPECT_EQ(l->update(), qmd::kNotStored);
}

// A NULL column leaves the flag as the object had it before the load, so the result depends on the
// object's earlier state.
TEST_F(BVSecurityStore, ANullFlagColumnKeepsTheFlag) {
    auto stored = link();
    ASSERT_EQ(db.exec("UPDATE " + db.table("bvsecurity") +
                      " SET readAuthority = NULL, updateAuthority = 1"),
              0);
    BVSecurity l;
    // Set in memory only, so that it can be seen to survive the NULL. The update flag goes from 0
    // to the stored 1 in the same load.
    l.addReadAuthority();
    DIRId id = stored->getDIRId();
    ASSERT_EQ(l.retrieveId(id), 0);
    EXPECT_EQ(l.hasReadAuthority(), 1);
    EXPECT_EQ(l.hasUpdateAuthority(), 1);
    // A new object starts with the flag at 0, and the same NULL row leaves it at 0.
    BVSecurity cleared;
    ASSERT_EQ(cleared.retrieveId(id), 0);
    EXPECT_EQ(cleared.hasReadAuthority(), 0);
}

TEST_F(BVSecurityStore, AFailedUpdateLeavesTheLinkValid) {
    auto stored = link();
    BVSecurity mine, theirs;
    DIRId id = stored->getDIRId();
    ASSERT_EQ(mine.retrieveId(id), 0);
    ASSERT_EQ(theirs.retrieveId(id), 0);
    // Both objects read the same state of the row. This update changes no flag, yet it still
    // counts as a change, so the second writer is refused instead of overwriting the first.
    ASSERT_EQ(mine.update(), 0);
    EXPECT_EQ(theirs.update(), qmd::kChangedSinceRead);
    // Unlike a failed load, a refused update keeps the object valid.
    EXPECT_EQ(theirs.isValid(), 1);

    BVSecurity never;
    ASSERT_EQ(never.setName("never"), 0);
    const ZQRC rc = never.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BVSecurity::update"));
    EXPECT_EQ(rc.token(1), ZQSTRING("never"));
}

// Setting a step replaces the earlier relation row instead of adding one: after two calls the link
// has one row, and it names the second step.
TEST_F(BVSecurityStore, ALinkSetToOneStepThenAnotherKeepsOneRowNamingTheSecond) {
    auto l = link();
    auto first = step("0000040001");
    auto second = step("0000040002");
    ASSERT_EQ(l->setBusinessView(first.get()), 0);
    ASSERT_EQ(l->setBusinessView(second.get()), 0);
    EXPECT_EQ(rows("BV_TO_Security", "", idOf(*l)), 1);
    EXPECT_EQ(rows("BV_TO_Security", idOf(*second), idOf(*l)), 1);
    // Starts as a failure code, so a call that never sets rc would be noticed.
    ZQRC rc = qmd::kNotFound;
    BusinessView* got = l->getBusinessView(rc);
    EXPECT_EQ(rc, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(idOf(*got), idOf(*second));
}

TEST_F(BVSecurityStore, ALinkHasOneGroupAndTheGroupFindsItsLinks) {
    auto l = link();
    ZQRC rc = qmd::kNotFound;
    // Having no group is not a failure: the pointer is null while the code is 0. Callers must test
    // the pointer as well as the code.
    EXPECT_EQ(l->getSecurityGroup(rc), nullptr);
    EXPECT_EQ(rc, 0) << "a link without a group";
    auto a = group("A");
    auto b = group("B");
    ASSERT_EQ(l->setSecurityGroup(a.get()), 0);
    ASSERT_EQ(l->setSecurityGroup(b.get()), 0);
    EXPECT_EQ(rows("SecGrp_TO_BVSecurity", "", idOf(*l)), 1);
    SecurityGroup* got = l->getSecurityGroup(rc);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(text(got->getName()), "B");

    // Goes the other way round, from a group loaded by name to its links. The link found carries
    // its stored flags, not just its id.
    SecurityGroup reloaded;
    ASSERT_EQ(reloaded.retrieve("B"), 0);
    BVSecurity* listed = reloaded.getBVSecurityList()->getFirst(rc);
    ASSERT_NE(listed, nullptr) << rc.GetCode();
    EXPECT_EQ(idOf(*listed), idOf(*l));
    EXPECT_EQ(listed->hasAESviewAuthority(), 1);
}

// The link's own state is checked before the argument: a link that was never created is refused as
// not stored even when the step passed in is a good one.
TEST_F(BVSecurityStore, TheRelationsNeedAValidLinkAndAStoredObject) {
    BVSecurity loose;
    ASSERT_EQ(loose.setName("loose"), 0);
    auto s = step("0000040001");
    ZQRC rc;
    EXPECT_EQ(loose.getBusinessView(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BVSecurity::getBusinessView"));
    EXPECT_EQ(loose.getSecurityGroup(rc), nullptr);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BVSecurity::getSecurityGroup"));
    EXPECT_EQ(loose.setBusinessView(s.get()), qmd::kNotStored);
    EXPECT_EQ(loose.setSecurityGroup(nullptr).GetMethodName(),
              ZQSTRING("BVSecurity::setSecurityGroup"));

    auto l = link();
    // The calls run while the array is being filled; the loop afterwards only compares their
    // records.
    const struct {
        const char* method;
        const char* operation;
        ZQRC rc;
    } refusals[] = {
        {"BVSecurity::setBusinessView", "setBusinessView", l->setBusinessView(nullptr)},
        {"BVSecurity::setSecurityGroup", "setSecurityGroup", l->setSecurityGroup(nullptr)}};
    for (const auto& r : refusals) {
        EXPECT_EQ(r.rc, qmd::kNullObject);
        EXPECT_EQ(r.rc.GetMethodName(), ZQSTRING(r.method));
        EXPECT_EQ(r.rc.token(0), ZQSTRING("BVSecurity"));
        EXPECT_EQ(r.rc.token(1), ZQSTRING(r.operation));
    }
    // A group object that was never stored gets a different code from a null pointer, so the two
    // mistakes can be told apart.
    SecurityGroup unstored;
    EXPECT_EQ(l->setSecurityGroup(&unstored), qmd::kUnsetTarget);
    EXPECT_EQ(rows("SecGrp_TO_BVSecurity"), 0);
}

TEST_F(BVSecurityStore, DestroyIdDeletesTheRelationRowsOnlyWhenAsked) {
    DIRId unknown{ZQSTRING("0000099999")};
    // With 0, deleting an id that has no row still returns 0, so success does not prove that a row
    // was deleted. With 1 the same id is reported as not found.
    EXPECT_EQ(BVSecurity::destroyId(unknown, 0), 0);
    const ZQRC rc = BVSecurity::destroyId(unknown, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_THAT(text(rc.GetComment()), HasSubstr("BVSecurity::destroyId"));

    auto s = step("0000040001");
    auto g = group("A");
    auto kept = link("kept");
    auto gone = link("gone");
    // Both links get a row in each relation table, so the two ways of deleting start from the same
    // state.
    for (BVSecurity* l : {kept.get(), gone.get()}) {
        ASSERT_EQ(l->setBusinessView(s.get()), 0);
        ASSERT_EQ(l->setSecurityGroup(g.get()), 0);
    }
    DIRId id = kept->getDIRId();
    // Only the link's own row goes; its relation row stays and now names an id without a row.
    ASSERT_EQ(BVSecurity::destroyId(id, 0), 0);
    EXPECT_EQ(rowsWithId("bvsecurity", idOf(*kept)), 0);
    EXPECT_EQ(rows("BV_TO_Security", "", idOf(*kept)), 1);
    id = gone->getDIRId();
    // With 1 the rows in both relation tables go together with the link.
    ASSERT_EQ(BVSecurity::destroyId(id, 1), 0);
    EXPECT_EQ(rowsWithId("bvsecurity", idOf(*gone)), 0);
    EXPECT_EQ(rows("BV_TO_Security", "", idOf(*gone)), 0);
    EXPECT_EQ(rows("SecGrp_TO_BVSecurity", "", idOf(*gone)), 0);
}

}  // namespace
