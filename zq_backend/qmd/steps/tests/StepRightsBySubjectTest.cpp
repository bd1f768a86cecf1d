// The steps of a subject and of a table, divided by what the logged-on user
// may do with them.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "rightstesting.h"

using namespace steptest;

namespace {

using TableMember = ZQRC (BusinessView::*)(DataResource*);
using SubjectMember = ZQRC (BusinessView::*)(DIRId&);

// Drives the loops over the six lists by table. The two lists by subject take a DIRId instead and
// report errors differently, so they are tested apart.
struct TableList {
    const char* name;
    TableMember member;
    bool readsRight;  // asks for the user and the user function
};

const TableList kTableLists[] = {
    {"listFirstDRNoAuthSource", &BusinessView::listFirstDRNoAuthSource, true},
    {"listFirstDRNoAuthTarget", &BusinessView::listFirstDRNoAuthTarget, true},
    {"listFirstDRReadSource", &BusinessView::listFirstDRReadSource, true},
    {"listFirstDRReadTarget", &BusinessView::listFirstDRReadTarget, true},
    {"listFirstDRUpdateSource", &BusinessView::listFirstDRUpdateSource, false},
    {"listFirstDRUpdateTarget", &BusinessView::listFirstDRUpdateTarget, false},
};

class StepRightsBySubject : public StepRightsDatabase {
protected:
    // The base SetUp comes first, since the tables and the subject rows use the sources and groups
    // it provides. Linking the subjects to their groups here lets a test give a step a subject's
    // rights with a single COLL_TO_BV row.
    void SetUp() override {
        StepRightsDatabase::SetUp();
        t = table(*sources, "S.T");
        u = table(*sources, "S.U");
        relate("COLL_TO_SG", usersSubject, idOf(*writers));
        relate("COLL_TO_SG", othersSubject, idOf(*others));
    }

    Names listed(TableMember member, DataResource* dr) {
        BusinessView bv;
        return sorted(walk(bv, (bv.*member)(dr)));
    }
    // Chosen over the other overload by the type of the member pointer. The member takes a
    // non-const DIRId&, which cannot bind to a temporary, so the id needs a variable.
    Names listed(SubjectMember member, const std::string& subject) {
        BusinessView bv;
        DIRId id = idFrom(subject);
        return sorted(walk(bv, (bv.*member)(id)));
    }

    // A list open on two steps, at the first.
    void openTwo(BusinessView& bv) {
        // Creates the steps on the first call only, because the tests call this once in each round
        // of a loop and count the steps afterwards.
        if (!s1) {
            s1 = step("s1");
            s2 = step("s2");
        }
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(bv.listFirst(), 0);
    }

