// The lists of steps through one relation: cascades either way, triggered
// programs, readers of what a step writes, steps without a program, and
// the steps by a table, an update group and a warehouse source.
#include <functional>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "DispatchReads.h"
#include "TrigFunc.h"
#include "cascadefixture.h"
#include "qmdtrace.h"

using namespace steptest;

namespace {

using StepRelationLists = CascadeDatabase;
using StepRelationListsByObject = StepListDatabase;

TEST_F(StepRelationLists, ThePlainCascadeListsReadOneRelationAndKeepEveryStep) {
    // Unlike the editor's lists, the plain ones list an unconditional
    // cascade in the success and the failure list, and keep notification,
    // publication and system-process steps.
    BusinessView bv;
    ZQRC end;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascade(a.get()), &end)), (Names{"B", "C", "N", "P"}));
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "BusinessView::ListNext");
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFail(a.get())), Names{"C"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFrom(a.get())), Names{"C"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFromFail(c.get())), Names{"A"});
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFrom(p.get())), Names{"A"});

    // A has no cascade on failure from anybody: the end of the list at
    // once, with the name the object held.
    const ZQRC none = bv.listFirstByPostCascadeFromFail(a.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(none.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByPostCascadeFromFail");
    EXPECT_EQ(text(none.GetExecutableName()), "QMDPBUSV");
    EXPECT_EQ(text(none.token(0)), "BusinessView");
    EXPECT_EQ(text(none.token(1)), "A");
    EXPECT_EQ(bv.listNext(), qmd::kNoListing);

    // A step never stored carries the unset id, which no row holds.
    BusinessView unstored;
    EXPECT_EQ(bv.listFirstByPostCascade(&unstored), qmd::kNotFound);
    // The object may list by itself: the id is taken before the first row.
    ASSERT_EQ(bv.listFirstByPostCascadeFrom(c.get()), 0);
    EXPECT_EQ(walk(bv, bv.listFirstByPostCascadeFail(&bv)), Names{"C"});
}

// Inside a dispatch's keep, a cascade list of a step answers as the
// statement does; for a step whose links, as the keep read them, hold no
// row of the list's relation, without a statement: a row written behind the
// process's back (raw ODBC, as another program would) shows only after the
// keep ends.
TEST_F(StepRelationLists, InsideADispatchKeepTheCascadeListsAnswerAsTheStatementFromTheStepsLinks) {
    struct List {
        const char* name;
        ZQRC (BusinessView::*list)(BusinessView*);
    };
    const List lists[] = {
        {"listFirstByPostCascade", &BusinessView::listFirstByPostCascade},
        {"listFirstByPostCascadeFrom", &BusinessView::listFirstByPostCascadeFrom},
        {"listFirstByPostCascadeFail", &BusinessView::listFirstByPostCascadeFail},
        {"listFirstByPostCascadeFromFail", &BusinessView::listFirstByPostCascadeFromFail},
    };
    BusinessView* const steps[] = {a.get(), b.get(), c.get(), p.get()};
    // The names listed and how the list ended: code, method, tokens.
    auto outcome = [](const List& l, BusinessView* of) {
        BusinessView bv;
        ZQRC end;
        std::string out;
        for (const std::string& name : sorted(walk(bv, (bv.*l.list)(of), &end))) out += name + " ";
        return out + "| " + std::to_string(end.GetCode()) + " " + text(end.GetMethodName()) + " " +
               text(end.token(0)) + " " + text(end.token(1));
    };
    std::vector<std::string> outside;
    for (const List& l : lists)
        for (BusinessView* of : steps) outside.push_back(outcome(l, of));
    auto keep = DispatchReads::make();
    {
        const DispatchReads::Scope scope(keep);
        std::size_t i = 0;
        for (const List& l : lists)
            for (BusinessView* of : steps) EXPECT_EQ(outcome(l, of), outside[i++]) << l.name << " of " << text(of->getName());
    }
    const std::string none = outcome(lists[3], a.get());
    ASSERT_EQ(none.substr(0, 2), "| ") << "A has no cascade on failure from anybody";
    // A new dispatch reads A's links with its first list.
    auto second = DispatchReads::make();
    const DispatchReads::Scope scope(second);
    EXPECT_EQ(outcome(lists[0], a.get()), outside[0]);
    const std::string sql = "INSERT INTO " + text(db.table("relationship")) +
                            " (relation_name, source_rztid, target_rztid) VALUES ('BV_POSTCAS_TO_BVFAIL', '" + idOf(*b) +
                            "', '" + idOf(*a) + "')";
    SQLHSTMT statement = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.connection().handle(), &statement)));
    const SQLRETURN inserted =
        SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    ASSERT_TRUE(SQL_SUCCEEDED(inserted));
    EXPECT_EQ(outcome(lists[3], a.get()), none) << "from A's links as the dispatch read them";
    second->end();
    EXPECT_EQ(outcome(lists[3], a.get()).substr(0, 4), "B | ");
}

