#include "PeerFields.h"

namespace jni {

namespace {

// The field of the wrapper's own class; null with an error pending when
// the class has none.
jfieldID intField(JNIEnv* env, jobject wrapper, const char* name) {
    jclass cls = env->GetObjectClass(wrapper);
    jfieldID field = env->GetFieldID(cls, name, "I");
    env->DeleteLocalRef(cls);
    return field;
}

jint getIntField(JNIEnv* env, jobject wrapper, const char* name) {
    jfieldID field = intField(env, wrapper, name);
    return field ? env->GetIntField(wrapper, field) : 0;
}

}  // namespace

jint getPeer(JNIEnv* env, jobject wrapper) { return getIntField(env, wrapper, "peer"); }

jint getFlags(JNIEnv* env, jobject wrapper) { return getIntField(env, wrapper, "flags"); }

void setPeerAndFlags(JNIEnv* env, jobject wrapper, jint peer, jint flags) {
    jfieldID peerField = intField(env, wrapper, "peer");
    if (!peerField) return;
    jfieldID flagsField = intField(env, wrapper, "flags");
    if (!flagsField) return;
    env->SetIntField(wrapper, peerField, peer);
    env->SetIntField(wrapper, flagsField, flags);
}

}  // namespace jni
