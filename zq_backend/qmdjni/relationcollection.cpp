// The natives of kvt_zq_qmd.QMDRelationCollectionBase and
// QMDRelationElement: the related objects of one owner under one relation
// name and direction. A collection or element the GUI constructs is its
// own; the elements and objects a collection hands out are borrowed, and
// the library retires their handles when it frees them (with the
// collection, or when a load drops them), so their wrappers go stale rather
// than reach freed memory. An element's id comes out as an owning copy.
#include "DIRBase.h"
#include "DIRId.h"
#include "RelationCollectionBase.h"
#include "RelationElement.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDRelationCollectionBase.h"
#include "kvt_zq_qmd_QMDRelationElement.h"

namespace {

// A collection of the owner, registered with it (a null name is "").
constexpr auto collectionOf = [](DIRBase* owner, const ZQSTRING& name, int reverse, DIRBase::objectType targetType,
                                 int singleTarget) {
    // Returned as an unnamed value, so the collection is built directly in the object that the
    // caller initialises. That matters because it registers with its owner: a temporary that
    // registered and then went away would leave the owner with the wrong address.
    return RelationCollectionBase(owner, name, reverse, targetType, singleTarget);
};
// The id is a reference, so this form needs an id object, while the parent is a pointer.
constexpr auto elementOfId = [](const DIRId& id, RelationCollectionBase* parent) {
    return RelationElement(id, parent);
};
// Builds an element from a related object instead of its id. Both arguments are pointers, and the
// native that uses this lets both be null.
constexpr auto elementOfTarget = [](DIRBase* target, RelationCollectionBase* parent) {
    return RelationElement(target, parent);
};
// Reads back the direction that collectionOf passed in as reverse.
constexpr auto reverseFlag = [](RelationCollectionBase& c) { return c.isReverse(); };

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerInitialize(
    JNIEnv* env, jobject self, jobject s, jstring name, jboolean reverse, jint tType, jboolean uFlag) {
    // The arguments line up with collectionOf by position: s is the owner, tType the target type
    // and uFlag the singleTarget flag. The two Java booleans arrive there as int, so true is 1 and
    // false is 0.
    qmdjni::peerInitialize<RelationCollectionBase, collectionOf>(env, self, s, name, reverse, tType, uFlag);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_peerFinalize(JNIEnv* env, jobject self) {
    // Frees a collection the GUI constructed, and with it the elements it handed out, so wrappers
    // of those are not to be used afterwards.
    qmdjni::peerFinalize<RelationCollectionBase>(env, self);
}
// A load may drop elements that were handed out before it, so element wrappers should be fetched
// again afterwards.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_load(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::load>(env, self);
}
// Returns nothing to Java, unlike load, which gives back the library's code.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_unload(JNIEnv* env, jobject self) {
    qmdjni::call<RelationCollectionBase, &RelationCollectionBase::unload>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_dump(JNIEnv* env, jobject self) {
    qmdjni::call<RelationCollectionBase, &RelationCollectionBase::dump>(env, self);
}
// The count is the result and the failure goes into rc, so a count means something only once rc
// has been looked at.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_entries(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<RelationCollectionBase, &RelationCollectionBase::entries>(env, self, rc);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_containsId(
    JNIEnv* env, jobject self, jobject id, jobject rc) {
    return qmdjni::value<RelationCollectionBase, &RelationCollectionBase::containsId>(env, self, id, rc);
}
// Takes no rc, unlike the first and next natives below, so the returned reference is all that the
// caller gets to judge by.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getElement(
    JNIEnv* env, jobject self, jobject id) {
    return qmdjni::borrowed<RelationCollectionBase, &RelationCollectionBase::getElement>(env, self, id);
}
// The position of the walk is kept in the collection, as getNextElement takes none. Two walks that
// alternate on one collection would therefore disturb each other.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstElement(
    JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<RelationCollectionBase, &RelationCollectionBase::getFirstElement>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getNextElement(
    JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<RelationCollectionBase, &RelationCollectionBase::getNextElement>(env, self, rc);
}
// Walks the related objects themselves, where getFirstElement yields the elements that stand for
// them. These wrappers are borrowed too.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getFirstBase(
    JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<RelationCollectionBase, &RelationCollectionBase::getFirstBase>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getNextBase(
    JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<RelationCollectionBase, &RelationCollectionBase::getNextBase>(env, self, rc);
}
// The target may be null and then reaches the library as none. addDB and addLocal take the same
// arguments but call separate library methods, so the three are not interchangeable.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_add(
    JNIEnv* env, jobject self, jobject target, jboolean relationOwnedFlag) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::add>(
        env, self, qmdjni::nullable(target), relationOwnedFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_addDB(
    JNIEnv* env, jobject self, jobject target, jboolean relationOwnedFlag) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::addDB>(
        env, self, qmdjni::nullable(target), relationOwnedFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_addLocal(
    JNIEnv* env, jobject self, jobject target, jboolean relationOwnedFlag) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::addLocal>(
        env, self, qmdjni::nullable(target), relationOwnedFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroy(
    JNIEnv* env, jobject self, jobject target) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::destroy>(env, self, qmdjni::nullable(target));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroyDB(
    JNIEnv* env, jobject self, jobject target) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::destroyDB>(
        env, self, qmdjni::nullable(target));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroyLocal(
    JNIEnv* env, jobject self, jobject target) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::destroyLocal>(
        env, self, qmdjni::nullable(target));
}
// The target is passed without nullable, so a target object is expected here, while the three
// destroy natives above also accept none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_destroyDBAll(
    JNIEnv* env, jobject self, jobject target) {
    return qmdjni::zqrc<RelationCollectionBase, &RelationCollectionBase::destroyDBAll>(env, self, target);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getReverseFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<RelationCollectionBase, reverseFlag>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDRelationCollectionBase_getRelationName(JNIEnv* env, jobject self) {
    return qmdjni::text<RelationCollectionBase, &RelationCollectionBase::getRelationName>(env, self);
}

// The two underscores after the method name begin the argument signature that JNI requires when
// native methods are overloaded; nothing follows them here because this form takes no arguments.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<RelationElement>(env, self);
}
// In the signature part "L" opens a class name and "_2" stands for the semicolon that ends it.
// Changing a parameter's Java type therefore changes this symbol too.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRId_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
    
    JNIEnv* env, jobject self, jobject idParm, jobject parentParm) {
    // Neither argument is wrapped in nullable, in contrast to the form below that takes a target.
    qmdjni::peerInitialize<RelationElement, elementOfId>(env, self, idParm, parentParm);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_peerInitialize__Lkvt_1zq_1qmd_QMDDIRBase_2Lkvt_1zq_1qmd_QMDRelationCollectionBase_2(
    
    JNIEnv* env, jobject self, jobject target, jobject parentParm) {
    qmdjni::peerInitialize<RelationElement, elementOfTarget>(
        env, self, qmdjni::nullable(target), qmdjni::nullable(parentParm));
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<RelationElement>(env, self);
}
// The Java side gets an id of its own, which stays usable after the element is gone; getValue
// below gives a borrowed object that does not.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_getId(JNIEnv* env, jobject self) {
    return qmdjni::copy<RelationElement, &RelationElement::getId>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_getValue(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<RelationElement, &RelationElement::getValue>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDRelationElement_setSymmetricNull(JNIEnv* env, jobject self) {
    qmdjni::call<RelationElement, &RelationElement::setSymmetricNull>(env, self);
}

}  // extern "C"
