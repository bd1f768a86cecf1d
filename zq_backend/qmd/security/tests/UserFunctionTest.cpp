// User functions: the row with the common columns only, the loads, the list
// of all, and destroyId with and without the links to groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "sectesting.h"
#include "sqlerrors.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;
using sectest::text;
using testing::HasSubstr;

using UserFunctionStore = SecurityDatabase;

// The twin shares only the name with the stored function, so what refuses it is the unique name in
// the table and not the id.
TEST_F(UserFunctionStore, CreateTakesANewIdAndNeverWritesTheFileName) {
    auto f = function("UFOperations");
    EXPECT_FALSE(f->getDIRId().isUnset());
    EXPECT_EQ(rowsWithId("userfunction", idOf(*f)), 1);
    EXPECT_EQ(
        db.number("SELECT COUNT(*) FROM " + db.table("userfunction") + " WHERE filename IS NULL"),
        1);

    // The failure carries two codes, the library's kDuplicateName and the SQL code behind it, and
    // names type and object in tokens 0 and 1. The final count of 1 shows that the refused create
    // left no row behind.
    UserFunction twin;
    ASSERT_EQ(twin.setName("UFOperations"), 0);
    const ZQRC rc = twin.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPUFUN"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("UserFunction::create"));
    EXPECT_EQ(rc.token(0), ZQSTRING("UserFunction"));
    EXPECT_EQ(rc.token(1), ZQSTRING("UFOperations"));
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("userfunction")), 1);
}

TEST_F(UserFunctionStore, LoadsByExactNameAndById) {
    auto stored = function("UFOperations");
    UserFunction f;
    ASSERT_EQ(f.retrieve("UFOperations"), 0);
    EXPECT_EQ(idOf(f), idOf(*stored));

    // The name differs from the stored one only in case, so the look-up has to compare case
    // exactly. f still holds the row loaded above, which lets the getName check further down show
    // that a miss leaves the object's members alone.
    ZQRC rc = f.retrieve("ufoperations");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("UserFunction::retrieve"));
    EXPECT_EQ(rc.token(0), ZQSTRING("UserFunction"));
    EXPECT_EQ(rc.token(1), ZQSTRING("ufoperations"));
    EXPECT_EQ(text(f.getName()), "UFOperations") << "a load that finds nothing changes nothing";

    DIRId unknown{ZQSTRING("0000099999")};
    rc = f.retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("UserFunction::retrieveId"));
    EXPECT_EQ(rc.token(1), ZQSTRING("0000099999"));
    DIRId id = stored->getDIRId();
    UserFunction byId;
    ASSERT_EQ(byId.retrieveId(id), 0);
    EXPECT_EQ(text(byId.getName()), "UFOperations");
}

TEST_F(UserFunctionStore, UpdateRewritesTheRowAndLosesToAnotherWriter) {
    auto stored = function("UFOperations");
    // Both objects read the row before either writes. The update of mine goes through first, so
    // theirs holds an outdated read and is refused with kChangedSinceRead instead of overwriting
    // "run steps". It sees the new description only after another retrieve.
    UserFunction mine, theirs;
    ASSERT_EQ(mine.retrieve("UFOperations"), 0);
    ASSERT_EQ(theirs.retrieve("UFOperations"), 0);
    ASSERT_EQ(mine.setShortDescription("run steps"), 0);
    ASSERT_EQ(mine.update(), 0);
    EXPECT_EQ(theirs.update(), qmd::kChangedSinceRead);
    ASSERT_EQ(theirs.retrieve("UFOperations"), 0);
    EXPECT_EQ(text(theirs.getShortDescription()), "run steps");
}

TEST_F(UserFunctionStore, DestroyIdDeletesTheLinksToGroupsOnlyWhenAsked) {
    auto f = function("UFOperations");
    auto g = group("SALES");
    ASSERT_EQ(g->addUserFunction(f.get()), 0);
    DIRId unknown{ZQSTRING("0000099999")};
    // The second argument asks for the links to be deleted too, and it also changes the answer for
    // an unknown id: with 1 a missing row is kNotFound, with 0 it is success.
    const ZQRC rc = UserFunction::destroyId(unknown, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_THAT(text(rc.GetComment()), HasSubstr("UserFunction::destroyId"));
    EXPECT_EQ(UserFunction::destroyId(unknown, 0), 0) << "no row is no failure";

    DIRId id = f->getDIRId();
    ASSERT_EQ(UserFunction::destroyId(id, 0), 0);
    EXPECT_EQ(rowsWithId("userfunction", idOf(*f)), 0);
    // With 0 the function's row is gone but its link row stays. That leftover is the one row still
    // counted at the end: the link table goes from 1 to 2 with the second function and back to 1.
    EXPECT_EQ(rows("UserFun_TO_SecGr_Rel"), 1);

    auto second = function("UFAdministration");
    ASSERT_EQ(g->addUserFunction(second.get()), 0);
    id = second->getDIRId();
    ASSERT_EQ(UserFunction::destroyId(id, 1), 0);
    EXPECT_EQ(rowsWithId("userfunction", idOf(*second)), 0);
    EXPECT_EQ(rows("UserFun_TO_SecGr_Rel", idOf(*second)), 0);
    EXPECT_EQ(rows("UserFun_TO_SecGr_Rel"), 1) << "the other function's link stays";
}

TEST_F(UserFunctionStore, TheListHandsOutEveryRowThenEnds) {
    UserFunction f;
    // On an empty table listFirst itself reports the end and leaves no listing open, so the
    // listNext after it answers kNoListing and not kNotFound.
    ZQRC rc = f.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("UserFunction::listFirst"));
    EXPECT_EQ(f.listNext(), qmd::kNoListing);

    auto a = function("UFOperations");
    auto b = function("UFAdministration");
    auto g = group("SALES");
    // Only b gets a link, and before the listing starts, so the two rows must give different group
    // counts, 1 and 0.
    ASSERT_EQ(g->addUserFunction(b.get()), 0);
    std::set<std::string> seen;
    std::map<std::string, int> groups;
    ASSERT_EQ(f.listFirst(), 0);
    // The test comes at the foot of the loop because listFirst has already loaded the first row
    // into f. The same object is refilled by each listNext, so its group collection has to follow
    // the current row and not keep that of the row before.
    do {
        seen.insert(text(f.getName()));
        ZQRC loaded;
        groups[text(f.getName())] = f.getSecurityGroupList()->entries(loaded);
    } while ((rc = f.listNext()) == 0);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("UserFunction::listNext"));
    EXPECT_EQ(seen, (std::set<std::string>{"UFAdministration", "UFOperations"}));
    EXPECT_EQ(groups["UFAdministration"], 1);
    EXPECT_EQ(groups["UFOperations"], 0) << "each row has its own collection";
    // The end is reported once, as kNotFound. That call closes the listing, so one more finds none
    // open.
    rc = f.listNext();
    EXPECT_EQ(rc, qmd::kNoListing);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPUFUN"));
}

}  // namespace
