// The natives of kvt_zq_qmd.QMDBusinessView in the real virtual machine
// beside a control database: a step's life cycle and copies, its
// statements with the edition cut to 32 bits, its token texts and types, its
// grants and group-by clause; refused handles; and the sweep over every
// native on a fresh and on a stored step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "BusinessView.h"
#include "NativeSweep.h"
#include "PeerFields.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBVBuffer.h"
#include "kvt_zq_qmd_QMDDIRSelect.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

constexpr int kNoCopySource = 3165;

class QmdjniStepCore : public qmdjnitest::StepNativesTest {
protected:
    std::string tokenized(jobject step, jobject stamp, jlong edition, int* code = nullptr) {
        jobject rc = newRc();
        const std::string s = text(Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedSelectStmt(jenv, step, stamp, edition, rc));
        if (code) *code = codeOf(rc);
        Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
        return s;
    }
};

TEST_F(QmdjniStepCore, CreatedCopiedLoadedAndDestroyed) {
    const jint before = liveSteps();
    jobject made = storedStep("ZQJNI load");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_isValid(jenv, made));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_isInUse(jenv, made)), 0);
    EXPECT_EQ(liveSteps(), before + 1);

    // copy: the values in memory; without a source the library's own refusal.
    jobject copied = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_copy(jenv, copied, made)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, copied)), "ZQJNI load");
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_copy(jenv, copied, nullptr);
    EXPECT_EQ(codeOf(none), kNoCopySource);
    EXPECT_NE(commentOf(none), "invalid native handle");

    const std::string id = idOf(made);
    jobject loaded = loadedStep(id);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, loaded)), "ZQJNI load");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_isValid(jenv, loaded));

    jobject wanted = idWrapper(id);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_destroyId(jenv, stepClass(), wanted, JNI_TRUE)), 0);
    jobject gone = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_retrieveId(jenv, gone, wanted)), qmd::kNotFound);
    EXPECT_EQ(db().number("SELECT count(*) FROM " + db().table("businessview") + " WHERE rztid = '" + ZQSTRING(id) + "'"),
              0);
    for (jobject o : {made, copied, loaded, gone}) finalize(o);
    EXPECT_EQ(liveSteps(), before) << "every step the natives made is freed";
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

