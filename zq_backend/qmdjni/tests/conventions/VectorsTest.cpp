// Vectors: a relation collection as a Vector of borrowed wrappers (kind V),
// a text list as a Vector of strings (kind T), and Vector arguments as lists
// made for the call (kind L). Any number of elements fits in a native's
// local frame (each element's local reference goes once it is used); an
// element that finds no object of the class refuses the call; a Vector
// whose size throws ends the native with the exception pending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeTest.h"
#include "QmdjniProbe.h"
#include "qmdfailure.h"

namespace {

class QmdjniConventionsVectors : public qmdjnitest::ProbeTest {
protected:
    static constexpr jint kMany = 100000;

    jobject items(jobject probe, jint count, jint failAt = -1) {
        EXPECT_EQ(codeOf(callObject(probe, "makeItems", "(II)Lkvt_zq_com/ZQRC;", count, failAt)), 0);
        return callObject(probe, "getItems", "()Ljava/util/Vector;");
    }
    jobject takeAll(jobject probe, jobject vector) {
        return callObject(probe, "takeAll", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", vector);
    }
};

TEST_F(QmdjniConventionsVectors, ACollectionIsAVectorOfBorrowedWrappersInItsOrder) {
    jobject probe = newProbe();
    jobject vector = items(probe, kMany);
    ASSERT_NE(vector, nullptr);
    ASSERT_EQ(vectorSize(vector), kMany);
    for (const jint i : {0, 1, 4711, kMany - 1}) {
        jobject element = vectorElement(vector, i);
        EXPECT_EQ(flagsOf(element), 0) << i;
        ASSERT_NE(targetOf(element), nullptr) << i;
        EXPECT_EQ(targetOf(element)->number, i);
    }
}

TEST_F(QmdjniConventionsVectors, NoCollectionIsNullAndAnEmptyOneAnEmptyVector) {
    jobject probe = newProbe();
    EXPECT_EQ(callObject(probe, "getItems", "()Ljava/util/Vector;"), nullptr);
    jobject empty = items(probe, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(vectorSize(empty), 0);
}

TEST_F(QmdjniConventionsVectors, AFailureWhileWalkingEndsTheWalk) {
    jobject probe = newProbe();
    for (const jint failAt : {0, 4, 9}) {
        jobject vector = items(probe, 10, failAt);
        ASSERT_NE(vector, nullptr);
        EXPECT_EQ(vectorSize(vector), failAt);
    }
}

TEST_F(QmdjniConventionsVectors, AnElementOutlivesItsVectorButNotItsOwner) {
    jobject probe = newProbe();
    jobject vector = items(probe, 10);
    jobject element = vectorElement(vector, 5);
    jenv->DeleteLocalRef(vector);
    EXPECT_EQ(callInt(element, "getNumber", "()I"), 5);
    callVoid(probe, "peerFinalize", "()V");
    EXPECT_EQ(targetOf(element), nullptr);
    EXPECT_EQ(callInt(element, "getNumber", "()I"), 0);
}

TEST_F(QmdjniConventionsVectors, AVectorArgumentBecomesAListForTheCall) {
    jobject owner = newProbe();
    jobject many = items(owner, kMany);
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    EXPECT_EQ(codeOf(takeAll(probe, many)), 0);
    ASSERT_EQ(target->taken.size(), static_cast<std::size_t>(kMany));
    EXPECT_EQ(target->taken.front()->number, 0);
    EXPECT_EQ(target->taken.back()->number, kMany - 1);
    EXPECT_EQ(codeOf(takeAll(probe, vectorOf({}))), 0);
    EXPECT_TRUE(target->taken.empty());
    // A null Vector hands on no list (the probe answers 3142 for none).
    EXPECT_EQ(codeOf(takeAll(probe, nullptr)), 3142);
}

TEST_F(QmdjniConventionsVectors, AnElementThatFindsNoObjectOfTheClassRefusesTheCall) {
    jobject probe = newProbe();
    jobject good = newProbe();
    jobject stale = allocWrapper("QmdjniProbe");
    setPeer(stale, staleHandle());
    jobject otherClass = allocWrapper("QmdjniProbe");
    setPeer(otherClass, otherClassHandle());
    const struct {
        const char* what;
        jobject element;
    } cases[] = {
        {"null", nullptr},
        {"stale", stale},
        {"of another class's handle", otherClass},
        {"a string", javaString(u"no wrapper")},
        {"a wrapper of another class", callObject(probe, "outcome", "(I)Lkvt_zq_com/ZQRC;", 0)},
    };
    for (const auto& c : cases) {
        const long calls = ProbeTarget::allCalls();
        jobject rc = takeAll(probe, vectorOf({good, c.element, good}));
        EXPECT_EQ(codeOf(rc), qmd::kNullObject) << c.what;
        EXPECT_EQ(ProbeTarget::allCalls(), calls) << c.what;
    }
    // Only a direct call can pass an object that is no Vector.
    EXPECT_EQ(codeOf(Java_QmdjniProbe_takeAll(jenv, probe, javaString(u"no vector"))), qmd::kNullObject);
}

TEST_F(QmdjniConventionsVectors, AVectorWhoseSizeThrowsEndsTheNativeWithTheExceptionPending) {
    jobject probe = newProbe();
    const long calls = ProbeTarget::allCalls();
    EXPECT_EQ(takeAll(probe, throwingVector()), nullptr);
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    EXPECT_EQ(callObject(probe, "takeTexts", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", throwingVector()), nullptr);
    EXPECT_EQ(takeException(), "java.lang.IllegalStateException");
    EXPECT_EQ(ProbeTarget::allCalls(), calls);
}

TEST_F(QmdjniConventionsVectors, AVectorOfTextsIsAListOfTextsCutAtTheirZeroUnits) {
    jobject probe = newProbe();
    jobject texts = vectorOf({javaString(u"a"), javaString(std::u16string(u"b\0c", 3)), nullptr, javaString(u"")});
    EXPECT_EQ(codeOf(callObject(probe, "takeTexts", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", texts)), 0);
    const ZQLIST<ZQSTRING>& taken = targetOf(probe)->takenTexts;
    ASSERT_EQ(taken.entries(), 4u);
    EXPECT_EQ(std::u16string(taken.at(0)), u"a");
    EXPECT_EQ(std::u16string(taken.at(1)), u"b");
    EXPECT_EQ(std::u16string(taken.at(2)), u"");
    EXPECT_EQ(std::u16string(taken.at(3)), u"");
    // An element that is no String refuses the call; a null Vector too (the list is a reference).
    jobject mixed = vectorOf({javaString(u"a"), newProbe()});
    EXPECT_EQ(codeOf(callObject(probe, "takeTexts", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", mixed)), qmd::kNullObject);
    EXPECT_EQ(codeOf(callObject(probe, "takeTexts", "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;", nullptr)),
              qmd::kNullObject);
    EXPECT_EQ(targetOf(probe)->takenTexts.entries(), 4u);
}

TEST_F(QmdjniConventionsVectors, AVectorOfValueWrappersBecomesAListOfCopies) {
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    target->stamp = TimeStamp(1000);
    jobject first = callObject(probe, "getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;");
    target->stamp = TimeStamp(2000);
    jobject second = callObject(probe, "getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;");
    const char* takeStamps = "(Ljava/util/Vector;)Lkvt_zq_com/ZQRC;";
    EXPECT_EQ(codeOf(callObject(probe, "takeStamps", takeStamps, vectorOf({first, second, first}))), 0);
    EXPECT_EQ(target->takenStamps, (std::vector<unsigned long>{1000, 2000, 1000}));
    // A freed stamp's old handle, and a wrapper of another class, refuse the call.
    jobject freed = allocWrapper("kvt_zq_qmd/QMDTimeStamp");
    setPeer(freed, peerOf(second));
    callStatic("finalizeStamp", "(Lkvt_zq_qmd/QMDTimeStamp;)V", second);
    for (jobject bad : {freed, newProbe()})
        EXPECT_EQ(codeOf(callObject(probe, "takeStamps", takeStamps, vectorOf({first, bad}))), qmd::kNullObject);
    EXPECT_EQ(target->takenStamps.size(), 3u);
}

TEST_F(QmdjniConventionsVectors, ATextListIsAVectorOfStringsEmptyNeverNull) {
    jobject probe = newProbe();
    jobject none = callObject(probe, "getTexts", "()Ljava/util/Vector;");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(vectorSize(none), 0);
    ZQLIST<ZQSTRING>& held = targetOf(probe)->takenTexts;
    for (jint i = 0; i < kMany; ++i) held.append(i == 7 ? ZQSTRING(std::u16string(u"x\0y", 3)) : ZQSTRING(u"t"));
    jobject vector = callObject(probe, "getTexts", "()Ljava/util/Vector;");
    ASSERT_EQ(vectorSize(vector), kMany);
    EXPECT_EQ(unitsOf(static_cast<jstring>(vectorElement(vector, 7))), std::u16string(u"x\0y", 3));
    EXPECT_EQ(unitsOf(static_cast<jstring>(vectorElement(vector, kMany - 1))), u"t");
}

}  // namespace
