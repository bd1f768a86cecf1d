// The steps that read a column through a map or fill the column's table,
// divided by what the logged-on user may do with them.
#include <map>
#include <set>
#include <string>

#include "Attribute.h"
#include "rightstesting.h"

using namespace steptest;

namespace {

using ColumnMember = ZQRC (BusinessView::*)(Attribute*);

// One row for each list under test, so that a test can loop over the member pointers instead of
// repeating itself. The name, put after "BusinessView::", is also the method name that the tests
// expect in return codes and error comments.
struct ColumnList {
    const char* name;
    const char* key;  // N(oAuth), R(ead), U(pdate) with S(ource) or T(arget)
    ColumnMember member;
    // Decides the expected outcome once the userfunction table is empty: rows with true must fail
    // in UserFunction::retrieve, the two Update rows must still succeed.
    bool readsRight;  // looks up the user function
};

const ColumnList kColumnLists[] = {
    {"listFirstAttrNoAuthSource", "NS", &BusinessView::listFirstAttrNoAuthSource, true},
    {"listFirstAttrNoAuthTarget", "NT", &BusinessView::listFirstAttrNoAuthTarget, true},
    {"listFirstAttrReadSource", "RS", &BusinessView::listFirstAttrReadSource, true},
    {"listFirstAttrReadTarget", "RT", &BusinessView::listFirstAttrReadTarget, true},
    {"listFirstAttrUpdateSource", "US", &BusinessView::listFirstAttrUpdateSource, false},
    {"listFirstAttrUpdateTarget", "UT", &BusinessView::listFirstAttrUpdateTarget, false},
};

class StepRightsByColumn : public StepRightsDatabase {
protected:
    // The base SetUp has to run first, because the lines after it dereference sources. Both
    // columns belong to S.T, while S.W starts without columns and serves as the table the steps
    // under test do not fill.
    void SetUp() override {
        StepRightsDatabase::SetUp();
        t = table(*sources, "S.T");
        w = table(*sources, "S.W");
        amount = column(*t, "AMOUNT");
        price = column(*t, "PRICE");
    }

    // Stores an INTEGER column in the given table and hands ownership to the caller. The checks
    // are EXPECT because the fatal ASSERT macros of GoogleTest compile only in functions returning
    // void, so a failure is recorded and the attribute is returned all the same.
    std::unique_ptr<Attribute> column(DataResource& dr, const char* name) {
        auto a = std::make_unique<Attribute>();
        EXPECT_EQ(a->setName(name), 0);
        EXPECT_EQ(a->setNativeDataType("INTEGER"), 0);
        EXPECT_EQ(a->setODBCDataType("INTEGER"), 0);
        EXPECT_EQ(dr.createAttribute(a.get(), 1), 0) << name;
        return a;
    }

    // A map of the step with the column as input (relation
    // Attr_TO_MapIn_Rel) or output (Attr_TO_MapOut_Rel).
    void mapOf(const BusinessView& bv, const Attribute& a, const char* relation = "Attr_TO_MapIn_Rel") {
        // The counter is raised before it is added, so the first map of a test gets "8000010001"
        // and the second "8000010002". A new id for each call keeps two steps from sharing a map,
        // which would mix up the columns they use.
        const std::string m = "80000" + std::to_string(10000 + ++maps);
        relate("BV_TO_Map", m, idOf(bv));
        relate(relation, m, idOf(a));
    }

    // Works on a BusinessView of its own, so no earlier list state can leak in, and sorts the
    // names so that the expectations do not depend on the order of the rows.
    Names listed(ColumnMember member, Attribute* a) {
        BusinessView bv;
        return sorted(walk(bv, (bv.*member)(a)));
    }

    std::map<std::string, Names> allLists(Attribute* a) {
        std::map<std::string, Names> lists;
        for (const ColumnList& l : kColumnLists) lists[l.key] = listed(l.member, a);
        return lists;
    }

