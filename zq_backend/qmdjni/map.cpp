// The natives of kvt_zq_qmd.QMDMap: a column map of a step, its fields,
// relations and listings. The wrapper's map is the cursor of its listings;
// the Vectors of maps pass the GUI's own Map objects (the lists made for
// the call hold their addresses, never the objects).
#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "appendedlist.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDMap.h"

namespace {

using qmdjni::nullable;

constexpr auto firstInfo =
    static_cast<ZQRC (Map::*)(BusinessView*, Attribute&, Attribute&)>(&Map::listFirstSeqOrderInfo);
constexpr auto firstInfoOfCorrelation =
    static_cast<ZQRC (Map::*)(BusinessView*, DIRId, Attribute&, Attribute&)>(&Map::listFirstSeqOrderInfo);
constexpr auto nextInfo =
    static_cast<ZQRC (Map::*)(BusinessView*, Attribute&, Attribute&)>(&Map::listNextSeqOrderInfo);
constexpr auto nextInfoOfCorrelation =
    static_cast<ZQRC (Map::*)(BusinessView*, DIRId, Attribute&, Attribute&)>(&Map::listNextSeqOrderInfo);

}  // namespace

namespace qmdjni {

// MAPTYPEN has no fixed underlying type and holds the values 0 to 3 only:
// a Java int outside them refuses the call (3106, "" for a text) rather than
// become a value the enumeration cannot have.
template <>
struct Arg<jint, Map::MAPTYPEN> {
    Map::MAPTYPEN value = Map::None;
    Arg(Call& call, jint v) {
        if (v < Map::Token || v > Map::None) call.refused = true;
        else value = static_cast<Map::MAPTYPEN>(v);
    }
    Map::MAPTYPEN get() { return value; }
};
template <>
struct Arg<jint, const Map::MAPTYPEN&> : Arg<jint, Map::MAPTYPEN> {
    using Arg<jint, Map::MAPTYPEN>::Arg;
    const Map::MAPTYPEN& get() { return value; }
};

}  // namespace qmdjni

