// The steps using a source, a table or a target's tables, divided by what
// the logged-on user may do with them.
#include <functional>
#include <map>
#include <string>

#include "listtesting.h"

using namespace steptest;

namespace {

using Member = ZQRC (BusinessView::*)(InformationResource*);
using TableMember = ZQRC (BusinessView::*)(DataResource*);

// A user in two groups: "definers" holds the user function and may write
// to the warehouse "OPEN"; "writers" may write to "NORIGHT" but lacks the
// user function. "others" has nothing to do with the user.
class StepRightsLists : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        definers = securityGroup("definers");
        writers = securityGroup("writers");
        others = securityGroup("others");
        open = warehouse("OPEN", "DBO", "H");
        noRight = warehouse("NORIGHT", "DBN", "H");
        closed = warehouse("CLOSED", "DBC", "H");
        source = warehouse("SRC", "DBS", "H");
        t1 = table(*source, "S.T1");
        t2 = table(*source, "S.T2");
        ZQUser& user = logOn();
        member(user, *definers);
        member(user, *writers);
        mayDefine(*definers);
        mayDefine(*others);
        writesTo(*definers, *open);
        writesTo(*others, *open);
        writesTo(*writers, *noRight);
        writesTo(*others, *closed);
    }

    // A step using the table by the relation, with its target warehouse
    // and update group (none for null).
    std::unique_ptr<BusinessView> user(const char* name, const char* relation, const DataResource& dr,
                                       const InformationResource* target, const SecurityGroup* updater) {
        auto bv = step(name);
        relate(relation, idOf(*bv), idOf(dr));
        if (target) targetOf(*bv, *target);
        if (updater) updatedBy(*bv, *updater);
        return bv;
    }

    std::unique_ptr<SecurityGroup> definers, writers, others;
    std::unique_ptr<InformationResource> open, noRight, closed, source;
    std::unique_ptr<DataResource> t1, t2;
};

TEST_F(StepRightsLists, EachStepFallsIntoTheListsOfWhatTheUserMayDoWithIt) {
    struct Case {
        const char* step;
        const char* relation;
        InformationResource* target;
        SecurityGroup* updater;
        bool read, update, noAuth;
    };
    const Case cases[] = {
        // Readable through its target and updatable: Update only.
        {"read+update", "BV_TO_Input_DR", open.get(), definers.get(), false, true, false},
        // Readable, updated by a group the user is not in: Read only.
        {"read", "BV_TO_Input_DR", open.get(), others.get(), true, false, false},
        {"read, no updater", "BV_TO_Output_DR", open.get(), nullptr, true, false, false},
        // Updatable, its target closed to the user: Update and NoAuth.
        {"update", "BV_TO_UDPManagedDR", closed.get(), writers.get(), false, true, true},
        // Neither: NoAuth only.
        {"neither", "BV_TO_Input_DR", closed.get(), others.get(), false, false, true},
        {"no target", "BV_TO_Input_DR", nullptr, nullptr, false, false, true},
        // Write access through a group without the user function gives no read.
        {"group lacks right", "BV_TO_Output_DR", noRight.get(), nullptr, false, false, true},
    };
    std::vector<std::unique_ptr<BusinessView>> steps;
    for (const Case& c : cases) steps.push_back(user(c.step, c.relation, *t1, c.target, c.updater));
    // Using only another table of the same source: in the source's lists only.
    auto other = user("other table", "BV_TO_Input_DR", *t2, open.get(), nullptr);
    // A step that reads both tables of the source comes once.
    relate("BV_TO_Input_DR", idOf(*steps[1]), idOf(*t2));
    // A step that uses no table of the source is in no list.
    auto unrelated = step("unrelated");
    targetOf(*unrelated, *open);

    BusinessView bv;
    std::map<std::string, Names> drLists = {
        {"read", sorted(walk(bv, bv.listFirstDRRead(t1.get())))},
        {"update", sorted(walk(bv, bv.listFirstDRUpdate(t1.get())))},
        {"noAuth", sorted(walk(bv, bv.listFirstDRNoAuth(t1.get())))},
    };
    std::map<std::string, Names> irLists = {
        {"read", sorted(walk(bv, bv.listFirstIRRead(source.get())))},
        {"update", sorted(walk(bv, bv.listFirstIRUpdate(source.get())))},
        {"noAuth", sorted(walk(bv, bv.listFirstIRNoAuth(source.get())))},
    };
    for (const Case& c : cases) {
        for (auto* lists : {&drLists, &irLists}) {
            const auto in = [&](const char* list) {
                const Names& n = (*lists)[list];
                return std::find(n.begin(), n.end(), c.step) != n.end();
            };
            const char* by = lists == &drLists ? "by table" : "by source";
            EXPECT_EQ(in("read"), c.read) << c.step << ", Read " << by;
            EXPECT_EQ(in("update"), c.update) << c.step << ", Update " << by;
            EXPECT_EQ(in("noAuth"), c.noAuth) << c.step << ", NoAuth " << by;
        }
    }
    EXPECT_EQ(drLists["read"].size(), 2u) << "each step once, the unrelated in no list";
    EXPECT_EQ(irLists["read"], (Names{"other table", "read", "read, no updater"}));
    EXPECT_EQ(irLists["update"].size(), 2u);
    EXPECT_EQ(irLists["noAuth"].size(), 4u);
}

