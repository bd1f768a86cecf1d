#include "arguments.h"

#include <new>

#include "qmdjni.h"

namespace qmdjni {

namespace {

// MyGetStringChars's buffer, given back however the conversion ends.
struct StringChars {
    const jchar* chars;
    ~StringChars() { MyReleaseStringChars(nullptr, nullptr, chars); }
};

}  // namespace

ZQSTRING textOf(JNIEnv* env, jstring string) {
    if (!string) return {};
    const StringChars copy{MyGetStringChars(env, string, nullptr)};
    if (!copy.chars) throw std::bad_alloc();
    // The buffer ends with a zero unit; the text ends at the first one.
    return ZQSTRING(reinterpret_cast<const char16_t*>(copy.chars));
}

bool VectorElement<ZQSTRING>::read(Call& call, jobject element, ZQLIST<ZQSTRING>& list) {
    JNIEnv* env = call.env();
    if (element && !env->IsInstanceOf(element, stringClass(env))) return false;
    list.append(textOf(env, static_cast<jstring>(element)));
    return true;
}

jint vectorSize(JNIEnv* env, jobject vector) {
    const VectorIds& ids = vectorIds(env);
    if (!env->IsInstanceOf(vector, ids.cls)) return -1;
    const jint size = env->CallIntMethod(vector, ids.size);
    checkJava(env);
    return size;
}

jobject vectorElement(JNIEnv* env, jobject vector, jint i) {
    jobject element = env->CallObjectMethod(vector, vectorIds(env).elementAt, i);
    checkJava(env);
    return element;
}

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
    checkJava(env);
    // An array of another element class raises ArrayStoreException.
    env->SetObjectArrayElement(array, 0, text.get());
    checkJava(env);
}

Arg<Bytes, ByteSpan>::Arg(Call& call, Bytes b) {
    if (call.refused) return;
    JNIEnv* env = call.env();
    if (!b.array || b.length < 0 || b.length > env->GetArrayLength(b.array)) {
        call.refused = true;
        return;
    }
    data.resize(static_cast<std::size_t>(b.length));
    env->GetByteArrayRegion(b.array, 0, b.length, reinterpret_cast<jbyte*>(data.data()));
    checkJava(env);
}

}  // namespace qmdjni
