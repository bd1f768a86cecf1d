// The natives of kvt_zq_com.ZQRC: the runtime's return-code record. The
// getters and setters read and write the record in place; addComment
// returns an owning copy of the record after the change.
#include "ZQLIST.h"
#include "ZQRC.h"
#include "kinds.h"
#include "kvt_zq_com_ZQRC.h"

namespace {

// The ten message tokens, in order, empty ones included.
constexpr auto tokensOf = [](ZQRC& rc) {
    ZQLIST<ZQSTRING> tokens;
    for (int i = 0; i < ZQRC::kTokens; ++i) tokens.append(rc.token(i));
    return tokens;
};

// The first ten texts become the tokens; the rest of the ten are emptied.
constexpr auto setTokens = [](ZQRC& rc, const ZQLIST<ZQSTRING>& texts) {
    ZQSTRING t[ZQRC::kTokens];
    for (std::size_t i = 0; i < texts.entries() && i < std::size(t); ++i) t[i] = texts.at(i);
    rc.SetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
};

// The warning flag is an int; Java sees its low byte.
constexpr auto warningByte = [](ZQRC& rc) { return static_cast<unsigned char>(rc.GetWarning()); };

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ZQRC>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<ZQRC>(env, self);
}

JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_getCode(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, &ZQRC::GetCode>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setCode(JNIEnv* env, jobject self, jint code) {
    qmdjni::call<ZQRC, &ZQRC::SetCode>(env, self, code);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_getSecondaryCode(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, &ZQRC::GetSecondaryCode>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setSecondaryCode(JNIEnv* env, jobject self, jint code) {
    qmdjni::call<ZQRC, &ZQRC::SetSecondaryCode>(env, self, code);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1com_ZQRC_getIsWarning(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, warningByte>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setIsWarning(JNIEnv* env, jobject self, jboolean warning) {
    qmdjni::call<ZQRC, &ZQRC::SetWarning>(env, self, warning);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_getDomainType(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, &ZQRC::GetDomain>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setDomainType(JNIEnv* env, jobject self, jint domain) {
    qmdjni::call<ZQRC, &ZQRC::SetDomain>(env, self, domain);
}

JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getMethodName(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetMethodName>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setMethodName(JNIEnv* env, jobject self, jstring name) {
    qmdjni::call<ZQRC, &ZQRC::SetMethodName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getExecutableName(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetExecutableName>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setExecutableName(JNIEnv* env, jobject self, jstring name) {
    qmdjni::call<ZQRC, &ZQRC::SetExecutableName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getSystemMessage(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetSystemMessage>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setSystemMessage(JNIEnv* env, jobject self, jstring message) {
    qmdjni::call<ZQRC, &ZQRC::SetSystemMessage>(env, self, message);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getHostName(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetHostname>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setHostName(JNIEnv* env, jobject self, jstring name) {
    qmdjni::call<ZQRC, &ZQRC::SetHostname>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getSQLState(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetSQLState>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setSQLState(JNIEnv* env, jobject self, jstring state) {
    qmdjni::call<ZQRC, &ZQRC::SetSQLState>(env, self, state);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_getComment(JNIEnv* env, jobject self) {
    return qmdjni::text<ZQRC, &ZQRC::GetComment>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1com_ZQRC_addComment(JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<ZQRC, &ZQRC::AddComment>(env, self, text);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1com_ZQRC_getZQMessage(JNIEnv* env, jobject self) {
    return qmdjni::texts<ZQRC, tokensOf>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_setZQMessage(JNIEnv* env, jobject self, jobject tokens) {
    qmdjni::call<ZQRC, setTokens>(env, self, tokens);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQRC_reset(JNIEnv* env, jobject self) {
    qmdjni::call<ZQRC, &ZQRC::Reset>(env, self);
}

JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQRC_domainTypeToString(JNIEnv* env, jclass cls, jint domain) {
    return qmdjni::text<ZQRC, &ZQRC::domainTypeToString>(env, cls, domain);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_domainTypeFromString(JNIEnv* env, jclass cls, jstring name) {
    return qmdjni::value<ZQRC, &ZQRC::domainTypeFromString>(env, cls, name);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_isRetryableImmediate(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, &ZQRC::isRetryableImmediate>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1com_ZQRC_isRetryableWithDelay(JNIEnv* env, jobject self) {
    return qmdjni::value<ZQRC, &ZQRC::isRetryableWithDelay>(env, self);
}

}  // extern "C"
