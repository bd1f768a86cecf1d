// The lists of security groups over a small fixture of users, groups,
// sources (one a warehouse), a subject, a process and a step, linked by
// relationship rows.
#include <gtest/gtest.h>

#include <map>

#include "sectesting.h"

namespace {

using sectest::idOf;
using sectest::SecurityDatabase;
using sectest::text;
using sectest::walk;
using Names = std::vector<std::string>;

// Nothing is stored under these two ids. They stand only as the source side of relationship rows,
// which is enough for the lists by subject and by process.
constexpr const char* kSubject = "0000070001";
constexpr const char* kProcess = "0000070002";

// The groups of each owner overlap without being equal, so a list that reads the wrong relation or
// skips a condition gives a different result. U1 is in ALPHA, BETA and GAMMA, while the target TGT
// admits ALPHA, DELTA and GAMMA, so the groups common to both are ALPHA and GAMMA.
class SecurityGroupLists : public SecurityDatabase {
protected:
    void SetUp() override {
        // The base class sets up first; the groups are stored next, because the memberships and
        // links below need their ids.
        SecurityDatabase::SetUp();
        // Made out of name order, so that only the ordering sorts them.
        for (const char* name : {"GAMMA", "ALPHA", "DELTA", "BETA"}) groups[name] = group(name);
        member(*u1, {"ALPHA", "BETA", "GAMMA"});
        member(*u2, {"BETA", "DELTA"});
        // WH appears in both resource relations with different groups: BETA and GAMMA as a target,
        // ALPHA alone as a source. The results therefore show which of the two relations a list
        // reads for a warehouse.
        link("IR_TO_SecGrTar_Rel", idOf(*tgt), {"ALPHA", "GAMMA", "DELTA"});
        link("IR_TO_SecGrTar_Rel", idOf(*wh), {"BETA", "GAMMA"});
        link("IR_TO_SecGR_Rel", idOf(*src), {"ALPHA", "BETA", "DELTA"});
        link("IR_TO_SecGR_Rel", idOf(*wh), {"ALPHA"});
        link("COLL_TO_SG", kSubject, {"GAMMA", "ALPHA", "DELTA"});
        link("Process_TO_SG", kProcess, {"BETA", "DELTA"});
        link("BV_NOTIFY_GROUPS", idOf(*step1), {"GAMMA", "ALPHA"});
    }
    // Memberships go through addUser, unlike the rows made by link. A failed ASSERT leaves only
    // this helper, not SetUp, so the remaining set-up still runs.
    void member(ZQUser& u, std::initializer_list<const char*> names) {
        for (const char* n : names) ASSERT_EQ(groups[n]->addUser(&u), 0);
    }
    // Writes the relationship rows directly, with the owner as source and the group as target. The
    // names must be among those SetUp stored, because the map's operator[] would give an empty
    // pointer for another name.
    void link(const char* relation, const std::string& source,
              std::initializer_list<const char*> names) {
        for (const char* n : names) relate(relation, source, idOf(*groups[n]));
    }

