// The two int fields of a Java wrapper object, looked up by name and "I" on
// the object's own class at every call, as the binding's natives read them:
// "peer" (the object's handle, HandleTable.h) and "flags" (bit 0: the
// wrapper owns its native object). A class without the field leaves the
// virtual machine's NoSuchFieldError pending: the reads give 0 and the
// write does nothing, so the native returns and Java sees the error.
#pragma once

#include <jni.h>

namespace jni {

jint getPeer(JNIEnv* env, jobject wrapper);
jint getFlags(JNIEnv* env, jobject wrapper);
void setPeerAndFlags(JNIEnv* env, jobject wrapper, jint peer, jint flags);

}  // namespace jni
