// The natives of kvt_zq_qmd.QMDTrigFunc and QMDUDPInstance in the real
// virtual machine beside a control database: a triggered program made from
// a definition on a step, its steps on success and failure, the texts of a
// run with the editions cut to 32 bits, its parameter list replaced (none,
// and three in the Vector's order), the related objects with "peer" 0 for
// none, foreign Vector elements refused, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "NativeSweep.h"
#include "ProgParm.h"
#include "ZQOdbc.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDProgFunc.h"
#include "kvt_zq_qmd_QMDProgParm.h"
#include "kvt_zq_qmd_QMDProgType.h"
#include "kvt_zq_qmd_QMDTimeStamp.h"
#include "kvt_zq_qmd_QMDTrigFunc.h"
#include "kvt_zq_qmd_QMDUDPBaseFunc.h"
#include "kvt_zq_qmd_QMDUDPGrouping.h"
#include "kvt_zq_qmd_QMDUDPInstance.h"
#include "programtesting.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Adding or subtracting this leaves the low 32 bits of an edition as they were: 2^32 + 5 and -2^32
// + 5 both cut to 5.
constexpr jlong kTwoTo32 = jlong{1} << 32;
// The relation that links a triggered program to its own parameters. Those of the definition hang
// on ProgParm_TO_ProgFunc, so the two sets can be counted apart.
constexpr const char* kTrigRelation = "ProgParm_TO_TrigFunc";

// Most tests start with makeTrigger, which fills the members below with stored objects, and then
// call the natives on trigger. Rows and links are counted in the control database beside the
// results of the natives, so a test sees what was stored and not just what was reported. The
// sweeps need no trigger and do not call it.
class QmdjniTrigProg : public qmdjnitest::ProgramNativesTest {
protected:
    // A definition of a type in a group, with two parameters, and its
    // triggered program on a stored step.
    void makeTrigger() {
        // The order matters: the definition refers to the group and the type, so both are stored
        // before it.
        group = storedGroup("ZQJNI trigger group", 1, false);
        type = storedType("ZQJNI trigger type", 1, " ");
        definition = storedDefinition("ZQJNI triggered", group, type);
        // Parameter 1 is plain text and parameter 2 a token that is replaced in a run. They must
        // be set before storedTrigger, because the triggered program gets its own copies from the
        // definition. ASSERT_EQ is possible here since makeTrigger returns void.
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(
                      jenv, definition, vectorOf({parm(1, "edition"), parm(2, "&cur_edtn")}))),
                  0);
        step = storedStep("ZQJNI trigger step");
        trigger = storedTrigger(definition, step);
    }
    jobject stamp() { return kept(owner("kvt_zq_qmd/QMDTimeStamp", &Java_kvt_1zq_1qmd_QMDTimeStamp_peerInitialize)); }
    std::vector<std::string> stepNames(jobject vector) {
        std::vector<std::string> names;
        for (jobject e : elements(vector)) {
            // Flag 0 marks a wrapper that does not own its peer; objects that the tests create
            // themselves carry 1.
            EXPECT_EQ(flagsOf(e), 0) << "borrowed";
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, e)));
        }
        return names;
    }

    // Null until makeTrigger has run. GoogleTest builds a new fixture for each test, so nothing is
    // carried from one test to the next.
    jobject group = nullptr, type = nullptr, definition = nullptr, step = nullptr, trigger = nullptr;
};