    // These initialisers run while the fixture is being constructed, before SetUp, so the base
    // class must be able to store objects from its constructor on.
    std::unique_ptr<ZQUser> u1 = user("U1");
    std::unique_ptr<ZQUser> u2 = user("U2");
    std::unique_ptr<InformationResource> src = resource("SRC");
    std::unique_ptr<InformationResource> wh = resource("WH", 1);
    std::unique_ptr<InformationResource> tgt = resource("TGT", 1);
    std::unique_ptr<BusinessView> step1 = step("0000070003");
    std::map<std::string, std::unique_ptr<SecurityGroup>> groups;
};

TEST_F(SecurityGroupLists, EachListHoldsItsGroupsOnceInNameOrder) {
    logOn(*u1);
    // The lambdas in the table capture these ids by reference, so the ids have to outlive the loop
    // that calls them.
    DIRId tgtId = tgt->getDIRId(), subject{ZQSTRING(kSubject)}, process{ZQSTRING(kProcess)},
          user2 = u2->getDIRId();
    // Each case adds a condition to the one before or swaps it. U1's groups with access to TGT are
    // ALPHA and GAMMA. Adding SRC, whose source groups are ALPHA, BETA and DELTA, leaves ALPHA.
    // Adding WH instead leaves GAMMA, because a warehouse source is judged by its target groups
    // BETA and GAMMA; its source relation would have given ALPHA.
    const struct {
        const char* list;
        std::function<ZQRC(SecurityGroup&)> open;
        Names expected;
    } cases[] = {
        {"all",
         [](SecurityGroup& g) { return g.listFirst(); },
         {"ALPHA", "BETA", "DELTA", "GAMMA"}},
        {"target access",
         [&](SecurityGroup& g) { return g.listFirstTargetIRAlpha(tgtId); },
         {"ALPHA", "DELTA", "GAMMA"}},
        {"user's, target",
         [&](SecurityGroup& g) { return g.listFirstAccess(tgt.get()); },
         {"ALPHA", "GAMMA"}},
        {"user's, target and source",
         [&](SecurityGroup& g) { return g.listFirstAccess(tgt.get(), src.get()); },
         {"ALPHA"}},
        {"user's, target and warehouse source",
         [&](SecurityGroup& g) { return g.listFirstAccess(tgt.get(), wh.get()); },
         {"GAMMA"}},
        {"user's, source",
         [&](SecurityGroup& g) { return g.listFirstAccessSrc(src.get()); },
         {"ALPHA", "BETA"}},
        {"user's, warehouse source: target access",
         [&](SecurityGroup& g) { return g.listFirstAccessSrc(wh.get()); },
         {"BETA", "GAMMA"}},
        {"subject",
         [&](SecurityGroup& g) { return g.listFirstBySubject(subject); },
         {"ALPHA", "DELTA", "GAMMA"}},
        {"user's",
         [](SecurityGroup& g) { return g.listFirstByUser(); },
         {"ALPHA", "BETA", "GAMMA"}},
        {"another user's",
         [&](SecurityGroup& g) { return g.listFirstByUserId(user2); },
         {"BETA", "DELTA"}},
        {"step's notification",
         [&](SecurityGroup& g) { return g.listFirstByNotificationBV(step1.get()); },
         {"ALPHA", "GAMMA"}},
        {"process",
         [&](SecurityGroup& g) { return g.listFirstByProcess(process); },
         {"BETA", "DELTA"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // A new object for each case keeps an open list or loaded fields of the previous case out
        // of the result.
        SecurityGroup g;
        ZQRC end;
        // The opening call already loads the first group, so its return code is handed to walk,
        // which takes the later groups and reports in end the code that stopped it.
        EXPECT_EQ(walk(g, c.open(g), &end), c.expected);
        EXPECT_EQ(end, qmd::kNotFound);
        EXPECT_EQ(end.GetMethodName(), ZQSTRING("SecurityGroup::listNext"));
        // The end is reported once as kNotFound. A further call finds no open list and gets the
        // different code kNoListing.
        EXPECT_EQ(g.listNext(), qmd::kNoListing) << "the list closed at its end";
        EXPECT_EQ(g.isValid(), 0);
    }
}

// A subject is only an id to the lists: a row of the relationship table.
class SubjectStandIn : public DIRBase {
public:
    // Sets the inherited id directly, so the object has an id although no row was created for it.
    explicit SubjectStandIn(const char* subjectId) { id = DIRId(ZQSTRING(subjectId)); }
};

// Three conditions meet here. The subject has ALPHA, DELTA and GAMMA, and U1 shares ALPHA and
// GAMMA with it. SRC admits ALPHA of these, and WH, judged by its target groups, admits GAMMA.
TEST_F(SecurityGroupLists, TheUsersGroupsOfASubjectWithAccessToASource) {
    logOn(*u1);
    SubjectStandIn subject(kSubject);
    SecurityGroup g;
    EXPECT_EQ(walk(g, g.listFirstAccess2(&subject, src.get())), Names{"ALPHA"});
    EXPECT_EQ(walk(g, g.listFirstAccess2(&subject, wh.get())), Names{"GAMMA"});
    // The same group object is used again, so the changed result comes from the new user: U2
    // shares only DELTA with the subject, and SRC admits it.
    logOn(*u2);
    EXPECT_EQ(walk(g, g.listFirstAccess2(&subject, src.get())), Names{"DELTA"});
}

TEST_F(SecurityGroupLists, TheGroupsOfAUserIdNeedNoLoggedOnUser) {
    // The logged-on user is static state shared by the whole process, so the test first makes sure
    // that none is set.
    ASSERT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    DIRId user1 = u1->getDIRId();
    SecurityGroup g;
    EXPECT_EQ(walk(g, g.listFirstByUserId(user1)), (Names{"ALPHA", "BETA", "GAMMA"}));
}

TEST_F(SecurityGroupLists, AListWithoutGroupsEndsAtOnce) {
    DIRId nobody{ZQSTRING("0000069999")};
    SecurityGroup g;
    // With nothing to load, the opening call itself returns kNotFound under its own method name,
    // not that of listNext, and it leaves no list open.
    const ZQRC rc = g.listFirstByProcess(nobody);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("QMDPSECU"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("SecurityGroup::listFirstByProcess"));
    EXPECT_EQ(g.listNext(), qmd::kNoListing);
}

TEST_F(SecurityGroupLists, ASecondListStartsFromItsOwnFirstGroup) {
    SecurityGroup g;
    // These two calls stop the first list at BETA with DELTA and GAMMA still to come. Opening the
    // process list must drop that position, or GAMMA would turn up in the second result.
    ASSERT_EQ(g.listFirst(), 0);
    ASSERT_EQ(g.listNext(), 0);
    EXPECT_EQ(text(g.getName()), "BETA");
    DIRId process{ZQSTRING(kProcess)};
    EXPECT_EQ(walk(g, g.listFirstByProcess(process)), (Names{"BETA", "DELTA"}));
}

// One object passes through several groups, so the user collection read for ALPHA must not be kept
// when BETA is loaded. A collection kept from ALPHA would count 1 here instead of 2.
TEST_F(SecurityGroupLists, EachListedGroupLoadsItsOwnMembers) {
    SecurityGroup g;
    ASSERT_EQ(g.listFirst(), 0);  // ALPHA: U1
    ZQRC rc;
    ZQUser* first = g.getUserList()->getFirst(rc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(text(first->getUserid()), "U1");
    ASSERT_EQ(g.listNext(), 0);  // BETA: U1 and U2
    EXPECT_EQ(g.getUserList()->entries(rc), 2);
    EXPECT_EQ(g.isInUse(), qmd::kGroupHasUsers);
}

// Reaching the end makes the object invalid but does not clear its fields, so the refusal still
// carries the name of the last group, DELTA.
TEST_F(SecurityGroupLists, AfterTheEndIsInUseNamesTheLastGroupLoaded) {
    SecurityGroup g;
    DIRId process{ZQSTRING(kProcess)};
    walk(g, g.listFirstByProcess(process));
    const ZQRC rc = g.isInUse();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.token(1), ZQSTRING("DELTA"));
}

TEST_F(SecurityGroupLists, ANullObjectArgumentIsRefused) {
    // A user has to be logged on here, because the access lists check for one before they look at
    // their arguments and would otherwise return kNoLoggedOnUser.
    logOn(*u1);
    SecurityGroup g;
    EXPECT_EQ(g.listFirstAccess(nullptr), qmd::kNullObject);
    EXPECT_EQ(g.listFirstAccessSrc(nullptr), qmd::kNullObject);
    EXPECT_EQ(g.listFirstByNotificationBV(nullptr), qmd::kNullObject);
    // The 7 is an arbitrary start value. Finding it again afterwards shows that a refused check
    // does not write to its output argument.
    int flag = 7;
    EXPECT_EQ(g.checkBVUpdate(nullptr, flag), qmd::kNullObject);
    EXPECT_EQ(g.checkSGSourceUse(nullptr, flag), qmd::kNullObject);
    EXPECT_EQ(flag, 7);
}

}  // namespace
