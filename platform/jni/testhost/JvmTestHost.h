// The real-JVM test host of the JNI libraries: a GoogleTest environment
// that starts one virtual machine for the test process, before the first
// test, on the thread that runs the tests, with the host's options and
// -Xcheck:jni. Its vfprintf, exit and abort hooks capture what the machine
// reports: a "WARNING in native method", a "FATAL ERROR" or a local frame
// over its capacity ("WARNING: JNI local refs") fails the test that runs
// when it comes, and a machine that aborts or exits ends the program with
// that test failed (exit status 3).
//
// A host program registers it once (a static initialiser calling
// addJvmEnvironment); the machine is started once per process whatever
// runs, a repeated run keeping the one machine a process can have.
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jni::testhost {

struct JvmHostSettings {
    // The host's own options: class path, library path, properties. The
    // environment adds -Xcheck:jni and a small serial heap without a
    // performance file.
    std::vector<std::string> options = {};
    // Runs before the machine starts: the variables that its threads read
    // are set then.
    std::function<void()> beforeStart = {};
    // Runs once the machine stands (registers natives, ...); false fails
    // the environment with `afterStartFailure`.
    std::function<bool(JNIEnv*)> afterStart = {};
    std::string afterStartFailure = {};
};

// Registers the environment; the returned pointer is GoogleTest's.
testing::Environment* addJvmEnvironment(JvmHostSettings settings);

// The process's virtual machine and the environment of the tests' thread.
JavaVM* vm();
JNIEnv* env();
// How often this process started a virtual machine (once, whatever runs).
int vmStarts();
// All that the virtual machine printed through its vfprintf hook.
std::string vmOutput();

// A test in the machine: its local references live in a frame of its own,
// and a Java exception still pending at its end fails it.
class JvmTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The class; a missing one fails the test (null is returned).
    jclass findClass(const char* name);
    jstring javaString(std::u16string_view units);
    std::u16string unitsOf(jstring string);
    // The class name of the pending exception, which is cleared; empty for none.
    std::string takeException();

    JNIEnv* const jenv = env();
};

}  // namespace jni::testhost
