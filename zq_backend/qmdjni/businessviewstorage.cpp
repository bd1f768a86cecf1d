// The natives of kvt_zq_qmd.QMDBusinessView that load and store a step.
#include "BusinessView.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

extern "C" {

// 3142 when there is no step of the id (the object keeps what it held).
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<BusinessView, &BusinessView::retrieveId>(env, self, id);
}

}  // extern "C"
