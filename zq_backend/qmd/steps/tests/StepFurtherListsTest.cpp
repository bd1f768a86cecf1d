// The further step lists: by process membership, statement parameter,
// pre-cascades, subjects, a table's writers, generated SELECT, SQL step
// kind and agent site.
#include <string>

#include "listtesting.h"

using namespace steptest;

namespace {

// Steps and their relation rows are stored directly, then a list is opened and walked, and the
// names are compared. The fixture helps with what step() does not set: set() changes one column,
// parameter() gives a step a program with one parameter, and other() makes up ids for the far end
// of a relation. Most tests add a step that nearly qualifies, such as one linked by another
// relation or in the wrong direction. Where sorted() is used, the order of the list is not under
// test.
class StepFurtherLists : public StepListDatabase {
protected:
    // An id that no stored object has: the lists read relation rows only.
    static std::string other(int n) { return "90000000" + std::to_string(10 + n); }

    // The value is put into the statement as it is, so text needs its own quotes: 11 for a number,
    // '1234567890' with quotes for a string.
    void set(const BusinessView& bv, const char* column, const std::string& value) {
        exec("UPDATE " + text(db.table("businessview")) + " SET " + column + " = " + value + " WHERE rztid = '" +
             idOf(bv) + "'");
    }

    // A program instance of the step with a parameter of the value.
    void parameter(const BusinessView& bv, int n, const char* value) {
        // The offset keeps the two ids apart: for n = 1 they are 9000000011 and 9000000061. It
        // holds while n stays below 40; from there on n + 50 gives an id of eleven digits.
        const std::string instance = other(n), parm = other(n + 50);
        // The parameter is reached in two hops, step to instance and instance to parameter. Only
        // the parameter gets a row of its own, as its value is what the list compares.
        relate("BV_TO_AggregFunc", idOf(bv), instance);
        relate("ProgParm_TOAggreFunc", instance, parm);
        exec("INSERT INTO " + text(db.table("progparm")) +
             " (rztid, updated_by, update_ts, name, parmDataLong) VALUES ('" + parm +
             "', 'tester', CURRENT_TIMESTAMP, 'parm', '" + value + "')");
    }
};

TEST_F(StepFurtherLists, StepsInNoProcess) {
    auto held = step("held");
    auto free1 = step("free");
    auto linked = step("linked");  // cascades and a subject, but no process
    auto proc = process("p");
    holds(*proc, *held);
    // A cascade and a subject are links too, but neither may count as being in a process.
    relate("BV_POSTCASCADE_TO_BV", idOf(*held), idOf(*linked));
    relate("COLL_TO_BV", other(1), idOf(*linked));
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstNOProcess())), (Names{"free", "linked"}));
}

TEST_F(StepFurtherLists, StepsWhoseProgramTakesExactlyTheStatement) {
    auto takes = step("takes");
    auto among = step("among");
    auto sqlStep = step("sql");
    // The third step is left at the type a new step has, so its parameter matches but its type
    // does not.
    for (BusinessView* bv : {takes.get(), among.get()}) set(*bv, "populationType", "11");
    parameter(*takes, 1, "&STMT");
    // The text contains &STMT without being equal to it, which must not be enough.
    parameter(*among, 2, "x &STMT");
    parameter(*sqlStep, 3, "&STMT");  // population type 8
    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstUDPSelect()), Names{"takes"});
}

TEST_F(StepFurtherLists, PreCascadesFromEitherEnd) {
    auto parent = step("parent");
    auto first = step("first");
    auto second = step("second");
    auto none = step("none");
    relate("BV_PRECASCADE_TO_BV", idOf(*parent), idOf(*first));
    relate("BV_PRECASCADE_TO_BV", idOf(*parent), idOf(*second));
    // Makes "first" both a pre-cascade of parent and a step that has one itself, so it belongs in
    // either list.
    relate("BV_PRECASCADE_TO_BV", idOf(*first), idOf(*second));
    // A post-cascade only, so "none" must not appear among the steps with pre-cascades.
    relate("BV_POSTCASCADE_TO_BV", idOf(*none), idOf(*parent));
    BusinessView bv;
    // "parent" has two pre-cascades and is still listed once; "second" is only the far end of such
    // rows and is missing.
    EXPECT_EQ(sorted(walk(bv, bv.listFirstBVsHavingPreCascades())), (Names{"first", "parent"}));
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPreCascade(parent.get()))), (Names{"first", "second"}));
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstByPreCascade(none.get()), &end), Names{});
    // The code that ends an empty list still names the method that opened it.
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listFirstByPreCascade");
}

