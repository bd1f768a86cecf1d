// The natives of kvt_zq_qmd.QMDDataTypeConversion, QMDFindAttributeKVT,
// QMDFindObject and QMDFindIterator: the library's built-in type tables and
// its find cache. The two singletons are handed out borrowed ("flags" 0),
// the same handle on every call; a getInstance that throws gives null, and
// the next call builds again. Rows come out as owning copies, also when the
// library reports no row (its code in rc). A listing's place is the
// iterator the GUI passes.
#include "kinds.h"
#include "kvt_zq_qmd_QMDDataTypeConversion.h"
#include "kvt_zq_qmd_QMDFindAttributeKVT.h"
#include "kvt_zq_qmd_QMDFindIterator.h"
#include "kvt_zq_qmd_QMDFindObject.h"
#include "valueclasses.h"

namespace {

using qmdjni::FindPosition;

// The cache's listings keep their place in the position's list index.
constexpr auto firstByAttribute = [](const ZQSTRING& qmdClass, FindPosition& at, ZQRC& rc) {
    // The native receives the whole position object, but the library's listing wants only its
    // index, so this adapter picks that field out. The other three listings do the same.
    return FindObject::listFirstByAttribute(qmdClass, at.listIndex, rc);
};
constexpr auto nextByAttribute = [](const ZQSTRING& qmdClass, FindPosition& at, ZQRC& rc) {
    // The class name is passed again on each step, since the adapter hands on nothing but the
    // index; a caller must repeat the name it started with.
    return FindObject::listNextByAttribute(qmdClass, at.listIndex, rc);
};
constexpr auto firstByLogOper = [](FindPosition& at, ZQRC& rc) {
    // This listing uses the same index field as the listing by attribute. Two listings that run at
    // the same time therefore need two iterators, or each would overwrite the other's place.
    return FindObject::listFirstByLogOper(at.listIndex, rc);
};
constexpr auto nextByLogOper = [](FindPosition& at, ZQRC& rc) {
    return FindObject::listNextByLogOper(at.listIndex, rc);
};
// The helper behind the setter native needs something callable, so the plain assignment is wrapped
// in a lambda. The cast turns Java's int into the library's iterator type, with no check that the
// index lies within a list.
constexpr auto setListIndex = [](FindPosition& at, jint index) { at.listIndex = static_cast<findIterator>(index); };
// Only the two range limit natives at the end use this field; the four listing adapters above pass
// on the index alone.
constexpr auto setRangeLimit = [](FindPosition& at, jint limit) { at.rangeLimit = limit; };

}  // namespace

