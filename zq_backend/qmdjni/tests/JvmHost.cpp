/*
 * Registers the environment that starts the virtual machine through a namespace-scope initialiser,
 * so no test has to ask for it, and gives the fixtures their helpers. The helpers work on the
 * fixture's own JNIEnv and turn Java exceptions into test failures, so a caller sees a null or a
 * shortened result beside a recorded failure. The database fixture adds a control database to that
 * frame and gives it up first. What would end the whole process runs in a child program instead.
 */
#include "JvmHost.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "JvmTestHost.h"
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

// The machine of libqmdjni.so's tests: its jar, the tests' jar and the
// probe's on the class path, the library's folder as its library path,
// started after the tests' ODBC folder is in place (unixODBC and the
// machine's threads then find the environment as it stays), with the
// probe's natives, which the binding does not export, registered.
[[maybe_unused]] testing::Environment* const environment = jni::testhost::addJvmEnvironment({
    .options = {std::string("-Djava.class.path=") + ZQ_QMDJNI_CLASSPATH,
                std::string("-Djava.library.path=") + ZQ_QMDJNI_FOLDER},
    .beforeStart = [] { zqtest::odbcFolder(); },
    .afterStart = [](JNIEnv* env) { return registerProbeNatives(env); },
    .afterStartFailure = "the probe class QmdjniProbe cannot be bound",
});

}  // namespace

JavaVM* vm() { return jni::testhost::vm(); }
JNIEnv* env() { return jni::testhost::env(); }
int vmStarts() { return jni::testhost::vmStarts(); }
std::string vmOutput() { return jni::testhost::vmOutput(); }

jobject JvmTest::allocWrapper(const char* className) {
    jclass cls = findClass(className);
    if (!cls) return nullptr;
    jobject wrapper = jenv->AllocObject(cls);
    // The failure is not fatal to the test, so the caller still gets the null and has to check for
    // it.
    if (!wrapper) ADD_FAILURE() << "AllocObject of " << className << ": " << takeException();
    return wrapper;
}

jint JvmTest::peerOf(jobject wrapper) { return jni::getPeer(jenv, wrapper); }
jint JvmTest::flagsOf(jobject wrapper) { return jni::getFlags(jenv, wrapper); }

jobject JvmTest::textVector(const std::vector<std::u16string>& texts) {
    jclass vectorClass = findClass("java/util/Vector");
    if (!vectorClass) return nullptr;
    jobject vector = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jmethodID add = jenv->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
    for (const std::u16string& text : texts) {
        jstring element = javaString(text);
        jenv->CallVoidMethod(vector, add, element);
        // Asked after every call into Java: under -Xcheck:jni the next JNI call would otherwise be
        // reported as made without checking exceptions.
        if (jenv->ExceptionCheck()) ADD_FAILURE() << "addElement: " << takeException();
        // The vector holds the string itself by now. Without the delete a long list would pile up
        // one local reference per text in the test's frame.
        jenv->DeleteLocalRef(element);
    }
    return vector;
}

// Six single texts come first, then the elements of the message vector, each ended by a newline,
// so a search in the result covers them all at once.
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
    // A null vector reads as an empty list, without a failure.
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
        // A null element keeps its place as (null), so positions and the count still match the
        // vector's.
        texts.push_back(element ? unitsOf(element) : u"(null)");
        jenv->DeleteLocalRef(element);
    }
    return texts;
}

void JvmControlDbTest::SetUp() {
    JvmTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before a database is made.
    if (HasFatalFailure()) return;
    try {
        db_ = std::make_unique<qmdtest::QmdDatabase>(qmdtest::QmdDatabase::Schema::Complete);
    } catch (const std::exception& e) {
        // An exception becomes a fatal failure with its text. GoogleTest then skips the test's
        // body, which would reach through an empty db_, but still runs TearDown.
        FAIL() << "control database: " << e.what();
    }
}

void JvmControlDbTest::TearDown() {
    // The reverse of SetUp's order: the database goes while the base fixture is still up. After a
    // failed SetUp db_ is empty and the reset does nothing.
    db_.reset();
    JvmTest::TearDown();
}

HostChildEnd runHostChild(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& variables) {
    const zqtest::ScratchFolder folder("qmdjnichild");
    const zqtest::ProgramRun run(folder, "child");
    // The link leads to the running test program, so the child has the same tests. The filter
    // alone would not run a DISABLED_ test, hence the extra flag. GoogleTest reads the name as a
    // pattern, so a * or : in it could select more than one test.
    const zqtest::ProgramEnd end =
        run.run({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                 "--gtest_filter=" + name},
                variables);
    // Standard error follows the whole of standard output, so the text does not show how the two
    // were interleaved.
    return {end.status, end.out + end.err};
}

}  // namespace qmdjnitest
