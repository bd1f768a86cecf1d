// The storage, relation and cascade-list natives of kvt_zq_qmd.QMDBusinessView
// in the real virtual machine beside a control database: loading by name,
// the cascades with their conditions, refused and unstored relation edits,
// and the removal of a source table with its Vectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "qmdfailure.h"

namespace {

class QmdjniStepStorage : public qmdjnitest::StepNativesTest {
protected:
    std::string nameOf(jobject step) { return text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, step)); }
    // The relationship rows of the name from the step (to the object, or to any).
    long long links(jobject step, const char* relation, const std::string& to = "") {
        ZQSTRING sql = "SELECT count(*) FROM " + db().table("relationship") + " WHERE relation_name = '" +
                       ZQSTRING(relation) + "' AND source_rztid = '" + ZQSTRING(idOf(step)) + "'";
        if (!to.empty()) sql = sql + " AND target_rztid = '" + ZQSTRING(to) + "'";
        return db().number(sql);
    }
    long long allLinks() { return db().number("SELECT count(*) FROM " + db().table("relationship")); }
};

TEST_F(QmdjniStepStorage, RetrieveByName) {
    jobject made = storedStep("ZQJNI by name");
    jobject step = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_retrieve(jenv, step, jstr("ZQJNI no such step"))),
              qmd::kNotFound);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_retrieve(jenv, step, jstr("ZQJNI by name"))), 0);
    EXPECT_EQ(idOf(step), idOf(made));
    finalize(step);
    finalize(made);
}

// p starts a on success and on failure (3); b starts p on failure only (5).
TEST_F(QmdjniStepStorage, AllCascadesWithTheirConditions) {
    jobject p = storedStep("ZQJNI parent");
    jobject a = storedStep("ZQJNI both ways");
    jobject b = storedStep("ZQJNI on failure");
    relate("BV_POSTCASCADE_TO_BV", idOf(p), idOf(a));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(p), idOf(a));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(b), idOf(p));
    jobject cursor = newStep();
    std::map<std::string, jlong> found;
    int code = resultCode(
        Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAllCascades__Lkvt_1zq_1qmd_QMDBusinessView_2(jenv, cursor, p));
    for (int i = 0; code == 0 && i < 5; ++i) {
        found[nameOf(cursor)] = Java_kvt_1zq_1qmd_QMDBusinessView_getCascadeCondition(jenv, cursor);
        code = resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNextAllCascades(jenv, cursor));
    }
    EXPECT_EQ(code, qmd::kNotFound);
    EXPECT_THAT(found, testing::UnorderedElementsAre(testing::Pair("ZQJNI both ways", 3),
                                                     testing::Pair("ZQJNI on failure", 5)));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getCascadeCondition(jenv, p), 0) << "a step not loaded so";
    for (jobject o : {cursor, b, a, p}) finalize(o);
}

TEST_F(QmdjniStepStorage, RelationEditsOfNoObjectOrOfAnUnstoredStep) {
    makeTables();
    jobject step = storedStep("ZQJNI relations");
    const long long before = allLinks();
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_setSourceIR(jenv, step, nullptr);
    EXPECT_EQ(codeOf(none), qmd::kNullObject);
    EXPECT_NE(commentOf(none), "invalid native handle") << "the library's answer";
    jobject fresh = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertHiddenDR(jenv, fresh, tableWrapper(*source))),
              qmd::kNotStored);
    EXPECT_EQ(allLinks(), before) << "nothing stored";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertHiddenDR(jenv, step, tableWrapper(*source))), 0);
    EXPECT_EQ(allLinks(), before + 1);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeAllHiddenDR(jenv, step)), 0);
    EXPECT_EQ(allLinks(), before);
    for (jobject o : {fresh, step}) finalize(o);
}

// With two empty Vectors only the input relation to that table goes; an
// element of another class refuses the call before anything is removed.
TEST_F(QmdjniStepStorage, RemoveSourceResourceWithEmptyVectors) {
    makeTables();
    jobject step = storedStep("ZQJNI source removed");
    tie(step);
    jobject loaded = loadedStep(idOf(step));
    const std::string src = source->getDIRId().toString().toAscii();
    const std::string tgt = target->getDIRId().toString().toAscii();
    jobject table = tableWrapper(*source);
    jobject other = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(jenv, loaded, table, vectorOf({other}),
                                                                                vectorOf({}))),
              qmd::kNullObject);
    EXPECT_EQ(links(loaded, "BV_TO_Input_DR", src), 1) << "refused: nothing removed";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(jenv, loaded, table, vectorOf({}),
                                                                                vectorOf({}))),
              0);
    EXPECT_EQ(links(loaded, "BV_TO_Input_DR", src), 0);
    EXPECT_EQ(links(loaded, "BV_TO_Output_DR", tgt), 1) << "the target stays";
    for (jobject o : {other, loaded, step}) finalize(o);
}

// The process that a find query fills is required.
TEST_F(QmdjniStepStorage, FindQueriesNeedTheirProcess) {
    jobject cursor = newStep();
    jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFindProcess(jenv, cursor, vectorOf({}), JNI_TRUE,
                                                                          JNI_FALSE, nullptr, nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(commentOf(rc), "invalid native handle");
    finalize(cursor);
}

}  // namespace
