// The real-JVM host and the library's own exports in it: one machine per
// process, every bound class loading libqmdjni.so, a JNI fault failing the
// test that made it, the string routines, the resource-string trace, and
// the control database beside the machine.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "JvmHost.h"
#include "PeerFields.h"
#include "qmdjni.h"
#include "asanoptions.h"
#include "qmdtrace.h"
#include "queries.h"
#include "targetpaths.h"

namespace {

using qmdjnitest::JvmTest;
using QmdjniJvmHost = JvmTest;

// Calls a static native of the probe (which the host registered) through
// Java, as the machine calls the binding's.
void callProbe(JNIEnv* env, const char* native) {
    jclass probe = env->FindClass("QmdjniProbe");
    ASSERT_NE(probe, nullptr);
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, native, "()V"));
}

TEST_F(QmdjniJvmHost, TheMachineStartsOncePerProcess) {
    JavaVM* vms[2] = {};
    jsize count = 0;
    ASSERT_EQ(JNI_GetCreatedJavaVMs(vms, 2, &count), JNI_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(vms[0], qmdjnitest::vm());
    EXPECT_EQ(qmdjnitest::vmStarts(), 1);
    JNIEnv* current = nullptr;
    ASSERT_EQ(qmdjnitest::vm()->GetEnv(reinterpret_cast<void**>(&current), JNI_VERSION_10), JNI_OK);
    EXPECT_EQ(current, jenv);
}

TEST_F(QmdjniJvmHost, EveryBoundClassInitialisesAndLoadsTheLibrary) {
    jclass smoke = findClass("QmdjniSmoke");
    ASSERT_NE(smoke, nullptr);
    jmethodID initialiseAll = jenv->GetStaticMethodID(smoke, "initialiseAll", "(Ljava/lang/String;)I");
    ASSERT_NE(initialiseAll, nullptr);
    const jint classes = jenv->CallStaticIntMethod(smoke, initialiseAll, jenv->NewStringUTF(ZQ_QMDJNI_JAR));
    ASSERT_EQ(takeException(), "");
    EXPECT_EQ(classes, ZQ_QMDJNI_CLASSES);
    // A wrapper made as the natives make theirs starts with no native object.
    jobject wrapper = allocWrapper("kvt_zq_qmd/QMDBusinessView");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(peerOf(wrapper), 0);
    EXPECT_EQ(flagsOf(wrapper), 0);
}

// A bad JNI call fails the test that made it: each runs in a child of its own,
// as a fatal error ends the machine and its process.
TEST_F(QmdjniJvmHost, AJniFaultThatTheChecksReportFailsTheTestThatMadeIt) {
    const struct {
        const char* test;
        const char* report;
        int status;
    } cases[] = {
        {"QmdjniJvmHost.DISABLED_LocalReferenceUsedAfterItsDelete",
         "FATAL ERROR in native method: Bad global or local ref passed to JNI", 3},
        {"QmdjniJvmHost.DISABLED_CallWithoutAskingWhetherItThrew",
         "WARNING in native method: JNI call made without checking exceptions", 1},
        {"QmdjniJvmHost.DISABLED_MoreLocalReferencesThanTheFrameHolds", "WARNING: JNI local refs", 1},
    };
    for (const auto& c : cases) {
        const qmdjnitest::HostChildEnd end = qmdjnitest::runHostChild(c.test);
        EXPECT_EQ(end.status, c.status) << c.test << "\n" << end.output;
        EXPECT_NE(end.output.find(c.report), std::string::npos) << c.test << "\n" << end.output;
        EXPECT_NE(end.output.find(std::string("[  FAILED  ] ") + c.test), std::string::npos) << end.output;
    }
}

TEST_F(QmdjniJvmHost, DISABLED_LocalReferenceUsedAfterItsDelete) { callProbe(jenv, "useDeletedLocalRef"); }

TEST_F(QmdjniJvmHost, DISABLED_CallWithoutAskingWhetherItThrew) { callProbe(jenv, "skipExceptionCheck"); }

TEST_F(QmdjniJvmHost, DISABLED_MoreLocalReferencesThanTheFrameHolds) { callProbe(jenv, "leakLocalRefs"); }

TEST_F(QmdjniJvmHost, MyGetStringCharsCopiesEveryUnitAndOneZeroUnitAfterThem) {
    const std::u16string texts[] = {u"", u"x", std::u16string(u"ab\0c", 4), u"\U0001F600 \u00e9",
                                    std::u16string(5000, u'\uffff')};
    for (const std::u16string& text : texts) {
        jstring string = javaString(text);
        for (bool askCopy : {false, true}) {
            jboolean isCopy = 7;
            const jchar* chars = MyGetStringChars(jenv, string, askCopy ? &isCopy : nullptr);
            ASSERT_NE(chars, nullptr);
            // n units and the zero unit: 2n + 2 bytes, which the address
            // sanitizer would find overrun if the buffer were shorter.
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(chars), text.size()), text);
            EXPECT_EQ(chars[text.size()], 0) << text.size();
            EXPECT_EQ(isCopy, askCopy ? JNI_TRUE : 7);
            // The string is not used: the buffer alone is freed.
            MyReleaseStringChars(jenv, nullptr, chars);
        }
    }
    // A null string gives the empty text, reading nothing.
    jboolean isCopy = 0;
    const jchar* none = MyGetStringChars(jenv, nullptr, &isCopy);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(isCopy, JNI_TRUE);
    MyReleaseStringChars(jenv, nullptr, none);
}

