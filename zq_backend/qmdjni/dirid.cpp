// The natives of kvt_zq_qmd.QMDDIRId: an object id of 10 characters. A
// text given for an id keeps what fits in 10 bytes of UTF-8, cut on a
// character boundary; the library pads a shorter one with zeros.
#include "DIRId.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "narrowtext.h"

namespace {

constexpr auto idOfText = [](const ZQSTRING& text) {
    DIRId id;
    id.setValue(qmdjni::narrowWithin(text, DIRId::kLength).c_str());
    return id;
};
constexpr auto setText = [](DIRId& id, const ZQSTRING& text) {
    id.setValue(qmdjni::narrowWithin(text, DIRId::kLength).c_str());
};
// The characters up to the terminator, from their UTF-8 form.
constexpr auto valueText = [](DIRId& id) { return ZQSTRING(id.getValue()); };
// The 10 characters, byte for byte.
constexpr auto sameId = [](DIRId& id, const DIRId& other) { return id == other; };

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<DIRId>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRId_peerInitialize__Ljava_lang_String_2(JNIEnv* env, jobject self,
                                                                                     jstring value) {
    qmdjni::peerInitialize<DIRId, idOfText>(env, self, value);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<DIRId>(env, self);
}

JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRId_getValue(JNIEnv* env, jobject self) {
    return qmdjni::text<DIRId, valueText>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRId_setValue(JNIEnv* env, jobject self, jstring value) {
    qmdjni::call<DIRId, setText>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRId_toString(JNIEnv* env, jobject self) {
    return qmdjni::text<DIRId, &DIRId::toString>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRId_setRandom(JNIEnv* env, jobject self) {
    qmdjni::call<DIRId, &DIRId::setRandom>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDIRId_equals(JNIEnv* env, jobject self, jobject other) {
    return qmdjni::value<DIRId, sameId>(env, self, other);
}

}  // extern "C"
