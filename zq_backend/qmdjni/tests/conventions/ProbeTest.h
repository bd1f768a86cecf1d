// The fixture of the native kinds' tests: probes (QmdjniProbe wrappers made
// as the GUI makes them, through their peerInitialize), their natives
// called through Java as the machine calls the binding's, and the native
// objects, records and stamps behind the wrappers, found in the probe's
// handle table.
#pragma once

#include <jni.h>

#include <string>

#include "JvmHost.h"
#include "ProbeTarget.h"

namespace qmdjnitest {

class ProbeTest : public JvmTest {
protected:
    void SetUp() override;

    // A new wrapper that owns a new ProbeTarget.
    jobject newProbe();
    ProbeTarget* targetOf(jobject probe);
    // The record of a ZQRC wrapper; null when its handle finds none.
    ZQRC* recordOf(jobject rc);
    // A probe's native, called through Java (the method found by name and signature).
    jobject callObject(jobject probe, const char* name, const char* signature, ...);
    jint callInt(jobject probe, const char* name, const char* signature, ...);
    jlong callLong(jobject probe, const char* name, const char* signature, ...);
    jboolean callBoolean(jobject probe, const char* name, const char* signature, ...);
    void callVoid(jobject probe, const char* name, const char* signature, ...);
    jobject callStatic(const char* name, const char* signature, ...);
    // A new java/util/Vector holding the objects; a Vector whose size throws.
    jobject vectorOf(std::initializer_list<jobject> elements);
    jobject throwingVector();
    jint vectorSize(jobject vector);
    jobject vectorElement(jobject vector, jint i);
    // The code of a ZQRC result, and that of the record behind it.
    int codeOf(jobject rc);
    std::u16string commentOf(jobject rc);
    // A handle of another class: a time stamp copy's, in the probe's table.
    jint otherClassHandle();
    // A handle that was live and no longer is.
    jint staleHandle();
    void setPeer(jobject wrapper, jint handle);
    void setPeerAndFlags(jobject wrapper, jint handle, jint flags);

    jclass probeClass = nullptr;

private:
    jmethodID method(const char* name, const char* signature);
};

}  // namespace qmdjnitest