extern "C" {

// An object made through this call belongs to its wrapper and is released by peerFinalize, unlike
// the shared one from getInstance.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<DataTypeConversion>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<DataTypeConversion>(env, self);
}
// A static native: it gets the class and not an object, so there is no peer to look up. The
// wrapper it returns does not own the instance, so finalizing that wrapper must leave the instance
// alive for the others that share it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_getInstance(JNIEnv* env, jclass cls) {
    return qmdjni::borrowed<DataTypeConversion, &DataTypeConversion::getInstance>(env, cls);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_createKVTTable(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataTypeConversion, &DataTypeConversion::createKVTTable>(env, self);
}
// The conversions are static as well and need no instance from Java. The arguments keep the order
// of the Java declaration, and the length stays a jlong up to the binding helper.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_convertToNative(
    JNIEnv* env, jclass cls, jstring inputODBCType, jint nativeDataBase, jlong inputODBCLen, jboolean inputODBCisText) {
    return qmdjni::text<DataTypeConversion, &DataTypeConversion::convertToNative>(
        env, cls, inputODBCType, nativeDataBase, inputODBCLen, inputODBCisText);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_convertToODBC(
    JNIEnv* env, jclass cls, jstring inputNativeType, jint nativeDataBase) {
    return qmdjni::text<DataTypeConversion, &DataTypeConversion::convertToODBC>(
        env, cls, inputNativeType, nativeDataBase);
}
// The copy belongs to the returned wrapper, so it must be freed like any other owned object. A
// caller has to look at rc to learn whether a row was found, because a non-null result does not
// prove it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_getNativeTypeSpecs(
    JNIEnv* env, jclass cls, jstring searchNativeType, jint nativeDataBase, jobject rc) {
    return qmdjni::copy<DataTypeConversion, &DataTypeConversion::getNativeTypeSpecs>(
        env, cls, searchNativeType, nativeDataBase, rc);
}
// Precision and scale are both jint, and three of the arguments are strings, so a swapped pair
// would still compile. The order here has to follow the library's parameter list exactly.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_getPrecisionScale(
    JNIEnv* env, jclass cls, jstring text1, jstring text2, jint precision, jint scale, jstring nativeType,
    jint nativeDataBase, jobject rc) {
    return qmdjni::copy<DataTypeConversion, &DataTypeConversion::getPrecisionScale>(
        env, cls, text1, text2, precision, scale, nativeType, nativeDataBase, rc);
}
// Unlike the find listings below, this one has no rc argument, and the index goes to the library
// member without an adapter. The database number chooses the list and is passed again on each next
// call.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_listFirstNativeType(
    JNIEnv* env, jclass cls, jint nativeDataBase, jobject index) {
    return qmdjni::text<DataTypeConversion, &DataTypeConversion::listFirstNativeType>(env, cls, nativeDataBase, index);
}
// Takes the index object that the first call was given; a fresh one would not carry the place
// reached so far.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataTypeConversion_listNextNativeType(
    JNIEnv* env, jclass cls, jint nativeDataBase, jobject index) {
    return qmdjni::text<DataTypeConversion, &DataTypeConversion::listNextNativeType>(env, cls, nativeDataBase, index);
}

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<FindAttributeKVT>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<FindAttributeKVT>(env, self);
}
// The library's result code comes back as an object and not as an exception, so a caller must look
// at it to notice a failure. The same holds for the other natives of this class that return a
// jobject.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::update>(env, self);
}
// The key is the class first and the name second, the reverse of getFindInformation further down.
// Both are strings, so the compiler does not catch a mix-up.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_retrieve(
    JNIEnv* env, jobject self, jstring qmdClass, jstring name) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::retrieve>(env, self, qmdClass, name);
}
// The id arrives as a Java wrapper object, not as text; the binding helper turns it into the
// argument that the member takes.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::retrieveId>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_retrieveLogOperator(
    JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::retrieveLogOperator>(env, self, name);
}
// No iterator is passed to this listing or to the two below. They work on the wrapper's own
// object, so listNext has to be called on the same wrapper.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_listFirstByAttribute(
    JNIEnv* env, jobject self, jstring qmdClass) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::listFirstByAttribute>(env, self, qmdClass);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_listFirstByLogOper(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::listFirstByLogOper>(env, self);
}
// The three ways to start a listing share this one step, which takes no argument to tell them
// apart. Starting another listing on the same wrapper before the first is done would mix the two.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::listNext>(env, self);
}
// The setters return a result code as well, so a refused value shows only in that object. They
// work on the object in memory; create and update are separate calls.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setColumnName(
    JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setColumnName>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setQMDClass(
    JNIEnv* env, jobject self, jstring text) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setQMDClass>(env, self, text);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setFindIdentifier(
    JNIEnv* env, jobject self, jint identifier) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setFindIdentifier>(env, self, identifier);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setOrderNo(JNIEnv* env, jobject self, jint number) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setOrderNo>(env, self, number);
}
// The flag crosses as a jboolean in both directions, here and for the quotes, and the getters
// below give it back as a plain value without a result code.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setLogicalOper(
    JNIEnv* env, jobject self, jboolean flag) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setLogicalOper>(env, self, flag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_setQuotes(
    JNIEnv* env, jobject self, jboolean flag) {
    return qmdjni::zqrc<FindAttributeKVT, &FindAttributeKVT::setQuotes>(env, self, flag);
}
// The getters return text or plain values with no result code, so they cannot tell a row that was
// loaded from an object that was never filled.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getColumnName(JNIEnv* env, jobject self) {
    return qmdjni::text<FindAttributeKVT, &FindAttributeKVT::getColumnName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getQMDClass(JNIEnv* env, jobject self) {
    return qmdjni::text<FindAttributeKVT, &FindAttributeKVT::getQMDClass>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getFindIdentifier(JNIEnv* env, jobject self) {
    return qmdjni::value<FindAttributeKVT, &FindAttributeKVT::getFindIdentifier>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getOrderNo(JNIEnv* env, jobject self) {
    return qmdjni::value<FindAttributeKVT, &FindAttributeKVT::getOrderNo>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getLogicalOper(JNIEnv* env, jobject self) {
    return qmdjni::value<FindAttributeKVT, &FindAttributeKVT::getLogicalOper>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDFindAttributeKVT_getQuotes(JNIEnv* env, jobject self) {
    return qmdjni::value<FindAttributeKVT, &FindAttributeKVT::getQuotes>(env, self);
}

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindObject_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<FindObject>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindObject_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<FindObject>(env, self);
}
// Borrowed like the type conversion singleton, but this one also reports through rc, so a caller
// that gets null can look there for a code.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindObject_getInstance(JNIEnv* env, jclass cls, jobject rc) {
    return qmdjni::borrowed<FindObject, &FindObject::getInstance>(env, cls, rc);
}
// The attribute name comes before the class here, while retrieve of QMDFindAttributeKVT takes the
// class first. The result is an owned copy, so changing it through its wrapper does not change the
// cache.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDFindObject_getFindInformation(
    JNIEnv* env, jclass cls, jstring attributeName, jstring qmdClass, jobject rc) {
    return qmdjni::copy<FindObject, &FindObject::getFindInformation>(env, cls, attributeName, qmdClass, rc);
}
// Static, so the place in the listing is kept solely in the iterator object that Java passes as
// index. The adapter is named in place of the library member because the member does not take a
// whole FindPosition.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindObject_listFirstByAttribute(
    JNIEnv* env, jclass cls, jstring qmdClass, jobject index, jobject rc) {
    return qmdjni::text<FindObject, firstByAttribute>(env, cls, qmdClass, index, rc);
}
// Expects the iterator that the first call used, and the same class name, to go on from the place
// reached.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindObject_listNextByAttribute(
    JNIEnv* env, jclass cls, jstring qmdClass, jobject index, jobject rc) {
    return qmdjni::text<FindObject, nextByAttribute>(env, cls, qmdClass, index, rc);
}
// Takes no class name, in contrast to the listing by attribute; apart from that the iterator and
// rc work in the same way.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindObject_listFirstByLogOper(
    JNIEnv* env, jclass cls, jobject index, jobject rc) {
    return qmdjni::text<FindObject, firstByLogOper>(env, cls, index, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDFindObject_listNextByLogOper(
    JNIEnv* env, jclass cls, jobject index, jobject rc) {
    return qmdjni::text<FindObject, nextByLogOper>(env, cls, index, rc);
}

// The native object behind a QMDFindIterator is a FindPosition, not the library's findIterator,
// which is only the type of its index. The other natives of this class must name the same type, or
// they would misread the peer.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<FindPosition>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<FindPosition>(env, self);
}
// The helper is given a pointer to a data member here, not to a function, so it reads the field
// directly.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_getListIndex(JNIEnv* env, jobject self) {
    return qmdjni::value<FindPosition, &FindPosition::listIndex>(env, self);
}
// Java can move the place of a listing with this call, and the next step of that listing then
// starts from the index set here.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_setListIndex(JNIEnv* env, jobject self, jint index) {
    qmdjni::call<FindPosition, setListIndex>(env, self, index);
}
// The lower-case "l" in the name must stay, because the JVM finds a native by the exact spelling
// of its Java method; the C++ field is spelled rangeLimit.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_getRangelimit(JNIEnv* env, jobject self) {
    return qmdjni::value<FindPosition, &FindPosition::rangeLimit>(env, self);
}
// Stores the limit as given, negative values included, and returns nothing to the caller.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDFindIterator_setRangelimit(JNIEnv* env, jobject self, jint limit) {
    qmdjni::call<FindPosition, setRangeLimit>(env, self, limit);
}

}  // extern "C"