    std::unique_ptr<DataResource> t, w;
    std::unique_ptr<Attribute> amount, price;
    int maps = 0;
};

TEST_F(StepRightsByColumn, TheListsDivideTheColumnsStepsByTheUsersRights) {
    // Bit flags: Reads | Fills is 3 and passes both tests in the loop below, which gives the step
    // an input map on the column and the column's table as its target.
    enum Use { Reads = 1, Fills = 2 };
    struct Case {
        // Serves as the stored step name and as the text searched for in the lists, so it must
        // differ from the name of every other step in the test.
        const char* step;
        int use;
        InformationResource* target;
        SecurityGroup* updater;
        // The keys from kColumnLists in which the step must appear; it must be absent from the
        // lists not named here.
        std::set<std::string> lists;
    };
    // The Read lists leave out what the user can update: with the target open, the updater others
    // gives RS, while definers gives US alone. NoAuth has no such exclusion, so a closed target
    // with the updater writers gives both NS and US.
    const Case cases[] = {
        {"reads, read", Reads, open.get(), others.get(), {"RS"}},
        {"reads, read+update", Reads, open.get(), definers.get(), {"US"}},
        {"reads, closed", Reads, closed.get(), nullptr, {"NS"}},
        // Updatable but not readable through its target: NoAuth and Update.
        {"reads, update, closed", Reads, closed.get(), writers.get(), {"NS", "US"}},
        {"fills, read", Fills, open.get(), nullptr, {"RT"}},
        {"fills, update", Fills, open.get(), writers.get(), {"UT"}},
        // Write access through a group without the user function gives no read.
        {"fills, group lacks right", Fills, noRight.get(), nullptr, {"NT"}},
        {"fills, update, no target", Fills, nullptr, definers.get(), {"NT", "UT"}},
        {"reads and fills", Reads | Fills, open.get(), others.get(), {"RS", "RT"}},
        {"reads and fills, closed", Reads | Fills, closed.get(), definers.get(), {"NS", "NT", "US", "UT"}},
    };
    // Filled in the order of cases, so steps[i] belongs to cases[i]; the subject row below relies
    // on that.
    std::vector<std::unique_ptr<BusinessView>> steps;
    for (const Case& c : cases) {
        steps.push_back(ruled(c.step, c.target, c.updater));
        if (c.use & Reads) mapOf(*steps.back(), *amount);
        if (c.use & Fills) target(*steps.back(), *t);
    }
    // A subject with a group of the user changes nothing here.
    relate("COLL_TO_SG", "9000000011", idOf(*writers));
    // steps[2] is "reads, closed", expected in NS alone. If the column lists took subjects into
    // account, this row would move it out of NoAuth and the check on NS would fail.
    relate("COLL_TO_BV", "9000000011", idOf(*steps[2]));
    // Steps that use the column otherwise, or another column or table, are in no list.
    auto writesIt = ruled("map writes the column", open.get(), writers.get());
    // The same column, but as the output of the map. The step is updatable by writers, so it would
    // turn up in US if the direction of the relation were ignored.
    mapOf(*writesIt, *amount, "Attr_TO_MapOut_Rel");
    auto readsOther = ruled("reads another column", closed.get(), writers.get());
    mapOf(*readsOther, *price);
    auto readsTable = ruled("reads the column's table", closed.get(), writers.get());
    source(*readsTable, *t);
    auto fillsOther = ruled("fills another table", closed.get(), writers.get());
    target(*fillsOther, *w);

    const auto lists = allLists(amount.get());
    // Presence checks alone would miss a step listed twice or a name that is not in cases.
    // Comparing totals catches both: the expected sets add up to 16 entries, and the six lists
    // together must hold just as many names.
    std::size_t entries = 0, listedEntries = 0;
    for (const Case& c : cases) {
        for (const auto& [list, names] : lists)
            EXPECT_EQ(has(names, c.step), c.lists.count(list) == 1) << c.step << " in " << list;
        entries += c.lists.size();
    }
    for (const auto& [list, names] : lists) listedEntries += names.size();
    EXPECT_EQ(listedEntries, entries) << "each step once, nothing that uses the column otherwise";
    // The other column of the table: its Target lists are the same, no Source list has a step.
    const auto byPrice = allLists(price.get());
    // Filling is recorded for the table and not for a column, so asking by PRICE must give the
    // same Target lists as asking by AMOUNT. The Source side follows the maps, and the one input
    // map on PRICE belongs to "reads another column".
    EXPECT_EQ(byPrice.at("NT"), lists.at("NT"));
    EXPECT_EQ(byPrice.at("RT"), lists.at("RT"));
    EXPECT_EQ(byPrice.at("NS"), Names{"reads another column"});
}

TEST_F(StepRightsByColumn, AUserInNoGroupReadsAndUpdatesNone) {
    auto a = ruled("a", open.get(), writers.get());
    auto b = ruled("b", closed.get(), nullptr);
    for (auto* s : {a.get(), b.get()}) {
        // Both steps read the column and fill its table, so each of them is a candidate for all
        // six lists and only the rights decide.
        mapOf(*s, *amount);
        target(*s, *t);
    }
    logOn("lonely");
    const auto lists = allLists(amount.get());
    EXPECT_EQ(lists.at("NS"), (Names{"a", "b"}));
    EXPECT_EQ(lists.at("NT"), (Names{"a", "b"}));
    for (const char* key : {"RS", "RT", "US", "UT"}) EXPECT_EQ(lists.at(key), Names{}) << key;
}

TEST_F(StepRightsByColumn, ChecksComeBeforeTheListAndLeaveAnOpenListAlone) {
    // Exactly two steps exist in this test, so the undisturbed list must give one more step after
    // the first and then end.
    auto s1 = step("s1");
    auto s2 = step("s2");
    for (const ColumnList& l : kColumnLists) {
        const std::string method = std::string("BusinessView::") + l.name;
        BusinessView bv;
        ASSERT_EQ(bv.listFirst(), 0);
        const std::string first = text(bv.getName());
        ZQRC rc = (bv.*l.member)(nullptr);
        EXPECT_EQ(rc, qmd::kNoDefinitionToList) << l.name;
        EXPECT_EQ(text(rc.GetMethodName()), method);

        // The column passed next is valid, so the missing user is the one thing left to object to.
        // All six column lists make this check, the Update ones included.
        ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
        rc = (bv.*l.member)(amount.get());
        EXPECT_EQ(rc, qmd::kNoLoggedOnUser) << l.name;
        // The Read Source list gives a shorter name.
        EXPECT_EQ(text(rc.GetMethodName()),
                  std::string(l.name) == "listFirstAttrReadSource" ? "BusinessView::listFirstAttrRead" : method);
        EXPECT_EQ(text(rc.GetComment()), "");
        // Puts a user back before the next round, which expects its first complaint to be about
        // the null column.
        logOn(l.name);

        // The object still holds the step it had before both refused calls. The checks below
        // compare names with the first one and so assume no order of the rows.
        EXPECT_EQ(text(bv.getName()), first);
        ASSERT_EQ(bv.listNext(), 0) << l.name;
        EXPECT_NE(text(bv.getName()), first);
        EXPECT_EQ(bv.listNext(), qmd::kNotFound);
    }
}

TEST_F(StepRightsByColumn, WithoutTheUserFunctionStoredTheNoAuthAndReadListsFail) {
    auto a = ruled("a", closed.get(), writers.get());
    mapOf(*a, *amount);
    target(*a, *t);
    // Empties the table but keeps it, so the lookup of the user function finds no row instead of
    // failing in SQL.
    exec("DELETE FROM " + text(db.table("userfunction")));
    for (const ColumnList& l : kColumnLists) {
        BusinessView bv;
        const ZQRC rc = (bv.*l.member)(amount.get());
        if (l.readsRight) {
            // An empty list returns this code too. The method name and the token checked next show
            // that it came from the lookup and not from the end of a list.
            EXPECT_EQ(rc, qmd::kNotFound) << l.name;
            EXPECT_EQ(text(rc.GetMethodName()), "UserFunction::retrieve") << l.name;
            EXPECT_EQ(text(rc.token(1)), "UFBVDefinitions");
        } else {
            EXPECT_EQ(rc, 0) << l.name;
            EXPECT_EQ(text(bv.getName()), "a");
        }
    }
}

TEST_F(StepRightsByColumn, AColumnNoStepUsesEndsEveryListAtOnce) {
    auto elsewhere = ruled("elsewhere", closed.get(), writers.get());
    mapOf(*elsewhere, *price);
    // The column lies in S.W, which no step fills, and has no map, so the Source and the Target
    // lists are both empty for it.
    auto other = column(*w, "OTHER");
    for (const ColumnList& l : kColumnLists) {
        BusinessView bv;
        const ZQRC rc = (bv.*l.member)(other.get());
        EXPECT_EQ(rc, qmd::kNotFound) << l.name;
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + l.name);
        EXPECT_EQ(text(rc.token(0)), "BusinessView");
        // A first call that finds nothing also closes the listing, so going on reports that no
        // list is open instead of kNotFound a second time.
        EXPECT_EQ(bv.listNext(), qmd::kNoListing) << l.name;
    }
}

