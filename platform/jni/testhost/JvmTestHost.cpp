#include "JvmTestHost.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "JavaVm.h"

namespace jni::testhost {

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

void JNICALL onVmExit(jint status) { endProgram(("exited with status " + std::to_string(status)).c_str()); }

class VmEnvironment : public testing::Environment {
public:
    explicit VmEnvironment(JvmHostSettings settings) : settings_(std::move(settings)) {}

    void SetUp() override {
        if (theVm) return;  // a repeated run keeps the one machine a process can have
        if (settings_.beforeStart) settings_.beforeStart();
        std::vector<std::string> options = settings_.options;
        // Small, as many test programs run at once; no performance file in /tmp.
        options.insert(options.end(), {"-Xcheck:jni", "-Xmx256m", "-XX:+UseSerialGC", "-XX:-UsePerfData"});
        theEnv = startJavaVm(&theVm, options,
                             {{const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&onVmPrint)},
                              {const_cast<char*>("exit"), reinterpret_cast<void*>(&onVmExit)},
                              {const_cast<char*>("abort"), reinterpret_cast<void*>(&onVmAbort)}});
        ASSERT_NE(theEnv, nullptr) << "JNI_CreateJavaVM failed";
        ++starts;
        if (settings_.afterStart) {
            ASSERT_TRUE(settings_.afterStart(theEnv)) << settings_.afterStartFailure;
        }
    }

private:
    JvmHostSettings settings_;
};

}  // namespace

testing::Environment* addJvmEnvironment(JvmHostSettings settings) {
    return testing::AddGlobalTestEnvironment(new VmEnvironment(std::move(settings)));
}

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

jstring JvmTest::javaString(std::u16string_view units) {
    return jenv->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::u16string JvmTest::unitsOf(jstring string) {
    std::u16string units(static_cast<std::size_t>(jenv->GetStringLength(string)), u'\0');
    jenv->GetStringRegion(string, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return units;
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

}  // namespace jni::testhost
