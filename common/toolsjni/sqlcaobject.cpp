// toolsSetSqlca: an sqlca into the caller's Java exception object.
#include <cstring>

#include "JavaText.h"
#include "toolsapi.h"

namespace toolsjni {

namespace {

// Calls a setter taking one String; false when it threw.
bool callWithText(JNIEnv* env, jobject object, jclass cls, const char* name, std::string_view text) {
    jmethodID setter = env->GetMethodID(cls, name, "(Ljava/lang/String;)V");
    if (!setter) return false;
    jstring value = jni::createJavaString(env, text);
    if (!value) return false;
    env->CallVoidMethod(object, setter, value);
    env->DeleteLocalRef(value);
    return !env->ExceptionCheck();
}

// The String[] of the tokens; null with an exception pending when it cannot be made.
jobjectArray tokenArray(JNIEnv* env, const std::vector<std::string>& tokens) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(tokens.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    for (jsize i = 0; array && i < static_cast<jsize>(tokens.size()); ++i) {
        jstring token = jni::createJavaString(env, tokens[static_cast<std::size_t>(i)]);
        if (!token) return nullptr;
        env->SetObjectArrayElement(array, i, token);
        env->DeleteLocalRef(token);
    }
    return array;
}

// A fixed field of the sqlca: its bytes up to the first zero.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace

std::vector<std::string> sqlcaTokens(const struct sqlca& ca) {
    const char* bytes = ca.sqlerrmc;
    const std::size_t size = sizeof ca.sqlerrmc;
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] == SQLCA_TOKEN_SEPARATOR) {
            tokens.emplace_back(bytes + start, i - start);
            start = i + 1;
        }
    // The text after the last separator, when sqlerrml says that there is one more.
    if (ca.sqlerrml > 0) tokens.emplace_back(bytes + start, strnlen(bytes + start, size - start));
    return tokens;
}

void toolsSetSqlca(JNIEnv* env, jobject exception, const struct sqlca* ca) {
    if (!exception) return;
    jclass cls = env->GetObjectClass(exception);
    jmethodID setCode = env->GetMethodID(cls, "setSqlCode", "(I)V");
    if (setCode) env->CallVoidMethod(exception, setCode, ca->sqlcode);
    if (setCode && !env->ExceptionCheck() && callWithText(env, exception, cls, "setSqlState", fieldText(ca->sqlstate)) &&
        callWithText(env, exception, cls, "setSqlErrp", fieldText(ca->sqlerrp))) {
        const std::vector<std::string> tokens = sqlcaTokens(*ca);
        jmethodID setTokens = tokens.empty() ? nullptr : env->GetMethodID(cls, "setSqlErrmcTokens", "([Ljava/lang/String;)V");
        // A class without the token setter is no fault: its lookup's error goes.
        if (!tokens.empty() && !setTokens) env->ExceptionClear();
        if (setTokens)
            if (jobjectArray array = tokenArray(env, tokens)) {
                env->CallVoidMethod(exception, setTokens, array);
                env->DeleteLocalRef(array);
            }
    }
    env->DeleteLocalRef(cls);
}

}  // namespace toolsjni
