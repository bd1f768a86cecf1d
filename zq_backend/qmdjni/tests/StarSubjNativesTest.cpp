// The natives of kvt_zq_qmd.QMDStarSchema and QMDSubject in the real virtual
// machine beside a control database: the layout bytes (none, 10 kB, and
// lengths outside the array) before and after a store, the related
// definition and tables borrowed, a subject area's access check with and
// without a logged-on user, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "NativeSweep.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDSecurityGroup.h"
#include "kvt_zq_qmd_QMDStarSchema.h"
#include "kvt_zq_qmd_QMDSubject.h"
#include "qmdfailure.h"

// The Java package is kvt_zq_qmd, and JNI writes an underscore inside a Java name as _1, hence
// kvt_1zq_1qmd. STAR(create) becomes Java_kvt_1zq_1qmd_QMDStarSchema_create.
#define STAR(name) Java_kvt_1zq_1qmd_QMDStarSchema_##name
#define SUBJECT(name) Java_kvt_1zq_1qmd_QMDSubject_##name

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Wrappers passed through kept() are finalised in TearDown, so a test that an ASSERT ends early
// still releases them. A wrapper made any other way is not on that list.
class QmdjniStarSubj : public qmdjnitest::StepNativesTest {
protected:
    // The log-on is static state of ZQUser, so it is cleared here even when a test returned before
    // its own reset. The wrappers go before the base TearDown, while the fixture's environment is
    // still up.
    void TearDown() override {
        (void)ZQUser::setLoggedOnUser(nullptr);
        // One native of the base class finalises schemas, subjects and groups alike.
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        StepNativesTest::TearDown();
    }
    // Returns its argument so that it can wrap the expression that makes the object. Pass each
    // wrapper once: a second entry would be finalised a second time.
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newSchema() { return kept(owner("kvt_zq_qmd/QMDStarSchema", &STAR(peerInitialize))); }
    jobject namedSchema(const char* name) {
        jobject s = newSchema();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a jobject.
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr(name))), 0);
        return s;
    }
    jobject newSubject() { return kept(owner("kvt_zq_qmd/QMDSubject", &SUBJECT(peerInitialize))); }
    jbyteArray bytesOf(const std::vector<jbyte>& bytes) {
        // An empty vector gives a Java array of length 0, not null; the null array is a case of
        // its own in the refused lengths.
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(bytes.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), bytes.data());
        return array;
    }
    // The schema's layout bytes; nullopt for a null array, the code in rcCode.
    std::optional<std::vector<jbyte>> graphics(jobject schema, int& rcCode) {
        jobject rc = newRc();
        jbyteArray array = STAR(getGraphicsData)(jenv, schema, rc);
        rcCode = codeOf(rc);
        // GetArrayLength needs a real array, so null leaves before it. The code has been handed
        // out by then and can be checked in either case.
        if (!array) return std::nullopt;
        std::vector<jbyte> out(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()), out.data());
        return out;
    }
    std::vector<jbyte> graphics(jobject schema) {
        int code = -1;
        auto bytes = graphics(schema, code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(bytes.has_value()) << "an array, never null, after a successful read";
        // A failed EXPECT does not stop the test, so a missing array turns into an empty vector
        // instead of an access to an empty optional.
        return bytes.value_or(std::vector<jbyte>{});
    }
    // The access check with answer[0] set to true first: it is written in every call.
    std::pair<bool, int> access(jobject subject) {
        jbooleanArray answer = jenv->NewBooleanArray(1);
        const jboolean preset = JNI_TRUE;
        jenv->SetBooleanArrayRegion(answer, 0, 1, &preset);
        const int code = resultCode(SUBJECT(checkUserAccess)(jenv, subject, answer));
        jboolean out = JNI_FALSE;
        jenv->GetBooleanArrayRegion(answer, 0, 1, &out);
        return {out == JNI_TRUE, code};
    }

private:
    std::vector<jobject> made_;
};

