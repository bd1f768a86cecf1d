// The natives of kvt_zq_com.ZQResolveMessage: a resolver of return codes
// into the texts of a message catalogue. A null record resolves to "", as
// does a code the catalogue has no text for; what the resolution itself
// reports is not passed on.
#include <cstdint>

#include "ZQResolveMessage.h"
#include "kinds.h"
#include "kvt_zq_com_ZQResolveMessage.h"

namespace {

using qmdjni::Cut;
using R = ZQResolveMessage;

constexpr auto defaultCatalogue = [] { return ZQResolveMessage(ZQSTRING("kvttkl.mo")); };
// The resolver replaces "" and "RZT2MSG.DLL" by the default catalogue.
constexpr auto namedCatalogue = [](ZQSTRING catalogue) { return ZQResolveMessage(std::move(catalogue)); };

// The message text (or, with secondary, the text of the secondary code) of rc.
ZQSTRING resolved(R& resolver, ZQRC* rc, const ZQSTRING& extra, std::uint32_t number, bool secondary) {
    if (!rc) return {};
    ZQSTRING secondaryText, messageText;
    (void)resolver.ResolveMsgs(*rc, secondaryText, messageText, extra, number);
    return secondary ? secondaryText : messageText;
}

constexpr auto message = [](R& resolver, ZQRC* rc) { return resolved(resolver, rc, {}, 0, false); };
constexpr auto messageWith = [](R& resolver, ZQRC* rc, const ZQSTRING& extra, std::uint32_t number) {
    return resolved(resolver, rc, extra, number, false);
};
constexpr auto systemMessage = [](R& resolver, ZQRC* rc) { return resolved(resolver, rc, {}, 0, true); };
constexpr auto event = [](R& resolver, std::uint32_t number) {
    ZQSTRING text;
    (void)resolver.ResolveEvent(number, text);
    return text;
};

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQResolveMessage_peerInitialize__(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<R, defaultCatalogue>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQResolveMessage_peerInitialize__Ljava_lang_String_2(JNIEnv* env,
                                                                                          jobject self,
                                                                                          jstring catalogue) {
    qmdjni::peerInitialize<R, namedCatalogue>(env, self, catalogue);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1com_ZQResolveMessage_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<R>(env, self);
}

JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<R, message, Cut::AtZero>(env, self, qmdjni::nullable(rc));
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQResolveMessage_ResolveZQMessage2(JNIEnv* env, jobject self, jobject rc,
                                                                             jstring extra, jlong number) {
    return qmdjni::text<R, messageWith, Cut::AtZero>(env, self, qmdjni::nullable(rc), extra, number);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQResolveMessage_ResolveSystemMessage(JNIEnv* env, jobject self,
                                                                                jobject rc) {
    return qmdjni::text<R, systemMessage, Cut::AtZero>(env, self, qmdjni::nullable(rc));
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1com_ZQResolveMessage_ResolveEvent(JNIEnv* env, jobject self, jint id) {
    return qmdjni::text<R, event, Cut::AtZero>(env, self, id);
}

}  // extern "C"