TEST_F(StepRelationLists, ANullObjectIsRefusedAndAnOpenListGoesOn) {
    TrigFunc* noTrigger = nullptr;
    BusinessView* noStep = nullptr;
    DataResource* noTable = nullptr;
    const std::vector<std::pair<const char*, std::function<ZQRC(BusinessView&)>>> lists = {
        {"listFirstByPostCascade", [&](BusinessView& bv) { return bv.listFirstByPostCascade(noStep); }},
        {"listFirstByPostCascadeFrom", [&](BusinessView& bv) { return bv.listFirstByPostCascadeFrom(noStep); }},
        {"listFirstByPostCascadeFail", [&](BusinessView& bv) { return bv.listFirstByPostCascadeFail(noStep); }},
        {"listFirstByPostCascadeFromFail",
         [&](BusinessView& bv) { return bv.listFirstByPostCascadeFromFail(noStep); }},
        {"listFirstByTriggeredList", [&](BusinessView& bv) { return bv.listFirstByTriggeredList(noTrigger); }},
        {"listFirstByTriggeredListFail",
         [&](BusinessView& bv) { return bv.listFirstByTriggeredListFail(noTrigger); }},
        {"listFirstByParent", [&](BusinessView& bv) { return bv.listFirstByParent(noStep); }},
        {"listFirstByDR", [&](BusinessView& bv) { return bv.listFirstByDR(noTable); }},
    };
    for (const auto& [member, list] : lists) {
        SCOPED_TRACE(member);
        BusinessView bv;
        ASSERT_EQ(bv.listFirstByPostCascade(a.get()), 0);
        const std::string first = text(bv.getName());
        const ZQRC rc = list(bv);
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.GetMethodName()), std::string("BusinessView::") + member);
        EXPECT_EQ(text(rc.token(1)), member);
        EXPECT_EQ(text(bv.getName()), first);
        EXPECT_EQ(walk(bv, bv.listNext()).size(), 3u) << "the open list goes on";
    }
}

TEST_F(StepRelationListsByObject, TheStepsATriggeredProgramStarts) {
    auto owner = step("owner");
    auto onSuccess = step("started");
    auto onFailure = step("started on failure");
    auto both = step("started either way");
    TrigFunc trigger;
    ASSERT_EQ(trigger.setName("trigger"), 0);
    DIRId ownerId = owner->getDIRId();
    ASSERT_EQ(trigger.create(&notificationProgram(), ownerId, 1), 0);
    const std::string t = idOf(trigger);
    relate("BV_TO_TriggeredFrom", idOf(*onSuccess), t);
    relate("BV_TO_TrigFromFail", idOf(*onFailure), t);
    relate("BV_TO_TriggeredFrom", idOf(*both), t);
    relate("BV_TO_TrigFromFail", idOf(*both), t);
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByTriggeredList(&trigger))), (Names{"started", "started either way"}));
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByTriggeredListFail(&trigger))),
              (Names{"started either way", "started on failure"}));
    TrigFunc unstored;
    const ZQRC none = bv.listFirstByTriggeredListFail(&unstored);
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByTriggeredListFail");
}

