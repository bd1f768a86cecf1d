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
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDDataResource.h"
#include "kvt_zq_qmd_QMDUser.h"
#include "qmdfailure.h"

namespace {

// Checks the natives that read and write relation rows by counting those rows with plain SELECTs
// next to the natives' own answers. Most edits follow one path: steps and tables are stored, tied
// or related, a native is called, and links() or allLinks() shows what changed. A relation edit is
// written at once and needs no update, but its step must be stored already. Listing natives fill a
// cursor step or user again for each row until they answer kNotFound. Where a null is refused, the
// result's comment tells whether the library or the native layer in front of it answered.
class QmdjniStepStorage : public qmdjnitest::StepNativesTest {
protected:
    std::string nameOf(jobject step) { return text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, step)); }
    // The relationship rows of the name from the step (to the object, or to any).
    long long links(jobject step, const char* relation, const std::string& to = "") {
        // An empty target means any: the target condition is added only when an id is given.
        ZQSTRING sql = "SELECT count(*) FROM " + db().table("relationship") + " WHERE relation_name = '" +
                       ZQSTRING(relation) + "' AND source_rztid = '" + ZQSTRING(idOf(step)) + "'";
        if (!to.empty()) sql = sql + " AND target_rztid = '" + ZQSTRING(to) + "'";
        return db().number(sql);
    }
    // Counts every relation in the database, so a before and after comparison also notices rows of
    // a kind the test did not expect.
    long long allLinks() { return db().number("SELECT count(*) FROM " + db().table("relationship")); }
};

TEST_F(QmdjniStepStorage, RetrieveByName) {
    jobject made = storedStep("ZQJNI by name");
    // One object serves both calls: the failed retrieve leaves it usable, and the second fills it
    // with the id of the stored step.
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
    // Success and failure are two separate rows from p to a, yet the listing returns a once with
    // condition 3. The third row has p as its target, so the listing covers steps that start p as
    // well as those p starts.
    relate("BV_POSTCASCADE_TO_BV", idOf(p), idOf(a));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(p), idOf(a));
    relate("BV_POSTCAS_TO_BVFAIL", idOf(b), idOf(p));
    // The listing overwrites this one step with each result, so its name and condition are read
    // before the next call.
    jobject cursor = newStep();
    std::map<std::string, jlong> found;
    int code = resultCode(
        Java_kvt_1zq_1qmd_QMDBusinessView_listFirstAllCascades__Lkvt_1zq_1qmd_QMDBusinessView_2(jenv, cursor, p));
    // Two results are expected; the bound of 5 stops a listing that does not end, which then fails
    // the kNotFound check because its code is still 0.
    for (int i = 0; code == 0 && i < 5; ++i) {
        found[nameOf(cursor)] = Java_kvt_1zq_1qmd_QMDBusinessView_getCascadeCondition(jenv, cursor);
        code = resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNextAllCascades(jenv, cursor));
    }
    EXPECT_EQ(code, qmd::kNotFound);
    EXPECT_THAT(found, testing::UnorderedElementsAre(testing::Pair("ZQJNI both ways", 3),
                                                     testing::Pair("ZQJNI on failure", 5)));
    // p was only the argument of the listing and was not filled by it, so it carries no condition.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getCascadeCondition(jenv, p), 0) << "a step not loaded so";
    for (jobject o : {cursor, b, a, p}) finalize(o);
}

TEST_F(QmdjniStepStorage, RelationEditsOfNoObjectOrOfAnUnstoredStep) {
    makeTables();
    jobject step = storedStep("ZQJNI relations");
    // Taken after the tables and the step are stored, so that only the edits below can change the
    // number.
    const long long before = allLinks();
    // The native layer and the library use the same code for a null object, so the comment text is
    // compared as well to see which of them answered.
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_setSourceIR(jenv, step, nullptr);
    EXPECT_EQ(codeOf(none), qmd::kNullObject);
    EXPECT_NE(commentOf(none), "invalid native handle") << "the library's answer";
    jobject fresh = newStep();
    // A step that was not created has no row for a relation to start from, so the edit is refused
    // and nothing is written.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertHiddenDR(jenv, fresh, tableWrapper(*source))),
              qmd::kNotStored);
    EXPECT_EQ(allLinks(), before) << "nothing stored";
    // The row is there right after the call, without an update of the step: the total grows by
    // one, and the removal below brings it back.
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
    // Serves as an element of the wrong class for the first Vector; it is never stored.
    jobject other = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(jenv, loaded, table, vectorOf({other}),
                                                                                vectorOf({}))),
              qmd::kNullObject);
    EXPECT_EQ(links(loaded, "BV_TO_Input_DR", src), 1) << "refused: nothing removed";
    // The same call with both Vectors empty succeeds, which shows that the foreign element alone
    // caused the refusal.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(jenv, loaded, table, vectorOf({}),
                                                                                vectorOf({}))),
              0);
    EXPECT_EQ(links(loaded, "BV_TO_Input_DR", src), 0);
    EXPECT_EQ(links(loaded, "BV_TO_Output_DR", tgt), 1) << "the target stays";
    for (jobject o : {other, loaded, step}) finalize(o);
}