// Without memory for its buffer MyGetStringChars gives null: in a child,
// whose address space is held just above what it uses for the one call
// (the address sanitizer's allocator is told to return null then, too).
TEST_F(QmdjniJvmHost, MyGetStringCharsGivesNullWhenItsBufferCannotBeHad) {
    std::vector<std::pair<std::string, std::string>> variables;
#if defined(__SANITIZE_ADDRESS__)
    variables.emplace_back("ASAN_OPTIONS", zqtest::asanOptionsWith("allocator_may_return_null=1"));
#endif
    const qmdjnitest::HostChildEnd end =
        qmdjnitest::runHostChild("QmdjniJvmHost.DISABLED_MyGetStringCharsWithoutMemory", variables);
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_NE(end.output.find("[  PASSED  ] 1 test"), std::string::npos) << end.output;
}

// The bytes of address space that the process has mapped.
rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(QmdjniJvmHost, DISABLED_MyGetStringCharsWithoutMemory) {
    jstring string = javaString(std::u16string(8 << 20, u'a'));  // a buffer of 16 MB
    ASSERT_NE(string, nullptr);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = addressSpaceInUse() + (4 << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    jboolean isCopy = 0;
    const jchar* chars = MyGetStringChars(jenv, string, &isCopy);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_EQ(chars, nullptr);
    EXPECT_EQ(isCopy, 0);
    MyReleaseStringChars(jenv, string, chars);
}

TEST_F(QmdjniJvmHost, MyNewStringTakesExactlyItsLengthOfUnits) {
    const std::u16string units(u"ab\0cd", 5);
    const jchar* chars = reinterpret_cast<const jchar*>(units.data());
    const struct {
        long length;
        std::u16string expected;
    } cases[] = {{5, units}, {4, std::u16string(u"ab\0c", 4)}, {2, u"ab"}, {0, u""}};
    for (const auto& c : cases) {
        jstring string = MyNewString(jenv, chars, c.length);
        ASSERT_NE(string, nullptr) << c.length;
        EXPECT_EQ(unitsOf(string), c.expected) << c.length;
    }
    // Lengths that no Java string has make none, and leave no error behind.
    for (long length : {-1L, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX) + 1}) {
        EXPECT_EQ(MyNewString(jenv, chars, length), nullptr) << length;
        EXPECT_EQ(takeException(), "") << length;
    }
}

TEST_F(QmdjniJvmHost, RZT2GetResourceStringWritesItsOneLineAboveLevelThreeOnly) {
    EXPECT_EQ(debugQMD, 0);  // as the library is loaded
    const std::regex line(
        "qmd: ts=[^:\n]+.*: tid=[0-9]+: enter method RZT2GetResourceString\\(ZQLONG lResourceID,ZQCHAR \\* "
        "pcRetString,ZQLONG MaxLength,ZQULONG \\* plRetCode\\)\n");
    for (int level : {0, 3, 4, 5}) {
        char16_t text[] = u"kept";
        unsigned long rc = 77;
        setDebugQMD(level);
        testing::internal::CaptureStdout();
        RZT2GetResourceString(12, text, 5, &rc);
        const std::string out = testing::internal::GetCapturedStdout();
        setDebugQMD(0);
        if (level > 3) EXPECT_TRUE(std::regex_match(out, line)) << level << ": " << out;
        else EXPECT_EQ(out, "") << level;
        EXPECT_EQ(std::u16string(text), u"kept");
        EXPECT_EQ(rc, 77u);
    }
}

using QmdjniJvmHostControlDb = qmdjnitest::JvmControlDbTest;

TEST_F(QmdjniJvmHostControlDb, TheFixtureLogsOnToAControlDatabaseWithEveryTable) {
    ZQOdbcConnect& connection = db().connection();
    EXPECT_EQ(zqtest::queryNumber(connection, "SELECT COUNT(*) FROM " + db().table("BusinessView")), 0);
    EXPECT_EQ(zqtest::queryNumber(connection, "SELECT COUNT(*) FROM " + db().table("AgentSite")), 0);
    // The machine runs beside it.
    jobject wrapper = allocWrapper("kvt_zq_com/ZQRC");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(peerOf(wrapper), 0);
}

// The wrappers' fields, read and written through the object's own class.
using JniPeerFields = JvmTest;

TEST_F(JniPeerFields, PeerAndFlagsAreTheWrappersOwnIntFields) {
    jobject wrapper = allocWrapper("kvt_zq_qmd/QMDDIRId");
    ASSERT_NE(wrapper, nullptr);
    jni::setPeerAndFlags(jenv, wrapper, 5 << 7 | 3, 1);
    jclass cls = jenv->GetObjectClass(wrapper);
    EXPECT_EQ(jenv->GetIntField(wrapper, jenv->GetFieldID(cls, "peer", "I")), 5 << 7 | 3);
    EXPECT_EQ(jenv->GetIntField(wrapper, jenv->GetFieldID(cls, "flags", "I")), 1);
    EXPECT_EQ(peerOf(wrapper), 5 << 7 | 3);
    EXPECT_EQ(flagsOf(wrapper), 1);
}

TEST_F(JniPeerFields, AClassWithoutTheFieldsGivesZeroWithTheErrorPending) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    ASSERT_NE(app, nullptr);
    jobject notAWrapper = jenv->AllocObject(app);
    ASSERT_NE(notAWrapper, nullptr);
    EXPECT_EQ(peerOf(notAWrapper), 0);
    EXPECT_EQ(takeException(), "java.lang.NoSuchFieldError");
    jni::setPeerAndFlags(jenv, notAWrapper, 1, 1);
    EXPECT_EQ(takeException(), "java.lang.NoSuchFieldError");
}

}  // namespace