// Length 0 is an empty block, 10 kB every byte of it; held before the store,
// read back from the control database after it.
TEST_F(QmdjniStarSubj, LayoutBytesRoundTripBeforeAndAfterAStore) {
    std::vector<jbyte> tenKilobytes(10 * 1024);
    // The bytes run 3, 10, 17 and so on, and wrap into the negative range: i = 18 gives 129,
    // stored as -127. As 7 is odd, 256 neighbouring positions hold 256 different values, so a
    // block shifted by less than 256 bytes does not compare equal.
    for (std::size_t i = 0; i < tenKilobytes.size(); ++i) tenKilobytes[i] = static_cast<jbyte>(i * 7 + 3);
    const struct {
        const char* name;
        std::vector<jbyte> bytes;
    } cases[] = {{"ZQJNI no layout", {}}, {"ZQJNI ten kB", tenKilobytes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jobject schema = namedSchema(c.name);
        const jint length = static_cast<jint>(c.bytes.size());
        // The length travels beside the array and is the array's full size here; a smaller one is
        // tried at the end of the test.
        ASSERT_EQ(resultCode(STAR(setGraphicsData)(jenv, schema, length, bytesOf(c.bytes))), 0);
        EXPECT_EQ(graphics(schema), c.bytes) << "the copy the schema holds";
        ASSERT_EQ(resultCode(STAR(create)(jenv, schema, JNI_TRUE)), 0);
        // A second schema object does the reading, so the bytes compared below cannot be those
        // still held by the one that stored them.
        jobject loaded = newSchema();
        ASSERT_EQ(resultCode(STAR(retrieve)(jenv, loaded, jstr(c.name))), 0);
        jobject rc = newRc();
        EXPECT_EQ(STAR(getGraphicsDataLength)(jenv, loaded, rc), length);
        EXPECT_EQ(graphics(loaded), c.bytes) << "read from the control database";
    }
    // An update replaces the stored bytes.
    jobject loaded = newSchema();
    ASSERT_EQ(resultCode(STAR(retrieve)(jenv, loaded, jstr("ZQJNI ten kB"))), 0);
    const std::vector<jbyte> shorter(tenKilobytes.begin(), tenKilobytes.begin() + 100);
    // The array has 10240 bytes but the length says 100, so only the front part may be taken.
    // Reading back exactly 100 bytes also shows that the longer stored block left no tail.
    ASSERT_EQ(resultCode(STAR(setGraphicsData)(jenv, loaded, 100, bytesOf(tenKilobytes))), 0) << "the first 100";
    ASSERT_EQ(resultCode(STAR(update)(jenv, loaded)), 0);
    jobject again = newSchema();
    ASSERT_EQ(resultCode(STAR(retrieve)(jenv, again, jstr("ZQJNI ten kB"))), 0);
    EXPECT_EQ(graphics(again), shorter);
}

TEST_F(QmdjniStarSubj, LayoutLengthsOutsideTheArrayKeepNothing) {
    jobject schema = namedSchema("ZQJNI refused layout");
    const std::vector<jbyte> held{1, 2, 3};
    // A known layout is set first, so that a refused call can be seen to leave it alone, neither
    // cleared nor partly overwritten.
    ASSERT_EQ(resultCode(STAR(setGraphicsData)(jenv, schema, 3, bytesOf(held))), 0);
    // The array passed below has four bytes: -1 lies under the range, and 5 is the first length
    // beyond it.
    for (jint length : {-1, 5}) {
        SCOPED_TRACE(length);
        jobject rc = STAR(setGraphicsData)(jenv, schema, length, bytesOf({9, 9, 9, 9}));
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        EXPECT_EQ(commentOf(rc), "invalid native handle");
        EXPECT_EQ(graphics(schema), held);
    }
    // A null array is refused even with length 0, whereas an empty array with length 0 is accepted
    // as an empty layout.
    EXPECT_EQ(resultCode(STAR(setGraphicsData)(jenv, schema, 0, nullptr)), qmd::kNullObject);
    EXPECT_EQ(graphics(schema), held);
}

// The definition and the tables are borrowed from the schema's collections.
TEST_F(QmdjniStarSubj, RelatedObjectsAreBorrowed) {
    makeTables();
    jobject schema = namedSchema("ZQJNI star");
    jobject rc = newRc();
    EXPECT_EQ(STAR(getInformationResource)(jenv, schema, rc), nullptr);
    EXPECT_EQ(codeOf(rc), qmd::kNotStored) << "not stored yet";
    ASSERT_EQ(resultCode(STAR(create)(jenv, schema, JNI_TRUE)), 0);
    // A new rc, because the old one still carries kNotStored and the next check is for 0: having
    // no definition is no error once the schema is stored.
    jobject fresh = newRc();
    EXPECT_EQ(STAR(getInformationResource)(jenv, schema, fresh), nullptr) << "a schema without a definition";
    EXPECT_EQ(codeOf(fresh), 0) << recordTexts(fresh);

    // The wrapper that retrieve returns is the one registered with kept(); the alias typed as
    // QMDInformationResource is not, so the object is finalised through one wrapper only.
    jobject warehouseIR = aliasAs("kvt_zq_qmd/QMDInformationResource",
                                  kept(retrieve(warehouse->getDIRId().toString().toAscii(),
                                                DIRBase::InformationResourceType)));
    ASSERT_EQ(resultCode(STAR(addInformationResource)(jenv, schema, warehouseIR)), 0);
    ASSERT_EQ(resultCode(STAR(addDataResource)(jenv, schema, tableWrapper(*target))), 0);
    // Loaded by name into a fresh schema, so the definition and the table must come from the
    // stored relations and not from the objects just added.
    jobject loaded = newSchema();
    ASSERT_EQ(resultCode(STAR(retrieve)(jenv, loaded, jstr("ZQJNI star"))), 0);
    jobject definition = STAR(getInformationResource)(jenv, loaded, fresh);
    ASSERT_NE(definition, nullptr) << recordTexts(fresh);
    // Flags of 0 mark a wrapper that does not own its object. The definition belongs to the loaded
    // schema and is therefore not passed to kept().
    EXPECT_EQ(flagsOf(definition), 0);
    EXPECT_EQ(idOf(definition), idOf(warehouseIR));
    EXPECT_THAT(idsIn(STAR(getDataResourceList)(jenv, loaded, fresh)),
                ElementsAre(target->getDIRId().toString().toAscii()));
    EXPECT_EQ(STAR(getDRCount)(jenv, loaded, fresh), 1);
    EXPECT_THAT(elements(STAR(getAttributeLinkList)(jenv, loaded, fresh)), IsEmpty());
    EXPECT_EQ(codeOf(fresh), 0) << recordTexts(fresh);
}

// Without a logged-on user the check is the library's 3834 and the answer
// false; with one, whether one of the subject area's groups holds him.
TEST_F(QmdjniStarSubj, SubjectAccessOfTheLoggedOnUser) {
    jobject subject = newSubject();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, subject, jstr("ZQJNI area"))), 0);
    ASSERT_EQ(resultCode(SUBJECT(create)(jenv, subject, JNI_TRUE)), 0);
    // The area is already stored at this point, so the code is about the missing user and not
    // about an unstored object.
    EXPECT_EQ(access(subject), std::pair(false, int(qmd::kNoLoggedOnUser)));

    // The log-on receives the address of this local, so it has to be reset before the test's scope
    // ends, as the last statement does.
    ZQUser user;
    ASSERT_EQ(user.setName("ZQJNI logged on"), 0);
    ASSERT_EQ(user.setUserid("zqjni_on"), 0);
    ASSERT_EQ(user.create(1), 0);
    ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);
    // A refusal is an answer and not a failure: the code is 0 and only the boolean says no.
    EXPECT_EQ(access(subject), std::pair(false, 0)) << "no group of the area holds him";

    jobject group = kept(owner("kvt_zq_qmd/QMDSecurityGroup", &Java_kvt_1zq_1qmd_QMDSecurityGroup_peerInitialize));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, group, jstr("ZQJNI area group"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSecurityGroup_create(jenv, group, JNI_TRUE)), 0);
    ASSERT_EQ(resultCode(SUBJECT(addSecurityGroup)(jenv, subject, group)), 0);
    // Two links are needed for access, area to group and user to group. The first was made through
    // the native, this one is entered directly with the user as source and the group as target.
    relate("User_TO_SecGr_Rel", user.getDIRId().toString().toAscii(), idOf(group));
    EXPECT_EQ(access(subject), std::pair(true, 0));

    // The cursor is an empty subject that the list calls fill in turn. One area is open to the
    // user, so the first call loads it and the next one ends with kNotFound.
    jobject cursor = newSubject();
    ASSERT_EQ(resultCode(SUBJECT(listFirstAccess)(jenv, cursor)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, cursor)), "ZQJNI area");
    EXPECT_EQ(resultCode(SUBJECT(listNext)(jenv, cursor)), qmd::kNotFound);
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
}

TEST_F(QmdjniStarSubj, Sweep) {
    // The sweep takes class names with a dot, unlike the slashed form given to owner(). It returns
    // a list, and an empty one is the pass.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDStarSchema", "kvt_zq_qmd.QMDSubject"}), IsEmpty());
}

}  // namespace
