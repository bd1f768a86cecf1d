// The natives of kvt_zq_qmd.QMDBusinessView that read a step's properties,
// run its checks and read its rights, in the real virtual machine beside a
// control database: the status table, the widths of the long results, the
// relation types of isRecursive, the authority arrays, what a check found
// and when its wrappers go stale, and the creation stamp's copies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BusinessView.h"
#include "NativeSweep.h"
#include "ZQOdbc.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

constexpr int kWhereOnSource = 3770;

class QmdjniStepProps : public qmdjnitest::StepNativesTest {
protected:
    jbooleanArray flags(jboolean value, jsize length = 2) {
        jbooleanArray a = jenv->NewBooleanArray(length);
        for (jsize i = 0; i < length; ++i) jenv->SetBooleanArrayRegion(a, i, 1, &value);
        return a;
    }
    std::vector<bool> read(jbooleanArray a) {
        std::vector<jboolean> v(static_cast<std::size_t>(jenv->GetArrayLength(a)));
        if (!v.empty()) jenv->GetBooleanArrayRegion(a, 0, static_cast<jsize>(v.size()), v.data());
        return {v.begin(), v.end()};
    }
    std::string rowWhere(jobject step) { return " WHERE rztid = '" + idOf(step) + "'"; }
};

TEST_F(QmdjniStepProps, StatusAndItsThreeQuestions) {
    jobject step = storedStep("ZQJNI status");
    const struct {
        int status;
        bool development, test, production;
    } cases[] = {{1, true, false, false}, {2, false, true, false}, {3, false, false, true},
                 {0, false, false, false}, {4, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_setStatus(jenv, step, c.status)), 0);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getStatus(jenv, step), c.status);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_isInDevelopment(jenv, step) == JNI_TRUE, c.development);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_isInTest(jenv, step) == JNI_TRUE, c.test);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_isInProduction(jenv, step) == JNI_TRUE, c.production);
    }
    finalize(step);
}

// The step type is unsigned (zero-extended), the commit count signed.
TEST_F(QmdjniStepProps, LongResultsWidenByTheirSign) {
    jobject stored = storedStep("ZQJNI widths");
    exec("UPDATE " + db().table("businessview").toAscii() + " SET bvType = -1, commitRowCount = -1, must_have_data = 2" +
         rowWhere(stored));
    jobject step = loadedStep(idOf(stored));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getBVType(jenv, step), jlong{4294967295});
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getCommitRowCount(jenv, step), -1);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getDataNotPresentBehavior(jenv, step), 2);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_getMustHaveData(jenv, step)) << "always false";
    finalize(stored);
    finalize(step);
}

// True exactly where the member finds the step its own neighbour.
TEST_F(QmdjniStepProps, RecursiveForEachRelationType) {
    jobject plain = storedStep("ZQJNI plain");
    jobject stored = storedStep("ZQJNI own cascade");
    relate("BV_PRECASCADE_TO_BV", idOf(stored), idOf(stored));
    jobject self = loadedStep(idOf(stored));
    for (jint type = -1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_isRecursive(jenv, plain, type));
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_isRecursive(jenv, self, type) == JNI_TRUE, type >= 3 && type <= 6);
    }
    for (jobject o : {plain, stored, self}) finalize(o);
}

// Without an update group nobody has authority: both arrays are written
// false, and the form with rc returns no group.
TEST_F(QmdjniStepProps, AuthorityWithoutAnUpdateGroupFillsBothArrays) {
    jobject step = storedStep("ZQJNI rights");
    jbooleanArray readFlags = flags(JNI_TRUE), updateFlags = flags(JNI_TRUE);
    jobject rc = newRc();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3ZLkvt_1zq_1com_ZQRC_2(jenv, step, readFlags,
                                                                                          updateFlags, rc),
              nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(read(readFlags), (std::vector<bool>{false, true})) << "element 0 only";
    EXPECT_EQ(read(updateFlags), (std::vector<bool>{false, true}));
    readFlags = flags(JNI_TRUE);
    updateFlags = flags(JNI_TRUE);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3Z(jenv, step, readFlags, updateFlags)), 0);
    EXPECT_EQ(read(readFlags), (std::vector<bool>{false, true}));
    EXPECT_EQ(read(updateFlags), (std::vector<bool>{false, true}));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getUpdateSecurityGroup(jenv, step, rc), nullptr);
    // Arrays of no element are not written; a refused receiver still writes element 0.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3Z(jenv, step, flags(JNI_TRUE, 0),
                                                                                flags(JNI_TRUE, 0))),
              0);
    jobject gone = aliasAs("kvt_zq_qmd/QMDBusinessView", step);
    finalize(step);
    readFlags = flags(JNI_TRUE);
    jobject refused = Java_kvt_1zq_1qmd_QMDBusinessView_getAuthority___3Z_3Z(jenv, gone, readFlags, flags(JNI_TRUE));
    EXPECT_EQ(codeOf(refused), qmd::kNullObject);
    EXPECT_EQ(read(readFlags), (std::vector<bool>{false, true}));
}

