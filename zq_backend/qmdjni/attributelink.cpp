// The natives of kvt_zq_qmd.QMDAttributeLink: a condition between two
// columns of a step or star schema, its properties and long texts, its
// related objects (borrowed), the lists of links and their removal.
#include "Attribute.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "StarSchema.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDAttributeLink.h"

namespace {

// The library keeps one flag: a link is AND-separated when it is not 0 and
// OR-separated when it is 0.
constexpr auto andSeparated = [](AttributeLink& link) { return link.getUseANDSep() != 0; };
constexpr auto orSeparated = [](AttributeLink& link) { return link.getUseANDSep() == 0; };

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<AttributeLink>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<AttributeLink>(env, self);
}

// Life cycle.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_copy(JNIEnv* env, jobject self, jobject src) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::copy>(env, self, qmdjni::nullable(src));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                     jboolean destroyRel) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::destroyId>(env, cls, id, destroyRel);
}

// The link type and its texts.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getLinkType(JNIEnv* env, jobject self) {
    return qmdjni::value<AttributeLink, &AttributeLink::getLinkType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setLinkType(JNIEnv* env, jobject self, jint type) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setLinkType>(env, self, type);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_attLinkTypeToString(JNIEnv* env, jclass cls,
                                                                               jint type) {
    return qmdjni::text<AttributeLink, &AttributeLink::attLinkTypeToString>(env, cls, type);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_attLinkTypeFromString(JNIEnv* env, jclass cls,
                                                                              jstring text) {
    return qmdjni::value<AttributeLink, &AttributeLink::attLinkTypeFromString>(env, cls, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstattLinkType(JNIEnv* env, jobject self) {
    return qmdjni::text<AttributeLink, &AttributeLink::listFirstattLinkType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listNextattLinkType(JNIEnv* env, jobject self) {
    return qmdjni::text<AttributeLink, &AttributeLink::listNextattLinkType>(env, self);
}

// Related objects, borrowed from the link's collections.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getAttribute1(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<AttributeLink, &AttributeLink::getAttribute1>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getAttribute2(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<AttributeLink, &AttributeLink::getAttribute2>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setAttribute1(JNIEnv* env, jobject self,
                                                                         jobject column) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setAttribute1>(env, self, qmdjni::nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setAttribute2(JNIEnv* env, jobject self,
                                                                         jobject column) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setAttribute2>(env, self, qmdjni::nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<AttributeLink, &AttributeLink::getBusinessView>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getStarSchema(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<AttributeLink, &AttributeLink::getStarSchema>(env, self, rc);
}

// Texts: the operator in the link, the literals and row expression long
// texts read on first use (a failed read in rc).
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getOperatorExp(JNIEnv* env, jobject self) {
    return qmdjni::text<AttributeLink, &AttributeLink::getOperatorExp>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setOperatorExp(JNIEnv* env, jobject self,
                                                                          jstring value) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setOperatorExp>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getLiteral1(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<AttributeLink, &AttributeLink::getLiteral1>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setLiteral1(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setLiteral1>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getLiteral2(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<AttributeLink, &AttributeLink::getLiteral2>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setLiteral2(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setLiteral2>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getRowExpression(JNIEnv* env, jobject self,
                                                                            jobject rc) {
    return qmdjni::text<AttributeLink, &AttributeLink::getRowExpression>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setRowExpression(JNIEnv* env, jobject self,
                                                                            jstring value) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setRowExpression>(env, self, value);
}

// The order number: a 32-bit value, its long argument cut to the low 32
// bits and its result sign-extended.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getOrderNO(JNIEnv* env, jobject self) {
    return qmdjni::value<AttributeLink, &AttributeLink::getOrderNo>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setOrderNo(JNIEnv* env, jobject self, jlong order) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setOrderNo>(env, self, order);
}

// The separator.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_getUseANDSep(JNIEnv* env, jobject self) {
    return qmdjni::value<AttributeLink, andSeparated>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_isANDSep(JNIEnv* env, jobject self) {
    return qmdjni::value<AttributeLink, andSeparated>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_isORSep(JNIEnv* env, jobject self) {
    return qmdjni::value<AttributeLink, orSeparated>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_setUseANDSep(JNIEnv* env, jobject self,
                                                                        jboolean flag) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::setUseANDSep>(env, self, flag);
}

// Lists of links, loaded into the receiver.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirst(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirst>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstWhere(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirstWhere>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstHaving(JNIEnv* env, jobject self,
                                                                           jobject step) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirstHaving>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstSpecialJoin(JNIEnv* env, jobject self,
                                                                                jobject step) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirstSpecialJoin>(env, self, qmdjni::nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstBVDRWhere(JNIEnv* env, jobject self,
                                                                              jobject step, jobject table) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirstBVDRWhere>(env, self, qmdjni::nullable(step),
                                                                           qmdjni::nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listFirstStarSchema(JNIEnv* env, jobject self,
                                                                               jobject star) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listFirstStarSchema>(env, self, qmdjni::nullable(star));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::listNext>(env, self);
}
// The Vector as a list of the links (null: no list); an element that is no
// live QMDAttributeLink refuses the call before anything is removed.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttributeLink_removeAttLBVDR(JNIEnv* env, jclass cls, jobject step,
                                                                          jobject table, jobject links) {
    return qmdjni::zqrc<AttributeLink, &AttributeLink::removeAttLBVDR>(env, cls, qmdjni::nullable(step),
                                                                       qmdjni::nullable(table), links);
}

}  // extern "C"
