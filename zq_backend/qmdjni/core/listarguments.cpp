#include "listarguments.h"

namespace qmdjni {

bool VectorElement<ZQSTRING>::read(Call& call, jobject element, ZQLIST<ZQSTRING>& list) {
    JNIEnv* env = call.env();
    if (element && !env->IsInstanceOf(element, stringClass(env))) return false;
    list.append(textOf(env, static_cast<jstring>(element)));
    return true;
}

jint vectorSize(JNIEnv* env, jobject vector) {
    const VectorIds& ids = vectorIds(env);
    if (!vector || !env->IsInstanceOf(vector, ids.cls)) return -1;
    const jint size = env->CallIntMethod(vector, ids.size);
    checkJava(env);
    return size;
}

jobject vectorElement(JNIEnv* env, jobject vector, jint i) {
    jobject element = env->CallObjectMethod(vector, vectorIds(env).elementAt, i);
    checkJava(env);
    return element;
}

}  // namespace qmdjni