    // Subjects: one that has a group of the user, one that has not.
    const std::string usersSubject = "9000000011", othersSubject = "9000000012";
    std::unique_ptr<DataResource> t, u;
    std::unique_ptr<BusinessView> s1, s2;
};

TEST_F(StepRightsBySubject, TheTableListsDivideItsStepsByTheUsersRights) {
    struct Case {
        const char* step;
        // One relationship row is written for each entry, so a step with two entries both reads
        // and fills the table.
        std::vector<const char*> relations;
        InformationResource* target;
        SecurityGroup* updater;
        const char* subject;  // a subject holding the step, or none
        std::set<std::string> lists;  // N(oAuth), R(ead), U(pdate) with S(ource) or T(arget)
    };
    // The cases keep only c_str() pointers, so these strings must live as long as the array.
    const std::string mine = usersSubject, theirs = othersSubject;
    // In the expected sets US goes with each BV_TO_Input_DR step, and UT with each step that fills
    // or manages the table, whoever the updater is. The rights decide only about the NoAuth and
    // Read entries: "read" and "neither" differ in their target alone, which turns RS into NS.
    const Case cases[] = {
        // Readable through its target and updatable: only the Update list.
        {"read+update", {"BV_TO_Input_DR"}, open.get(), definers.get(), nullptr, {"US"}},
        {"read", {"BV_TO_Input_DR"}, open.get(), others.get(), nullptr, {"RS", "US"}},
        {"read, fills", {"BV_TO_Output_DR"}, open.get(), nullptr, nullptr, {"RT", "UT"}},
        {"read, user's subject", {"BV_TO_Input_DR"}, open.get(), nullptr, mine.c_str(), {"RS", "US"}},
        // Updatable but not readable through its target: NoAuth all the same.
        {"update, closed", {"BV_TO_Input_DR"}, closed.get(), writers.get(), nullptr, {"NS", "US"}},
        {"neither", {"BV_TO_Input_DR"}, closed.get(), others.get(), nullptr, {"NS", "US"}},
        {"no target", {"BV_TO_Input_DR"}, nullptr, nullptr, nullptr, {"NS", "US"}},
        // Write access through a group without the user function gives no read.
        {"group lacks right", {"BV_TO_Output_DR"}, noRight.get(), nullptr, nullptr, {"NT", "UT"}},
        // A subject with a group of the user takes the step out of NoAuth.
        {"user's subject", {"BV_TO_Input_DR"}, closed.get(), nullptr, mine.c_str(), {"US"}},
        {"foreign subject", {"BV_TO_Output_DR"}, closed.get(), nullptr, theirs.c_str(), {"NT", "UT"}},
        {"reads and fills", {"BV_TO_Input_DR", "BV_TO_Output_DR"}, open.get(), others.get(), nullptr,
         {"RS", "RT", "US", "UT"}},
        {"reads and fills, closed", {"BV_TO_Input_DR", "BV_TO_Output_DR"}, closed.get(), nullptr, nullptr,
         {"NS", "NT", "US", "UT"}},
        // Managing the table through its program: only the Update Target list.
        {"manages", {"BV_TO_UDPManagedDR"}, open.get(), nullptr, nullptr, {"UT"}},
        {"manages, closed", {"BV_TO_UDPManagedDR"}, closed.get(), nullptr, nullptr, {"UT"}},
    };
    std::vector<std::unique_ptr<BusinessView>> steps;
    for (const Case& c : cases) {
        steps.push_back(ruled(c.step, c.target, c.updater));
        // The step is the first id and the table the second, while COLL_TO_BV below has the
        // subject first and the step second. The order matters, as a reversed row is not matched.
        for (const char* relation : c.relations) relate(relation, idOf(*steps.back()), idOf(*t));
        if (c.subject) relate("COLL_TO_BV", c.subject, idOf(*steps.back()));
    }
    // Steps of another table are in no list of this one.
    auto other = ruled("other table", closed.get(), nullptr);
    // Closed to the user, so this step would show up in NS and US if the lists did not compare the
    // table. The next one has rights but no relation to a table at all.
    relate("BV_TO_Input_DR", idOf(*other), idOf(*u));
    auto unrelated = ruled("unrelated", open.get(), others.get());

    // Built after all rows are stored, so each of the six lists sees the same data, the steps
    // meant to be left out included.
    const std::map<std::string, Names> lists = {
        {"NS", listed(&BusinessView::listFirstDRNoAuthSource, t.get())},
        {"NT", listed(&BusinessView::listFirstDRNoAuthTarget, t.get())},
        {"RS", listed(&BusinessView::listFirstDRReadSource, t.get())},
        {"RT", listed(&BusinessView::listFirstDRReadTarget, t.get())},
        {"US", listed(&BusinessView::listFirstDRUpdateSource, t.get())},
        {"UT", listed(&BusinessView::listFirstDRUpdateTarget, t.get())},
    };
    // Sums the expected entries, 28 for the cases above. The loop proves that each case is where
    // it belongs, and the equal total proves that no list holds a duplicate or a foreign step.
    std::size_t entries = 0;
    for (const Case& c : cases) {
        for (const auto& [list, names] : lists)
            EXPECT_EQ(has(names, c.step), c.lists.count(list) == 1) << c.step << " in " << list;
        entries += c.lists.size();
    }
    // From here on this variable hides the fixture's listed() functions, so the lists have to be
    // fetched before it.
    std::size_t listed = 0;
    for (const auto& [list, names] : lists) listed += names.size();
    EXPECT_EQ(listed, entries) << "each step once, nothing of another table";
}

TEST_F(StepRightsBySubject, TheSubjectListsDivideItsStepsByUpdateRight) {
    // Neither subject is linked to a group, so it is the update group of each step alone that
    // decides.
    const std::string subject = "9000000021", another = "9000000022";
    auto a = ruled("a", closed.get(), writers.get());
    auto b = ruled("b", open.get(), others.get());
    auto c = ruled("c", nullptr, nullptr);
    // Readable and updatable: Update only, whatever its target.
    auto e = ruled("e", open.get(), definers.get());
    auto d = ruled("d", nullptr, writers.get());
    // These four cover an updater among the user's groups (a and e), a foreign one (b) and none
    // (c), with open, closed and absent targets.
    for (auto* s : {a.get(), b.get(), c.get(), e.get()}) relate("COLL_TO_BV", subject, idOf(*s));
    relate("COLL_TO_BV", another, idOf(*d));
    // A row the other way round does not count.
    relate("COLL_TO_BV", idOf(*d), subject);

    // Read by subject means held by the subject and not updatable. The target is not asked about:
    // c has none and is listed all the same.
    EXPECT_EQ(listed(&BusinessView::listFirstBySubjectRead, subject), (Names{"b", "c"}));
    EXPECT_EQ(listed(&BusinessView::listFirstBySubjectUpdate, subject), (Names{"a", "e"}));
    EXPECT_EQ(listed(&BusinessView::listFirstBySubjectUpdate, another), Names{"d"});
    BusinessView bv;
    DIRId id = idFrom(another);
    // The only step of this subject is d, which the user may update, so the Read list is empty and
    // gives the usual end of list under the member's full name.
    const ZQRC none = bv.listFirstBySubjectRead(id);
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstBySubjectRead");
    EXPECT_EQ(text(none.token(0)), "BusinessView");
}

TEST_F(StepRightsBySubject, AUserInNoGroupCanUpdateNothingAndReadNothingThroughATarget) {
    const std::string subject = "9000000021";
    auto a = ruled("a", open.get(), writers.get());
    auto b = ruled("b", closed.get(), nullptr);
    for (auto* s : {a.get(), b.get()}) {
        relate("COLL_TO_BV", subject, idOf(*s));
        relate("BV_TO_Input_DR", idOf(*s), idOf(*t));
    }
    // Changes only who is asking; the steps and their groups stay as stored. With the user of the
    // fixture, a would be updatable through writers.
    logOn("lonely");
    // Without a group nothing is updatable, so the Read list by subject holds all of the subject's
    // steps, even b with its closed target.
    EXPECT_EQ(listed(&BusinessView::listFirstBySubjectRead, subject), (Names{"a", "b"}));
    EXPECT_EQ(listed(&BusinessView::listFirstDRNoAuthSource, t.get()), (Names{"a", "b"}));
    for (auto member : {&BusinessView::listFirstBySubjectUpdate}) {
        BusinessView bv;
        DIRId id = idFrom(subject);
        EXPECT_EQ((bv.*member)(id), qmd::kNotFound);
    }
    BusinessView bv;
    // The target of a is open, but write access belongs to groups and this user is in none, so
    // nothing is readable through it.
    EXPECT_EQ(bv.listFirstDRReadSource(t.get()), qmd::kNotFound);
}

TEST_F(StepRightsBySubject, ChecksComeBeforeTheListAndLeaveAnOpenListAlone) {
    // Related to the table both as input and as output, so that the two Update lists, which do not
    // stop at the missing user, each have this step to find.
    auto reader = ruled("reader", closed.get(), nullptr);
    relate("BV_TO_Input_DR", idOf(*reader), idOf(*t));
    relate("BV_TO_Output_DR", idOf(*reader), idOf(*t));
    for (const TableList& l : kTableLists) {
        const std::string method = std::string("BusinessView::") + l.name;
        BusinessView bv;
        openTwo(bv);
        const std::string first = text(bv.getName());
        ZQRC rc = (bv.*l.member)(nullptr);
        EXPECT_EQ(rc, qmd::kNoDefinitionToList) << l.name;
        EXPECT_EQ(text(rc.GetMethodName()), method);
        EXPECT_EQ(text(rc.GetComment()), "");

        ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
        rc = (bv.*l.member)(t.get());
        // Here the lists part ways: NoAuth and Read need the user and must refuse before touching
        // the open cursor, while Update goes on and replaces the open list with its own.
        if (l.readsRight) {
            EXPECT_EQ(rc, qmd::kNoLoggedOnUser) << l.name;
            EXPECT_EQ(text(rc.GetMethodName()), method);
            EXPECT_EQ(text(rc.token(0)), "");
            // The list opened before goes on where it stood.
            EXPECT_EQ(text(bv.getName()), first);
            // Three steps are stored, namely reader and the two from openTwo. The first was
            // already fetched, so two must remain and the first must not come again.
            const Names rest = walk(bv, bv.listNext());
            EXPECT_EQ(rest.size(), 2u) << l.name;
            EXPECT_FALSE(has(rest, first));
        } else {
            // The Update lists by table ask for nobody.
            EXPECT_EQ(rc, 0) << l.name;
            EXPECT_EQ(text(bv.getName()), "reader");
        }
        logOn(l.name);
    }
}

TEST_F(StepRightsBySubject, TheSubjectListsLookForTheUserOnceTheCursorIsReplaced) {
    const struct {
        SubjectMember member;
        // The name reported when nobody is logged on. It lacks the "By" of the member's own name,
        // which other return codes and the trace lines do carry.
        const char* method;
    } subjectLists[] = {
        {&BusinessView::listFirstBySubjectRead, "BusinessView::listFirstSubjectRead"},
        {&BusinessView::listFirstBySubjectUpdate, "BusinessView::listFirstSubjectUpdate"},
    };
    for (const auto& l : subjectLists) {
        BusinessView bv;
        openTwo(bv);
        ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
        // No step is stored under this subject, and none is needed: the missing user is reported
        // before a row could matter.
        DIRId id = idFrom("9000000021");
        const ZQRC rc = (bv.*l.member)(id);
        EXPECT_EQ(rc, qmd::kNoLoggedOnUser);
        EXPECT_EQ(text(rc.GetMethodName()), l.method);
        EXPECT_EQ(text(rc.GetComment()), "");
        // The earlier list has lost its cursor: it cannot go on.
        const ZQRC next = bv.listNext();
        // An untouched list would return 0 here, and one that had merely reached its end would
        // return kNotFound. Ruling out both shows that the earlier cursor is gone, unlike with the
        // lists by table, which check for the user first.
        EXPECT_NE(next, 0) << l.method;
        EXPECT_NE(next, qmd::kNotFound);
        logOn(l.method);
        // A new list starts afresh.
        EXPECT_EQ(bv.listFirst(), 0);
        // Only the two steps from openTwo exist in this test, so a fresh list gives the first, one
        // more and then the end. The object is thus usable again after the refused call.
        EXPECT_EQ(bv.listNext(), 0);
        EXPECT_EQ(bv.listNext(), qmd::kNotFound);
    }
}

TEST_F(StepRightsBySubject, WithoutTheUserFunctionStoredTheNoAuthAndReadListsFail) {
    const std::string subject = "9000000021";
    // Updatable through writers and related to the table in both directions, so the Update lists
    // by table and by subject must each find it without the user function.
    auto a = ruled("a", open.get(), writers.get());
    relate("BV_TO_Input_DR", idOf(*a), idOf(*t));
    relate("BV_TO_Output_DR", idOf(*a), idOf(*t));
    relate("COLL_TO_BV", subject, idOf(*a));
    exec("DELETE FROM " + text(db.table("userfunction")));
    for (const TableList& l : kTableLists) {
        BusinessView bv;
        openTwo(bv);
        const std::string first = text(bv.getName());
        const ZQRC rc = (bv.*l.member)(t.get());
        if (l.readsRight) {
            // The same code as for an empty list; the method name and the tokens tell that the
            // user function was not found, not a step.
            EXPECT_EQ(rc, qmd::kNotFound) << l.name;
            EXPECT_EQ(text(rc.GetMethodName()), "UserFunction::retrieve") << l.name;
            EXPECT_EQ(text(rc.token(0)), "UserFunction");
            EXPECT_EQ(text(rc.token(1)), "UFBVDefinitions");
            EXPECT_EQ(text(rc.GetComment()), "");
            // No SQL on the step table: the list opened before goes on.
            EXPECT_EQ(text(bv.getName()), first);
            // There are three steps, a and the two from openTwo, so after the first the list must
            // still have a next one.
            EXPECT_EQ(bv.listNext(), 0) << l.name;
        } else {
            EXPECT_EQ(rc, 0) << l.name;
            EXPECT_EQ(text(bv.getName()), "a");
        }
    }
    // The subject's Update list needs the logged-on user and the groups but not the user function,
    // so the emptied table does not affect it.
    EXPECT_EQ(listed(&BusinessView::listFirstBySubjectUpdate, subject), Names{"a"});
}

TEST_F(StepRightsBySubject, ATableNoStepUsesEndsEveryListAtOnce) {
    // The step uses S.U, so the step table is not empty and the lists of S.T end because of the
    // table they are given.
    auto elsewhere = ruled("elsewhere", open.get(), nullptr);
    relate("BV_TO_Input_DR", idOf(*elsewhere), idOf(*u));
    for (const TableList& l : kTableLists) {
        BusinessView bv;
        const ZQRC rc = (bv.*l.member)(t.get());
        EXPECT_EQ(rc, qmd::kNotFound) << l.name;
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + l.name);
        EXPECT_EQ(text(rc.token(0)), "BusinessView");
        // The list is freed as at the end of every list.
        EXPECT_EQ(bv.listNext(), qmd::kNoListing) << l.name;
    }
}

