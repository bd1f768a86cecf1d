// The natives of kvt_zq_qmd.QMDDIRBase: any metadata object through the
// persistence base (a receiver of any bound metadata class serves), and the
// base's class-level members.
//
// The cursor argument of the SQL natives is an int that the natives do not
// read: a statement runs on the process's control connection, the one
// QMDApp.doDatabaseLogon opened (without a log-on, what the unconnected
// connection answers: 2007, no statement can be had); a select keeps its
// own statement (boundrows.h).
#include "DIRBase.h"
#include "RelationCollectionBase.h"
#include "boundrows.h"
#include "controlsql.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDIRBase.h"

namespace {

using qmdjni::BoundInsert;
using qmdjni::BoundSelect;

// Every collection is registered with its owner from its construction:
// registering it again, with its owner or with another object, would join
// two registries' links. So only a collection of the receiver that the
// receiver does not hold is added (one that left it), and nothing else.
constexpr auto addOwnCollection = [](DIRBase& object, RelationCollectionBase* collection) {
    if (collection && collection->getOwner() == &object &&
        object.getCollection(collection->getRelationName(), collection->isReverse()) == nullptr)
        object.addCollection(collection);
};

constexpr auto sqlInsert = [](DIRBase& object, int isNew, BoundInsert& insert, int /*cursor*/) {
    qmd::Statement statement(qmd::controlConnection());
    return object.SQLInsert(isNew, insert.insert, statement);
};
constexpr auto sqlUpdate = [](DIRBase& object, BoundInsert& insert, int /*cursor*/) {
    qmd::Statement statement(qmd::controlConnection());
    return object.SQLUpdate(insert.insert, statement);
};
constexpr auto sqlFetch = [](DIRBase& object, BoundSelect& select, int /*cursor*/, ZQRC& rc) {
    return select.fetch(object, rc);
};
constexpr auto sqlDeleteId = [](const ZQSTRING& table, DIRId& id, int /*cursor*/) {
    qmd::Statement statement(qmd::controlConnection());
    return DIRBase::SQLDeleteId(table, id, statement);
};
constexpr auto sqlSelect = [](BoundSelect& select, int /*cursor*/) { return select.select(); };
constexpr auto sqlSelectId = [](BoundSelect& select, DIRId& id, int /*cursor*/) { return select.selectId(id); };

// A new object of the kind, loaded by id, that the caller owns; none when
// the load failed (rc says why), so that no half-made object reaches Java.
// Its handle carries its own class, so that the natives of that class take it.
constexpr auto retrieveOwned = [](DIRId& id, int kind, ZQRC& rc) -> DIRBase* {
    std::unique_ptr<DIRBase> object(DIRBase::retrieveIdBase(id, static_cast<DIRBase::objectType>(kind), rc));
    if (rc != 0 || !qmdjni::putAsOwnClass(object.get())) return nullptr;
    return object.release();
};

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<DIRBase>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<DIRBase>(env, self);
}

JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getName(JNIEnv* env, jobject self) {
    return qmdjni::text<DIRBase, &DIRBase::getName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_setName(JNIEnv* env, jobject self, jstring name) {
    return qmdjni::zqrc<DIRBase, &DIRBase::setName>(env, self, name);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getShortDescription(JNIEnv* env, jobject self) {
    return qmdjni::text<DIRBase, &DIRBase::getShortDescription>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_setShortDescription(JNIEnv* env, jobject self,
                                                                         jstring text) {
    return qmdjni::zqrc<DIRBase, &DIRBase::setShortDescription>(env, self, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getLongDescription(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<DIRBase, &DIRBase::getLongDescription>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_setLongDescription(JNIEnv* env, jobject self, jstring text) {
    qmdjni::call<DIRBase, &DIRBase::setLongDescription>(env, self, text);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getUpdateId(JNIEnv* env, jobject self) {
    return qmdjni::text<DIRBase, &DIRBase::getUpdatedBy>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getUpdateTs(JNIEnv* env, jobject self) {
    return qmdjni::copy<DIRBase, &DIRBase::getUpdateTs>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getDIRId(JNIEnv* env, jobject self) {
    return qmdjni::copy<DIRBase, &DIRBase::getDIRId>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getType(JNIEnv* env, jobject self) {
    return qmdjni::value<DIRBase, &DIRBase::getType>(env, self);
}
// false also for an object neither inserted nor read, of which the library
// throws: the barrier keeps the throw from the virtual machine.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_isCreated(JNIEnv* env, jobject self) {
    return qmdjni::value<DIRBase, &DIRBase::isCreated>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getDefaultName(JNIEnv* env, jobject self, jobject rc,
                                                                    jboolean srcFlag, jboolean copyFlag) {
    return qmdjni::text<DIRBase, &DIRBase::getDefaultName>(env, self, rc, srcFlag, copyFlag);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getCollection(JNIEnv* env, jobject self, jstring name,
                                                                   jboolean reverseParm) {
    return qmdjni::borrowed<DIRBase, &DIRBase::getCollection>(env, self, name, reverseParm);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_addCollection(JNIEnv* env, jobject self, jobject collection) {
    qmdjni::call<DIRBase, addOwnCollection>(env, self, qmdjni::nullable(collection));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_destroyRelations(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<DIRBase, &DIRBase::destroyRelations>(env, self, id);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLInsert(JNIEnv* env, jobject self, jboolean isNew,
                                                               jobject insert, jint cursor) {
    return qmdjni::zqrc<DIRBase, sqlInsert>(env, self, isNew, insert, cursor);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLUpdate(JNIEnv* env, jobject self, jobject insert,
                                                               jint cursor) {
    return qmdjni::zqrc<DIRBase, sqlUpdate>(env, self, insert, cursor);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLFetch(JNIEnv* env, jobject self, jobject select,
                                                               jint cursor, jobject rc) {
    return qmdjni::value<DIRBase, sqlFetch>(env, self, select, cursor, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLDeleteId(JNIEnv* env, jclass cls, jstring table,
                                                                 jobject id, jint cursor) {
    return qmdjni::zqrc<DIRBase, sqlDeleteId>(env, cls, table, id, cursor);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelect(JNIEnv* env, jclass cls, jobject select,
                                                               jint cursor) {
    return qmdjni::zqrc<DIRBase, sqlSelect>(env, cls, select, cursor);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_SQLSelectId(JNIEnv* env, jclass cls, jobject select,
                                                                 jobject id, jint cursor) {
    return qmdjni::zqrc<DIRBase, sqlSelectId>(env, cls, select, id, cursor);
}

// The object is the caller's: an owning wrapper, which its peerFinalize frees.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_retrieveIdBase(JNIEnv* env, jclass cls, jobject id,
                                                                    jint type, jobject rc) {
    return qmdjni::owned<DIRBase, retrieveOwned>(env, cls, id, type, rc);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_isNotFound(JNIEnv* env, jclass cls, jobject rc) {
    return qmdjni::value<DIRBase, &DIRBase::isNotFound>(env, cls, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_objectTypeToString(JNIEnv* env, jclass cls, jint type) {
    return qmdjni::text<DIRBase, &DIRBase::objectTypeToString>(env, cls, type);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_objectTypeFromString(JNIEnv* env, jclass cls, jstring text) {
    return qmdjni::value<DIRBase, &DIRBase::objectTypeFromString>(env, cls, text);
}
// 0 for an index outside the table.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDIRBase_getInstCounter(JNIEnv* env, jclass cls, jint index) {
    return qmdjni::value<DIRBase, &DIRBase::getInstCounter>(env, cls, index);
}

}  // extern "C"