// The flag setters change the step in memory and answer code 0.
TEST_F(QmdjniStepCore, AtomicAndCompositeSetTheAtomicFlag) {
    jobject step = newStep();
    const struct {
        jobject (*set)(JNIEnv*, jobject);
        bool atomic;
    } cases[] = {{&Java_kvt_1zq_1qmd_QMDBusinessView_makeAtomic, true},
                 {&Java_kvt_1zq_1qmd_QMDBusinessView_makeComposite, false},
                 {&Java_kvt_1zq_1qmd_QMDBusinessView_makeAtomic, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(resultCode(c.set(jenv, step)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_isAtomic(jenv, step) == JNI_TRUE, c.atomic);
    }
    for (auto set : {&Java_kvt_1zq_1qmd_QMDBusinessView_makePersistent, &Java_kvt_1zq_1qmd_QMDBusinessView_makeTransient})
        EXPECT_EQ(resultCode(set(jenv, step)), 0);
    finalize(step);
}

// The edition reaches the library as the long's low 32 bits.
TEST_F(QmdjniStepCore, TokenizedStatementsTakeTheLow32BitsOfTheEdition) {
    jobject step = storedStep("ZQJNI editions");
    {
        BusinessView same;
        DIRId id;
        id.setValue(idOf(step).c_str());
        ASSERT_EQ(same.retrieveId(id), 0);
        same.setSelectStmt("SELECT &cur_edtn FROM S.SRC");
        ASSERT_EQ(same.update(), 0);
    }
    jobject loaded = loadedStep(idOf(step));
    jobject stamp = Java_kvt_1zq_1qmd_QMDBusinessView_getCreationTS(jenv, loaded);
    ASSERT_NE(stamp, nullptr);
    int code = -1;
    const std::string seven = tokenized(loaded, stamp, 7, &code);
    EXPECT_EQ(code, 0);
    EXPECT_THAT(seven, testing::HasSubstr("7"));
    EXPECT_EQ(tokenized(loaded, stamp, (jlong{1} << 32) + 7), seven);
    EXPECT_NE(tokenized(loaded, stamp, 8), seven);
    EXPECT_EQ(tokenized(loaded, stamp, (jlong{1} << 32) + 8), tokenized(loaded, stamp, 8));
    // A time stamp is required: none refuses the call.
    EXPECT_EQ(tokenized(loaded, nullptr, 7, &code), "");
    EXPECT_EQ(code, qmd::kNullObject);
    finalize(step);
    finalize(loaded);
}

TEST_F(QmdjniStepCore, TokenTypesFillElementZeroOfEachArrayOnly) {
    jclass cls = stepClass();
    jclass stringClass = findClass("java/lang/String");
    const struct {
        const char* token;
        bool withFlag;
        const char* type;
        jlong length;
        bool isText;
    } cases[] = {
        {"&cur_mm", false, "VARCHAR", 32, false},   {"&cur_mm", true, "VARCHAR", 32, true},
        {"&cur_hour", false, "INTEGER", 4, false},  {"&cur_hour", true, "VARCHAR", 32, true},
        {"&cur_edtn", true, "INTEGER", 4, false},   {"&Ncur_hour", false, "", 0, false},
        {"no token", false, "", 0, false},          {"no token", true, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token) + (c.withFlag ? ", four arguments" : ", three arguments"));
        jobjectArray types = jenv->NewObjectArray(3, stringClass, jstr("kept"));
        jlongArray lengths = jenv->NewLongArray(3);
        const jlong kept[3] = {-9, -9, -9};
        jenv->SetLongArrayRegion(lengths, 0, 3, kept);
        jbooleanArray flags = jenv->NewBooleanArray(3);
        const jboolean set[3] = {JNI_TRUE, JNI_TRUE, JNI_TRUE};
        jenv->SetBooleanArrayRegion(flags, 0, 3, set);
        jobject rc =
            c.withFlag
                ? Java_kvt_1zq_1qmd_QMDBusinessView_getTOKENDataTypeLen__Ljava_lang_String_2_3Ljava_lang_String_2_3J_3Z(
                      jenv, cls, jstr(c.token), types, lengths, flags)
                : Java_kvt_1zq_1qmd_QMDBusinessView_getTOKENDataTypeLen__Ljava_lang_String_2_3Ljava_lang_String_2_3J(
                      jenv, cls, jstr(c.token), types, lengths);
        EXPECT_EQ(resultCode(rc), 0);
        EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(types, 0))), c.type);
        jlong got[3];
        jenv->GetLongArrayRegion(lengths, 0, 3, got);
        EXPECT_EQ(got[0], c.length);
        jboolean flag[3];
        jenv->GetBooleanArrayRegion(flags, 0, 3, flag);
        if (c.withFlag) EXPECT_EQ(flag[0] == JNI_TRUE, c.isText);
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(text(static_cast<jstring>(jenv->GetObjectArrayElement(types, i))), "kept");
            EXPECT_EQ(got[i], -9);
            EXPECT_EQ(flag[i], JNI_TRUE);
        }
    }
    // Arrays of no element are not written.
    jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_getTOKENDataTypeLen__Ljava_lang_String_2_3Ljava_lang_String_2_3J_3Z(
        jenv, cls, jstr("&cur_mm"), jenv->NewObjectArray(0, stringClass, nullptr), jenv->NewLongArray(0),
        jenv->NewBooleanArray(0));
    EXPECT_EQ(resultCode(rc), 0);
}

// The library gives no token a negative length; the out-parameter kind that
// writes DTypeLen stores one with its sign, as the probe's long shows.
TEST_F(QmdjniStepCore, ANegativeLengthIsStoredAsItIs) {
    jclass probeClass = findClass("QmdjniProbe");
    jobject probe = allocWrapper("QmdjniProbe");
    jenv->CallVoidMethod(probe, jenv->GetMethodID(probeClass, "peerInitialize", "()V"));
    ASSERT_EQ(takeException(), "");
    jmethodID finalizeRc = jenv->GetStaticMethodID(probeClass, "finalizeRc", "(Lkvt_zq_com/ZQRC;)V");
    jobject set = jenv->CallObjectMethod(probe, jenv->GetMethodID(probeClass, "setNumber", "(I)Lkvt_zq_com/ZQRC;"), -32);
    ASSERT_EQ(takeException(), "");
    jlongArray lengths = jenv->NewLongArray(1);
    jobject rc = jenv->CallObjectMethod(probe, jenv->GetMethodID(probeClass, "outLong", "(I[J)Lkvt_zq_com/ZQRC;"), 0,
                                        lengths);
    ASSERT_EQ(takeException(), "");
    ASSERT_NE(rc, nullptr);
    for (jobject r : {set, rc}) {
        jenv->CallStaticVoidMethod(probeClass, finalizeRc, r);
        ASSERT_EQ(takeException(), "");
    }
    jlong got = 0;
    jenv->GetLongArrayRegion(lengths, 0, 1, &got);
    EXPECT_EQ(got, -32);
    jenv->CallVoidMethod(probe, jenv->GetMethodID(probeClass, "peerFinalize", "()V"));
    ASSERT_EQ(takeException(), "");
}

