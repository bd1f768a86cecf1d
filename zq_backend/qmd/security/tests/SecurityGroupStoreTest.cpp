// A security group's row: create (stored only when the insert succeeded),
// the loads, update, destroyId and isInUse, and the group, link, user
// function and user loaded by kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sectesting.h"
#include "sqlerrors.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;
using sectest::text;
using testing::HasSubstr;

class SecurityGroupStore : public SecurityDatabase {
protected:
    // Reads one column of a group's row with plain SQL, so the tests see what is in the table and
    // not what an object remembers. The text returned for a missing row makes a failed comparison
    // easy to read.
    std::string column(const char* name, const std::string& id) {
        const auto r = zqtest::queryRows(
            db.connection(), ZQSTRING("SELECT ") + name + " FROM " + db.table("securitygroup") +
                                 " WHERE rztid = '" + ZQSTRING(id) + "'");
        return r.empty() ? "no row" : r[0][0];
    }
};

TEST_F(SecurityGroupStore, CreateWritesBothColumnsAndEveryLoadReadsThemBack) {
    SecurityGroup g;
    ASSERT_EQ(g.setName("SALES"), 0);
    ASSERT_EQ(g.setContact("Jo, room 4"), 0);
    // The column keeps the number 5 itself, while getZQdefault only tells whether a mark is set.
    // The test checks both.
    ASSERT_EQ(g.setZQdefault(5), 0);
    ASSERT_EQ(g.create(1), 0);
    EXPECT_EQ(g.isValid(), 1);
    EXPECT_FALSE(g.getDIRId().isUnset());
    EXPECT_EQ(column("ZQdefault", idOf(g)), "5");
    EXPECT_EQ(column("contact", idOf(g)), "Jo, room 4");

    // Two new objects are loaded, one by each key, so the values compared below come from the row
    // and not from the object that wrote it.
    SecurityGroup byName, byId;
    ASSERT_EQ(byName.retrieve("SALES"), 0);
    DIRId id = g.getDIRId();
    ASSERT_EQ(byId.retrieveId(id), 0);
    for (SecurityGroup* loaded : {&byName, &byId}) {
        EXPECT_EQ(loaded->isValid(), 1);
        EXPECT_EQ(idOf(*loaded), idOf(g));
        EXPECT_EQ(text(loaded->getContact()), "Jo, room 4");
        EXPECT_TRUE(loaded->getZQdefault());
    }
    EXPECT_EQ(byName.retrieve("sales"), qmd::kNotFound) << "names compare exactly";
}

// The set-up program reads the existing default group after a duplicate,
// instead of going on with an object whose row was never written.
TEST_F(SecurityGroupStore, ACreateThatFailsLeavesTheGroupUnstoredSoNoMemberPointsAtNothing) {
    // This group takes the name, so the insert of the second one fails on a duplicate key. The SQL
    // error is kept as the secondary code beneath kDuplicateName.
    auto first = group("SALES");
    auto member = user("U1");
    SecurityGroup second;
    ASSERT_EQ(second.setName("SALES"), 0);
    const ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::create"));
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
    EXPECT_EQ(rc.token(0), ZQSTRING("SecurityGroup"));
    EXPECT_EQ(rc.token(1), ZQSTRING("SALES"));
    // Because the object is not marked as stored, addUser and update are refused before they write
    // anything, and the relationship table stays empty.
    EXPECT_EQ(second.isValid(), 0);
    EXPECT_EQ(second.addUser(member.get()), qmd::kNotStored);
    EXPECT_EQ(second.update(), qmd::kNotStored);
    EXPECT_EQ(rows("User_TO_SecGr_Rel"), 0);
}

TEST_F(SecurityGroupStore, ALoadThatFindsNothingIs3142AndLeavesTheGroupAsItWas) {
    auto stored = group("SALES");
    SecurityGroup g;
    // The object holds SALES while the three loads below fail. Name, id and validity are compared
    // at the end, so none of the failures may touch the fields.
    ASSERT_EQ(g.retrieve("SALES"), 0);

    ZQRC rc = g.retrieve("NONE");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::retrieve"));
    EXPECT_EQ(rc.token(0), ZQSTRING("SecurityGroup"));
    EXPECT_EQ(rc.token(1), ZQSTRING("NONE"));

    // The search for the default group has no name to report. It fails under the method name of
    // retrieve, with an empty token 0.
    rc = g.retrieveDefault();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::retrieve"));
    EXPECT_TRUE(rc.token(0).empty());

    DIRId unknown{ZQSTRING("0000099999")};
    rc = g.retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::retrieveId"));
    EXPECT_EQ(rc.token(1), ZQSTRING("0000099999"));

    EXPECT_EQ(text(g.getName()), "SALES");
    EXPECT_EQ(idOf(g), idOf(*stored));
    EXPECT_EQ(g.isValid(), 1);
}

