// Access through security groups: the lists of the logged-on user, the
// lists of one group, and whether the user may use one definition.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

using Names = std::vector<std::string>;

// Checks how security groups decide which definitions the logged-on user may list or use. SetUp
// stores eight definitions, four with the warehouse flag, and links them to groups G1 to G3; one
// user belongs to G1 and G2, another to no group. The tests set the user through
// ZQUser::setLoggedOnUser, open a list, drain it with walk and compare names and end code. Access
// goes through target groups for a warehouse and through source groups for the others, so WT3 and
// S3 carry the other kind of group as counter-examples.
class InformationResourceAccess : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        for (const char* g : {"G1", "G2", "G3"}) groups[g] = group(g);
        // name, warehouse flag, source groups, target groups
        const struct {
            const char* name;
            int isWarehouse;
            Names sourceGroups, targetGroups;
        } made[] = {
            {"WT1", 1, {}, {"G1"}}, {"WT2", 1, {}, {"G3"}}, {"WT3", 1, {"G1"}, {}}, {"WT4", 1, {}, {"G2"}},
            {"S1", 0, {"G1"}, {}},  {"S2", 0, {"G3"}, {}},  {"S3", 0, {}, {"G1"}},  {"S4", 0, {"G2"}, {}},
        };
        for (const auto& m : made) {
            auto ir = owner(m.name, IR_DBTYPE_KVT_FAMILY, m.isWarehouse);
            for (const std::string& g : m.sourceGroups) ASSERT_EQ(ir->addSourceSecurityGroup(groups[g].get()), 0);
            for (const std::string& g : m.targetGroups) ASSERT_EQ(ir->addTargetSecurityGroup(groups[g].get()), 0);
            defs[m.name] = std::move(ir);
        }
        member = makeUser("MEMBER", {"G1", "G2"});
        loner = makeUser("LONER", {});
    }
    // Stores the user and writes one membership row per named group. The checks are EXPECT because
    // a fatal ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<ZQUser> makeUser(const char* userid, const Names& of) {
        auto u = std::make_unique<ZQUser>();
        EXPECT_EQ(u->setName(userid), 0);
        EXPECT_EQ(u->setUserid(userid), 0);
        EXPECT_EQ(u->create(1), 0);
        for (const std::string& g : of) relate("User_TO_SecGr_Rel", idOf(*u), idOf(*groups[g]));
        return u;
    }
    // The names a list hands out, in order, and its end code.
    Names walk(InformationResource& ir, ZQRC rc, int& end) {
        Names names;
        // Starts from the code of the opening call, so a failed opening gives no names and its
        // code becomes end. After 100 names the loop stops with end still 0, so an endless list
        // fails the comparison instead of hanging.
        for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = ir.listNext()) names.push_back(text(ir.getName()));
        end = rc.GetCode();
        return names;
    }
    using Open = std::function<ZQRC(InformationResource&)>;
    // The five lists of the logged-on user.
    std::vector<std::pair<std::string, Open>> userLists() {
        // The closures look up defs when called, not when built, and refer to this fixture, so
        // they must not outlive it. S1 brings source group G1, WT4 target group G2 and WT1 target
        // group G1.
        return {
            {"WarehouseAccess", [](InformationResource& ir) { return ir.listFirstWarehouseAccess(); }},
            {"WarehouseAccess(S1)", [&](InformationResource& ir) { return ir.listFirstWarehouseAccess(defs["S1"].get()); }},
            {"WarehouseAccessTR(WT4)",
             [&](InformationResource& ir) { return ir.listFirstWarehouseAccessTR(defs["WT4"].get()); }},
            {"NonWarehouseAccess", [](InformationResource& ir) { return ir.listFirstNonWarehouseAccess(); }},
            {"NonWarehouseAccess(WT1)",
             [&](InformationResource& ir) { return ir.listFirstNonWarehouseAccess(defs["WT1"].get()); }},
        };
    }
    std::map<std::string, std::unique_ptr<SecurityGroup>> groups;
    std::map<std::string, std::unique_ptr<InformationResource>> defs;
    std::unique_ptr<ZQUser> member, loner;
};