TEST_F(StepRelationListsByObject, TheReadersOfWhatAStepWrites) {
    auto wh = warehouse("WH", "WHDB", "host");
    auto t1 = table(*wh, "S.T1");
    auto t2 = table(*wh, "S.T2");
    auto other = table(*wh, "S.OTHER");
    auto writer = step("writer");
    auto idle = step("idle");
    auto r1 = step("reads T1");
    auto r2 = step("reads T1 and T2");
    auto r3 = step("reads OTHER");
    target(*writer, *t1);
    target(*writer, *t2);
    source(*r1, *t1);
    source(*r2, *t1);
    source(*r2, *t2);
    source(*r3, *other);
    // A writer that reads its own table is its own reader.
    source(*writer, *t2);
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByParent(writer.get()))),
              (Names{"reads T1", "reads T1 and T2", "writer"}));
    const ZQRC none = bv.listFirstByParent(idle.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByParent");
    // Tables nobody reads.
    auto lonely = step("lonely");
    target(*lonely, *table(*wh, "S.UNREAD"));
    EXPECT_EQ(bv.listFirstByParent(lonely.get()), qmd::kNotFound);
}

TEST_F(StepRelationListsByObject, TheStepsWithoutAProgramInstance) {
    auto plain = step("plain");
    auto program = step("with program");
    BusinessView bv;
    relate("BV_TO_AggregFunc", idOf(*program), "AGGR000001");
    EXPECT_EQ(walk(bv, bv.listFirstNoAggreFunc()), Names{"plain"});
    relate("BV_TO_AggregFunc", idOf(*plain), "AGGR000002");
    const ZQRC none = bv.listFirstNoAggreFunc();
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstNoAggreFunc");
}

TEST_F(StepRelationListsByObject, TheStepsOfATableOnceEachByTheirStatusText) {
    auto wh = warehouse("WH", "WHDB", "host");
    auto t = table(*wh, "S.T");
    auto reader = step("reader", BusinessView::Test);
    auto writer = step("writer", BusinessView::Production);
    auto manager = step("manager");
    auto both = step("reads and writes", BusinessView::Test);
    auto elsewhere = step("elsewhere");
    source(*reader, *t);
    target(*writer, *t);
    relate("BV_TO_UDPManagedDR", idOf(*manager), idOf(*t));
    source(*both, *t);
    target(*both, *t);
    // Another relation to the table does not count.
    relate("BV_TO_Hidden_DR", idOf(*elsewhere), idOf(*t));
    BusinessView bv;
    const Names listed = walk(bv, bv.listFirstByDR(t.get()));
    // The status as its text orders Development, Production, Test.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0], "manager");
    EXPECT_EQ(listed[1], "writer");
    EXPECT_EQ(sorted({listed[2], listed[3]}), (Names{"reader", "reads and writes"}));
    const ZQRC none = bv.listFirstByDR(table(*wh, "S.NONE").get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByDR");
}

TEST_F(StepRelationListsByObject, TheStepsByAnIdInNameOrder) {
    struct Case {
        const char* relation;
        const char* method;
        ZQRC (BusinessView::*list)(DIRId&);
    };
    const Case cases[] = {
        {"BV_TO_UpdateSG", "BusinessView::listFirstBySG", &BusinessView::listFirstBySG},
        {"BV_TO_Input_DR", "BusinessView::listFirstSourceDR", &BusinessView::listFirstSourceDR},
        {"BV_TO_SourceIR", "BusinessView::listFirstSourceIR", &BusinessView::listFirstSourceIR},
    };
    auto zulu = step("zulu");
    auto alpha = step("alpha");
    auto mike = step("mike");
    auto other = step("other");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relation);
        const std::string target = std::string(c.relation).substr(6, 4) + "000001";
        for (auto* s : {zulu.get(), alpha.get(), mike.get()}) relate(c.relation, idOf(*s), target);
        relate(c.relation, idOf(*other), std::string(c.relation).substr(6, 4) + "000002");
        relate("BV_TO_Output_DR", idOf(*other), target);
        BusinessView bv;
        DIRId id = idFrom(target);
        EXPECT_EQ(walk(bv, (bv.*c.list)(id)), (Names{"alpha", "mike", "zulu"}));
        DIRId nobody = idFrom("NOBODY0001");
        const ZQRC none = (bv.*c.list)(nobody);
        EXPECT_EQ(none, qmd::kNotFound);
        EXPECT_EQ(text(none.GetMethodName()), c.method);
        EXPECT_EQ(text(none.token(1)), "zulu");
    }
}

