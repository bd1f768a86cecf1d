// The natives of kvt_zq_qmd.QMDPrimaryKey: the primary key of a table and
// its column pairs. The Vectors of pairs pass the GUI's own KeyMap objects
// (the lists made for the call hold their addresses, never the objects);
// the id Vector passes copies of the ids. The key's other natives are
// QMDKey's (keys.cpp).
#include "DataResource.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDPrimaryKey.h"

namespace {

// The key's table: the first object of its "DR_TO_PrimaryKey_Rel" collection.
constexpr auto keyTable = [](PrimaryKey& key, ZQRC& rc) -> DIRBase* {
    return key.getDataResourceList()->getFirstBase(rc);
};

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<PrimaryKey>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<PrimaryKey>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                   jboolean destroyRel) {
    return qmdjni::zqrc<PrimaryKey, &PrimaryKey::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<PrimaryKey, &PrimaryKey::isInUse>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_insertKeyMap(JNIEnv* env, jobject self, jobject keymap) {
    return qmdjni::zqrc<PrimaryKey, &PrimaryKey::insertKeyMap>(env, self, qmdjni::nullable(keymap));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_removeKeyMaps(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<PrimaryKey, &PrimaryKey::removeKeyMaps>(env, self);
}
// A null Vector passes no list, an empty one an empty list; an element that
// is no live wrapper of its class refuses the call before the library runs.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_createKeyMaps(JNIEnv* env, jobject self, jobject pairs,
                                                                       jobject columns) {
    return qmdjni::zqrc<PrimaryKey, &PrimaryKey::createKeyMaps>(env, self, pairs, columns);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_compareKeyMaps(JNIEnv* env, jobject self, jobject pairs,
                                                                         jobject rc) {
    return qmdjni::value<PrimaryKey, &PrimaryKey::compareKeyMaps>(env, self, pairs, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDPrimaryKey_getDataResource(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<PrimaryKey, keyTable, DataResource>(env, self, rc);
}

}  // extern "C"
