// The natives of kvt_zq_qmd.QMDOLAPCube: a cube definition, its life cycle,
// lists, contact, graphics data and the steps that use it. The wrapper's
// cube is the cursor of its lists; the steps it hands out are borrowed.
#include "BusinessView.h"
#include "OLAPCube.h"
#include "graphicsdata.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDOLAPCube.h"

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<OLAPCube>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<OLAPCube>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean destroyRel) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::isInUse>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<OLAPCube, &OLAPCube::isValid>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_listFirstByBV(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::listFirstByBV>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::listNext>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<OLAPCube, &OLAPCube::getContact>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_setContact(JNIEnv* env, jobject self, jstring input) {
    return qmdjni::zqrc<OLAPCube, &OLAPCube::setContact>(env, self, input);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_getGraphicsDataLength(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<OLAPCube, &OLAPCube::getGraphicsDataLength>(env, self, rc);
}
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_getGraphicsData(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::byteArray<OLAPCube, qmdjni::graphicsBytes<OLAPCube>>(env, self, rc);
}
// A length outside 0 .. the array's length is refused before anything is
// allocated, and nothing is stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_setGraphicsData(JNIEnv* env, jobject self, jint length,
                                                                       jbyteArray data) {
    return qmdjni::zqrc<OLAPCube, qmdjni::setGraphicsBytes<OLAPCube>>(env, self, qmdjni::bytes(data, length));
}
// The steps that use the cube: an empty Vector for none, null with the
// library's rc when the cube has no collection (never stored).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDOLAPCube_getBusinessViewList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::relations<OLAPCube, &OLAPCube::getBusinessViewList>(env, self, rc);
}

}  // extern "C"
