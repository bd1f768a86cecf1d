// Arrays: an out-parameter's element 0 is written after the call whatever
// its outcome, the others never, an array of no element not at all; the
// boolean answer is true only for 1. A byte-array argument's length is
// checked against the array before anything is made.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ProbeTest.h"
#include "qmdfailure.h"

namespace {

class QmdjniConventionsArrays : public qmdjnitest::ProbeTest {
protected:
    jintArray ints(std::vector<jint> values) {
        jintArray array = jenv->NewIntArray(static_cast<jsize>(values.size()));
        jenv->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    }
    std::vector<jint> read(jintArray array) {
        std::vector<jint> values(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return values;
    }
    jbyteArray bytes(std::vector<jbyte> values) {
        jbyteArray array = jenv->NewByteArray(static_cast<jsize>(values.size()));
        jenv->SetByteArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        return array;
    }
};

TEST_F(QmdjniConventionsArrays, ElementZeroIsWrittenWhateverTheOutcomeAndNoOther) {
    jobject probe = newProbe();
    targetOf(probe)->number = 42;
    const struct {
        jint code;
        std::vector<jint> before, after;
    } cases[] = {
        {0, {7, 8, 9}, {42, 8, 9}},
        {3142, {7, 8, 9}, {42, 8, 9}},
        {0, {7}, {42}},
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        const int calls = targetOf(probe)->calls;
        jintArray out = ints(c.before);
        jobject rc = callObject(probe, "outInt", "(I[I)Lkvt_zq_com/ZQRC;", c.code, out);
        EXPECT_EQ(takeException(), "") << c.before.size();
        EXPECT_EQ(codeOf(rc), c.code);
        EXPECT_EQ(read(out), c.after) << c.before.size();
        EXPECT_EQ(targetOf(probe)->calls, calls + 1) << "the member runs for an array of any length";
    }
    // A null array: the call runs, nothing is written.
    EXPECT_EQ(codeOf(callObject(probe, "outInt", "(I[I)Lkvt_zq_com/ZQRC;", 0, nullptr)), 0);
}

TEST_F(QmdjniConventionsArrays, ARefusedCallWritesElementZeroToo) {
    jobject probe = allocWrapper("QmdjniProbe");  // no object
    jintArray out = ints({7, 8});
    jobject rc = callObject(probe, "outInt", "(I[I)Lkvt_zq_com/ZQRC;", 0, out);
    EXPECT_EQ(codeOf(rc), qmd::kNullObject);
    EXPECT_EQ(read(out), (std::vector<jint>{0, 8}));
}

TEST_F(QmdjniConventionsArrays, TheBooleanAnswerIsTrueOnlyForOne) {
    jobject probe = newProbe();
    const struct {
        long flag;
        jboolean answer;
    } cases[] = {{0, JNI_FALSE}, {1, JNI_TRUE}, {2, JNI_FALSE}, {-1, JNI_FALSE}, {257, JNI_FALSE}};
    for (const auto& c : cases) {
        targetOf(probe)->number = c.flag;
        jbooleanArray out = jenv->NewBooleanArray(2);
        const jboolean before[] = {JNI_TRUE, JNI_TRUE};
        jenv->SetBooleanArrayRegion(out, 0, 2, before);
        EXPECT_EQ(codeOf(callObject(probe, "answer", "(I[Z)Lkvt_zq_com/ZQRC;", 0, out)), 0);
        jboolean after[2] = {};
        jenv->GetBooleanArrayRegion(out, 0, 2, after);
        EXPECT_EQ(after[0], c.answer) << c.flag;
        EXPECT_EQ(after[1], JNI_TRUE) << c.flag;
    }
}

TEST_F(QmdjniConventionsArrays, LongAndStringOutParametersTakeTheirWholeValue) {
    jobject probe = newProbe();
    targetOf(probe)->number = -5L << 33;
    jlongArray longs = jenv->NewLongArray(1);
    EXPECT_EQ(codeOf(callObject(probe, "outLong", "(I[J)Lkvt_zq_com/ZQRC;", 0, longs)), 0);
    jlong value = 0;
    jenv->GetLongArrayRegion(longs, 0, 1, &value);
    EXPECT_EQ(value, -5L << 33);
    const std::u16string text(u"a\0b", 3);
    targetOf(probe)->text = text;
    jobjectArray texts = jenv->NewObjectArray(2, findClass("java/lang/String"), javaString(u"kept"));
    EXPECT_EQ(codeOf(callObject(probe, "outText", "(I[Ljava/lang/String;)Lkvt_zq_com/ZQRC;", 3142, texts)), 3142);
    EXPECT_EQ(unitsOf(static_cast<jstring>(jenv->GetObjectArrayElement(texts, 0))), text);
    EXPECT_EQ(unitsOf(static_cast<jstring>(jenv->GetObjectArrayElement(texts, 1))), u"kept");
}

TEST_F(QmdjniConventionsArrays, AByteArrayLengthOutsideTheArrayStoresNothing) {
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    const struct {
        jint length;
        bool stored;
        std::vector<unsigned char> arrives;
    } cases[] = {
        {-1, false, {}}, {5, false, {}}, {INT_MAX, false, {}}, {0, true, {}}, {2, true, {1, 2}}, {4, true, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        target->bytes.reset();
        const int calls = target->calls;
        jobject rc = callObject(probe, "setBytes", "([BI)Lkvt_zq_com/ZQRC;", bytes({1, 2, 3, 4}), c.length);
        EXPECT_EQ(codeOf(rc), c.stored ? 0 : qmd::kNullObject) << c.length;
        EXPECT_EQ(target->calls, calls + (c.stored ? 1 : 0)) << c.length;
        ASSERT_EQ(target->bytes != nullptr, c.stored) << c.length;
        if (c.stored) EXPECT_EQ(*target->bytes, c.arrives) << c.length;
    }
    // No array at all.
    EXPECT_EQ(codeOf(callObject(probe, "setBytes", "([BI)Lkvt_zq_com/ZQRC;", nullptr, 0)), qmd::kNullObject);
}

TEST_F(QmdjniConventionsArrays, AByteArrayResultHoldsTheBytesOrIsNullForNone) {
    jobject probe = newProbe();
    EXPECT_EQ(callObject(probe, "getBytes", "()[B"), nullptr);
    for (const std::vector<unsigned char>& held : {std::vector<unsigned char>{}, std::vector<unsigned char>{0, 255, 7}}) {
        targetOf(probe)->bytes = std::make_unique<std::vector<unsigned char>>(held);
        auto array = static_cast<jbyteArray>(callObject(probe, "getBytes", "()[B"));
        ASSERT_NE(array, nullptr) << held.size();
        std::vector<unsigned char> got(static_cast<std::size_t>(jenv->GetArrayLength(array)));
        jenv->GetByteArrayRegion(array, 0, static_cast<jsize>(got.size()), reinterpret_cast<jbyte*>(got.data()));
        EXPECT_EQ(got, held);
    }
}

}  // namespace
