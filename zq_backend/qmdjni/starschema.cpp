// The natives of kvt_zq_qmd.QMDStarSchema: a star schema's life cycle and
// listings (the receiver is the cursor), its tables, join conditions and
// source or target (relation rows written at once, borrowed wrappers read
// back), and its layout bytes.
#include "AttributeLink.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "StarSchema.h"
#include "graphicsdata.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDStarSchema.h"

extern "C" {

// The Java object and the C++ class are tied together only by the template argument. A jobject
// carries no C++ type, so the compiler cannot notice if one native of this class names another
// class than StarSchema.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<StarSchema>(env, self);
}
// Counterpart of peerInitialize and meant as the last native call on the object. It must name the
// same class, since the release has to fit what was set up there.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<StarSchema>(env, self);
}
// The member to run is a template argument, fixed at compile time, and isNew is handed on as it
// came. The body tests nothing itself: the member's ZQRC goes back as the returned object, so a
// failed create shows only to a caller that looks at it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_create(JNIEnv* env, jobject self, jboolean isNew) {
    return qmdjni::zqrc<StarSchema, &StarSchema::create>(env, self, isNew);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<StarSchema, &StarSchema::update>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_retrieve(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<StarSchema, &StarSchema::retrieve>(env, self, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<StarSchema, &StarSchema::retrieveId>(env, self, id);
}
// Static in Java, so JNI passes the class where the other natives get the object. The schema to
// destroy is named by id alone, and no loaded QMDStarSchema is needed for the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_destroyId(JNIEnv* env, jclass cls, jobject id,
                                                                   jboolean withRelations) {
    return qmdjni::zqrc<StarSchema, &StarSchema::destroyId>(env, cls, id, withRelations);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_isInUse(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<StarSchema, &StarSchema::isInUse>(env, self);
}

// A listing belongs to the object it was started on, so two listings that run side by side need
// two QMDStarSchema objects.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_listFirst(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<StarSchema, &StarSchema::listFirst>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_listFirstOneDatabase(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<StarSchema, &StarSchema::listFirstOneDatabase>(env, self);
}
// The id is passed without qmdjni::nullable. The rule that a null reaches the library is stated
// for the wrapped arguments of the relation natives, so do not count on it for this one.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_listFirstByDR(JNIEnv* env, jobject self, jobject tableId) {
    return qmdjni::zqrc<StarSchema, &StarSchema::listFirstByDR>(env, self, tableId);
}
// Takes no filter of its own: the start that ran before on the same object decides what is listed.
// Call it on that object and after one of the listFirst natives.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<StarSchema, &StarSchema::listNext>(env, self);
}

// Relation rows. A null object reaches the library, which answers for it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_addInformationResource(JNIEnv* env, jobject self,
                                                                                jobject definition) {
    // The nullable wrapper is what lets a Java null through to the member. Keep it on all six add
    // and remove natives, or a null would be treated differently from one relation to the next.
    return qmdjni::zqrc<StarSchema, &StarSchema::addInformationResource>(env, self, qmdjni::nullable(definition));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_removeInformationResource(JNIEnv* env, jobject self,
                                                                                   jobject definition) {
    return qmdjni::zqrc<StarSchema, &StarSchema::removeInformationResource>(env, self,
                                                                           qmdjni::nullable(definition));
}
// Java passes the table object itself, not its id as listFirstByDR does. The member pointer fixes
// the C++ parameter type, while the jobject has none, so only the Java declaration keeps an object
// of a wrong class out.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_addDataResource(JNIEnv* env, jobject self, jobject table) {
    return qmdjni::zqrc<StarSchema, &StarSchema::addDataResource>(env, self, qmdjni::nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_removeDataResource(JNIEnv* env, jobject self,
                                                                            jobject table) {
    return qmdjni::zqrc<StarSchema, &StarSchema::removeDataResource>(env, self, qmdjni::nullable(table));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_addAttributeLink(JNIEnv* env, jobject self, jobject link) {
    return qmdjni::zqrc<StarSchema, &StarSchema::addAttributeLink>(env, self, qmdjni::nullable(link));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_removeAttributeLink(JNIEnv* env, jobject self,
                                                                             jobject link) {
    return qmdjni::zqrc<StarSchema, &StarSchema::removeAttributeLink>(env, self, qmdjni::nullable(link));
}

// A setter with a result: the returned object tells whether the library took the text, so the
// value should not be assumed set before it is looked at.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_setContact(JNIEnv* env, jobject self, jstring contact) {
    return qmdjni::zqrc<StarSchema, &StarSchema::setContact>(env, self, contact);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_setHostDatabaseName(JNIEnv* env, jobject self,
                                                                             jstring name) {
    return qmdjni::zqrc<StarSchema, &StarSchema::setHostDatabaseName>(env, self, name);
}
// There is no rc parameter here, so the text is all that the caller gets back.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getContact(JNIEnv* env, jobject self) {
    return qmdjni::text<StarSchema, &StarSchema::getContact>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getHostDatabaseName(JNIEnv* env, jobject self) {
    return qmdjni::text<StarSchema, &StarSchema::getHostDatabaseName>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<StarSchema, &StarSchema::isValid>(env, self);
}
// The numbers as the library gives them, also when rc reports a failure.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getDRCount(JNIEnv* env, jobject self, jobject rc) {
    // The return slot is taken by the number, so the ZQRC travels through the caller's rc object.
    // Look at rc first: a returned 0 does not by itself tell an empty schema from a failed count.
    return qmdjni::value<StarSchema, &StarSchema::getDRCount>(env, self, rc);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getGraphicsDataLength(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<StarSchema, &StarSchema::getGraphicsDataLength>(env, self, rc);
}
// The length, then the bytes: null when either read fails, an empty array
// for none; before a store, the copy that setGraphicsData left.
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getGraphicsData(JNIEnv* env, jobject self, jobject rc) {
    // The second template argument is a function template and not a StarSchema member, because the
    // answer is put together from two reads. Both places must name the same class.
    return qmdjni::byteArray<StarSchema, qmdjni::graphicsBytes<StarSchema>>(env, self, rc);
}
// Nothing is kept for a length outside 0 .. the array's length.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_setGraphicsData(JNIEnv* env, jobject self, jint length,
                                                                         jbyteArray data) {
    // Java gives the length first, but bytes takes the array first. With a 10-byte array, lengths
    // 0 to 10 are in range, so 4 is valid for a partly filled array, while -1 and 11 are not.
    return qmdjni::zqrc<StarSchema, qmdjni::setGraphicsBytes<StarSchema>>(env, self, qmdjni::bytes(data, length));
}

// Borrowed from the schema's collections; null for none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getInformationResource(JNIEnv* env, jobject self,
                                                                                jobject rc) {
    // The schema stays the owner of the object behind the returned wrapper, so how long it can be
    // used depends on the schema and its collections, not on the wrapper.
    return qmdjni::borrowed<StarSchema, &StarSchema::getInformationResource>(env, self, rc);
}
// Uses relations and not borrowed because the member yields a list instead of a single object. As
// with the count, the status comes through rc.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getDataResourceList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::relations<StarSchema, &StarSchema::getDataResourceList>(env, self, rc);
}
// Same path as the table list, for the join conditions. A link object read here is the kind of
// argument that removeAttributeLink takes.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDStarSchema_getAttributeLinkList(JNIEnv* env, jobject self,
                                                                              jobject rc) {
    return qmdjni::relations<StarSchema, &StarSchema::getAttributeLinkList>(env, self, rc);
}

}  // extern "C"
