/*
 * Looks up the Java classes and field ids that the connection natives use and keeps them for the
 * life of the process. jdbcInitIds fills one static JdbcIds under a once flag. A class or field
 * that cannot be found stays null with its exception cleared, so an id has to be tested before
 * use, as setIntegerValue does.
 */
#include "jdbcids.h"

#include <mutex>

#include "jdbcstate.h"
#include "sqlectx.h"

namespace jdbcnative {

namespace {

jclass globalClass(JNIEnv* env, const char* name) {
    jclass found = env->FindClass(name);
    if (!found) {
        env->ExceptionClear();
        return nullptr;
    }
    // FindClass gives a local reference that ends with the native call; the cached class has to
    // outlive it.
    auto global = static_cast<jclass>(env->NewGlobalRef(found));
    env->DeleteLocalRef(found);
    return global;
}

jfieldID fieldOf(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    if (!cls) return nullptr;
    jfieldID id = env->GetFieldID(cls, name, signature);
    if (!id) env->ExceptionClear();
    return id;
}

}  // namespace

const JdbcIds& jdbcInitIds(JNIEnv* env) {
    int32_t word = 0;
    (void)sqleuApplicationInit(0, &word, nullptr);
    static std::once_flag made;
    static JdbcIds ids;
    std::call_once(made, [env] {
        (void)libraryState(env);
        ids.integerClass = globalClass(env, "java/lang/Integer");
        ids.integerValue = fieldOf(env, ids.integerClass, "value", "I");
        ids.connectionClass = globalClass(env, "com/jqz/kvt/vnx/uw/UWConnection");
        ids.returnErrorCode = fieldOf(env, ids.connectionClass, "returnErrorCode_", "I");
        ids.cmnMgr = fieldOf(env, ids.connectionClass, "pCmnMgr_", "J");
        ids.serverFlag = fieldOf(env, ids.connectionClass, "serverFlag_", "C");
    });
    return ids;
}

void setIntegerValue(JNIEnv* env, jobject holder, jint value) {
    const JdbcIds& ids = jdbcInitIds(env);
    if (holder && ids.integerValue) env->SetIntField(holder, ids.integerValue, value);
}

}  // namespace jdbcnative
