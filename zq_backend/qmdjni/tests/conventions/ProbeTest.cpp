/*
 * Lets a test drive the natives as Java would and then look at the C++ side. The call helpers find
 * a method of probeClass by name and signature, pass the arguments on through JNI and leave any
 * Java exception pending for takeException. The lookups targetOf and recordOf go the other way,
 * from a wrapper's "peer" through probePeers() to the object. SetUp must have found probeClass
 * before any of the call helpers is used. The handle makers get their values by running real
 * natives, not by computing them.
 */
#include "ProbeTest.h"

#include <cstdarg>

#include "PeerFields.h"

namespace qmdjnitest {

void ProbeTest::SetUp() {
    JvmTest::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so without this check the
    // class lookup would go on after a failed start.
    if (HasFatalFailure()) return;
    probeClass = findClass("QmdjniProbe");
    ASSERT_NE(probeClass, nullptr);
}

jmethodID ProbeTest::method(const char* name, const char* signature) {
    jmethodID id = jenv->GetMethodID(probeClass, name, signature);
    // A failed GetMethodID leaves NoSuchMethodError pending; takeException puts it in the message.
    if (!id) ADD_FAILURE() << "no method " << name << signature << ": " << takeException();
    return id;
}

jobject ProbeTest::newProbe() {
    jobject probe = allocWrapper("QmdjniProbe");
    callVoid(probe, "peerInitialize", "()V");
    return probe;
}

// Null when the handle finds no ProbeTarget, so tests also use it to ask whether an object is
// still there.
ProbeTarget* ProbeTest::targetOf(jobject probe) { return probePeers().get<ProbeTarget>(peerOf(probe)); }

ZQRC* ProbeTest::recordOf(jobject rc) { return rc ? probePeers().get<ZQRC>(peerOf(rc)) : nullptr; }

// JNI reads the arguments as the signature describes them, and the compiler cannot check the two
// against each other: an "(I)" needs a jint, a "J" a jlong. A bare ellipsis cannot be handed on,
// hence the va_list and the V form of the call.
jobject ProbeTest::callObject(jobject probe, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    jobject result = jenv->CallObjectMethodV(probe, method(name, signature), args);
    va_end(args);
    jenv->ExceptionCheck();  // asked, as the checks require; a pending exception stays for the test
    return result;
}

jint ProbeTest::callInt(jobject probe, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    const jint result = jenv->CallIntMethodV(probe, method(name, signature), args);
    va_end(args);
    jenv->ExceptionCheck();  // asked, as the checks require; a pending exception stays for the test
    return result;
}

jlong ProbeTest::callLong(jobject probe, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    const jlong result = jenv->CallLongMethodV(probe, method(name, signature), args);
    va_end(args);
    jenv->ExceptionCheck();  // asked, as the checks require; a pending exception stays for the test
    return result;
}

jboolean ProbeTest::callBoolean(jobject probe, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    const jboolean result = jenv->CallBooleanMethodV(probe, method(name, signature), args);
    va_end(args);
    jenv->ExceptionCheck();  // asked, as the checks require; a pending exception stays for the test
    return result;
}

void ProbeTest::callVoid(jobject probe, const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    jenv->CallVoidMethodV(probe, method(name, signature), args);
    va_end(args);
    jenv->ExceptionCheck();
}

jobject ProbeTest::callStatic(const char* name, const char* signature, ...) {
    // Static methods have a lookup of their own; method() finds instance methods only.
    jmethodID id = jenv->GetStaticMethodID(probeClass, name, signature);
    if (!id) {
        ADD_FAILURE() << "no static method " << name << signature << ": " << takeException();
        return nullptr;
    }
    va_list args;
    va_start(args, signature);
    jobject result = jenv->CallStaticObjectMethodV(probeClass, id, args);
    va_end(args);
    jenv->ExceptionCheck();  // asked, as the checks require; a pending exception stays for the test
    return result;
}

jobject ProbeTest::vectorOf(std::initializer_list<jobject> elements) {
    jclass vectorClass = findClass("java/util/Vector");
    jobject vector = jenv->NewObject(vectorClass, jenv->GetMethodID(vectorClass, "<init>", "()V"));
    jmethodID add = jenv->GetMethodID(vectorClass, "addElement", "(Ljava/lang/Object;)V");
    for (jobject element : elements) {
        jenv->CallVoidMethod(vector, add, element);
        // Does two jobs: it reports a failed addElement, and it makes the exception check that is
        // due before the next JNI call.
        EXPECT_EQ(takeException(), "");
    }
    return vector;
}

jobject ProbeTest::throwingVector() { return allocWrapper("QmdjniProbe$SizeThrows"); }

jint ProbeTest::vectorSize(jobject vector) {
    jclass vectorClass = findClass("java/util/Vector");
    const jint size = jenv->CallIntMethod(vector, jenv->GetMethodID(vectorClass, "size", "()I"));
    jenv->ExceptionCheck();
    return size;
}

// An index outside the Vector makes elementAt throw, and that exception stays pending for the
// test.
jobject ProbeTest::vectorElement(jobject vector, jint i) {
    jclass vectorClass = findClass("java/util/Vector");
    jobject element =
        jenv->CallObjectMethod(vector, jenv->GetMethodID(vectorClass, "elementAt", "(I)Ljava/lang/Object;"), i);
    jenv->ExceptionCheck();
    return element;
}

int ProbeTest::codeOf(jobject rc) {
    const ZQRC* record = recordOf(rc);
    EXPECT_NE(record, nullptr) << "a ZQRC result without a record";
    // With no record the result is -1, so a test that expects code 0 fails as well instead of
    // reading through null.
    return record ? record->GetCode() : -1;
}

std::u16string ProbeTest::commentOf(jobject rc) {
    const ZQRC* record = recordOf(rc);
    // Unlike codeOf, this adds no failure of its own; the placeholder text shows up in the
    // caller's comparison.
    return record ? std::u16string(record->GetComment()) : u"(no record)";
}

jint ProbeTest::otherClassHandle() {
    // The handle is live, but it belongs to a TimeStamp copy, so a lookup for ProbeTarget has to
    // refuse it by type. The stamp is not finalized here, which keeps the handle in the table.
    jobject stamp = callObject(newProbe(), "getStamp", "()Lkvt_zq_qmd/QMDTimeStamp;");
    EXPECT_NE(stamp, nullptr);
    return stamp ? peerOf(stamp) : 0;
}

jint ProbeTest::staleHandle() {
    jobject probe = newProbe();
    // Read before peerFinalize, which sets the wrapper's "peer" to 0; afterwards the old value
    // could not be had from the wrapper.
    const jint handle = peerOf(probe);
    callVoid(probe, "peerFinalize", "()V");
    return handle;
}

// Writes the wrapper's present flags back, so only the handle changes and ownership stays as it
// was.
void ProbeTest::setPeer(jobject wrapper, jint handle) { setPeerAndFlags(wrapper, handle, flagsOf(wrapper)); }

void ProbeTest::setPeerAndFlags(jobject wrapper, jint handle, jint flags) {
    jni::setPeerAndFlags(jenv, wrapper, handle, flags);
}

}  // namespace qmdjnitest
