#include "JvmHost.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "JavaVm.h"
#include "PeerFields.h"
#include "ProbeNatives.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "ZQSTRING.h"
#include "kvt_zq_com_ZQRC.h"
#include "programrun.h"
#include "targetpaths.h"

namespace qmdjnitest {

namespace {

JavaVM* theVm = nullptr;
JNIEnv* theEnv = nullptr;
int starts = 0;

// The exit status of a program whose virtual machine aborted or exited.
constexpr int kVmEnded = 3;

std::mutex outputMutex;
std::string output;    // everything printed
std::string openLine;  // the line being printed, not yet ended

std::string runningTest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
}

// The checks' reports: a bad call, a fatal error, and a native frame that
// holds more local references than its capacity.
bool isJniReport(const std::string& line) {
    return line.find("WARNING in native method") != std::string::npos ||
           line.find("FATAL ERROR") != std::string::npos || line.find("WARNING: JNI local refs") != std::string::npos;
}

// Keeps the text and fails the running test once per report line it ends.
void capture(const std::string& text) {
    std::vector<std::string> reports;
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        output += text;
        openLine += text;
        for (std::size_t end; (end = openLine.find('\n')) != std::string::npos; openLine.erase(0, end + 1))
            if (isJniReport(openLine.substr(0, end))) reports.push_back(openLine.substr(0, end));
    }
    for (const std::string& report : reports) ADD_FAILURE() << "the virtual machine reported: " << report;
}

jint JNICALL onVmPrint(FILE* stream, const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return length;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    // What the machine prints still goes where it was going.
    std::fputs(text.c_str(), stream);
    capture(text);
    return length;
}

// The machine does not come back from either: the program ends here, the
// running test failed, with the line that gtest would have printed.
[[noreturn]] void endProgram(const char* why) {
    ADD_FAILURE() << "the virtual machine " << why;
    std::printf("[  FAILED  ] %s (the virtual machine %s)\n", runningTest().c_str(), why);
    std::fflush(nullptr);
    _exit(kVmEnded);
}

void JNICALL onVmAbort() { endProgram("aborted"); }

void JNICALL onVmExit(jint status) {
    endProgram(("exited with status " + std::to_string(status)).c_str());
}

class VmEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (theVm) return;  // a repeated run keeps the one machine a process can have
        // Its variables are set before the machine's threads can read the environment.
        zqtest::odbcFolder();
        theEnv = startJavaVm(&theVm,
                             {std::string("-Djava.class.path=") + ZQ_QMDJNI_CLASSPATH,
                              std::string("-Djava.library.path=") + ZQ_QMDJNI_FOLDER, "-Xcheck:jni",
                              // Small, as many test programs run at once; no performance file in /tmp.
                              "-Xmx256m", "-XX:+UseSerialGC", "-XX:-UsePerfData"},
                             {{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&onVmPrint)},
                              {const_cast<char*>("exit"), reinterpret_cast<void*>(&onVmExit)},
                              {const_cast<char*>("abort"), reinterpret_cast<void*>(&onVmAbort)}});
        ASSERT_NE(theEnv, nullptr) << "JNI_CreateJavaVM failed";
        ++starts;
        // The probe's natives, which the binding does not export.
        ASSERT_TRUE(registerProbeNatives(theEnv)) << "the probe class QmdjniProbe cannot be bound";
    }
};

[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new VmEnvironment);

}  // namespace

JavaVM* vm() { return theVm; }
JNIEnv* env() { return theEnv; }
int vmStarts() { return starts; }

std::string vmOutput() {
    std::lock_guard<std::mutex> lock(outputMutex);
    return output;
}

void JvmTest::SetUp() {
    ASSERT_NE(jenv, nullptr) << "no virtual machine";
    ASSERT_EQ(jenv->PushLocalFrame(64), JNI_OK);
}

void JvmTest::TearDown() {
    if (!jenv) return;
    const std::string pending = takeException();
    EXPECT_EQ(pending, "") << "a Java exception is pending at the test's end";
    jenv->PopLocalFrame(nullptr);
}

jclass JvmTest::findClass(const char* name) {
    jclass found = jenv->FindClass(name);
    if (!found) ADD_FAILURE() << "no class " << name << ": " << takeException();
    return found;
}

jobject JvmTest::allocWrapper(const char* className) {
    jclass cls = findClass(className);
    if (!cls) return nullptr;
    jobject wrapper = jenv->AllocObject(cls);
    if (!wrapper) ADD_FAILURE() << "AllocObject of " << className << ": " << takeException();
    return wrapper;
}

