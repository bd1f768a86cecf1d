// The string routines of the binding: Java strings in and out as UTF-16 units.
#include <cstdlib>
#include <limits>

#include "qmdjni.h"

extern "C" {

JNIEXPORT const jchar* MyGetStringChars(JNIEnv* env, jstring string, jboolean* isCopy) {
    const jsize length = string ? env->GetStringLength(string) : 0;
    // calloc zero-fills, so the unit after the copy ends the text.
    auto* chars = static_cast<jchar*>(std::calloc(static_cast<std::size_t>(length) + 1, sizeof(jchar)));
    if (!chars) return nullptr;
    // One copy straight into the buffer, with no pinned or copied array of
    // the virtual machine's between.
    if (length > 0) env->GetStringRegion(string, 0, length, chars);
    if (isCopy) *isCopy = JNI_TRUE;
    return chars;
}

JNIEXPORT void MyReleaseStringChars(JNIEnv*, jstring, const jchar* chars) {
    std::free(const_cast<jchar*>(chars));
}

JNIEXPORT jstring MyNewString(JNIEnv* env, const jchar* chars, long length) {
    // A jsize is 32 bits: a longer length would be cut to another one.
    if (length < 0 || length > std::numeric_limits<jsize>::max()) return nullptr;
    return env->NewString(chars, static_cast<jsize>(length));
}

}  // extern "C"