TEST_F(QmdjniStepCore, TheTokenWalkEndsWithAnEmptyTextAndStartsOver) {
    jclass cls = stepClass();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_TOKENSFromString(jenv, cls, jstr("&cur_edtn")), 11);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_TOKENSFromString(jenv, cls, jstr("no token")), 19);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_TOKENSToString(jenv, cls, 11)), "&cur_edtn");
    jobject a = newStep();
    jobject b = newStep();
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(jenv, a)), "") << "a walk never started";
    std::vector<std::string> walk{text(Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTOKENS(jenv, a))};
    for (std::string t; !(t = text(Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(jenv, a))).empty();) {
        walk.push_back(t);
        ASSERT_LT(walk.size(), 100u) << "the walk ends";
    }
    EXPECT_EQ(walk.front(), "&cur_mm");
    EXPECT_THAT(walk, testing::Contains("&cur_edtn"));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(jenv, a)), "") << "stays at the end";
    // Each step walks on its own; the first starts over.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTOKENS(jenv, b)), walk[0]);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(jenv, b)), walk[1]);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listFirstTOKENS(jenv, a)), walk[0]);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_listNextTOKENS(jenv, b)), walk[2]);
    finalize(a);
    finalize(b);
}

TEST_F(QmdjniStepCore, GrantsOfATargetWithoutGrantsAreAnEmptyVector) {
    makeTables();
    jobject step = storedStep("ZQJNI grants");
    tie(step);
    jobject rc = newRc();
    // The target grants SELECT to PUBLIC until told otherwise.
    jobject grants = Java_kvt_1zq_1qmd_QMDBusinessView_getGrantStatementList(jenv, step, rc);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(textsOf(grants), std::vector<std::u16string>{u"GRANT SELECT ON TABLE T.TGT TO PUBLIC"});
    ASSERT_EQ(target->setGrantToPublic(0), 0);
    ASSERT_EQ(target->update(1), 0);
    jobject loaded = loadedStep(idOf(step));
    grants = Java_kvt_1zq_1qmd_QMDBusinessView_getGrantStatementList(jenv, loaded, rc);
    ASSERT_NE(grants, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_THAT(textsOf(grants), IsEmpty());
    finalize(loaded);
    // A step never stored: also a Vector, empty, with the library's reason.
    jobject fresh = newStep();
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_getGrantStatementList(jenv, fresh, rc);
    ASSERT_NE(none, nullptr);
    EXPECT_THAT(textsOf(none), IsEmpty());
    EXPECT_EQ(codeOf(rc), qmd::kNotStored);
    finalize(step);
    finalize(fresh);
}

TEST_F(QmdjniStepCore, AGroupByClauseSetIsReadBeforeAnyUpdate) {
    jobject step = storedStep("ZQJNI group by");
    Java_kvt_1zq_1qmd_QMDBusinessView_setGroupByClause(jenv, step, jstr("GROUP BY A, B"));
    jobject rc = newRc();
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getGroupByClause(jenv, step, rc)), "GROUP BY A, B");
    EXPECT_EQ(codeOf(rc), 0);
    // Nothing reached the control database: a second object of the step reads no clause.
    jobject other = loadedStep(idOf(step));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getGroupByClause(jenv, other, rc)), "");
    finalize(step);
    finalize(other);
}

