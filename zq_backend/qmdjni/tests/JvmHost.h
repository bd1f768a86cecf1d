// The real-JVM test host of the Java binding (qmdjni_add_jvm_test in
// tests/CMakeLists.txt links it into a test program).
//
// Before the first test the JNI libraries' environment (JvmTestHost.h of
// platform/jni) starts one virtual machine for the process with the
// binding's jar, the tests' jar and the probe's (QmdjniProbe, whose natives
// it registers: testing/qmdjni) on its class path, the folder of
// libqmdjni.so as its library path and -Xcheck:jni, after the tests' ODBC
// folder is in place; a JNI report fails the running test, and a machine
// that aborts or exits ends the program with that test failed. No death
// tests here: a test that must see the machine fail runs a disabled test of
// this program in a child (runHostChild).
//
// Natives are called through Java (the machine finds them by their JNI
// names in libqmdjni.so) or directly, as extern "C" functions with env()
// and arguments that Java cannot make (forged peers, jboolean 2, nulls).
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "JvmTestHost.h"
#include "QmdDatabase.h"

namespace qmdjnitest {

// The process's virtual machine and the environment of the tests' thread.
JavaVM* vm();
JNIEnv* env();
// How often this process started a virtual machine (once, whatever runs).
int vmStarts();
// All that the virtual machine printed through its vfprintf hook.
std::string vmOutput();

// A test of the host (the fixture of JvmTestHost.h: a frame of its own, no
// exception left pending) with the binding's helpers.
class JvmTest : public jni::testhost::JvmTest {
protected:
    // A wrapper as the natives make them (AllocObject: no constructor runs,
    // the class initialiser does, which loads libqmdjni.so).
    jobject allocWrapper(const char* className);
    // Its "peer" and "flags", read with GetIntField.
    jint peerOf(jobject wrapper);
    jint flagsOf(jobject wrapper);
    // A new java/util/Vector of new strings, and the texts of a Vector of
    // strings (a call that throws fails the test).
    jobject textVector(const std::vector<std::u16string>& texts);
    std::vector<std::u16string> textsOf(jobject vector);
    // Every text of a ZQRC record, one a line: for what must be in none (a password).
    std::string recordTexts(jobject rc);
};

// A test of the host beside a fresh control database with every control
// table (QmdDatabase, on the back end that ZQ_TEST_DB names), whose user
// is logged on to the process's control-database connection.
class JvmControlDbTest : public JvmTest {
protected:
    void SetUp() override;
    void TearDown() override;

    qmdtest::QmdDatabase& db() { return *db_; }

private:
    std::unique_ptr<qmdtest::QmdDatabase> db_;
};

// How a child run of one test of this program ended.
struct HostChildEnd {
    int status = -1;  // exit status; -1 when a signal ended it
    std::string output;  // its standard output and error
};
// Runs the disabled test `name` ("Suite.DISABLED_Name") of this program in a
// child process, with the variables added to its environment, and awaits
// its end (bounded).
HostChildEnd runHostChild(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& variables = {});

}  // namespace qmdjnitest