TEST_F(StepRightsBySubject, AFailedSelectNamesTheList) {
    // With this table gone the select cannot run. The codes checked below must be neither success
    // nor kNotFound, so that a caller can tell a failure from a table without steps.
    exec("DROP TABLE " + text(db.table("relationship")));
    for (const TableList& l : kTableLists) {
        BusinessView bv;
        const ZQRC rc = (bv.*l.member)(t.get());
        EXPECT_NE(rc, 0) << l.name;
        EXPECT_NE(rc, qmd::kNotFound) << l.name;
        // The table lists add their bare name.
        const std::string comment = text(rc.GetComment()), name = std::string("BusinessView::") + l.name;
        // A back end that runs the statement only at the first fetch fails
        // there, and a failed fetch comes back as it stands.
        if (!comment.empty()) {
            EXPECT_TRUE(endsWith(comment, name)) << comment;
        }
        // The check on the ending would also accept "Called from " before the name, so this one is
        // needed to pin down the bare form.
        EXPECT_EQ(comment.find("Called from " + name), std::string::npos) << comment;
    }
    BusinessView bv;
    DIRId id = idFrom("9000000021");
    const ZQRC rc = bv.listFirstBySubjectRead(id);
    EXPECT_NE(rc, 0);
    const std::string comment = text(rc.GetComment());
    if (!comment.empty()) {
        // The subject list marks its error differently from the table lists: its name follows
        // "Called from". The comment may also be empty, when the failure comes from the first
        // fetch.
        EXPECT_TRUE(endsWith(comment, "Called from BusinessView::listFirstBySubjectRead")) << comment;
    }
}