TEST_F(QmdjniTrigProg, TheTokenizedParmsTakeTheEditionsLowThirtyTwoBits) {
    makeTrigger();
    jobject ts = stamp();
    jobject parent = kept(idWrapper("XXXXXXXXXX"));
    struct Case {
        jlong edition;
    };
    // One list for each way of asking, filled over the loop and compared after it, so a failure
    // shows the three editions side by side.
    std::vector<std::string> plain, child, single;
    for (Case c : {Case{5}, Case{kTwoTo32 + 5}, Case{-kTwoTo32 + 5}}) {
        SCOPED_TRACE(c.edition);
        // A new return object each round, so a code left by one edition cannot be taken for that
        // of the next.
        jobject rc = newRc();
        // JNI adds the argument signature to the names of overloaded natives, after a double
        // underscore. This is the overload with one edition (the J), the next one also takes a
        // parent id and the parent's edition.
        plain.push_back(text(
            Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParms__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1com_ZQRC_2(
                jenv, trigger, step, ts, c.edition, rc)));
        EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
        child.push_back(text(
            Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParms__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1qmd_QMDDIRId_2JLkvt_1zq_1com_ZQRC_2(
                jenv, trigger, step, ts, c.edition, parent, c.edition, rc)));
        EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
        // This form takes its text from the caller and not from the stored parameters. Only the
        // token is replaced, so E=&cur_edtn becomes E=5.
        single.push_back(text(Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParm(jenv, trigger, jstr("E=&cur_edtn"), step,
                                                                               ts, c.edition, parent, c.edition, rc)));
        EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    }
    // The two parameters are joined by a blank: the plain text edition, then the token's value 5.
    EXPECT_THAT(plain, ElementsAre("edition 5", "edition 5", "edition 5"));
    EXPECT_THAT(child, ElementsAre("edition 5", "edition 5", "edition 5"));
    EXPECT_THAT(single, ElementsAre("E=5", "E=5", "E=5"));

    // The parameter's own form, and a null instance passes none (the library's 3106).
    jobject rc = newRc();
    jobject cursor = newParm();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_listFirstByRef(jenv, cursor, trigger)), 0);
    // The first parameter is the plain text, so the cursor has to move on once to reach &cur_edtn,
    // the one that depends on the edition.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_listNext(jenv, cursor)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_getTokenizedParmData(jenv, cursor, trigger, step, ts, kTwoTo32 + 5,
                                                                      parent, 0, rc)),
              "5");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_getTokenizedParmData(jenv, cursor, nullptr, step, ts, 5, parent, 0,
                                                                      rc)),
              "");
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    // A null step passes none: the library's 3104.
    (void)Java_kvt_1zq_1qmd_QMDUDPInstance_getTokenizedParms__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDTimeStamp_2JLkvt_1zq_1com_ZQRC_2(
        jenv, trigger, nullptr, ts, 5, rc);
    // rc still held kNullObject from the call before, so this also shows that the call sets the
    // code anew.
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);
}

TEST_F(QmdjniTrigProg, TheTextsOfARunAndTheRelatedObjects) {
    makeTrigger();
    jobject rc = newRc();
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPInstance_getProgramName(jenv, trigger)), "ZQJNI triggered.exe");
    // The show command keeps the token as it was stored; no step or edition is passed that could
    // replace it.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPInstance_getShowCommand(jenv, trigger, rc)),
              "CALL ZQJNI triggered.exe (edition &cur_edtn)");
    const std::string call = text(Java_kvt_1zq_1qmd_QMDUDPInstance_getCallStmt__Lkvt_1zq_1com_ZQRC_2(jenv, trigger, rc));
    EXPECT_THAT(call, testing::StartsWith("CALL ZQJNI triggered.exe ("));
    // The call statement holds one marker for each parameter in place of its text, hence two.
    EXPECT_EQ(std::count(call.begin(), call.end(), '?'), 2) << call;
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPInstance_getProgType(jenv, trigger, rc), 1);
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_validate(jenv, trigger)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_validateRelationships(jenv, trigger)), 0);

    struct Related {
        const char* name;
        jobject (*get)(JNIEnv*, jobject, jobject);
        jobject expected;
    };
    // Filled after makeTrigger because it copies the members, which are null before that.
    const Related related[] = {
        {"the step", &Java_kvt_1zq_1qmd_QMDUDPInstance_getBusinessView, step},
        {"the definition", &Java_kvt_1zq_1qmd_QMDUDPInstance_getProgFunc, definition},
        {"the type", &Java_kvt_1zq_1qmd_QMDUDPInstance_getProgTypeObj, type},
        {"the group", &Java_kvt_1zq_1qmd_QMDUDPInstance_getUDPGrouping, group},
    };
    for (const Related& r : related) {
        SCOPED_TRACE(r.name);
        jobject object = r.get(jenv, trigger, rc);
        ASSERT_NE(object, nullptr);
        // A peer other than 0 tells a found object from the empty wrapper that stands for none.
        EXPECT_NE(peerOf(object), 0) << recordTexts(rc);
        EXPECT_EQ(flagsOf(object), 0);
        // The ids are compared and not the references, since what has to match is the stored
        // object behind the wrapper.
        EXPECT_EQ(idOf(object), idOf(r.expected));
    }
}

