// The natives of kvt_zq_qmd.QMDBusinessView that load and store a step.
#include "BusinessView.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

extern "C" {

// Writes the step back to its row (the row's own check that no one else
// changed it since it was read).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<BusinessView, &BusinessView::update>(env, self);
}
// 3142 when no step bears the name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<BusinessView, &BusinessView::retrieve>(env, self, name);
}

// 3142 when there is no step of the id (the object keeps what it held).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<BusinessView, &BusinessView::retrieveId>(env, self, id);
}

}  // extern "C"