TEST_F(SecurityGroupStore, TheDefaultGroupIsTheOneMarkedAndNullColumnsKeepTheirFields) {
    auto plain = group("PLAIN");
    // The row is inserted with SQL so that its contact is NULL. PLAIN is stored beside it and must
    // not be chosen as the default.
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("securitygroup") +
                      " (rztid, updated_by, update_ts, name, ZQdefault, contact) VALUES"
                      " ('0000090001', 'test', CURRENT_TIMESTAMP, 'Default group', 1, NULL)"),
              0);
    SecurityGroup g;
    // The value is set before the load. A NULL column does not overwrite its field, so the text is
    // still there afterwards.
    ASSERT_EQ(g.setContact("kept"), 0);
    ASSERT_EQ(g.retrieveDefault(), 0);
    EXPECT_EQ(text(g.getName()), "Default group");
    EXPECT_EQ(text(g.getContact()), "kept");

    // Now the mark is the NULL column and the contact has a value. The object still has the mark
    // of the default group, and loading PLAIN replaces the contact but keeps that mark.
    ASSERT_EQ(db.exec("UPDATE " + db.table("securitygroup") +
                      " SET ZQdefault = NULL, contact = 'c'"
                      " WHERE name = 'PLAIN'"),
              0);
    ASSERT_EQ(g.retrieve("PLAIN"), 0);
    EXPECT_TRUE(g.getZQdefault()) << "a NULL mark keeps the one the object had";
    EXPECT_EQ(text(g.getContact()), "c");
}

TEST_F(SecurityGroupStore, UpdateRewritesALoadedGroupAndLosesToAnotherWriter) {
    auto stored = group("SALES");
    SecurityGroup mine, theirs;
    ASSERT_EQ(mine.retrieve("SALES"), 0);
    // Both objects read the same state of the row before either writes. The first update changes
    // the row, so the second no longer matches what it read and is refused with kChangedSinceRead.
    ASSERT_EQ(theirs.retrieve("SALES"), 0);
    ASSERT_EQ(mine.setContact("new"), 0);
    ASSERT_EQ(mine.update(), 0);
    EXPECT_EQ(column("contact", idOf(mine)), "new");
    const ZQRC lost = theirs.update();
    EXPECT_EQ(lost, qmd::kChangedSinceRead);
    EXPECT_THAT(text(lost.GetComment()), HasSubstr("SecurityGroup::update"));

    // A group that was never stored is refused earlier and with another code, which carries its
    // name as token 1.
    SecurityGroup never;
    ASSERT_EQ(never.setName("NEVER"), 0);
    const ZQRC rc = never.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::update"));
    EXPECT_EQ(rc.token(1), ZQSTRING("NEVER"));
}

TEST_F(SecurityGroupStore, UpdatedByFollowsTheLoggedOnUser) {
    auto admin = user("ADMIN1");
    // The user must be logged on before the group is created, because the insert takes updated_by
    // from him.
    logOn(*admin);
    auto g = group("SALES");
    EXPECT_EQ(column("updated_by", idOf(*g)), "ADMIN1");
}

TEST_F(SecurityGroupStore, DestroyIdWithoutRelationsLeavesTheRelationshipRows) {
    auto g = group("SALES");
    auto u = user("U1");
    ASSERT_EQ(g->addUser(u.get()), 0);
    DIRId id = g->getDIRId();
    // With 0 as the second argument the users of the group are not checked and its relationship
    // rows are not removed. The membership row therefore outlives the group it points to.
    ASSERT_EQ(SecurityGroup::destroyId(id, 0), 0);
    EXPECT_EQ(rowsWithId("securitygroup", idOf(*g)), 0);
    EXPECT_EQ(rows("User_TO_SecGr_Rel", idOf(*u), idOf(*g)), 1);

    // The row has gone, so a second call with the same id returns kNotFound and does not count as
    // a success.
    const ZQRC rc = SecurityGroup::destroyId(id, 0);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_THAT(text(rc.GetComment()), HasSubstr("SecurityGroup::destroyId"));
}

TEST_F(SecurityGroupStore, AGroupInUseIsNotDestroyed) {
    auto withUser = group("USERS");
    auto withStep = group("STEPS");
    auto u = user("U1");
    ASSERT_EQ(withUser->addUser(u.get()), 0);
    relate("BV_TO_UpdateSG", "0000080001", idOf(*withStep));
    // This group has a user as well as an update step, yet kGroupUpdatesSteps is expected. That
    // fixes the order in isInUse: the steps are asked about before the users.
    relate("User_TO_SecGr_Rel", idOf(*u), idOf(*withStep));
    const struct {
        SecurityGroup* group;
        int code;
    } cases[] = {{withUser.get(), qmd::kGroupHasUsers}, {withStep.get(), qmd::kGroupUpdatesSteps}};
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.group->getName()));
        EXPECT_EQ(c.group->isInUse(), c.code);
        DIRId id = c.group->getDIRId();
        // With 1 the deletion asks isInUse first. The code and method name come from there,
        // destroyId appears in the comment, and the group's row stays.
        const ZQRC rc = SecurityGroup::destroyId(id, 1);
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::isInUse"));
        EXPECT_THAT(text(rc.GetComment()), HasSubstr("SecurityGroup::destroyId"));
        EXPECT_EQ(rowsWithId("securitygroup", idOf(*c.group)), 1);
    }
    // One of the two membership rows was made by addUser and the other by relate. Both are still
    // there after the refused deletions.
    EXPECT_EQ(rows("User_TO_SecGr_Rel"), 2);
}