TEST_F(QmdjniTrigProg, TheRelatedObjectsOfAnInstanceWithoutAStepHavePeerZero) {
    makeTrigger();
    jobject stepless = newTrigger();
    // The id of a step that this test never stores. create still succeeds with it, which gives a
    // stored triggered program without a step.
    jobject stepId = kept(idWrapper("B000000999"));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_create(jenv, stepless, definition, stepId, JNI_TRUE)), 0);
    struct Case {
        const char* name;
        jobject receiver;
        int code;
    };
    // The three receivers give the same empty wrapper, so only the code tells them apart: having
    // no step is no error and leaves 0, while an instance of no kind gives kInvalidKind.
    const Case cases[] = {
        {"a stored triggered program whose step wrote no link", stepless, 0},
        {"a triggered program never stored", newTrigger(), 0},
        {"an instance of no kind", newInstance(), qmd::kInvalidKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobject rc = newRc();
        jobject none = Java_kvt_1zq_1qmd_QMDUDPInstance_getBusinessView(jenv, c.receiver, rc);
        ASSERT_NE(none, nullptr) << "not null";
        EXPECT_EQ(peerOf(none), 0);
        EXPECT_EQ(flagsOf(none), 0);
        // Even the wrapper for none must be of the declared class, since Java code will use it as
        // a QMDBusinessView.
        EXPECT_TRUE(jenv->IsInstanceOf(none, findClass("kvt_zq_qmd/QMDBusinessView")));
        EXPECT_EQ(codeOf(rc), c.code) << recordTexts(rc);
    }
    jobject rc = newRc();
    // The three natives have the same signature, so auto* deduces a single pointer type for the
    // list. Each is called on a new instance of no kind.
    for (auto* get : {&Java_kvt_1zq_1qmd_QMDUDPInstance_getProgFunc, &Java_kvt_1zq_1qmd_QMDUDPInstance_getProgTypeObj,
                      &Java_kvt_1zq_1qmd_QMDUDPInstance_getUDPGrouping}) {
        jobject none = get(jenv, newInstance(), rc);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(peerOf(none), 0);
    }
}

TEST_F(QmdjniTrigProg, SetProgParmListWithAnEmptyVectorRemovesTheRowsAndCreatesNone) {
    makeTrigger();
    // The checks below take 2 from the row count, so the copied parameters must be there first.
    ASSERT_EQ(linkedParms(kTrigRelation, trigger), 2) << "copied from the definition";
    // Counts the whole table, the definition's parameters included, so the later checks compare
    // differences and not totals.
    const long long rows = count("ProgParm");
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(jenv, trigger, vectorOf({}))), 0);
    EXPECT_EQ(linkedParms(kTrigRelation, trigger), 0);
    // Exactly the trigger's two rows are gone; a larger drop would mean that the call also took
    // parameters belonging to others.
    EXPECT_EQ(count("ProgParm"), rows - 2);
    EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", definition), 2) << "the definition's stay";
    // Again on none: still none, nothing created.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(jenv, trigger, vectorOf({}))), 0);
    EXPECT_EQ(count("ProgParm"), rows - 2);
}

TEST_F(QmdjniTrigProg, SetProgParmListStoresThreeParametersInTheVectorsOrder) {
    makeTrigger();
    const long long rows = count("ProgParm");
    // The order numbers 30, 10, 20 disagree with the order in the Vector on purpose: sorted by
    // number they would read first, second, third, so the two orders cannot be confused.
    jobject third = parm(30, "third"), first = parm(10, "first"), second = parm(20, "second");
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(jenv, trigger,
                                                                           vectorOf({third, first, second}))),
              0);
    // The links follow the Vector, whatever the order numbers say.
    EXPECT_THAT(linkedValues(kTrigRelation, trigger), ElementsAre("third", "first", "second"));
    // The two copied rows are removed and three are created: -2 + 3 = +1.
    EXPECT_EQ(count("ProgParm"), rows + 1);
    // Read back by order number, as the GUI sees them.
    jobject rc = newRc();
    std::vector<std::string> values;
    for (jobject p : elements(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(jenv, trigger, rc)))
        values.push_back(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, p)));
    // The list native sorts by order number, 10, 20, 30, and so differs from the order of the
    // links above.
    EXPECT_THAT(values, ElementsAre("first", "second", "third"));
    // The GUI's parameters stay its own.
    for (jobject p : {third, first, second}) EXPECT_EQ(flagsOf(p), 1);
    // A triggered program that was never stored has no row to link parameters to, and the call is
    // refused.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(jenv, newTrigger(), vectorOf({first}))),
              qmd::kNotStored);
}