// The library gives only 0 and 1; the array kind of both getAuthority forms
// answers true for 1 alone, as the probe's flag shows for 2.
TEST_F(QmdjniStepProps, AnUpdateValueOfTwoIsFalse) {
    jclass probeClass = findClass("QmdjniProbe");
    jobject probe = allocWrapper("QmdjniProbe");
    jenv->CallVoidMethod(probe, jenv->GetMethodID(probeClass, "peerInitialize", "()V"));
    ASSERT_EQ(takeException(), "");
    jmethodID finalizeRc = jenv->GetStaticMethodID(probeClass, "finalizeRc", "(Lkvt_zq_com/ZQRC;)V");
    for (const auto& [value, expected] : {std::pair{2, false}, std::pair{1, true}, std::pair{0, false}}) {
        jobject set = jenv->CallObjectMethod(probe, jenv->GetMethodID(probeClass, "setNumber", "(I)Lkvt_zq_com/ZQRC;"),
                                             value);
        ASSERT_EQ(takeException(), "");
        jbooleanArray update = flags(JNI_TRUE, 1);
        jobject rc = jenv->CallObjectMethod(probe, jenv->GetMethodID(probeClass, "answer", "(I[Z)Lkvt_zq_com/ZQRC;"), 0,
                                            update);
        ASSERT_EQ(takeException(), "");
        EXPECT_EQ(read(update), std::vector<bool>{expected}) << value;
        for (jobject r : {set, rc}) {
            jenv->CallStaticVoidMethod(probeClass, finalizeRc, r);
            ASSERT_EQ(takeException(), "");
        }
    }
    jenv->CallVoidMethod(probe, jenv->GetMethodID(probeClass, "peerFinalize", "()V"));
    ASSERT_EQ(takeException(), "");
}

// The links a where check found are the step's copies: none before a
// check, one per condition after it, stale after the next run.
TEST_F(QmdjniStepProps, WhatAWhereCheckFoundGoesStaleAtItsNextRun) {
    makeTables();
    jobject stored = storedStep("ZQJNI checked");
    tie(stored);
    const std::string cond = condition(stored, "S.SRC.A > 3");
    jobject step = loadedStep(idOf(stored));
    jobject table = tableWrapper(*source);
    jobject before = Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinksSrcDR(jenv, step);
    ASSERT_NE(before, nullptr);
    EXPECT_THAT(elements(before), IsEmpty());
    for (auto empty : {&Java_kvt_1zq_1qmd_QMDBusinessView_getMapSrcDRlist, &Java_kvt_1zq_1qmd_QMDBusinessView_getForeignKeyList}) {
        jobject v = empty(jenv, step);
        ASSERT_NE(v, nullptr);
        EXPECT_THAT(elements(v), IsEmpty());
    }

    jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_checkWhereStmt(jenv, step, table);
    EXPECT_EQ(codeOf(rc), kWhereOnSource);
    jobject first = Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinksSrcDR(jenv, step);
    EXPECT_EQ(idsIn(first), std::vector<std::string>{cond});
    const std::vector<jobject> found = elements(first);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, found[0])), "ZQJNI condition");
    EXPECT_THAT(elements(Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinkList(jenv, step)), testing::SizeIs(1))
        << "the copies are not the relation's objects";

    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDBusinessView_checkWhereStmt(jenv, step, table)), kWhereOnSource);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, found[0])), "") << "freed by the second check";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, found[0], jstr("x"))), qmd::kNullObject);
    const std::vector<jobject> again = elements(Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinksSrcDR(jenv, step));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(peerOf(again[0]), peerOf(found[0]));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, again[0])), "ZQJNI condition");

    // The step's end frees the copies too.
    finalize(step);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, again[0])), "");
    finalize(stored);
}

TEST_F(QmdjniStepProps, CreationStampsAreIndependentCopies) {
    jobject step = storedStep("ZQJNI stamps");
    jobject a = Java_kvt_1zq_1qmd_QMDBusinessView_getCreationTS(jenv, step);
    jobject b = Java_kvt_1zq_1qmd_QMDBusinessView_getCreationTS(jenv, step);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(peerOf(a), peerOf(b));
    EXPECT_EQ(flagsOf(a), 1);
    EXPECT_EQ(flagsOf(b), 1);
    // Each is its own object, beyond the step's end: the tokenized
    // statements take a stamp by reference and refuse a stale one.
    jobject other = storedStep("ZQJNI reader");
    const auto code = [&](jobject stamp) {
        jobject rc = newRc();
        (void)Java_kvt_1zq_1qmd_QMDBusinessView_getTokenizedSelectStmt(jenv, other, stamp, 1, rc);
        return codeOf(rc);
    };
    finalize(step);
    EXPECT_EQ(code(a), 0) << "the step's end leaves the copies";
    EXPECT_EQ(code(b), 0);
    finalize(other);
}

TEST_F(QmdjniStepProps, TheLoggedOnUsersListIsEmpty) {
    jobject step = storedStep("ZQJNI users");
    jobject rc = newRc();
    jobject list = Java_kvt_1zq_1qmd_QMDBusinessView_getBVLoggedOnUserList(jenv, step, rc);
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(elements(list), IsEmpty());
    finalize(step);
}

TEST_F(QmdjniStepProps, SweepWithoutALogOn) {
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBusinessView"},
                                         {.copies = qmdjnitest::kStepCopies, .skipped = qmdjnitest::kStepPeerZero}),
                IsEmpty());
}

}  // namespace