extern "C" {

// --- life cycle and storage ---
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDMap_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Map>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDMap_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Map>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_create(JNIEnv* env, jobject self, jstring stepName,
                                                         jboolean isNew) {
    return qmdjni::zqrc<Map, &Map::create>(env, self, stepName, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_update(JNIEnv* env, jobject self, jboolean bvNameChanged) {
    return qmdjni::zqrc<Map, &Map::update>(env, self, bvNameChanged);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Map, &Map::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                            jboolean destroyRel) {
    return qmdjni::zqrc<Map, &Map::destroyId>(env, cls, id, destroyRel);
}
// A null source is the library's own answer (3165); the receiver stays as it was.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_copy(JNIEnv* env, jobject self, jobject src) {
    return qmdjni::zqrc<Map, &Map::copy>(env, self, nullable(src));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_validate(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Map, &Map::validate>(env, self);
}

// --- fields ---
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDMap_getBVName(JNIEnv* env, jobject self) {
    return qmdjni::text<Map, &Map::getBVName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setBVName(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<Map, &Map::setBVName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDMap_getTransName(JNIEnv* env, jobject self) {
    return qmdjni::text<Map, &Map::getTransName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setTransName(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<Map, &Map::setTransName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDMap_getIAttrCRELName(JNIEnv* env, jobject self) {
    return qmdjni::text<Map, &Map::getIAttrCRELName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setIAttrCRELName(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<Map, &Map::setIAttrCRELName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDMap_getExpression(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<Map, &Map::getExpression>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setExpression(JNIEnv* env, jobject self, jstring expression) {
    return qmdjni::zqrc<Map, &Map::setExpression>(env, self, expression);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDMap_getTypeOfMap(JNIEnv* env, jobject self) {
    return qmdjni::value<Map, &Map::getTypeOfMap>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setTypeOfMap(JNIEnv* env, jobject self, jint type) {
    return qmdjni::zqrc<Map, &Map::setTypeOfMap>(env, self, type);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDMap_typeOfMapToString(JNIEnv* env, jclass cls, jint type) {
    return qmdjni::text<Map, &Map::typeOfMapToString>(env, cls, type);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDMap_typeOfMapFromString(JNIEnv* env, jclass cls, jstring text) {
    return qmdjni::value<Map, &Map::typeOfMapFromString>(env, cls, text);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDMap_getSeqNo(JNIEnv* env, jobject self) {
    return qmdjni::value<Map, &Map::getSeqNo>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setSeqNo(JNIEnv* env, jobject self, jint seqNo) {
    return qmdjni::zqrc<Map, &Map::setSeqNo>(env, self, seqNo);
}
// The flags are the library's unsigned 32-bit words, as Java ints.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDMap_getAttr1Flags(JNIEnv* env, jobject self) {
    return qmdjni::value<Map, &Map::getAttr1Flags>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDMap_getAttr2Flags(JNIEnv* env, jobject self) {
    return qmdjni::value<Map, &Map::getAttr2Flags>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setAttr1Flags(JNIEnv* env, jobject self, jint flags) {
    return qmdjni::zqrc<Map, &Map::setAttr1Flags>(env, self, flags);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setAttr2Flags(JNIEnv* env, jobject self, jint flags) {
    return qmdjni::zqrc<Map, &Map::setAttr2Flags>(env, self, flags);
}

// --- relations: the related objects are borrowed from the map's collections ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_getBusinessView(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Map, &Map::getBusinessView>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_getInputAttribute(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Map, &Map::getInputAttribute>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_getOutputAttribute(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Map, &Map::getOutputAttribute>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setInputAttribute(JNIEnv* env, jobject self, jobject column) {
    return qmdjni::zqrc<Map, &Map::setInputAttribute>(env, self, nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setOutputAttribute(JNIEnv* env, jobject self, jobject column) {
    return qmdjni::zqrc<Map, &Map::setOutputAttribute>(env, self, nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_removeInputAttribute(JNIEnv* env, jobject self, jobject column) {
    return qmdjni::zqrc<Map, &Map::removeInputAttribute>(env, self, nullable(column));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_removeOutputAttribute(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Map, &Map::removeOutputAttribute>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_setCorrelationName(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Map, &Map::setCorrelationName>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_removeCorrelationName(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Map, &Map::removeCorrelationName>(env, self);
}
// An owning copy of the id: later changes of the map do not reach it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_getCorrelationObjectId(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::copy<Map, &Map::getCorrelationObjectId>(env, self, rc);
}

// --- listings: each loads the first map into the receiver, listNext the next ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listFirstSeqOrder(JNIEnv* env, jobject self, jobject step) {
    return qmdjni::zqrc<Map, &Map::listFirstSeqOrder>(env, self, nullable(step));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listFirstBVDR(JNIEnv* env, jobject self, jobject step,
                                                                jobject table) {
    return qmdjni::zqrc<Map, &Map::listFirstBVDR>(env, self, nullable(step), nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listFirstInputAttr(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Map, &Map::listFirstInputAttr>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listFirstOutputAttr(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Map, &Map::listFirstOutputAttr>(env, self, id);
}
// A null Vector passes no list (the library's 3104); an element that is no
// live QMDMap refuses the call before the library runs.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listFirstOtherBVMaps(JNIEnv* env, jobject self, jobject maps) {
    return qmdjni::zqrc<Map, &Map::listFirstOtherBVMaps>(env, self, maps);
}
// The library loads the input and output columns into the two wrappers' objects.
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDMap_listFirstSeqOrderInfo__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDAttribute_2Lkvt_1zq_1qmd_QMDAttribute_2(
    JNIEnv* env, jobject self, jobject step, jobject input, jobject output) {
    return qmdjni::zqrc<Map, firstInfo>(env, self, nullable(step), input, output);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDMap_listFirstSeqOrderInfo__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDDIRId_2Lkvt_1zq_1qmd_QMDAttribute_2Lkvt_1zq_1qmd_QMDAttribute_2(
    JNIEnv* env, jobject self, jobject step, jobject correlationId, jobject input, jobject output) {
    return qmdjni::zqrc<Map, firstInfoOfCorrelation>(env, self, nullable(step), correlationId, input, output);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDMap_listNextSeqOrderInfo__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDAttribute_2Lkvt_1zq_1qmd_QMDAttribute_2(
    JNIEnv* env, jobject self, jobject step, jobject input, jobject output) {
    return qmdjni::zqrc<Map, nextInfo>(env, self, nullable(step), input, output);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDMap_listNextSeqOrderInfo__Lkvt_1zq_1qmd_QMDBusinessView_2Lkvt_1zq_1qmd_QMDDIRId_2Lkvt_1zq_1qmd_QMDAttribute_2Lkvt_1zq_1qmd_QMDAttribute_2(
    JNIEnv* env, jobject self, jobject step, jobject correlationId, jobject input, jobject output) {
    return qmdjni::zqrc<Map, nextInfoOfCorrelation>(env, self, nullable(step), correlationId, input, output);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Map, &Map::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_retrieveBVOutputAttr(JNIEnv* env, jobject self, jobject step,
                                                                       jobject column) {
    return qmdjni::zqrc<Map, &Map::retrieveBVOutputAttr>(env, self, nullable(step), nullable(column));
}

// --- upkeep ---
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_removeTargetMapsBVDR(JNIEnv* env, jclass cls, jobject step,
                                                                       jobject table, jobject maps) {
    return qmdjni::zqrc<Map, &Map::removeTargetMapsBVDR>(env, cls, nullable(step), nullable(table), maps);
}
// The ids come as texts, appended as new strings after what the Vectors
// held; a null Vector passes no list (the library's 3104), an object that
// is no Vector refuses the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDMap_getMapIdsCorrelationIds(JNIEnv* env, jclass cls, jobject stepId,
                                                                          jobject mapIds, jobject correlationIds) {
    return qmdjni::zqrc<Map, &Map::getMapIdsCorrelationIds>(env, cls, stepId, qmdjni::appending(mapIds),
                                                            qmdjni::appending(correlationIds));
}

}  // extern "C"