TEST_F(SecurityGroupStore, AGroupWithOnlyOtherLinksIsDestroyedWithThem) {
    auto g = group("SALES");
    auto f = function("UFOperations");
    auto ir = resource("SRC");
    // The group gets one row in each of six relations. None of them is a user or an update step,
    // so isInUse returns 0 and the deletion removes the six rows together with the group.
    ASSERT_EQ(g->addUserFunction(f.get()), 0);
    ASSERT_EQ(g->addSourceIR(ir.get()), 0);
    relate("BV_NOTIFY_GROUPS", "0000080001", idOf(*g));
    relate("Process_TO_SG", "0000080002", idOf(*g));
    relate("COLL_TO_SG", "0000080003", idOf(*g));
    // In this relation the group is the source and the link the target, so the deletion has to
    // look for the group's id on both sides.
    relate("SecGrp_TO_BVSecurity", idOf(*g), "0000080004");
    EXPECT_EQ(g->isInUse(), 0);
    DIRId id = g->getDIRId();
    ASSERT_EQ(SecurityGroup::destroyId(id, 1), 0);
    EXPECT_EQ(rowsWithId("securitygroup", idOf(*g)), 0);
    for (const char* relation : {"UserFun_TO_SecGr_Rel", "IR_TO_SecGR_Rel", "BV_NOTIFY_GROUPS",
                                 "Process_TO_SG", "COLL_TO_SG", "SecGrp_TO_BVSecurity"})
        EXPECT_EQ(rows(relation), 0) << relation;
}

// A step link that cannot be read (its id does not fit the column's
// buffer) must not let the empty user links report the group free.
TEST_F(SecurityGroupStore, IsInUseStopsAtAStepLinkThatCannotBeRead) {
    auto g = group("SALES");
    // The id is ten letters that take two bytes each in UTF-8, 20 bytes in all, where an id of ten
    // digits takes 10.
    relate("BV_TO_UpdateSG", "\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4\u00c4",
           idOf(*g));
    const ZQRC rc = g->isInUse();
    // The exact code is left open. What matters is that the failed read is passed on, neither
    // reported as free nor replaced by the answer about users, and that destroyId keeps the row
    // because of it.
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kGroupHasUsers);
    DIRId id = g->getDIRId();
    EXPECT_NE(SecurityGroup::destroyId(id, 1), 0);
    EXPECT_EQ(rowsWithId("securitygroup", idOf(*g)), 1);
}

// A name alone is not enough, because the relationship rows are found by the id of a stored group.
TEST_F(SecurityGroupStore, IsInUseNeedsALoadedGroup) {
    SecurityGroup g;
    ASSERT_EQ(g.setName("LOOSE"), 0);
    const ZQRC rc = g.isInUse();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::isInUse"));
    EXPECT_EQ(rc.token(0), ZQSTRING("SecurityGroup"));
    EXPECT_EQ(rc.token(1), ZQSTRING("LOOSE"));
}

TEST_F(SecurityGroupStore, RelationCollectionsLoadGroupsFunctionsLinksAndUsersByKind) {
    auto g = group("SALES");
    auto f = function("UFOperations");
    auto u = user("U1");
    BVSecurity link;
    // The link is stored without a name, so an empty name is expected for it in the table.
    ASSERT_EQ(link.create(1), 0);
    const struct {
        DIRBase::objectType kind;
        std::string id;
        std::string name;
    } cases[] = {{DIRBase::SecurityGroupType, idOf(*g), "SALES"},
                 {DIRBase::UserFunctionType, idOf(*f), "UFOperations"},
                 {DIRBase::ZQUserType, idOf(*u), "user U1"},
                 {DIRBase::BVSecurityType, idOf(link), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        DIRId id{ZQSTRING(c.id)};
        ZQRC rc;
        // The kind decides which class is created behind the base pointer. The caller owns the
        // object, so the unique_ptr takes it over, and the outcome of the load comes back through
        // rc.
        std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, c.kind, rc));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(loaded->getType(), c.kind);
        EXPECT_EQ(text(loaded->getName()), c.name);
    }
    // The user is loaded once more as a ZQUser, because the base pointer gave only his name, "user
    // U1", and not his user id, "U1".
    DIRId userId = u->getDIRId();
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveId(userId), 0);
    EXPECT_EQ(text(loaded.getUserid()), "U1");
}

}  // namespace
