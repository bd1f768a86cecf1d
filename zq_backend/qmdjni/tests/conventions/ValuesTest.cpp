// Strings and numbers across the boundary: a string argument ends at its
// first zero unit and null is ""; a string result keeps all its units unless
// its native cuts it; a boolean argument is true only for the byte 1; a long
// argument passes its low 32 bits; results widen by their sign.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ProbeTest.h"
#include "QmdjniProbe.h"

namespace {

using QmdjniConventionsStrings = qmdjnitest::ProbeTest;
using QmdjniConventionsValues = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsStrings, AStringArgumentEndsAtItsFirstZeroUnit) {
    jobject probe = newProbe();
    const struct {
        std::u16string given, arrives;
    } cases[] = {
        {u"plain", u"plain"},
        {std::u16string(u"ab\0cd", 5), u"ab"},
        {std::u16string(u"\0ab", 3), u""},
        {u"", u""},
        {u"\U0001F600 \u00e9\uffff", u"\U0001F600 \u00e9\uffff"},
        {std::u16string(100000, u'z'), std::u16string(100000, u'z')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf(callObject(probe, "setText", "(Ljava/lang/String;)Lkvt_zq_com/ZQRC;", javaString(c.given))), 0);
        EXPECT_EQ(std::u16string(targetOf(probe)->text), c.arrives) << c.given.size();
    }
}

TEST_F(QmdjniConventionsStrings, ANullStringIsTheEmptyText) {
    jobject probe = newProbe();
    targetOf(probe)->text = u"before";
    const int calls = targetOf(probe)->calls;
    EXPECT_EQ(codeOf(callObject(probe, "setText", "(Ljava/lang/String;)Lkvt_zq_com/ZQRC;", nullptr)), 0);
    EXPECT_EQ(std::u16string(targetOf(probe)->text), u"");
    EXPECT_EQ(targetOf(probe)->calls, calls + 1);
}

TEST_F(QmdjniConventionsStrings, AStringResultKeepsItsZeroUnitsUnlessItsNativeCutsThem) {
    jobject probe = newProbe();
    const struct {
        std::u16string text, whole, cut;
    } cases[] = {
        {std::u16string(u"ab\0cd", 5), std::u16string(u"ab\0cd", 5), u"ab"},
        {std::u16string(u"\0\0", 2), std::u16string(u"\0\0", 2), u""},
        {u"abc", u"abc", u"abc"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        targetOf(probe)->text = c.text;
        EXPECT_EQ(unitsOf(static_cast<jstring>(callObject(probe, "getText", "()Ljava/lang/String;"))), c.whole);
        EXPECT_EQ(unitsOf(static_cast<jstring>(callObject(probe, "getTextCut", "()Ljava/lang/String;"))), c.cut);
    }
}

TEST_F(QmdjniConventionsValues, ABooleanArgumentIsTrueOnlyForTheByteOne) {
    jobject probe = newProbe();
    const struct {
        jboolean given;
        long arrives;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {255, 0}, {0x80, 0}};
    for (const auto& c : cases) {
        // Java makes no boolean but 0 and 1: the others only a direct call.
        EXPECT_EQ(codeOf(Java_QmdjniProbe_setFlag(jenv, probe, c.given)), 0);
        EXPECT_EQ(targetOf(probe)->number, c.arrives) << int{c.given};
    }
    EXPECT_EQ(codeOf(callObject(probe, "setFlag", "(Z)Lkvt_zq_com/ZQRC;", JNI_TRUE)), 0);
    EXPECT_EQ(targetOf(probe)->number, 1);
}

TEST_F(QmdjniConventionsValues, ALongArgumentPassesItsLow32Bits) {
    jobject probe = newProbe();
    const struct {
        jlong given;
        long asSigned;
        unsigned long asUnsigned;
    } cases[] = {
        {(jlong{1} << 32) + 7, 7, 7},
        {-1, -1, 0xFFFFFFFFul},
        {0xFFFFFFFFl, -1, 0xFFFFFFFFul},
        {jlong{1} << 31, INT_MIN, 0x80000000ul},
        {INT_MAX, INT_MAX, INT_MAX},
        {LONG_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeOf(callObject(probe, "setLong", "(J)Lkvt_zq_com/ZQRC;", c.given)), 0);
        EXPECT_EQ(targetOf(probe)->number, c.asSigned) << c.given;
        EXPECT_EQ(codeOf(callObject(probe, "setUnsigned", "(J)Lkvt_zq_com/ZQRC;", c.given)), 0);
        EXPECT_EQ(targetOf(probe)->unsignedNumber, c.asUnsigned) << c.given;
    }
}

TEST_F(QmdjniConventionsValues, AnIntArgumentPassesUnchanged) {
    jobject probe = newProbe();
    for (const jint given : {0, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(codeOf(callObject(probe, "setNumber", "(I)Lkvt_zq_com/ZQRC;", given)), 0);
        EXPECT_EQ(callInt(probe, "getNumber", "()I"), given);
    }
}

TEST_F(QmdjniConventionsValues, AResultWidensBySignAndABooleanIsAnyValueButZero) {
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    target->unsignedNumber = 0xFFFFFFFFul;
    EXPECT_EQ(callLong(probe, "getUnsigned", "()J"), 4294967295L);
    target->number = -1;
    EXPECT_EQ(callLong(probe, "getSigned", "()J"), -1);
    // A library value wider than 32 bits is not cut.
    target->number = 1L << 40;
    EXPECT_EQ(callLong(probe, "getSigned", "()J"), 1L << 40);
    const struct {
        long number;
        jboolean flag;
    } flags[] = {{0, JNI_FALSE}, {1, JNI_TRUE}, {2, JNI_TRUE}, {-1, JNI_TRUE}, {256, JNI_TRUE}};
    for (const auto& f : flags) {
        target->number = f.number;
        EXPECT_EQ(callBoolean(probe, "isFlagSet", "()Z"), f.flag) << f.number;
    }
}

}  // namespace