// The step's correlation names of the table go with it, read back with plain
// SELECTs; those of its other table, and of the table in another step, stay.
TEST_F(QmdjniStepStorage, RemoveSourceResourceRemovesTheStepsCorrelationsOfTheTable) {
    makeTables();
    jobject step = storedStep("ZQJNI correlated");
    jobject other = storedStep("ZQJNI correlated too");
    tie(step);
    tie(other);
    const std::string src = source->getDIRId().toString().toAscii();
    const std::string tgt = target->getDIRId().toString().toAscii();
    jobject sourceTable = tableWrapper(*source), targetTable = tableWrapper(*target);
    // Gives the table a correlation name for use in one step. The name is local to that pair, so
    // the same table can have others in another step.
    const auto alias = [&](jobject table, jobject inStep, const char* name) {
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDataResource_setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2(
                      jenv, table, inStep, jstr(name))),
                  0)
            << name;
    };
    // Four names in all: two for the source table in this step, one for its target table and one
    // for the source table in the other step. Removing the source table from this step must take
    // exactly the first two.
    alias(sourceTable, step, "S1");
    alias(sourceTable, step, "S2");
    alias(targetTable, step, "T1");
    alias(sourceTable, other, "O1");
    const ZQSTRING r = db().table("relationship");
    // A correlation has a relation row from its step and another from its table. Only one reached
    // from both is counted, so neither the step's other table nor the table's other step adds to
    // the number.
    const auto correlations = [&](jobject inStep, const std::string& table) {
        return db().number("SELECT count(*) FROM " + db().table("correlation") +
                           " WHERE rztid IN (SELECT target_rztid FROM " + r +
                           " WHERE relation_name = 'BV_TO_Correlation' AND source_rztid = '" +
                           ZQSTRING(idOf(inStep)) + "') AND rztid IN (SELECT target_rztid FROM " + r +
                           " WHERE relation_name = 'DR_TO_Correlation' AND source_rztid = '" + ZQSTRING(table) +
                           "')");
    };
    // Counts relation rows whose correlation no longer exists, from the step's side and from the
    // table's.
    const ZQSTRING dangling = "SELECT count(*) FROM " + r +
                              " WHERE relation_name IN ('BV_TO_Correlation', 'DR_TO_Correlation') AND target_rztid "
                              "NOT IN (SELECT rztid FROM " +
                              db().table("correlation") + ")";
    // Without these starting numbers, the zero after the removal would prove nothing.
    ASSERT_EQ(correlations(step, src), 2);
    ASSERT_EQ(db().number("SELECT count(*) FROM " + db().table("correlation")), 4);

    jobject loaded = loadedStep(idOf(step));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeSourceResource(jenv, loaded, sourceTable, vectorOf({}),
                                                                                vectorOf({}))),
              0);
    EXPECT_EQ(correlations(step, src), 0);
    EXPECT_EQ(correlations(step, tgt), 1) << "the step's other table";
    EXPECT_EQ(correlations(other, src), 1) << "the table in another step";
    // Of the four, T1 and O1 are left.
    EXPECT_EQ(db().number("SELECT count(*) FROM " + db().table("correlation")), 2);
    EXPECT_EQ(db().number(dangling), 0) << "no relation row names a removed correlation";
    EXPECT_EQ(links(loaded, "BV_TO_Input_DR", src), 0);
    EXPECT_EQ(links(other, "BV_TO_Input_DR", src), 1);
    for (jobject o : {loaded, other, step}) finalize(o);
}

// The users a step notifies: relation rows at once, for a stored step only;
// a null user is the library's 3106.
TEST_F(QmdjniStepStorage, NotificationUsersAreRelationRows) {
    jobject user = owner("kvt_zq_qmd/QMDUser", &Java_kvt_1zq_1qmd_QMDUser_peerInitialize);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, user, jstr("ZQJNI notified"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_setUserid(jenv, user, jstr("zqjni_notified"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_create(jenv, user, JNI_TRUE)), 0);
    jobject fresh = newStep();
    // Taken after the user is stored, so only what follows is measured.
    const long long before = allLinks();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertNotificationUser(jenv, fresh, user)), qmd::kNotStored);
    jobject step = storedStep("ZQJNI notifies");
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_insertNotificationUser(jenv, step, nullptr);
    EXPECT_EQ(codeOf(none), qmd::kNullObject);
    EXPECT_NE(commentOf(none), "invalid native handle") << "the library's answer";
    // The step was stored after the first count, so this also shows that creating it adds no
    // relation row, besides the two refusals.
    EXPECT_EQ(allLinks(), before);

    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertNotificationUser(jenv, step, user)), 0);
    EXPECT_EQ(allLinks(), before + 1);
    // The listing needs a user object of its own to fill; the one being looked for is not touched.
    jobject cursor = owner("kvt_zq_qmd/QMDUser", &Java_kvt_1zq_1qmd_QMDUser_peerInitialize);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_listFirstByNotificationBV(jenv, cursor, step)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUser_getUserid(jenv, cursor)), "zqjni_notified");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_listNext(jenv, cursor)), qmd::kNotFound);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_removeNotificationUser(jenv, step, user)), 0);
    EXPECT_EQ(allLinks(), before);
    // Users are freed through their own class's native, the steps below through the step helper.
    for (jobject o : {cursor, user}) Java_kvt_1zq_1qmd_QMDUser_peerFinalize(jenv, o);
    for (jobject o : {step, fresh}) finalize(o);
}

