// The ids of a Java class, looked up once: a class or field that the lookup
// cannot find leaves its error pending and the native's neutral result, and
// the next call looks again rather than keep the failure.
#include <gtest/gtest.h>

#include "ProbeTest.h"
#include "kinds.h"

namespace {

struct Ghost {
    int number() { return 1; }
};
struct Fieldless {
    int number() { return 1; }
};
constexpr jni::Tag kGhostTag{"Ghost"};
constexpr jni::Tag kFieldlessTag{"Fieldless"};

}  // namespace

template <>
struct jni::TagOf<Ghost> {
    static constexpr const Tag& tag = kGhostTag;
};
template <>
struct qmdjni::JavaClassOf<Ghost> {
    static constexpr const char* name = "qmdjnitest/NoSuchClass";
};
template <>
struct jni::TagOf<Fieldless> {
    static constexpr const Tag& tag = kFieldlessTag;
};
template <>
struct qmdjni::JavaClassOf<Fieldless> {
    static constexpr const char* name = "kvt_zq_qmd/QMDApp";  // a bound class without "peer" and "flags"
};

namespace {

using QmdjniConventionsClassIds = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsClassIds, AFailedLookupGivesTheNeutralResultWithItsErrorPendingEveryTime) {
    jobject receiver = newProbe();
    for (int call = 0; call < 2; ++call) {
        const jint ghost = qmdjni::value<Ghost, &Ghost::number>(qmdjni::Native(jenv, probePeers()), receiver);
        EXPECT_EQ(ghost, 0) << call;
        EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError") << call;
        const jint fieldless =
            qmdjni::value<Fieldless, &Fieldless::number>(qmdjni::Native(jenv, probePeers()), receiver);
        EXPECT_EQ(fieldless, 0) << call;
        EXPECT_EQ(takeException(), "java.lang.NoSuchFieldError") << call;
        jobject rc = qmdjni::zqrc<Ghost, [](Ghost&) { return ZQRC(); }>(qmdjni::Native(jenv, probePeers()), receiver);
        EXPECT_EQ(rc, nullptr) << call;
        EXPECT_EQ(takeException(), "java.lang.NoClassDefFoundError") << call;
    }
}

TEST_F(QmdjniConventionsClassIds, ALambdaAdaptsAMemberThatNoKindTakesAsItIs) {
    jobject probe = newProbe();
    targetOf(probe)->number = 20;
    const jint doubled =
        qmdjni::value<ProbeTarget, [](ProbeTarget& t, int by) { return t.getNumber() * by; }>(
            qmdjni::Native(jenv, probePeers()), probe, jint{2});
    EXPECT_EQ(doubled, 40);
    // A lambda without a receiver parameter is class-level: the receiver is not read.
    const jint sum = qmdjni::value<ProbeTarget, [](int a, int b) { return a + b; }>(
        qmdjni::Native(jenv, probePeers()), nullptr, jint{2}, jint{3});
    EXPECT_EQ(sum, 5);
    // A list by value is made for the call as a list by reference is.
    const jint texts = qmdjni::value<ProbeTarget, [](ProbeTarget&, ZQLIST<ZQSTRING> list) {
        return static_cast<int>(list.entries());
    }>(qmdjni::Native(jenv, probePeers()), probe, vectorOf({javaString(u"a"), javaString(u"b")}));
    EXPECT_EQ(texts, 2);
}

}  // namespace
