// The natives of kvt_zq_qmd.QMDDRCorrelation beside a control database: a
// correlation created and tied to a step and a table, found again by both,
// listed by the step to the end, its step and table as borrowed wrappers,
// and removed. And the sweep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DIRBase.h"
#include "NativeSweep.h"
#include "dirtesting.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDDRCorrelation.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

// Each test starts with one stored table and one stored step, loaded as owning wrappers and
// aliased under the classes the correlation natives expect. Correlations made in a test belong to
// that test, which finalises them itself; the fixture frees only the two owners.
class QmdjniCorrelation : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    void SetUp() override {
        DirFixture::SetUp();
        // A failed ASSERT in the base SetUp() leaves only that function, so it has to be asked for
        // here; otherwise this one would go on without a database.
        if (HasFatalFailure()) return;
        const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
        stepOwner = retrieve(stored.step, DIRBase::BusinessViewType);
        tableOwner = retrieve(stored.table, DIRBase::DataResourceType);
        ASSERT_NE(stepOwner, nullptr);
        ASSERT_NE(tableOwner, nullptr);
        // The step and the table as the natives' arguments take them.
        step = aliasAs("kvt_zq_qmd/QMDBusinessView", stepOwner);
        table = aliasAs("kvt_zq_qmd/QMDDataResource", tableOwner);
    }
    void TearDown() override {
        // gtest runs TearDown() even after a failed SetUp(), so either owner may still be null.
        // They are freed before the base class takes its part down.
        for (jobject o : {stepOwner, tableOwner})
            if (o) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        DirFixture::TearDown();
    }

    // A failed load is reported with the id but does not stop the test: the object is returned as
    // it came, and SetUp() checks it for null.
    jobject retrieve(const std::string& id, int kind) {
        jobject wanted = allocWrapper("kvt_zq_qmd/QMDDIRId");
        Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(jenv, wanted, jstr(id));
        jobject rc = newRc();
        jobject object =
            Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(jenv, findClass("kvt_zq_qmd/QMDDIRBase"), wanted, kind, rc);
        EXPECT_EQ(codeOf(rc), 0) << id;
        return object;
    }
    // The caller owns the result and has to finalise it.
    jobject newCorrelation() {
        return owner("kvt_zq_qmd/QMDDRCorrelation", &Java_kvt_1zq_1qmd_QMDDRCorrelation_peerInitialize);
    }
    // A stored correlation of the step's table.
    jobject alias(const char* name) {
        jobject c = newCorrelation();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setCorrelationName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_create(jenv, c, JNI_TRUE)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setDataResourceRel(jenv, c, table)), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setBusinessViewRel(jenv, c, step)), 0);
        return c;
    }
    std::string idOf(jobject object) {
        jobject id = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, object);
        const std::string value = id ? text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, id)) : "";
        if (id) Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, id);
        return value;
    }
    std::string nameOf(jobject c) { return text(Java_kvt_1zq_1qmd_QMDDRCorrelation_getCorrelationName(jenv, c)); }

    // step and table borrow from stepOwner and tableOwner; only the owners are freed.
    jobject stepOwner = nullptr, tableOwner = nullptr, step = nullptr, table = nullptr;
};

