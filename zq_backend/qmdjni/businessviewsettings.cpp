// The natives of kvt_zq_qmd.QMDBusinessView that change a step's settings
// in memory; the step's create or update stores them.
#include "BusinessView.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDBusinessView.h"

extern "C" {

// Any code reaches the library as it is.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setStatus(JNIEnv* env, jobject self, jint status) {
    return qmdjni::zqrc<BusinessView, &BusinessView::setStatus>(env, self, status);
}

}  // extern "C"
