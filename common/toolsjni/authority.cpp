// Catalog.isJniSuperuser: whether the user holds an administrative
// authority; the one native that throws for a failed check.
#include <cstring>
#include <string>

#include "JavaText.h"
#include "com_jqz_kvt_common_wyk_api_Catalog.h"
#include "sqlomsg.h"
#include "sqlu.h"

namespace {

// The room of the check's message.
constexpr int kMessageRoom = 32766;

// Throws java.sql.SQLException with the sqlca's message. The exception is
// made from UTF-16 (ThrowNew would read the text as modified UTF-8).
void throwCheckFailure(JNIEnv* env, const sqlca& ca) {
    jclass cls = env->FindClass("java/sql/SQLException");
    env->ExceptionClear();
    if (!cls) return;
    std::string text(kMessageRoom, '\0');
    const int length = sqlaintp_api(text.data(), kMessageRoom, 0, "kvtsql.mo", &ca);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : std::strlen(text.c_str()));
    jstring message = jni::createJavaString(env, text);
    jmethodID init = message ? env->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V") : nullptr;
    if (auto thrown = init ? static_cast<jthrowable>(env->NewObject(cls, init, message)) : nullptr) {
        env->Throw(thrown);
        env->DeleteLocalRef(thrown);
    }
    env->DeleteLocalRef(message);
    env->DeleteLocalRef(cls);
}

}  // namespace

JNIEXPORT jboolean JNICALL Java_com_jqz_kvt_common_wyk_api_Catalog_isJniSuperuser(JNIEnv* env, jclass) {
    sql_authorizations held{};
    held.sql_authorizations_len = SQL_AUTHORIZATIONS_SIZE;
    sqlca ca;
    sqluadau(&held, &ca);
    if (ca.sqlcode != 0) {
        throwCheckFailure(env, ca);
        return JNI_FALSE;
    }
    const bool any = held.sql_sysadm_auth || held.sql_dbadm_auth || held.sql_sysadm_grp_auth ||
                     held.sql_dbadm_grp_auth || held.sql_sysctrl_auth || held.sql_sysctrl_grp_auth ||
                     held.sql_sysmaint_auth || held.sql_sysmaint_grp_auth;
    return any ? JNI_TRUE : JNI_FALSE;
}