TEST_F(QmdjniTrigProg, AFinalisedOrForeignElementInTheParameterVectorFailsTheCall) {
    makeTrigger();
    jobject finalised = parm(5, "finalised");
    // The Java object lives on after this, but its peer is gone, which makes it a stale element
    // for the Vector.
    Java_kvt_1zq_1qmd_QMDProgParm_peerFinalize(jenv, finalised);
    jobject live = parm(6, "live");
    const long long rows = count("ProgParm");
    // A stale element, a live object of another class, and a null. In the first and the last the
    // good element comes first, so the counts below would show a call that stored it before
    // reaching the bad one.
    for (jobject vector : {vectorOf({live, finalised}), vectorOf({step}), vectorOf({live, nullptr})}) {
        jobject rc = Java_kvt_1zq_1qmd_QMDUDPInstance_setProgParmList(jenv, trigger, vector);
        EXPECT_EQ(commentOf(rc), "invalid native handle");
        EXPECT_EQ(resultCode(rc), qmd::kNullObject);
        // The old parameters must survive a refused call: the two links from makeTrigger are still
        // there.
        EXPECT_EQ(linkedParms(kTrigRelation, trigger), 2) << "no row removed";
        EXPECT_EQ(count("ProgParm"), rows) << "none created";
    }
}

TEST_F(QmdjniTrigProg, TheStepsOnSuccessAndFailureAndTheTriggeredProgramsOfADefinition) {
    makeTrigger();
    jobject onSuccess = storedStep("ZQJNI on success");
    jobject onFailure = storedStep("ZQJNI on failure");
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_addTriggeredBV(jenv, trigger, onSuccess)), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_addTriggeredBVFail(jenv, trigger, onFailure)), 0);
    // Each list must show only its own step, which proves that the links for success and for
    // failure are kept apart.
    EXPECT_THAT(stepNames(Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVList(jenv, trigger)),
                ElementsAre("ZQJNI on success"));
    EXPECT_THAT(stepNames(Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVListFail(jenv, trigger)),
                ElementsAre("ZQJNI on failure"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_addTriggeredBV(jenv, trigger, nullptr)), qmd::kNullObject);

    jobject cursor = newTrigger();
    jobject definitionId = kept(idCopy(definition));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_listFirstByProgFunc(jenv, cursor, definitionId)), 0);
    EXPECT_EQ(idOf(cursor), idOf(trigger));
    // The definition has just one triggered program, so the list ends after the first.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_listNext(jenv, cursor)), qmd::kNotFound);
    jobject loaded = newTrigger();
    jobject wanted = kept(idCopy(trigger));
    // A second object for the same row, filled by its id. The step lists read from it do not
    // depend on what the calls above left in trigger.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_THAT(stepNames(Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVList(jenv, loaded)),
                ElementsAre("ZQJNI on success"));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_removeTriggeredBV(jenv, loaded, onSuccess)), 0);
    EXPECT_THAT(stepNames(Java_kvt_1zq_1qmd_QMDTrigFunc_getTriggeredBVList(jenv, loaded)), IsEmpty());
    // Removed through the native for failure: each kind of link has its own pair of add and
    // remove.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_removeTriggeredBVFail(jenv, loaded, onFailure)), 0);

    // A copy takes the source's fields; destroyed with its relations, it is gone.
    jobject copied = newInstance();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_copy(jenv, copied, loaded)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, copied)), "ZQJNI triggered");
    // destroyId is a static native, so its second argument is the class and not an object; the row
    // is named by the id alone.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_destroyId(jenv, findClass("kvt_zq_qmd/QMDTrigFunc"), wanted,
                                                                 JNI_TRUE)),
              0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDTrigFunc_retrieveId(jenv, loaded, wanted)), qmd::kNotFound);
    // The parameters' links went with the triggered program. The trigger object itself still
    // exists and serves here only to say whose links to count.
    EXPECT_EQ(linkedParms(kTrigRelation, trigger), 0);
}


TEST_F(QmdjniTrigProg, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDTrigFunc", "kvt_zq_qmd.QMDUDPInstance"},
                                         {.skipped = qmdjnitest::kInstancePeerZero}),
                IsEmpty());
}

TEST_F(QmdjniTrigProg, SweepWithoutALogOn) {
    // Drops the log on before the sweep, so that the same natives are called with no database
    // behind them. The skip list is the one used above, which keeps the two sweeps alike in what
    // they cover.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDTrigFunc", "kvt_zq_qmd.QMDUDPInstance"},
                                         {.skipped = qmdjnitest::kInstancePeerZero}),
                IsEmpty());
}

}  // namespace