// The process that a find query fills is required.
TEST_F(QmdjniStepStorage, FindQueriesNeedTheirProcess) {
    jobject cursor = newStep();
    jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFindProcess(jenv, cursor, vectorOf({}), JNI_TRUE,
                                                                          JNI_FALSE, nullptr, nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    // Here the text is the native layer's own, unlike the library's answers to a null table or
    // user in the tests above.
    EXPECT_EQ(commentOf(rc), "invalid native handle");
    finalize(cursor);
}

// The i-th new element of each Vector describes one row; what the Vectors
// held stays ahead of the new ones.
TEST_F(QmdjniStepStorage, FindRelationshipsFillsThreeAlignedVectors) {
    makeTables();
    jobject step = storedStep("ZQJNI in a process");
    tie(step);
    // Only an id: no process is stored under it. The relation row is enough for the query, which
    // goes by the process id.
    const std::string process = "ZQJNIPR001";
    relate("Process_TO_BV", process, idOf(step));
    // Each Vector starts with one element, to show that the call appends and does not clear.
    jobject sources = vectorOf({jstr("old")}), targets = vectorOf({jstr("old")}), kinds = vectorOf({jstr("old")});
    jobject id = idWrapper(process);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_findRelationships(jenv, stepClass(), id, 1, sources, targets,
                                                                             kinds)),
              0);
    std::vector<std::string> s, t, k;
    for (auto [vector, out] : {std::pair{sources, &s}, std::pair{targets, &t}, std::pair{kinds, &k}})
        for (jobject e : elements(vector)) out->push_back(text(static_cast<jstring>(e)));
    // One old element plus one row for each of the two tables that tie related to the step.
    ASSERT_EQ(s.size(), 3u) << "the old element, the input and the output table";
    ASSERT_EQ(t.size(), s.size());
    ASSERT_EQ(k.size(), s.size());
    EXPECT_EQ(s[0] + t[0] + k[0], "oldoldold");
    std::map<std::string, std::string> rows;
    // Starts at 1 to pass over the old element. Joining the three Vectors at the same index shows
    // that they are aligned, and the map by kind makes the order of the rows irrelevant.
    for (std::size_t i = 1; i < s.size(); ++i) rows[k[i]] = s[i] + ">" + t[i];
    const std::string stepId = idOf(step);
    // Kind "1" is the row with the input table and "2" the one with the output table, both with
    // the step as their source.
    EXPECT_THAT(rows, testing::UnorderedElementsAre(
                          testing::Pair("1", stepId + ">" + source->getDIRId().toString().toAscii()),
                          testing::Pair("2", stepId + ">" + target->getDIRId().toString().toAscii())));
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
    finalize(step);
}

// No process: getProcess is null, the notification getters a wrapper of "peer" 0.
TEST_F(QmdjniStepStorage, ProcessesOfAStepInNone) {
    jobject step = storedStep("ZQJNI alone");
    jobject rc = newRc();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getProcess(jenv, step, rc), nullptr);
    // Both getters have the same signature, so one loop holds them to the same rules.
    for (auto get : {&Java_kvt_1zq_1qmd_QMDBusinessView_getProcessNotificationSuccess,
                     &Java_kvt_1zq_1qmd_QMDBusinessView_getProcessNotificationFailure}) {
        jobject process = get(jenv, step, rc);
        ASSERT_NE(process, nullptr);
        EXPECT_TRUE(jenv->IsInstanceOf(process, findClass("kvt_zq_qmd/QMDProcess")));
        // The java object is there but stands for no native process: peer 0 and flags 0 mean it
        // owns nothing, so it needs no finalizing.
        EXPECT_EQ(peerOf(process), 0);
        EXPECT_EQ(flagsOf(process), 0);
        // A step wrapper without a native object gets the same kind of answer, so a caller sees an
        // empty process wrapper and not null.
        jobject refused = get(jenv, allocWrapper("kvt_zq_qmd/QMDBusinessView"), rc);  // no step
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(peerOf(refused), 0);
    }
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    finalize(step);
}

}  // namespace
