// The natives of kvt_zq_qmd.QMDDRCorrelation: the correlation name under
// which a step reads one of its tables. The step and the table come from
// the correlation's relation collections, borrowed: they are the
// collections' objects.
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDRCorrelation.h"

namespace {

// The first entry of the collection, loaded on first use; null for none.
constexpr auto firstStep = [](DRCorrelation& c, ZQRC& rc) -> BusinessView* {
    // The list is tested before it is used: a correlation without one gives null and leaves rc as
    // it came in, so a null result alone does not mean that a load failed.
    RelationCollection<BusinessView>* steps = c.getBusinessViewList();
    return steps ? steps->getFirst(rc) : nullptr;
};
// The DRCorrelation& in first place makes LambdaSignature take the correlation as the receiver and
// leave it out of JavaParams. What remains is rc, which is why the native passes one argument
// after self.
constexpr auto firstTable = [](DRCorrelation& c, ZQRC& rc) -> DataResource* {
    RelationCollection<DataResource>* tables = c.getDataResourceList();
    return tables ? tables->getFirst(rc) : nullptr;
};

}  // namespace

extern "C" {

// JNI finds a native by its symbol, in which an underscore of a Java name is written _1:
// kvt_zq_qmd becomes kvt_1zq_1qmd. A renamed Java package, class or method needs the symbol
// renamed with it.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<DRCorrelation>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<DRCorrelation>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::retrieveId>(env, self, id);
}
// Both arguments arrive as plain jobject and fill retrieveByDRBV's parameters in the order given,
// so swapping ibv and idr here would still compile.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_retrieveByDRBV(JNIEnv* env, jobject self, jobject ibv,
                                                                          jobject idr) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::retrieveByDRBV>(env, self, qmdjni::nullable(ibv),
                                                                       qmdjni::nullable(idr));
}
// A static Java method: cls stands where self stands elsewhere and there is no receiver, so the
// correlation to destroy is known by id alone.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                     jboolean destroyRel) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::destroyId>(env, cls, id, destroyRel);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_listFirstByBV(JNIEnv* env, jobject self, jobject ibv) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::listFirstByBV>(env, self, qmdjni::nullable(ibv));
}
// Passes no key, in contrast to listFirstByBV: where the listing goes on from is up to what the
// native side holds, so both calls belong on the same wrapper.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::listNext>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_getCorrelationName(JNIEnv* env, jobject self) {
    return qmdjni::text<DRCorrelation, &DRCorrelation::getCorrelationName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_setCorrelationName(JNIEnv* env, jobject self,
                                                                              jstring input) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::setCorrelationName>(env, self, input);
}
// Created or loaded: false for a new correlation.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_isValid(JNIEnv* env, jobject self) {
    // No validation runs behind the Java name; the answer is isStored's.
    return qmdjni::value<DRCorrelation, &DRCorrelation::isStored>(env, self);
}
// The result is a borrowed wrapper with "flags" 0, so it owns nothing and the step stays the
// list's. A code from loading the list comes back through rc, beside the wrapper.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<DRCorrelation, firstStep>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_getDataResource(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<DRCorrelation, firstTable>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_setBusinessViewRel(JNIEnv* env, jobject self,
                                                                              jobject ibv) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::setBusinessViewRel>(env, self, qmdjni::nullable(ibv));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDRCorrelation_setDataResourceRel(JNIEnv* env, jobject self,
                                                                              jobject idr) {
    return qmdjni::zqrc<DRCorrelation, &DRCorrelation::setDataResourceRel>(env, self, qmdjni::nullable(idr));
}

}  // extern "C"