TEST_F(StepFurtherLists, StepsInMoreThanOneSubject) {
    // (The relationship table holds a row once: two rows from one subject
    // cannot be stored.)
    auto two = step("two");
    auto three = step("three");
    auto once = step("once");
    relate("COLL_TO_BV", other(1), idOf(*two));
    relate("COLL_TO_BV", other(2), idOf(*two));
    // Three subjects must still give a single entry for the step.
    for (int subject : {1, 2, 3}) relate("COLL_TO_BV", other(subject), idOf(*three));
    relate("COLL_TO_BV", other(2), idOf(*once));
    // A second row, but to a process. Counting links of any kind would wrongly make "once" a step
    // in two subjects.
    relate("Process_TO_BV", other(3), idOf(*once));
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstMultiple())), (Names{"three", "two"}));
}

TEST_F(StepFurtherLists, ATablesWritersOnceEachInTheOrderOfTheStateText) {
    auto wh = warehouse("wh", "WHDB", "host");
    auto dr = table(*wh, "S.T");
    auto testing = step("testing", BusinessView::Test);
    auto producing = step("producing", BusinessView::Production);
    auto developing = step("developing");
    auto reading = step("reading");
    target(*testing, *dr);
    // The step is tied to the table only as one that its program manages, not as its target, and
    // still counts as a writer.
    relate("BV_TO_UDPManagedDR", idOf(*producing), idOf(*dr));
    // Target and managed table both: listed once.
    target(*developing, *dr);
    relate("BV_TO_UDPManagedDR", idOf(*developing), idOf(*dr));
    // Reading from the table does not make a step one of its writers.
    source(*reading, *dr);
    BusinessView bv;
    // Compared unsorted, as the order is part of the result: Development, Production, Test by the
    // text of the state. By its number Test (2) would come before Production (3).
    EXPECT_EQ(walk(bv, bv.listFirstByTargetUDP(dr.get())), (Names{"developing", "producing", "testing"}));
}

TEST_F(StepFurtherLists, GeneratedSelectAndTheTwoKindsOfSqlStep) {
    auto generated = step("generated");
    auto unset = step("unset");            // progFuncId as a new step has it
    auto zeros = step("zeros");
    auto blanks = step("blanks");
    auto named = step("named");
    auto running = step("running");        // runs a program: neither kind
    set(*generated, "AutoGenSelectStmt", "1");
    set(*zeros, "ProgFuncId", "'0000000000'");
    set(*blanks, "ProgFuncId", "'          '");
    set(*named, "ProgFuncId", "'1234567890'");
    set(*running, "ProgFuncId", "'1234567890'");
    // The program makes the difference: with the same ProgFuncId as "named", this step is in
    // neither SQL list.
    relate("BV_TO_AggregFunc", idOf(*running), other(1));
    BusinessView bv;
    EXPECT_EQ(walk(bv, bv.listFirstNoSelect()), Names{"generated"});
    // "generated" is here as well as in the list above, since a generated SELECT does not change
    // its kind. "blanks" falls in the other list: a blank id is not taken as unset.
    EXPECT_EQ(sorted(walk(bv, bv.listFirstSQLInsert())), (Names{"generated", "unset", "zeros"}));
    EXPECT_EQ(sorted(walk(bv, bv.listFirstSQLUpdate())), (Names{"blanks", "named"}));
}