TEST_F(StepRightsBySubject, TheEnterLineComesBeforeTheChecks) {
    auto reader = ruled("reader", closed.get(), nullptr);
    relate("BV_TO_Input_DR", idOf(*reader), idOf(*t));
    const std::string signature = "method BusinessView::listFirstDRNoAuthSource(DataResource * inputDR)";
    BusinessView bv;
    // A refused call leaves an enter line without a matching exit line, so the two cannot be
    // expected to pair up in a trace.
    std::string out = traced([&] { EXPECT_EQ(bv.listFirstDRNoAuthSource(nullptr), qmd::kNoDefinitionToList); });
    EXPECT_EQ(occurrences(out, ": enter " + signature), 1u) << out;
    EXPECT_EQ(occurrences(out, ": exit " + signature), 0u) << out;
    // The successful call for comparison: reader has a closed target and reads the table, so the
    // NoAuth list finds it, returns 0 and writes both lines.
    out = traced([&] { EXPECT_EQ(bv.listFirstDRNoAuthSource(t.get()), 0); });
    EXPECT_EQ(occurrences(out, ": enter " + signature), 1u) << out;
    EXPECT_EQ(occurrences(out, ": exit " + signature), 1u) << out;

    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    DIRId id = idFrom("9000000021");
    // The trace gives the member's full name and signature, although the return code for a missing
    // user carries the shorter "BusinessView::listFirstSubjectUpdate".
    out = traced([&] { EXPECT_EQ(bv.listFirstBySubjectUpdate(id), qmd::kNoLoggedOnUser); });
    EXPECT_EQ(occurrences(out, ": enter method BusinessView::listFirstBySubjectUpdate(DIRId & collId)"), 1u) << out;
    EXPECT_EQ(occurrences(out, ": exit "), 0u) << out;
}

}  // namespace