TEST_F(StepRightsLists, TheTargetListsGoThroughTheTargetsTables) {
    auto target = warehouse("TGT", "DBT", "H");
    auto a = table(*target, "T.A");
    auto b = table(*target, "T.B");
    auto updatable = user("updatable writer", "BV_TO_Output_DR", *a, nullptr, writers.get());
    auto plain = user("plain writer", "BV_TO_Output_DR", *b, nullptr, nullptr);
    auto reader = user("reader", "BV_TO_Input_DR", *a, nullptr, nullptr);

    BusinessView bv;
    // No readability test: every writer the user cannot update.
    EXPECT_EQ(walk(bv, bv.listFirstTargetIRRead(target.get())), Names{"plain writer"});
    EXPECT_EQ(walk(bv, bv.listFirstTargetIRUpdate(target.get())), Names{"updatable writer"});
    // Nobody of the user's groups may write to the target: every step using its tables.
    EXPECT_EQ(sorted(walk(bv, bv.listFirstTargetIRNoAuth(target.get()))),
              (Names{"plain writer", "reader", "updatable writer"}));
    writesTo(*writers, *target);
    ZQRC none = bv.listFirstTargetIRNoAuth(target.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstTargetIRNoAuth");
    EXPECT_EQ(text(none.token(0)), "BusinessView");
}

struct MemberCase {
    const char* name;
    std::function<ZQRC(BusinessView&, InformationResource*, DataResource*)> call;
    bool readsRight;
};

std::vector<MemberCase> members() {
    auto ir = [](Member m) {
        return [m](BusinessView& bv, InformationResource* ir, DataResource*) { return (bv.*m)(ir); };
    };
    auto dr = [](TableMember m) {
        return [m](BusinessView& bv, InformationResource*, DataResource* dr) { return (bv.*m)(dr); };
    };
    return {
        {"listFirstIRRead", ir(&BusinessView::listFirstIRRead), true},
        {"listFirstDRRead", dr(&BusinessView::listFirstDRRead), true},
        {"listFirstTargetIRRead", ir(&BusinessView::listFirstTargetIRRead), false},
        {"listFirstIRUpdate", ir(&BusinessView::listFirstIRUpdate), false},
        {"listFirstDRUpdate", dr(&BusinessView::listFirstDRUpdate), false},
        {"listFirstTargetIRUpdate", ir(&BusinessView::listFirstTargetIRUpdate), false},
        {"listFirstIRNoAuth", ir(&BusinessView::listFirstIRNoAuth), true},
        {"listFirstDRNoAuth", dr(&BusinessView::listFirstDRNoAuth), true},
        {"listFirstTargetIRNoAuth", ir(&BusinessView::listFirstTargetIRNoAuth), false},
    };
}

TEST_F(StepRightsLists, ChecksComeFirstAndLeaveAnOpenListAlone) {
    auto s1 = step("s1");
    auto s2 = step("s2");
    for (const MemberCase& m : members()) {
        BusinessView bv;
        ASSERT_EQ(bv.listFirst(), 0);
        const std::string first = text(bv.getName());
        const std::string method = std::string("BusinessView::") + m.name;

        ZQRC rc = m.call(bv, nullptr, nullptr);
        EXPECT_EQ(rc, qmd::kNoDefinitionToList) << m.name;
        EXPECT_EQ(text(rc.GetMethodName()), method);

        ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
        rc = m.call(bv, source.get(), t1.get());
        EXPECT_EQ(rc, qmd::kNoLoggedOnUser) << m.name;
        EXPECT_EQ(text(rc.GetMethodName()), method);
        logOn(m.name);

        // The list opened before goes on where it stood.
        EXPECT_EQ(text(bv.getName()), first);
        ASSERT_EQ(bv.listNext(), 0) << m.name;
        EXPECT_NE(text(bv.getName()), first);
        EXPECT_EQ(bv.listNext(), qmd::kNotFound);
    }
}

TEST_F(StepRightsLists, WithoutTheUserFunctionStoredTheFourThatReadItFail) {
    auto a = user("a", "BV_TO_Input_DR", *t1, open.get(), writers.get());
    exec("DELETE FROM " + text(db.table("userfunction")));
    for (const MemberCase& m : members()) {
        BusinessView bv;
        const ZQRC rc = m.call(bv, source.get(), t1.get());
        if (m.readsRight) {
            EXPECT_EQ(rc, qmd::kNotFound) << m.name;
            EXPECT_EQ(text(rc.GetMethodName()), "UserFunction::retrieve") << m.name;
        } else {
            EXPECT_TRUE(rc == 0 || rc == qmd::kNotFound) << m.name << ": " << rc.GetCode();
            if (rc == qmd::kNotFound) {
                EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + m.name);
            }
        }
    }
    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstDRUpdate(t1.get())), Names{"a"});
}

TEST_F(StepRightsLists, ASourceNameWithAQuoteIsMatchedAsItStands) {
    auto odd = warehouse("O'BRIEN", "DBQ", "H");
    auto t = table(*odd, "Q.T");
    auto a = user("a", "BV_TO_Input_DR", *t, closed.get(), writers.get());
    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstIRUpdate(odd.get())), Names{"a"});
    EXPECT_EQ(walk(bv, bv.listFirstIRNoAuth(odd.get())), Names{"a"});
    // The name is not a pattern: a source named like a wildcard finds nothing else.
    auto wild = warehouse("%", "DBW", "H");
    EXPECT_EQ(bv.listFirstIRNoAuth(wild.get()), qmd::kNotFound);
}

}  // namespace
