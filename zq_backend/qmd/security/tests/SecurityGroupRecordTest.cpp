// The records of the security classes without a database: limits, flags,
// the relation collections each object builds, and the copy of a link.
#include <gtest/gtest.h>

#include "BVSecurity.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "qmdfailure.h"

namespace {

// The limit counts UTF-16 units, not bytes: 64 accented letters take 128 bytes in UTF-8 and still
// fit, while 65 plain letters take 65 bytes and do not.
TEST(SecurityGroupRecord, AContactOfSixtyFourUnitsIsTakenAndALongerOneRefused) {
    SecurityGroup g;
    const ZQSTRING fits(std::u16string(64, u'\u00e9'));  // two bytes each in UTF-8: units count
    ASSERT_EQ(g.setContact(fits), 0);
    const ZQRC rc = g.setContact(ZQSTRING(std::u16string(65, u'c')));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
    // The setter's refusal names the executable but leaves the method name empty. The longer value
    // is not cut to fit either, as the earlier contact is still there.
    EXPECT_TRUE(rc.GetMethodName().empty());
    EXPECT_EQ(g.getContact(), fits);
}

TEST(SecurityGroupRecord, ANewGroupHoldsNoStoredRowAndNoDefaultMark) {
    // The counter is shared by all objects of the type, so the test compares with the value found
    // at the start and does not assume zero. The inner block ends the group's life before the last
    // check.
    const unsigned before = DIRBase::getInstCounter(DIRBase::SecurityGroupType);
    {
        SecurityGroup g;
        EXPECT_EQ(DIRBase::getInstCounter(DIRBase::SecurityGroupType), before + 1);
        EXPECT_EQ(g.isValid(), 0);
        EXPECT_FALSE(g.getZQdefault());
        // The mark takes a number but is read back as true or false, so 5 reads as true.
        EXPECT_EQ(g.setZQdefault(5), 0);
        EXPECT_TRUE(g.getZQdefault());
        EXPECT_EQ(g.getType(), DIRBase::SecurityGroupType);
    }
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::SecurityGroupType), before);
}

// Each collection: its relation, the side the owner is on, the kind on the
// other side, single-target or not.
struct Collection {
    const char* relation;
    // 0 when the owner is the source of the relation's rows, 1 when it is the target. The user has
    // User_TO_SecGr_Rel with 0, and the group has the same relation with 1.
    int reverse;
    DIRBase::objectType related;
    int single;
};

// Looks up each collection by relation name and side together. It checks the collections listed
// and does not notice further ones. The null check comes before the first use of the pointer, and
// its failure leaves only this helper.
void expectCollections(const DIRBase& owner, std::initializer_list<Collection> expected) {
    for (const Collection& c : expected) {
        SCOPED_TRACE(c.relation);
        const RelationCollectionBase* found = owner.getCollection(c.relation, c.reverse);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getTargetType(), c.related);
        EXPECT_EQ(found->isSingleTarget(), c.single);
    }
}

// The group is the target in eight of these relations and the source in SecGrp_TO_BVSecurity
// alone. None is limited to a single target.
TEST(SecurityGroupRecord, AGroupRelatesToItsNineKindsOfMember) {
    SecurityGroup g;
    expectCollections(g, {{"User_TO_SecGr_Rel", 1, DIRBase::ZQUserType, 0},
                          {"IR_TO_SecGR_Rel", 1, DIRBase::InformationResourceType, 0},
                          {"IR_TO_SecGrTar_Rel", 1, DIRBase::InformationResourceType, 0},
                          {"UserFun_TO_SecGr_Rel", 1, DIRBase::UserFunctionType, 0},
                          {"SecGrp_TO_BVSecurity", 0, DIRBase::BVSecurityType, 0},
                          {"COLL_TO_SG", 1, DIRBase::SubjectType, 0},
                          {"BV_TO_UpdateSG", 1, DIRBase::BusinessViewType, 0},
                          {"BV_NOTIFY_GROUPS", 1, DIRBase::BusinessViewType, 0},
                          {"Process_TO_SG", 1, DIRBase::ProcessType, 0}});
    // The pointers are compared, so the named getters must hand out the very collections that the
    // lookup finds, not copies of them.
    EXPECT_EQ(g.getUserList(), g.getCollection("User_TO_SecGr_Rel", 1));
    EXPECT_EQ(g.getBVSecurityList(), g.getCollection("SecGrp_TO_BVSecurity", 0));
}

TEST(UserFunctionRecord, AUserFunctionRelatesToTheGroupsThatHoldIt) {
    UserFunction f;
    EXPECT_EQ(f.getType(), DIRBase::UserFunctionType);
    expectCollections(f, {{"UserFun_TO_SecGr_Rel", 0, DIRBase::SecurityGroupType, 0}});
    ZQUser u;
    expectCollections(u, {{"User_TO_SecGr_Rel", 0, DIRBase::SecurityGroupType, 0}});
}