TEST_F(InformationResourceAccess, EachUserListHoldsExactlyWhatTheUsersGroupsAllow) {
    // WT1 comes through G1 and WT4 through G2, while WT2 hangs on G3, where the member is not.
    // Given S1, the list keeps the warehouses that share its G1, which drops WT4; given WT1, it
    // keeps S1 and drops S4 of G2.
    const std::map<std::string, Names> expected = {
        {"WarehouseAccess", {"WT1", "WT4"}},        {"WarehouseAccess(S1)", {"WT1"}},
        {"WarehouseAccessTR(WT4)", {"WT4"}},        {"NonWarehouseAccess", {"S1", "S4"}},
        {"NonWarehouseAccess(WT1)", {"S1"}},
    };
    ASSERT_EQ(ZQUser::setLoggedOnUser(member.get()), 0);
    for (const auto& [list, open] : userLists()) {
        SCOPED_TRACE(list);
        InformationResource ir;
        int end = 0;
        EXPECT_EQ(walk(ir, open(ir), end), expected.at(list));
        EXPECT_EQ(end, qmd::kNotFound);
    }
    ASSERT_EQ(ZQUser::setLoggedOnUser(loner.get()), 0);
    for (const auto& [list, open] : userLists()) {
        SCOPED_TRACE(list + " of a user in no group");
        InformationResource ir;
        const ZQRC rc = open(ir);
        EXPECT_EQ(rc, qmd::kNotFound);
        EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::listFirstWarehouseAccess");
        EXPECT_EQ(text(rc.token(0)), "InformationResource");
    }
}

TEST_F(InformationResourceAccess, UserListsNeedALoggedOnUserAndADefinitionWhereTheyTakeOne) {
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    for (const auto& [list, open] : userLists()) {
        SCOPED_TRACE(list);
        InformationResource ir;
        ASSERT_EQ(ir.setName("UNCHANGED"), 0);
        const ZQRC rc = open(ir);
        EXPECT_EQ(rc, qmd::kNoLoggedOnUser);
        EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::listFirstWarehouseAccess");
        EXPECT_EQ(text(ir.getName()), "UNCHANGED");
    }
    // The answers in these tests are 0 or 1, so a 7 that survives shows that a refused check
    // writes no answer.
    int flag = 7;
    EXPECT_EQ(defs["S1"]->checkUserAccess(flag), qmd::kNoLoggedOnUser);
    EXPECT_EQ(flag, 7);

    ASSERT_EQ(ZQUser::setLoggedOnUser(member.get()), 0);
    InformationResource ir;
    for (ZQRC rc : {ir.listFirstWarehouseAccess(nullptr), ir.listFirstWarehouseAccessTR(nullptr),
                    ir.listFirstNonWarehouseAccess(nullptr)}) {
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.token(0)), "InformationResource");
    }
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
}

TEST_F(InformationResourceAccess, GroupListsIgnoreTheWarehouseFlagAndNeedNoUser) {
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    InformationResource ir;
    int end = 0;
    // WT3 was stored before S1 and WT1 before S3, so the expected order is that of the names and
    // not of storing.
    EXPECT_EQ(walk(ir, ir.listFirstSourceSG(groups["G1"].get()), end), (Names{"S1", "WT3"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(walk(ir, ir.listFirstTargetSG(groups["G1"].get()), end), (Names{"S3", "WT1"}));
    auto empty = group("EMPTY");
    ZQRC rc = ir.listFirstTargetSG(empty.get());
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::listFirstTargetSG");
    // Without a group these two lists answer kNotStored, where the user lists answer kNullObject
    // for a missing definition.
    rc = ir.listFirstSourceSG(nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResrc::listFirstSourceSG");
    EXPECT_EQ(ir.listFirstTargetSG(nullptr), qmd::kNotStored);
}

TEST_F(InformationResourceAccess, AccessToOneDefinitionGoesByItsOwnKindOfGroup) {
    ASSERT_EQ(ZQUser::setLoggedOnUser(member.get()), 0);
    // Lack of access is an answer, not an error: the call returns 0 and sets flag to 0. S2 fails
    // by its group G3; S3 and WT3 do hang on the member's G1, but through the kind of group that
    // does not count for them.
    const std::map<std::string, int> expected = {{"S1", 1}, {"S3", 0}, {"S2", 0}, {"WT1", 1}, {"WT3", 0}, {"WT4", 1}};
    for (const auto& [name, access] : expected) {
        int flag = 7;
        EXPECT_EQ(defs[name]->checkUserAccess(flag), 0) << name;
        EXPECT_EQ(flag, access) << name;
    }
    ASSERT_EQ(ZQUser::setLoggedOnUser(loner.get()), 0);
    int flag = 7;
    EXPECT_EQ(defs["WT1"]->checkUserAccess(flag), 0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
}

}  // namespace
