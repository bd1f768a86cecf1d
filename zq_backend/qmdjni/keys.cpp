// The natives of kvt_zq_qmd.QMDKey, QMDForeignKey and QMDKeyMap: the keys of
// a table, the foreign keys that refer to a primary key, and the column
// pairs of a key. The Vectors of pairs pass the GUI's own KeyMap objects
// (the lists made for the call hold their addresses, never the objects);
// the id Vectors pass copies of the ids.
#include "Attribute.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "Key.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDForeignKey.h"
#include "kvt_zq_qmd_QMDKey.h"
#include "kvt_zq_qmd_QMDKeyMap.h"

namespace {

// The valid flag: set once the key is created or loaded.
constexpr auto keyStored = [](Key& key) { return key.isStored(); };
constexpr auto pairStored = [](KeyMap& pair) { return pair.isStored(); };

constexpr auto resetStoredAlter = static_cast<ZQRC (ForeignKey::*)(DIRId&)>(&ForeignKey::resetNeedsAlter);
constexpr auto createPairs = static_cast<ZQRC (KeyMap::*)(DIRBase*, ZQLIST<KeyMap*>*, ZQLIST<DIRId>*, ZQLIST<DIRId>*)>(
    &KeyMap::createKeyMaps);

}  // namespace

extern "C" {

// QMDKey.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKey_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Key>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKey_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Key>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKey_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<Key, &Key::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKey_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Key, &Key::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKey_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Key, &Key::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKey_setIRName(JNIEnv* env, jobject self, jstring input) {
    return qmdjni::zqrc<Key, &Key::setIRName>(env, self, input);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKey_setDRName(JNIEnv* env, jobject self, jstring input) {
    return qmdjni::zqrc<Key, &Key::setDRName>(env, self, input);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDKey_getIRName(JNIEnv* env, jobject self) {
    return qmdjni::text<Key, &Key::getIRName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDKey_getDRName(JNIEnv* env, jobject self) {
    return qmdjni::text<Key, &Key::getDRName>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDKey_getNeedsAlter(JNIEnv* env, jobject self) {
    return qmdjni::value<Key, &Key::getNeedsAlter>(env, self);
}
// The flag of the native object only: stored with the key's next write.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKey_makeNeedsAlter(JNIEnv* env, jobject self) {
    qmdjni::call<Key, &Key::makeNeedsAlter>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKey_resetNeedsAlter(JNIEnv* env, jobject self) {
    qmdjni::call<Key, static_cast<void (Key::*)()>(&Key::resetNeedsAlter)>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDKey_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<Key, keyStored>(env, self);
}

// QMDForeignKey.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<ForeignKey>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<ForeignKey>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_copy(JNIEnv* env, jobject self, jobject src) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::copy>(env, self, qmdjni::nullable(src));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_createKeyMaps(JNIEnv* env, jobject self, jobject pairs,
                                                                       jobject primaryColumns,
                                                                       jobject foreignColumns) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::createKeyMaps>(env, self, pairs, primaryColumns, foreignColumns);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                   jboolean destroyRel) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_getDataResource(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<ForeignKey, &ForeignKey::getDataResource>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_getPrimaryKey(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<ForeignKey, &ForeignKey::getPrimaryKey>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_insertKeyMap(JNIEnv* env, jobject self, jobject keymap) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::insertKeyMap>(env, self, qmdjni::nullable(keymap));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_listFirstByDR(JNIEnv* env, jobject self, jobject drId) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::listFirstByDR>(env, self, drId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_listFirstByDRAlter(JNIEnv* env, jobject self,
                                                                            jobject drId) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::listFirstByDRAlter>(env, self, drId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_listFirstByIR(JNIEnv* env, jobject self, jobject irId) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::listFirstByIR>(env, self, irId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_removeKeyMaps(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::removeKeyMaps>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_resetNeedsAlter(JNIEnv* env, jobject self, jobject drId) {
    return qmdjni::zqrc<ForeignKey, resetStoredAlter>(env, self, drId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_setPrimaryKey(JNIEnv* env, jobject self, jobject key) {
    return qmdjni::zqrc<ForeignKey, &ForeignKey::setPrimaryKey>(env, self, qmdjni::nullable(key));
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDForeignKey_compareKeyMaps(JNIEnv* env, jobject self, jobject pairs,
                                                                         jobject rc) {
    return qmdjni::value<ForeignKey, &ForeignKey::compareKeyMaps>(env, self, pairs, rc);
}

// QMDKeyMap.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<KeyMap>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<KeyMap>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<KeyMap, &KeyMap::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<KeyMap, &KeyMap::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<KeyMap, &KeyMap::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                               jboolean destroyRel) {
    return qmdjni::zqrc<KeyMap, &KeyMap::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_createKeyMaps(JNIEnv* env, jobject self, jobject key,
                                                                   jobject pairs, jobject primaryColumns,
                                                                   jobject foreignColumns) {
    return qmdjni::zqrc<KeyMap, createPairs>(env, self, qmdjni::nullable(key), pairs, primaryColumns,
                                             foreignColumns);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_listFirstByRef(JNIEnv* env, jobject self, jobject key) {
    return qmdjni::zqrc<KeyMap, &KeyMap::listFirstByRef>(env, self, qmdjni::nullable(key));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<KeyMap, &KeyMap::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_removeKeyMaps(JNIEnv* env, jobject self, jobject key) {
    return qmdjni::zqrc<KeyMap, &KeyMap::removeKeyMaps>(env, self, qmdjni::nullable(key));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_setOrderNo(JNIEnv* env, jobject self, jlong inputNo) {
    return qmdjni::zqrc<KeyMap, &KeyMap::setOrderNo>(env, self, inputNo);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_getOrderNo(JNIEnv* env, jobject self) {
    return qmdjni::value<KeyMap, &KeyMap::getOrderNo>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_setPrimaryKeyAttribute(JNIEnv* env, jobject self,
                                                                            jobject column) {
    return qmdjni::zqrc<KeyMap, &KeyMap::setPrimaryKeyAttribute>(env, self, qmdjni::nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_setForeignKeyAttribute(JNIEnv* env, jobject self,
                                                                            jobject column) {
    return qmdjni::zqrc<KeyMap, &KeyMap::setForeignKeyAttribute>(env, self, qmdjni::nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_getPrimaryKey(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<KeyMap, &KeyMap::getPrimaryKey>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_getForeignKey(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<KeyMap, &KeyMap::getForeignKey>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_getPrimaryKeyAttribute(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<KeyMap, &KeyMap::getPrimaryKeyAttribute>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDKeyMap_getForeignKeyAttribute(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<KeyMap, &KeyMap::getForeignKeyAttribute>(env, self, rc);
}

}  // extern "C"
