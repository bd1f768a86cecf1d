// The exports of libqmdjni.so besides the natives of the bound Java classes
// (a Java_ function per native method, under its JNI name): the string
// routines that every native converting a string uses, the binding's trace
// level and the resource-string trace. C linkage: they are looked up by name.
#pragma once

#include <jni.h>

extern "C" {

// A new heap buffer of 2n + 2 bytes, zero-filled, holding the n UTF-16 units
// of the string followed by one zero unit; *isCopy becomes 1 when isCopy is
// given. A null string gives one zero unit (nothing is read through it).
// Null, *isCopy untouched, when the buffer cannot be had. Freed with
// MyReleaseStringChars.
JNIEXPORT const jchar* MyGetStringChars(JNIEnv* env, jstring string, jboolean* isCopy);
// Frees a buffer of MyGetStringChars; the string is not used.
JNIEXPORT void MyReleaseStringChars(JNIEnv* env, jstring string, const jchar* chars);
// A new Java string of the first length units (NewString); null, with the
// virtual machine's error pending, when it cannot be made, and for a length
// that no Java string has (below 0, above the largest jsize).
JNIEXPORT jstring MyNewString(JNIEnv* env, const jchar* chars, long length);

// The binding's trace level, 0 when the library is loaded. The QMDApp native
// setQMDTrace sets it together with the metadata library's own level.
JNIEXPORT extern int debugQMD;

// Writes, while the trace level is above 3, the one enter line of the
// resource-string lookup; the text and the return code are left as they are.
JNIEXPORT void RZT2GetResourceString(long resourceId, char16_t* text, long maxLength, unsigned long* returnCode);

}  // extern "C"
