// The natives of kvt_zq_qmd.QMDAttribute: a column of a table or file.
#include "Attribute.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDAttribute.h"

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Attribute>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Attribute>(env, self);
}

}  // extern "C"