TEST_F(StepFurtherLists, AnAgentSitesStepsWithoutNotificationAndPublication) {
    auto site = agentSite("site");
    auto elsewhere = agentSite("elsewhere");
    struct Case {
        const char* name;
        int populationType;
    };
    for (const Case& c : {Case{"sql", 8}, Case{"program", 11}, Case{"notification", 12}, Case{"publication", 13}}) {
        auto bv = step(c.name);
        set(*bv, "populationType", std::to_string(c.populationType));
        // The site is the source of the row and the step its target, which is the direction the
        // list reads.
        relate("BV_TO_AgentSite", idOf(*site), idOf(*bv));
    }
    // The step is the source of this row, the wrong way round.
    auto backwards = step("backwards");
    relate("BV_TO_AgentSite", idOf(*backwards), idOf(*site));
    BusinessView bv;
    // Types 12 and 13 are left out although their rows are like the others, and "backwards" is
    // missing because its row runs from step to site.
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByAgentSiteExclude(site.get()))), (Names{"program", "sql"}));
    ZQRC end;
    EXPECT_EQ(walk(bv, bv.listFirstByAgentSiteExclude(elsewhere.get()), &end), Names{});
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::listFirstByAgentSiteExclude");
}

TEST_F(StepFurtherLists, NoObjectIs3484AndLeavesAnOpenListAsItWas) {
    auto a = step("a");
    auto b = step("b");
    BusinessView bv;
    ASSERT_EQ(bv.listFirst(), 0);
    // The list has no fixed order here, so the first name is remembered and later compared
    // together with the second.
    const std::string first = text(bv.getName());
    EXPECT_EQ(bv.listFirstByPreCascade(nullptr), qmd::kNoDefinitionToList);
    EXPECT_EQ(bv.listFirstByTargetUDP(nullptr), qmd::kNoDefinitionToList);
    ZQRC rc = bv.listFirstByAgentSiteExclude(nullptr);
    EXPECT_EQ(rc, qmd::kNoDefinitionToList);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::listFirstByAgentSiteExclude");
    // The refusals must not touch the object's own fields either, as it still stands for the first
    // step of the open list.
    EXPECT_EQ(text(bv.getName()), first);
    ASSERT_EQ(bv.listNext(), 0) << "the open list goes on";
    EXPECT_EQ(sorted({first, text(bv.getName())}), (Names{"a", "b"}));
    // After two steps the list is at its end, so the refused calls neither restarted it nor
    // skipped a step.
    EXPECT_EQ(bv.listNext(), qmd::kNotFound);
}

TEST_F(StepFurtherLists, AListThatNoStepMeetsEndsAtOnce) {
    auto plain = step("plain");
    auto proc = process("p");
    // One ordinary step in a process, with no cascades, subjects, program or generated SELECT: it
    // meets none of the conditions tried below.
    holds(*proc, *plain);
    BusinessView bv;
    struct Case {
        const char* method;
        ZQRC (BusinessView::*list)();
    };
    for (const Case& c : {Case{"BusinessView::listFirstNOProcess", &BusinessView::listFirstNOProcess},
                          Case{"BusinessView::listFirstUDPSelect", &BusinessView::listFirstUDPSelect},
                          Case{"BusinessView::listFirstBVsHavingPreCascades",
                               &BusinessView::listFirstBVsHavingPreCascades},
                          Case{"BusinessView::listFirstMultiple", &BusinessView::listFirstMultiple},
                          Case{"BusinessView::listFirstNoSelect", &BusinessView::listFirstNoSelect},
                          Case{"BusinessView::listFirstSQLUpdate", &BusinessView::listFirstSQLUpdate}}) {
        const ZQRC rc = (bv.*c.list)();
        EXPECT_EQ(rc, qmd::kNotFound) << c.method;
        EXPECT_EQ(text(rc.GetMethodName()), c.method);
        // A first call that finds nothing leaves no list open, so asking for the next step gives
        // this code and not another not found.
        EXPECT_EQ(bv.listNext(), qmd::kNoListing) << c.method;
    }
    // The step is visible to a list whose condition it does meet, so the empty results above come
    // from the conditions and not from a missing row.
    EXPECT_EQ(walk(bv, bv.listFirstSQLInsert()), Names{"plain"});
}

}  // namespace