TEST_F(StepRightsByColumn, AFailedSelectNamesTheListAndTheEnterLineComesFirst) {
    const std::string signature = "method BusinessView::listFirstAttrUpdateTarget(Attribute * inputA)";
    BusinessView bv;
    std::string out = traced([&] { EXPECT_EQ(bv.listFirstAttrUpdateTarget(nullptr), qmd::kNoDefinitionToList); });
    // The null check returns after the enter line is written but without an exit line, hence one
    // enter and no exit.
    EXPECT_EQ(occurrences(out, ": enter " + signature), 1u) << out;
    EXPECT_EQ(occurrences(out, ": exit " + signature), 0u) << out;

    // Makes the select itself fail. The result must therefore differ from kNotFound too, or a
    // database error would look like an empty list.
    exec("DROP TABLE " + text(db.table("relationship")));
    for (const ColumnList& l : kColumnLists) {
        const ZQRC rc = (bv.*l.member)(amount.get());
        EXPECT_NE(rc, 0) << l.name;
        EXPECT_NE(rc, qmd::kNotFound) << l.name;
        // The bare name, not "Called from".
        const std::string comment = text(rc.GetComment()), name = std::string("BusinessView::") + l.name;
        // A back end that runs the statement only at the first fetch fails
        // there, and a failed fetch comes back as it stands.
        if (!comment.empty()) {
            EXPECT_TRUE(endsWith(comment, name)) << comment;
        }
        // Needed beside the check on the ending, because a comment ending in "Called from
        // BusinessView::..." would pass that one as well.
        EXPECT_EQ(comment.find("Called from " + name), std::string::npos) << comment;
    }
}

}  // namespace
