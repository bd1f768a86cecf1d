// The lists of steps relative to a process: its root steps, the steps
// outside it linked by a cascade, and a step's cascades and children
// within its own process.
#include <functional>
#include <string>
#include <vector>

#include "cascadefixture.h"
#include "qmdtrace.h"

using namespace steptest;

namespace {

class StepProcessCascades : public CascadeDatabase {
protected:
    // The fixture's A and B, with D in Production and E in Development, in
    // the ordinary process "sales"; C stays outside.
    void sales() {
        d = step("D", BusinessView::Production);
        e = step("E");
        for (auto* s : {a.get(), b.get()}) production(*s);
        salesProcess = process("sales", Process::Ordinary);
        for (auto* s : {a.get(), b.get(), d.get(), e.get()}) holds(*salesProcess, *s);
    }
    void production(const BusinessView& bv) {
        exec("UPDATE " + text(db.table("businessview")) + " SET status = 'Production' WHERE rztid = '" + idOf(bv) +
             "'");
    }
    // A table of a new source of the database type, transient or not.
    std::unique_ptr<DataResource> tableOf(const char* source, const char* dbType, bool persistent) {
        sources.push_back(warehouse(source, source, "host"));
        exec("UPDATE " + text(db.table("inforesource")) + " SET dbType = '" + dbType + "' WHERE rztid = '" +
             idOf(*sources.back()) + "'");
        auto t = table(*sources.back(), (std::string("S.") + source).c_str());
        exec("UPDATE " + text(db.table("dataresource")) + " SET persistentFlag = " + (persistent ? "1" : "0") +
             " WHERE rztid = '" + idOf(*t) + "'");
        return t;
    }
    Names roots() {
        BusinessView bv;
        return sorted(walk(bv, bv.listFirstRootByProcessProd(salesProcess.get())));
    }

    std::unique_ptr<BusinessView> d, e;
    std::unique_ptr<Process> salesProcess;
    std::vector<std::unique_ptr<InformationResource>> sources;
};

TEST_F(StepProcessCascades, TheRootsAreTheProductionStepsNoStepOfTheProcessCascadesTo) {
    sales();
    // B follows A within the process; A follows C, which is outside.
    EXPECT_EQ(roots(), (Names{"A", "D"}));
    // Any cascade row from within counts, on failure too.
    cascade(*b, *d, false, true);
    EXPECT_EQ(roots(), Names{"A"});

    auto idle = process("idle", Process::Ordinary);
    holds(*idle, *e);
    BusinessView bv;
    const ZQRC none = bv.listFirstRootByProcessProd(idle.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstRootByProcessProd");
    EXPECT_EQ(bv.listFirstRootByProcessProd(nullptr), qmd::kNoDefinitionToList);
}

TEST_F(StepProcessCascades, ARootWritesNoTransientTableBesidesLanFlatFiles) {
    sales();
    auto flatTransient = tableOf("FLAT", "Flat File LAN", false);
    auto dbPersistent = tableOf("DBP", "KVT Family", true);
    auto dbTransient = tableOf("DBT", "KVT Family", false);
    target(*a, *flatTransient);
    relate("BV_TO_UDPManagedDR", idOf(*a), idOf(*dbPersistent));
    EXPECT_EQ(roots(), (Names{"A", "D"}));
    // Written or managed by program: no root either way.
    target(*d, *dbTransient);
    EXPECT_EQ(roots(), Names{"A"});
    relate("BV_TO_UDPManagedDR", idOf(*a), idOf(*dbTransient));
    const ZQRC none = BusinessView().listFirstRootByProcessProd(salesProcess.get());
    EXPECT_EQ(none, qmd::kNotFound);
    // Reading one does not count.
    exec("DELETE FROM " + text(db.table("relationship")) + " WHERE relation_name = 'BV_TO_UDPManagedDR'");
    source(*a, *dbTransient);
    EXPECT_EQ(roots(), Names{"A"});
}

TEST_F(StepProcessCascades, TheStepsOutsideAProcessLinkedToItByACascade) {
    sales();
    // C: A to C and C to A, listed once; N and P (notification and
    // publication) never; B within the process never; F to B on failure.
    auto f = step("F");
    auto unlinked = step("unlinked");
    cascade(*f, *b, false, true);
    cascade(*unlinked, *c, true, true);
    BusinessView bv;
    DIRId id = salesProcess->getDIRId();
    EXPECT_EQ(walk(bv, bv.listFirstCascadeExcludeByProcess(id)), (Names{"C", "F"}));
    DIRId systemId = systemProcess->getDIRId();
    // P (the system process's step) is linked to A only, and A is no
    // notification step: listed.
    EXPECT_EQ(bv.listFirstCascadeExcludeByProcess(systemId), 0);
    EXPECT_EQ(text(bv.getName()), "A");
    EXPECT_EQ(bv.listNext(), qmd::kNotFound);
    DIRId nobody = idFrom("NOBODY0001");
    const ZQRC empty = bv.listFirstCascadeExcludeByProcess(nobody);
    EXPECT_EQ(empty, qmd::kNotFound);
    EXPECT_EQ(text(empty.GetMethodName()), "BusinessView::listFirstCascadeExcludeByProcess");
}

TEST_F(StepProcessCascades, AStepsCascadesWithinItsProcess) {
    sales();
    // A (in sales) to B success, C both (outside), N and P success: the
    // success list within sales is B; add D unconditionally, E on failure,
    // and a notification step of sales.
    cascade(*a, *d, true, true);
    cascade(*a, *e, false, true);
    holds(*salesProcess, *n);
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascadeExclude(a.get()))), (Names{"B", "D"}));
    EXPECT_EQ(sorted(walk(bv, bv.listFirstByPostCascadeFailExclude(a.get()))), (Names{"D", "E"}));
    // The argument's process collection is loaded.
    ZQRC rc;
    ASSERT_NE(a->getProcess(rc), nullptr);
    EXPECT_EQ(text(a->getProcess(rc)->getName()), "sales");
    const ZQRC none = bv.listFirstByPostCascadeFailExclude(b.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstByPostCascadeFailExclude");
}

