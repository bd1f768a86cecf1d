/*
 * Copies a byte-array argument in before the member runs and writes out-parameters back to element
 * 0 afterwards. The writers do not test the length themselves: OutArg::write calls hasElement
 * first, since index 0 of an empty array would raise a Java exception.
 */
#include "arrayarguments.h"

#include "qmdjni.h"

namespace qmdjni {

bool hasElement(JNIEnv* env, jarray array) { return array && env->GetArrayLength(array) > 0; }

void writeFirst(JNIEnv* env, jintArray array, jint value) {
    env->SetIntArrayRegion(array, 0, 1, &value);
    checkJava(env);
}

void writeFirst(JNIEnv* env, jlongArray array, jlong value) {
    env->SetLongArrayRegion(array, 0, 1, &value);
    checkJava(env);
}

void writeFirst(JNIEnv* env, jbooleanArray array, jboolean value) {
    env->SetBooleanArrayRegion(array, 0, 1, &value);
    checkJava(env);
}

void writeFirst(JNIEnv* env, jobjectArray array, const ZQSTRING& value) {
    LocalRef<jstring> text(env, MyNewString(env, reinterpret_cast<const jchar*>(value.data()),
                                            static_cast<long>(value.size())));
    // A failed string creation must stop here, as storing into the array with an exception pending
    // is not allowed in JNI.
    checkJava(env);
    // An array of another element class raises ArrayStoreException.
    env->SetObjectArrayElement(array, 0, text.get());
    checkJava(env);
}

Arg<Bytes, ByteSpan>::Arg(Call& call, Bytes b) {
    if (call.refused) return;
    JNIEnv* env = call.env();
    // Null is tested first because GetArrayLength needs a real array. For 8 bytes, lengths 0 to 8
    // pass and 9 refuses the call.
    if (!b.array || b.length < 0 || b.length > env->GetArrayLength(b.array)) {
        call.refused = true;
        return;
    }
    data.resize(static_cast<std::size_t>(b.length));
    env->GetByteArrayRegion(b.array, 0, b.length, reinterpret_cast<jbyte*>(data.data()));
    checkJava(env);
}

}  // namespace qmdjni