// Forged, stale and other-class handles reach no member.
TEST_F(QmdjniStepCore, InvalidHandlesAreRefusedBeforeTheLibraryRuns) {
    jobject stale = storedStep("ZQJNI stale");
    const std::string id = idOf(stale);
    jobject staleAlias = aliasAs("kvt_zq_qmd/QMDBusinessView", stale);
    finalize(stale);
    jobject forged = allocWrapper("kvt_zq_qmd/QMDBusinessView");
    jclass cls = jenv->GetObjectClass(forged);
    jenv->SetIntField(forged, jenv->GetFieldID(cls, "peer", "I"), 0x7fffff01);
    jobject otherClass = aliasAs("kvt_zq_qmd/QMDBusinessView", newRc());
    for (jobject receiver : {staleAlias, forged, otherClass}) {
        jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_create(jenv, receiver, JNI_TRUE);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        EXPECT_EQ(commentOf(rc), "invalid native handle");
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, receiver)), "");
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_isValid(jenv, receiver));
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getCreationTS(jenv, receiver), nullptr);
        // As an argument: the copy is refused, the receiver unchanged.
        jobject into = storedStep("ZQJNI into");
        jobject refused = Java_kvt_1zq_1qmd_QMDBusinessView_copy(jenv, into, receiver);
        EXPECT_EQ(codeOf(refused), qmd::kNullObject);
        EXPECT_EQ(commentOf(refused), "invalid native handle");
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, into)), "ZQJNI into");
        jobject wanted = idWrapper(idOf(into));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_destroyId(jenv, stepClass(), wanted, JNI_TRUE)), 0);
        Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
        finalize(into);
    }
    // destroyId with a stale id deletes nothing.
    jobject id1 = idWrapper(id);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id1);
    jobject refused = Java_kvt_1zq_1qmd_QMDBusinessView_destroyId(jenv, stepClass(), id1, JNI_TRUE);
    EXPECT_EQ(commentOf(refused), "invalid native handle");
    EXPECT_EQ(db().number("SELECT count(*) FROM " + db().table("businessview") + " WHERE rztid = '" + ZQSTRING(id) + "'"),
              1);
}

// The step's columns are bound to the buffer, which the select keeps: a
// fetch after Java freed the buffer writes into a live one.
TEST_F(QmdjniStepCore, BuildSelectBindsTheStepRowToABufferTheSelectKeeps) {
    jobject stored = storedStep("ZQJNI row");
    jobject buffer = owner("kvt_zq_qmd/QMDBVBuffer", &Java_kvt_1zq_1qmd_QMDBVBuffer_peerInitialize);
    EXPECT_EQ(flagsOf(buffer), 1);
    jobject select = allocWrapper("kvt_zq_qmd/QMDDIRSelect");
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerInitialize(jenv, select, jstr(db().table("businessview")), jstr(""));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_buildSelect(jenv, stored, select, buffer)), 0);
    Java_kvt_1zq_1qmd_QMDBVBuffer_peerFinalize(jenv, buffer);
    EXPECT_EQ(peerOf(buffer), 0);
    jclass base = findClass("kvt_zq_qmd/QMDDIRBase");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(jenv, base, select, 0)), 0);
    jobject fetched = newStep();
    jobject rc = newRc();
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDIRBase_SQLFetch(jenv, fetched, select, 0, rc));
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, fetched)), "ZQJNI row");
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, select);

    // A freed buffer is refused; a refused table binds nothing.
    jobject other = allocWrapper("kvt_zq_qmd/QMDDIRSelect");
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerInitialize(jenv, other, jstr("A.B.C"), jstr(""));
    jobject stale = Java_kvt_1zq_1qmd_QMDBusinessView_buildSelect(jenv, stored, other, buffer);
    EXPECT_EQ(commentOf(stale), "invalid native handle");
    jobject live = owner("kvt_zq_qmd/QMDBVBuffer", &Java_kvt_1zq_1qmd_QMDBVBuffer_peerInitialize);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_buildSelect(jenv, stored, other, live)), qmd::kNameRefused);
    Java_kvt_1zq_1qmd_QMDDIRSelect_peerFinalize(jenv, other);
    Java_kvt_1zq_1qmd_QMDBVBuffer_peerFinalize(jenv, live);
    finalize(fetched);
    finalize(stored);
}

TEST_F(QmdjniStepCore, SweepOnAFreshStep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBusinessView", "kvt_zq_qmd.QMDBVBuffer"},
                                         {.copies = qmdjnitest::kStepCopies,
                                          .skipped = qmdjnitest::kStepPeerZero}),
                IsEmpty());
}

TEST_F(QmdjniStepCore, SweepOnAStoredStep) {
    makeTables();
    jobject step = storedStep("ZQJNI swept");
    tie(step);
    jobject loaded = loadedStep(idOf(step));
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBusinessView"},
                                         {.copies = qmdjnitest::kStepCopies,
                                          .skipped = qmdjnitest::kStepPeerZero,
                                          .receiver = loaded}),
                IsEmpty());
    finalize(loaded);
    finalize(step);
}

}  // namespace