// The link is the target in both relations and has one partner in each. The group sees
// SecGrp_TO_BVSecurity from the other side, where it may have many links.
TEST(BVSecurityRecord, ALinkHasOneStepAndOneGroup) {
    BVSecurity link;
    EXPECT_EQ(link.getType(), DIRBase::BVSecurityType);
    expectCollections(link, {{"BV_TO_Security", 1, DIRBase::BusinessViewType, 1},
                             {"SecGrp_TO_BVSecurity", 1, DIRBase::SecurityGroupType, 1}});
}

TEST(BVSecurityRecord, EachFlagIsSetClearedAndToldOnItsOwn) {
    BVSecurity link;
    link.addReadAuthority();
    EXPECT_EQ(link.hasReadAuthority(), 1);
    EXPECT_EQ(link.hasUpdateAuthority(), 0);
    EXPECT_EQ(link.hasAESviewAuthority(), 0);
    link.addUpdateAuthority();
    link.addAESviewAuthority();
    // Read is cleared while the other two flags are set, so a removal that wiped more than its own
    // flag would show in the next checks.
    link.removeReadAuthority();
    EXPECT_EQ(link.hasReadAuthority(), 0);
    EXPECT_EQ(link.hasUpdateAuthority(), 1);
    EXPECT_EQ(link.hasAESviewAuthority(), 1);
    link.removeUpdateAuthority();
    link.removeAESviewAuthority();
    // The getters give 0 or 1, so a sum of 0 means that both flags are clear.
    EXPECT_EQ(link.hasUpdateAuthority() + link.hasAESviewAuthority(), 0);
}

TEST(BVSecurityRecord, ACopyTakesTheThreeFlagsOnly) {
    BVSecurity source, link;
    source.addReadAuthority();
    source.addAESviewAuthority();
    ASSERT_EQ(source.setName("source"), 0);
    ASSERT_EQ(link.setName("link"), 0);
    // The update flag is set here but not in the source. After the copy it must be clear, so the
    // copy replaces the flags and does not merge them. The names differ to show that the name is
    // not taken over.
    link.addUpdateAuthority();
    ASSERT_EQ(link.copy(&source), 0);
    EXPECT_EQ(link.hasReadAuthority(), 1);
    EXPECT_EQ(link.hasAESviewAuthority(), 1);
    EXPECT_EQ(link.hasUpdateAuthority(), 0);
    EXPECT_EQ(link.getName(), ZQSTRING("link"));

    const ZQRC rc = link.copy(nullptr);
    EXPECT_EQ(rc, qmd::kNoLinkToCopy);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPVSEC"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("BVSecurity::copy"));
    EXPECT_EQ(rc.token(0), ZQSTRING("BVSecurity"));
    EXPECT_EQ(link.hasReadAuthority(), 1) << "a refused copy changes nothing";
}

TEST(SecurityGroupRecord, TheListsOfTheLoggedOnUserNeedOne) {
    // The logged-on user is static, so the test confirms that none is set before relying on it.
    ASSERT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    SecurityGroup g;
    // The resource is null on purpose. The calls still report kNoLoggedOnUser, so the check for a
    // user comes before the check of the arguments.
    InformationResource* ir = nullptr;
    // The calls run while the table is being built, one after another on the same group. The loop
    // only inspects the codes they returned.
    const struct {
        const char* method;
        ZQRC rc;
    } cases[] = {
        {"SecurityGroup::listFirstByUser", g.listFirstByUser()},
        {"SecurityGroup::listFirstAccess", g.listFirstAccess(ir)},
        {"SecurityGroup::listFirstAccess", g.listFirstAccess(ir, ir)},
        {"SecurityGroup::listFirstAccessSrc", g.listFirstAccessSrc(ir)},
        {"SecurityGroup::listFirstAccess2", g.listFirstAccess2(nullptr, ir)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.rc, qmd::kNoLoggedOnUser);
        EXPECT_EQ(c.rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(c.rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
        EXPECT_EQ(c.rc.GetMethodName(), ZQSTRING(c.method));
    }
    EXPECT_EQ(g.listNext(), qmd::kNoListing) << "nothing was opened";
}

TEST(ZQUserRecord, OnlyAStoredUserCanBeLoggedOn) {
    ZQUser fresh;
    // This user was never created, so the log-on is refused and the static pointer stays null.
    const ZQRC rc = ZQUser::setLoggedOnUser(&fresh);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPUSER"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQUser::setLoggedOnUser"));
    EXPECT_EQ(rc.token(1), ZQSTRING("loggedonuser"));
    EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    EXPECT_EQ(fresh.setUserid(ZQSTRING(std::u16string(128, u'u'))), 0);
    EXPECT_EQ(fresh.setUserid(ZQSTRING(std::u16string(129, u'u'))), qmd::kTooLong);
    // The limit is 128 units. The refused value of 129 is neither stored nor shortened, so the
    // size is still that of the value set before it.
    EXPECT_EQ(fresh.getUserid().size(), 128u);
}

}  // namespace