jint JvmTest::peerOf(jobject wrapper) { return jni::getPeer(jenv, wrapper); }
jint JvmTest::flagsOf(jobject wrapper) { return jni::getFlags(jenv, wrapper); }

jstring JvmTest::javaString(std::u16string_view units) {
    return jenv->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::u16string JvmTest::unitsOf(jstring string) {
    std::u16string units(static_cast<std::size_t>(jenv->GetStringLength(string)), u'\0');
    jenv->GetStringRegion(string, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return units;
}

jobject JvmTest::textVector(const std::vector<std::u16string>& texts) {
    jclass vectorClass = findClass("java/util/Vector");
    if (!vectorClass) return nullptr;
    jobject vector = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jmethodID add = jenv->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
    for (const std::u16string& text : texts) {
        jstring element = javaString(text);
        jenv->CallVoidMethod(vector, add, element);
        if (jenv->ExceptionCheck()) ADD_FAILURE() << "addElement: " << takeException();
        jenv->DeleteLocalRef(element);
    }
    return vector;
}

std::string JvmTest::recordTexts(jobject rc) {
    std::string all;
    for (jstring t : {Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc), Java_kvt_1zq_1com_ZQRC_getExecutableName(jenv, rc),
                      Java_kvt_1zq_1com_ZQRC_getSystemMessage(jenv, rc), Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc),
                      Java_kvt_1zq_1com_ZQRC_getHostName(jenv, rc), Java_kvt_1zq_1com_ZQRC_getSQLState(jenv, rc)})
        all += ZQSTRING(unitsOf(t)).toAscii() + "\n";
    for (const std::u16string& token : textsOf(Java_kvt_1zq_1com_ZQRC_getZQMessage(jenv, rc)))
        all += ZQSTRING(token).toAscii() + "\n";
    return all;
}

std::vector<std::u16string> JvmTest::textsOf(jobject vector) {
    std::vector<std::u16string> texts;
    jclass vectorClass = findClass("java/util/Vector");
    if (!vectorClass || !vector) return texts;
    const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(vectorClass, "size", "()I"));
    if (jenv->ExceptionCheck()) ADD_FAILURE() << "size: " << takeException();
    jmethodID at = jenv->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;");
    for (jint i = 0; i < size; ++i) {
        auto element = static_cast<jstring>(jenv->CallObjectMethod(vector, at, i));
        if (jenv->ExceptionCheck()) {
            ADD_FAILURE() << "elementAt: " << takeException();
            break;
        }
        texts.push_back(element ? unitsOf(element) : u"(null)");
        jenv->DeleteLocalRef(element);
    }
    return texts;
}

std::string JvmTest::takeException() {
    jthrowable thrown = jenv->ExceptionOccurred();
    if (!thrown) return {};
    jenv->ExceptionClear();
    jclass cls = jenv->GetObjectClass(thrown);
    jclass classClass = jenv->GetObjectClass(cls);
    jmethodID getName = jenv->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(jenv->CallObjectMethod(cls, getName));
    std::string text = "?";
    if (jenv->ExceptionCheck()) {
        jenv->ExceptionClear();
    } else {
        const char* utf = jenv->GetStringUTFChars(name, nullptr);
        if (utf) text = utf;
        jenv->ReleaseStringUTFChars(name, utf);
        jenv->DeleteLocalRef(name);
    }
    jenv->DeleteLocalRef(classClass);
    jenv->DeleteLocalRef(cls);
    jenv->DeleteLocalRef(thrown);
    return text;
}

void JvmControlDbTest::SetUp() {
    JvmTest::SetUp();
    if (HasFatalFailure()) return;
    try {
        db_ = std::make_unique<qmdtest::QmdDatabase>(qmdtest::QmdDatabase::Schema::Complete);
    } catch (const std::exception& e) {
        FAIL() << "control database: " << e.what();
    }
}

void JvmControlDbTest::TearDown() {
    db_.reset();
    JvmTest::TearDown();
}

HostChildEnd runHostChild(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& variables) {
    const zqtest::ScratchFolder folder("qmdjnichild");
    const zqtest::ProgramRun run(folder, "child");
    const zqtest::ProgramEnd end =
        run.run({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=" + name},
                variables);
    return {end.status, end.out + end.err};
}

}  // namespace qmdjnitest