TEST_F(StepProcessCascades, TheOtherWritersOfAStepsSourcesWithinItsProcess) {
    sales();
    auto wh = warehouse("WH", "WHDB", "host");
    auto in = table(*wh, "S.IN");
    auto own = table(*wh, "S.OWN");
    auto f = step("F");
    source(*a, *in);
    source(*a, *own);
    target(*b, *in);                                      // in sales: listed
    relate("BV_TO_UDPManagedDR", idOf(*d), idOf(*in));    // managed, in sales: listed
    target(*f, *in);                                      // outside sales: not
    target(*a, *own);                                     // the step itself: never
    target(*e, *table(*wh, "S.ELSE"));                    // a table A does not read
    BusinessView bv;
    EXPECT_EQ(sorted(walk(bv, bv.listFirstChildBVExclude(a.get()))), (Names{"B", "D"}));
    const ZQRC none = bv.listFirstChildBVExclude(b.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstChildBVExclude");
}

TEST_F(StepProcessCascades, AStepInNoProcessOrNoStepAtAll) {
    using StepList = ZQRC (BusinessView::*)(BusinessView*);
    const std::vector<std::pair<const char*, StepList>> lists = {
        {"listFirstByPostCascadeExclude", &BusinessView::listFirstByPostCascadeExclude},
        {"listFirstByPostCascadeFailExclude", &BusinessView::listFirstByPostCascadeFailExclude},
        {"listFirstChildBVExclude", &BusinessView::listFirstChildBVExclude},
    };
    for (const auto& [member, list] : lists) {
        SCOPED_TRACE(member);
        BusinessView bv;
        // No step: refused, and the open list goes on.
        ASSERT_EQ(bv.listFirstByPostCascade(a.get()), 0);
        const ZQRC refused = (bv.*list)(nullptr);
        EXPECT_EQ(refused, qmd::kNoDefinitionToList);
        EXPECT_EQ(text(refused.GetMethodName()), std::string("BusinessView::") + member);
        EXPECT_EQ(walk(bv, bv.listNext()).size(), 3u);
        // A is in no process: the end of a list without a statement, with
        // the name the object held, and no list left.
        ASSERT_EQ(bv.listFirstByPostCascadeFrom(a.get()), 0);
        const ZQRC none = (bv.*list)(a.get());
        EXPECT_EQ(none, qmd::kNotFound);
        EXPECT_EQ(text(none.GetMethodName()), std::string("BusinessView::") + member);
        EXPECT_EQ(text(none.token(0)), "BusinessView");
        EXPECT_EQ(text(none.token(1)), "C");
        EXPECT_EQ(bv.listNext(), qmd::kNoListing);
    }
}

TEST_F(StepProcessCascades, TheTraceLinesOfAStepInNoProcess) {
    BusinessView bv;
    setDebugQMD(4);
    testing::internal::CaptureStdout();
    const ZQRC rc = bv.listFirstByPostCascadeExclude(a.get());
    const std::string out = testing::internal::GetCapturedStdout();
    setDebugQMD(0);
    EXPECT_EQ(rc, qmd::kNotFound);
    const std::string signature = "method BusinessView::listFirstByPostCascadeExclude(BusinessView * parentBV)\n";
    EXPECT_NE(out.find(": enter " + signature), std::string::npos) << out;
    EXPECT_NE(out.find(": exit " + signature), std::string::npos) << out;
}

}  // namespace