TEST_F(StepRelationLists, TheTraceLines) {
    struct Case {
        const char* name;
        std::function<ZQRC(BusinessView&)> list;
        const char* enter;  // null: no enter line
        const char* exit;   // null: no exit line
    };
    DIRId group = idFrom("GROUP00001");
    const Case cases[] = {
        {"an empty cascade list", [&](BusinessView& bv) { return bv.listFirstByPostCascade(b.get()); },
         "BusinessView::listFirstByPostCascade(BusinessView * parentBV)",
         "BusinessView::listFirstByPostCascade(BusinessView * parentBV)"},
        {"an empty list by group", [&](BusinessView& bv) { return bv.listFirstBySG(group); },
         "BusinessView::listFirstBySG(DIRId & sgID)", nullptr},
        {"a list by a source table with a row",
         [&](BusinessView& bv) {
             relate("BV_TO_Input_DR", idOf(*b), "TABLE00001");
             DIRId t = idFrom("TABLE00001");
             return bv.listFirstSourceDR(t);
         },
         "BusinessView::listFirstSourceDR(DIRId & drID)", "BusinessView::listFirstSourceDR(DIRId & drID)"},
        {"the steps without a program", [&](BusinessView& bv) { return bv.listFirstNoAggreFunc(); }, nullptr,
         "BusinessView::listFirstNoAggreFunc"},
        {"the triggered steps", [&](BusinessView& bv) { return bv.listFirstByTriggeredList(nullptr); }, nullptr,
         nullptr},
        {"the readers", [&](BusinessView& bv) { return bv.listFirstByParent(a.get()); },
         "BusinessView::listFirstByParent(BusinessView * childBV)",
         "BusinessView::listFirstByParent(BusinessView * childBV)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusinessView bv;
        setDebugQMD(4);
        testing::internal::CaptureStdout();
        (void)c.list(bv);
        const std::string out = testing::internal::GetCapturedStdout();
        setDebugQMD(0);
        const auto has = [&](const std::string& line) { return out.find(line + "\n") != std::string::npos; };
        if (c.enter)
            EXPECT_TRUE(has(std::string(": enter method ") + c.enter)) << out;
        else
            EXPECT_EQ(out.find(": enter method BusinessView::listFirst"), std::string::npos) << out;
        if (c.exit)
            EXPECT_TRUE(has(std::string(": exit method ") + c.exit)) << out;
        else
            EXPECT_EQ(out.find(": exit method BusinessView::listFirst"), std::string::npos) << out;
    }
}

TEST_F(StepRelationLists, AFailedOpeningNamesTheList) {
    BusinessView bv;
    exec("DROP TABLE " + text(db.table("relationship")));
    const ZQRC rc = bv.listFirstByPostCascadeFrom(a.get());
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNotFound);
    // Refused when prepared: the frame's comment; refused when run: the
    // fetch's failure as it came.
    const bool named = text(rc.GetComment()).find("Called from BusinessView::listFirstByPostCascadeFrom") !=
                       std::string::npos;
    EXPECT_EQ(named, rc.GetMethodName() == ZQSTRING("ZQOdbcCursor::prepare")) << text(rc.GetComment());
}

}  // namespace
