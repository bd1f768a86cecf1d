// The listings of users over a small fixture, the migration's listings of
// older rows, the mail servers, and the sources and targets that a user's
// groups give.
#include <gtest/gtest.h>

#include <algorithm>

#include "irtesting.h"
#include "usertesting.h"

namespace {

using sectest::idOf;
using sectest::text;
using Names = usertest::Names;

class ZQUserLists : public usertest::UserDatabase {
protected:
    // Takes its list by value, so the caller's stays as it is. Tests that pass a listing through
    // it check which users come back and not their order.
    static Names sorted(Names n) {
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST_F(ZQUserLists, AnEmptyTableEndsAtOnce) {
    ZQUser u;
    const ZQRC first = u.listFirst();
    EXPECT_EQ(first, qmd::kNotFound);
    EXPECT_EQ(first.GetMethodName(), ZQSTRING("ZQUser::listFirst"));
    EXPECT_EQ(u.listNext(), qmd::kNoListing);
}

TEST_F(ZQUserLists, AllUsersThenTheEndThenNoListing) {
    auto a = user("a");
    auto b = user("b");
    ZQUser u;
    ASSERT_EQ(u.listFirst(), 0);
    // With two users, listFirst loads one and this call the other. The third step finds the end
    // and closes the listing, and the fourth has nothing to continue.
    ASSERT_EQ(u.listNext(), 0);
    const ZQRC end = u.listNext();
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(end.GetMethodName(), ZQSTRING("ZQUser::listNext"));
    EXPECT_EQ(u.listNext(), qmd::kNoListing);
    // A closed listing can be started again on the same object. listFirst runs as the argument, so
    // walk receives its code with the first row already in u.
    EXPECT_EQ(sorted(walk(u, u.listFirst())), (Names{"a", "b"}));
}

TEST_F(ZQUserLists, MembersOfAGroupAndUsersAStepNotifies) {
    auto a = user("a");
    auto b = user("b");
    auto c = user("c");
    auto readers = group("readers");
    auto empty = group("empty");
    // a and c are members and b is only notified by the step, so each listing has to leave out the
    // users who belong to the other.
    relate("User_TO_SecGr_Rel", idOf(*a), idOf(*readers));
    relate("User_TO_SecGr_Rel", idOf(*c), idOf(*readers));
    auto bv = step("0000000500");
    relate("BV_NOTIFY_USERS", idOf(*bv), idOf(*b));
    ZQUser u;
    EXPECT_EQ(sorted(walk(u, u.listFirstBySecurityGroup(readers.get()))), (Names{"a", "c"}));
    EXPECT_EQ(walk(u, u.listFirstByNotificationBV(bv.get())), (Names{"b"}));
    const ZQRC none = u.listFirstBySecurityGroup(empty.get());
    EXPECT_EQ(none.GetMethodName(), ZQSTRING("ZQUser::listFirstBySecurityGroup"));
    // A group without a row is treated as one without members: the answer is kNotFound, not
    // kNotStored.
    SecurityGroup unstored;
    EXPECT_EQ(u.listFirstBySecurityGroup(&unstored), qmd::kNotFound);
    auto quiet = step("0000000501");
    const ZQRC nobody = u.listFirstByNotificationBV(quiet.get());
    EXPECT_EQ(nobody, qmd::kNotFound);
    EXPECT_EQ(nobody.GetMethodName(), ZQSTRING("ZQUser::listFirstByNotificationBV"));
}

TEST_F(ZQUserLists, TheMigrationListingsLoadOlderRows) {
    std::string olderClear;
    const std::string older = irtest::olderForm(olderClear);
    // The encrypted column sorts the rows: the two with 0 belong to the first migration listing,
    // the one with 1 to the second. The row nullbin has no password text at all, to show that such
    // a user is listed too.
    writeUser({.id = "0000000001", .userid = "clear", .password = "Klar0", .encrypted = 0});
    writeUser({.id = "0000000002", .userid = "nullbin", .password = "", .encrypted = 0});
    writeUser({.id = "0000000003", .userid = "older", .password = older, .encrypted = 1});
    ZQUser u;
    ASSERT_EQ(u.listFirstUnEncrypted(), 0);
    Names seen;
    // rc starts at 0 because listFirstUnEncrypted has already loaded a row; the body handles that
    // row before the first listNextUnEncrypted.
    for (ZQRC rc = 0; rc == 0; rc = u.listNextUnEncrypted()) {
        seen.push_back(text(u.getUserid()));
        if (seen.back() == "clear") {
            EXPECT_EQ(text(u.getOldPassword()), "Klar0") << "as stored";
            EXPECT_EQ(u.verifyPassword("Klar0"), 1);
        } else {
            EXPECT_EQ(text(u.getOldPassword()), "");
            EXPECT_EQ(u.verifyPassword(""), 1) << "a NULL binary value is no password";
        }
    }
    EXPECT_EQ(sorted(seen), (Names{"clear", "nullbin"}));
    // Here getOldPassword gives the deciphered text, the one olderForm put into olderClear, while
    // for the clear row above it gave the column as stored. The general listNext carries this
    // listing on to its end.
    ASSERT_EQ(u.listFirstEncryptedNonBinary(), 0);
    EXPECT_EQ(text(u.getUserid()), "older");
    EXPECT_EQ(text(u.getOldPassword()), olderClear) << "deciphered";
    EXPECT_EQ(u.listNext(), qmd::kNotFound);
}

TEST_F(ZQUserLists, TheMigrationReStoresEveryListedUserInTheOneWayForm) {
    writeUser({.id = "0000000001", .userid = "one", .password = "Eins1", .encrypted = 0});
    writeUser({.id = "0000000002", .userid = "two", .password = "Zwei2", .encrypted = 0});
    ZQUser u;
    // Each user is stored while the listing is still open, so the listing has to survive updates
    // to the rows it hands out. setPassword takes the clear text from the older column and update
    // writes the new form.
    for (ZQRC rc = u.listFirstUnEncrypted(); rc == 0; rc = u.listNextUnEncrypted()) {
        ASSERT_EQ(u.setPassword(u.getOldPassword()), 0);
        ASSERT_EQ(u.update(), 0);
    }
    for (const char* userid : {"one", "two"}) {
        EXPECT_EQ(userNumber("encrypted", userid), ZQUser::OneWayVerifier);
        // The older column must be emptied as well, or the clear text would stay beside the
        // verifier. NULL and a zero-length value both count as empty here.
        EXPECT_EQ(userBytes("password", userid).value_or(""), "");
    }
    ZQUser loaded;
    ASSERT_EQ(loaded.retrieveByUserID("two"), 0);
    EXPECT_EQ(loaded.verifyPassword("Zwei2"), 1);
}

TEST_F(ZQUserLists, MailServersOncePerUserInOrder) {
    ZQRC rc = qmd::kNotFound;
    EXPECT_EQ(ZQUser::getMailServerList(rc).entries(), 0u);
    EXPECT_EQ(rc, 0);
    // The servers b, a, a and none give the list a, a, b: sorted, with one entry for each user who
    // has a server, so the repeated a stays, and nothing for user 4.
    writeUser({.id = "0000000001", .userid = "1", .mailServer = "b"});
    writeUser({.id = "0000000002", .userid = "2", .mailServer = "a"});
    writeUser({.id = "0000000003", .userid = "3", .mailServer = "a"});
    writeUser({.id = "0000000004", .userid = "4"});
    const ZQLIST<ZQSTRING> servers = ZQUser::getMailServerList(rc);
    EXPECT_EQ(rc, 0);
    Names names;
    for (std::size_t i = 0; i < servers.entries(); ++i) names.push_back(text(servers.at(i)));
    EXPECT_EQ(names, (Names{"a", "a", "b"}));
}

TEST_F(ZQUserLists, ResourcesOfTheUsersGroupsEachOnce) {
    auto u = user("u");
    auto loner = user("loner");
    auto g1 = group("g1");
    auto g2 = group("g2");
    auto shared = resource("shared");
    auto only1 = resource("only1");
    auto target = resource("target", 1);
    // The user reaches shared through both groups, so collecting group by group without a check
    // would list it twice. The target hangs on its own link table and must appear in the target
    // list only.
    relate("User_TO_SecGr_Rel", idOf(*u), idOf(*g1));
    relate("User_TO_SecGr_Rel", idOf(*u), idOf(*g2));
    relate("IR_TO_SecGR_Rel", idOf(*shared), idOf(*g1));
    relate("IR_TO_SecGR_Rel", idOf(*only1), idOf(*g1));
    relate("IR_TO_SecGR_Rel", idOf(*shared), idOf(*g2));
    relate("IR_TO_SecGrTar_Rel", idOf(*target), idOf(*g2));
    ZQRC rc;
    // The list and its entries are read through the pointers and not deleted here.
    const auto names = [](const std::vector<InformationResource*>* list) {
        Names n;
        for (InformationResource* ir : *list) n.push_back(text(ir->getName()));
        return n;
    };
    EXPECT_EQ(sorted(names(u->getSourceIRLoggedOnList(rc))), (Names{"only1", "shared"}));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(names(u->getTargetIRLoggedOnList(rc)), (Names{"target"}));
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(loner->getSourceIRLoggedOnList(rc)->empty());
    EXPECT_EQ(rc, 0);
    ZQUser unstored;
    // Even on failure the call returns a list that can be read, an empty one and not null. It
    // looks the same as the loner's, so callers need the code to tell "no resources" from "no
    // stored user".
    const std::vector<InformationResource*>* none = unstored.getSourceIRLoggedOnList(rc);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQUser::getSourceIRLoggedOnList"));
}

}  // namespace