TEST_F(QmdjniCorrelation, CreatedTiedFoundListedAndRemoved) {
    jobject a = newCorrelation();
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDRCorrelation_isValid(jenv, a)) << "a new correlation is not valid";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setCorrelationName(jenv, a, jstr("A"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_create(jenv, a, JNI_TRUE)), 0);
    // Being stored is enough to be valid: the step and table are tied only further down.
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDRCorrelation_isValid(jenv, a));
    jobject rc = newRc();
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDRCorrelation_getBusinessView(jenv, a, rc), nullptr) << "tied to no step";
    // A missing relation is no error, so the null has to be read together with code 0.
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setDataResourceRel(jenv, a, table)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_setBusinessViewRel(jenv, a, step)), 0);
    jobject b = alias("B");

    jobject found = newCorrelation();
    // Both A and B match this step and table and the call loads just one of them, so either name
    // is accepted below.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveByDRBV(jenv, found, step, table)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDDRCorrelation_isValid(jenv, found));
    EXPECT_THAT(nameOf(found), testing::AnyOf("A", "B"));

    jobject listed = newCorrelation();
    std::vector<std::string> names;
    // The receiver is the cursor: each call loads the next correlation into listed and returns an
    // rc, whose code ends the loop.
    jobject next = Java_kvt_1zq_1qmd_QMDDRCorrelation_listFirstByBV(jenv, listed, step);
    // A and B take two rounds and the third answer is kNotFound. Should a listing never end, the
    // guard stops it after ten rounds, and the check of the last code then fails instead of the
    // test hanging.
    for (int guard = 0; guard < 10 && codeOf(next) == 0; ++guard) {
        names.push_back(nameOf(listed));
        next = Java_kvt_1zq_1qmd_QMDDRCorrelation_listNext(jenv, listed);
    }
    EXPECT_EQ(codeOf(next), qmd::kNotFound);
    // Sorted because the listing order is not part of what is checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));

    jobject bId = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, b);
    // A static native, so it takes the class and an id, not b. The wrapper b outlives its stored
    // row and is still finalised below.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_destroyId(jenv, findClass("kvt_zq_qmd/QMDDRCorrelation"),
                                                                     bId, JNI_TRUE)),
              0);
    jobject gone = newCorrelation();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveId(jenv, gone, bId)), qmd::kNotFound);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDDRCorrelation_isValid(jenv, gone));
    for (jobject c : {a, b, found, listed, gone}) Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, c);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, bId);
}

TEST_F(QmdjniCorrelation, TheStepAndTableAreBorrowedFromTheCollections) {
    jobject a = alias("A");
    jobject c = newCorrelation();
    jobject aId = Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(jenv, a);
    // c is loaded from the database by id, so its step and table come through its own collections
    // and not from the wrappers that alias() passed to a.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveId(jenv, c, aId)), 0);
    jobject rc = newRc();
    jobject first = Java_kvt_1zq_1qmd_QMDDRCorrelation_getDataResource(jenv, c, rc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    EXPECT_EQ(flagsOf(first), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, first), DIRBase::DataResourceType);
    EXPECT_EQ(idOf(first), idOf(tableOwner));
    // Saved now, because finalising sets the wrapper's handle to 0.
    const jint handle = peerOf(first);
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, first);  // a borrowed wrapper: the table stays
    EXPECT_EQ(peerOf(first), 0);
    jobject again = Java_kvt_1zq_1qmd_QMDDRCorrelation_getDataResource(jenv, c, rc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(peerOf(again), handle) << "the same native table";
    EXPECT_EQ(idOf(again), idOf(tableOwner));
    // From here on this variable hides the fixture's owner() helper within the test.
    jobject owner = Java_kvt_1zq_1qmd_QMDDRCorrelation_getBusinessView(jenv, c, rc);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, owner)), "ZQJNI step");
    // The correlation gone, so are its collections' objects: their handles are stale.
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, c);
    // A stale handle answers type 0, where the same table gave DataResourceType before.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDDIRBase_getType(jenv, again), 0);
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, a);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, aId);
}

TEST_F(QmdjniCorrelation, NullAndInvalidArguments) {
    jobject c = newCorrelation();
    // A null step and a null id get different codes: kNotStored for the object, kNullObject for
    // the id.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveByDRBV(jenv, c, nullptr, table)), qmd::kNotStored);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_listFirstByBV(jenv, c, nullptr)), qmd::kNotStored);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveId(jenv, c, nullptr)), qmd::kNullObject);
    // A table where a step is asked for is no step.
    jobject notAStep = aliasAs("kvt_zq_qmd/QMDBusinessView", tableOwner);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDRCorrelation_listFirstByBV(jenv, c, notAStep)), qmd::kNullObject);
    Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(jenv, c);
}

TEST_F(QmdjniCorrelation, Sweep) {
    // No options here: unlike the sweeps that name a native under copies, this one takes the
    // defaults.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDDRCorrelation"}), IsEmpty());
}

}  // namespace
