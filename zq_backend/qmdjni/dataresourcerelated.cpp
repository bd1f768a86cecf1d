// The natives of kvt_zq_qmd.QMDDataResource that reach what hangs off a
// table: its columns, primary and foreign keys, its owner and steps (all
// borrowed from its collections), the statements generated for it, its
// correlation names in steps, and the warehouse's default names for new
// target tables.
#include <memory>
#include <type_traits>

#include "Attribute.h"
#include "BusinessView.h"
#include "DIRId.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "InformationResource.h"
#include "PrimaryKey.h"
#include "StarSchema.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDataResource.h"

namespace {

// The Vector of a collection that the member returns, walked with a
// record of its own: a failure of the walk ends it without reaching rc.
template <class R>
struct WalkedApart : qmdjni::kind::Neutral<jobject, qmdjni::kind::zero<jobject>> {
    using C = std::remove_pointer_t<std::remove_cvref_t<R>>;
    using T = std::remove_pointer_t<decltype(qmdjni::firstEntry(std::declval<C&>(), std::declval<ZQRC&>()))>;
    template <class F, class O>
    static jobject make(qmdjni::Call& call, F& member, O& outs) {
        auto returned = qmdjni::callMember(call, member);
        outs();
        if (!returned || !returned.get()) return nullptr;
        return qmdjni::relationVector<T>(call.native, returned.get());
    }
};

// The columns by sequence number: a borrowed wrapper per index of the
// table's sorted list, in index order; null for no list.
template <class R>
struct SortedColumns : qmdjni::kind::Neutral<jobject, qmdjni::kind::zero<jobject>> {
    template <class F, class O>
    static jobject make(qmdjni::Call& call, F& member, O& outs) {
        auto returned = qmdjni::callMember(call, member);
        outs();
        if (!returned || !returned.get()) return nullptr;
        const ZQPSORTEDLIST<Attribute>& list = *returned.get();
        JNIEnv* env = call.env();
        qmdjni::LocalRef<> vector(env, qmdjni::newVector(env));
        for (std::size_t i = 0; i < list.entries(); ++i) {
            qmdjni::LocalRef<> wrapper(env, qmdjni::borrowedWrapper(call.native, list[i]));
            if (!wrapper.get()) break;
            qmdjni::addElement(env, vector.get(), wrapper.get());
        }
        return vector.release();
    }
};

template <auto Member, class... J>
jobject walkedApart(qmdjni::Native native, jobject self, J... args) {
    return qmdjni::run<WalkedApart, DataResource, Member>(native, self, args...);
}

// A null Vector adds no columns: the library takes a list, never none.
constexpr auto createColumns = [](DataResource& d, ZQLIST<Attribute*>* columns) {
    ZQLIST<Attribute*> none;
    return d.createAttributes(columns ? columns : &none);
};
// The key relations, read in place.
constexpr auto firstPrimaryKey = [](DataResource& d, ZQRC& rc) -> PrimaryKey* {
    RelationCollection<PrimaryKey>* keys = d.getPrimaryKeyList();
    return keys ? keys->getFirst(rc) : nullptr;
};
constexpr auto foreignKeys = [](DataResource& d) { return d.getForeignKeyList(); };
constexpr auto setCorrelation =
    static_cast<ZQRC (DataResource::*)(BusinessView*, const ZQSTRING&)>(&DataResource::setCorrelationName);
constexpr auto setCorrelationOfId =
    static_cast<ZQRC (DataResource::*)(BusinessView*, const ZQSTRING&, DIRId&)>(&DataResource::setCorrelationName);
constexpr auto destroyStepCorrelations =
    static_cast<ZQRC (DataResource::*)(BusinessView*)>(&DataResource::destroyCorrelations);

// The two Vectors that getCorrelationNameList fills: out-parameters, not
// lists to read (what they hold stays in place, and the call only appends).
struct NamesOut {
    jobject vector;
};
struct IdsOut {
    jobject vector;
};

}  // namespace

namespace qmdjni {

// The library always gets a list of its own to append to; a null Vector is
// left out, and an object that is no Vector refuses the call.
template <class E, class Out>
struct AppendedList {
    ZQLIST<E> list;
    jobject vector;
    AppendedList(Call& call, Out out) : vector(out.vector) {
        if (!call.refused && vector && vectorSize(call.env(), vector) < 0) call.refused = true;
    }
    ZQLIST<E>* get() { return &list; }
};

template <>
struct Arg<NamesOut, ZQLIST<ZQSTRING>*> : AppendedList<ZQSTRING, NamesOut> {
    using AppendedList::AppendedList;
    void finish(Call& call) {
        if (!vector) return;
        for (std::size_t i = 0; i < list.entries(); ++i) {
            LocalRef<jstring> name(call.env(), javaText(call.env(), list.at(i)));
            addElement(call.env(), vector, name.get());
        }
    }
};

// Each id a new owning QMDDIRId of a copy: the table's own ids stay its own.
template <>
struct Arg<IdsOut, ZQLIST<DIRId>*> : AppendedList<DIRId, IdsOut> {
    using AppendedList::AppendedList;
    void finish(Call& call) {
        if (!vector) return;
        for (std::size_t i = 0; i < list.entries(); ++i) {
            auto copy = std::make_unique<DIRId>(list.at(i));
            DIRId* raw = copy.get();
            LocalRef<> id(call.env(), owningWrapper(call.native, std::move(copy), WhenNone::Null));
            if (!id.get()) continue;  // no handle: the copy is freed
            try {
                addElement(call.env(), vector, id.get());
            } catch (...) {
                // Not in the Vector: no Java caller can free it.
                call.native.table.retire(raw);
                delete raw;
                throw;
            }
        }
    }
};

}  // namespace qmdjni

extern "C" {

// Columns.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createAttribute(JNIEnv* env, jobject self,
                                                                          jobject newAttr, jboolean byPassODBC) {
    return qmdjni::zqrc<DataResource, &DataResource::createAttribute>(env, self, qmdjni::nullable(newAttr),
                                                                      byPassODBC);
}
// The list holds the columns in Vector order; an element that is no live
// column refuses the call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createAttributes(JNIEnv* env, jobject self,
                                                                           jobject attList) {
    return qmdjni::zqrc<DataResource, createColumns>(env, self, attList);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_destroyAttributes(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::destroyAttributes>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_retrieveAttribute(JNIEnv* env, jobject self,
                                                                            jstring attrName, jobject newAttr) {
    return qmdjni::zqrc<DataResource, &DataResource::retrieveAttribute>(env, self, attrName,
                                                                        qmdjni::nullable(newAttr));
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getAttributeCount(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getAttributeCount>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getAttributeList(JNIEnv* env, jobject self, jobject rc) {
    return walkedApart<&DataResource::getAttributeList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSortedAttributeList(JNIEnv* env, jobject self,
                                                                                 jobject rc) {
    return qmdjni::run<SortedColumns, DataResource, &DataResource::getSortedAttributeList>(env, self, rc);
}

// Keys.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createPrimaryKey(JNIEnv* env, jobject self,
                                                                           jobject newPrimaryKey) {
    return qmdjni::zqrc<DataResource, &DataResource::createPrimaryKey>(env, self, qmdjni::nullable(newPrimaryKey));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_destroyPrimaryKey(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::destroyPrimaryKey>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createForeignKey(JNIEnv* env, jobject self,
                                                                           jobject newForeignKey,
                                                                           jobject usesPrimaryKey) {
    return qmdjni::zqrc<DataResource, &DataResource::createForeignKey>(env, self, qmdjni::nullable(newForeignKey),
                                                                       qmdjni::nullable(usesPrimaryKey));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_destroyForeignKey(JNIEnv* env, jobject self,
                                                                            jobject oldForeignKey) {
    return qmdjni::zqrc<DataResource, &DataResource::destroyForeignKey>(env, self, qmdjni::nullable(oldForeignKey));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPrimaryKey(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<DataResource, firstPrimaryKey>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getForeignKeyList(JNIEnv* env, jobject self) {
    return qmdjni::relations<DataResource, foreignKeys>(env, self);
}

// The owner and the steps; null, with 3104 in rc, for a table not stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getInformationResource(JNIEnv* env, jobject self,
                                                                                 jobject rc) {
    return qmdjni::borrowed<DataResource, &DataResource::getInformationResource>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBusinessViewOutput(JNIEnv* env, jobject self,
                                                                                jobject rc) {
    return qmdjni::borrowed<DataResource, &DataResource::getBusinessViewOutput>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBusinessViewInputList(JNIEnv* env, jobject self,
                                                                                   jobject rc) {
    return walkedApart<&DataResource::getBusinessViewInputList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBusinessViewOutputList(JNIEnv* env, jobject self,
                                                                                    jobject rc) {
    return walkedApart<&DataResource::getBusinessViewOutputList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getStarSchemaList(JNIEnv* env, jobject self, jobject rc) {
    return walkedApart<&DataResource::getStarSchemaList>(env, self, rc);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getHighestStatus(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::value<DataResource, &DataResource::getHighestStatus>(env, self, rc);
}

// Statements. The CREATE and ALTER texts are the object's long texts
// (128,000 characters at most, an empty one keeping the old), stored by
// the next update or create.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_genUniqueIndexStmt(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::genUniqueIndexStmt>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreateStmt(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<DataResource, &DataResource::getCreateStmt>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_genAutoCreateStmt(JNIEnv* env, jobject self,
                                                                            jobject rc) {
    return qmdjni::text<DataResource, &DataResource::genAutoCreateStmt>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCreateStmt(JNIEnv* env, jobject self, jstring value) {
    qmdjni::call<DataResource, &DataResource::setCreateStmt>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getAlterTableStmt(JNIEnv* env, jobject self,
                                                                            jobject rc) {
    return qmdjni::text<DataResource, &DataResource::getAlterTableStmt>(env, self, rc);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setAlterStmt(JNIEnv* env, jobject self, jstring value) {
    qmdjni::call<DataResource, &DataResource::setAlterStmt>(env, self, value);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_genAlterStmt(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::genAlterStmt>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSQLSelectData(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::text<DataResource, &DataResource::getSQLSelectData>(env, self, rc);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreateJRIndexStatement(JNIEnv* env, jobject self,
                                                                                    jint targetTableType) {
    return qmdjni::text<DataResource, &DataResource::getCreateJRIndexStatement>(env, self, targetTableType);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createJRAttributes(JNIEnv* env, jobject self, jint start,
                                                                             jint targetTableType,
                                                                             jboolean createUOWColumns) {
    return qmdjni::zqrc<DataResource, &DataResource::createJRAttributes>(env, self, start, targetTableType,
                                                                         createUOWColumns);
}

// Correlation names.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCorrelationName(JNIEnv* env, jobject self,
                                                                             jobject assocBV, jobject rc) {
    return qmdjni::text<DataResource, &DataResource::getCorrelationName>(env, self, qmdjni::nullable(assocBV), rc);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDDataResource_setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2(
    JNIEnv* env, jobject self, jobject assocBV, jstring newName) {
    return qmdjni::zqrc<DataResource, setCorrelation>(env, self, qmdjni::nullable(assocBV), newName);
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDDataResource_setCorrelationName__Lkvt_1zq_1qmd_QMDBusinessView_2Ljava_lang_String_2Lkvt_1zq_1qmd_QMDDIRId_2(
    JNIEnv* env, jobject self, jobject assocBV, jstring newName, jobject correlationId) {
    return qmdjni::zqrc<DataResource, setCorrelationOfId>(env, self, qmdjni::nullable(assocBV), newName,
                                                          correlationId);
}
// Appends the names and owning copies of the ids, after the call and
// before the result is made; a null Vector is left out.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCorrelationNameList(JNIEnv* env, jobject self,
                                                                                 jobject assocBV,
                                                                                 jobject correlationNames,
                                                                                 jobject correlationIds) {
    return qmdjni::zqrc<DataResource, &DataResource::getCorrelationNamesList>(
        env, self, qmdjni::nullable(assocBV), NamesOut{correlationNames}, IdsOut{correlationIds});
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_destroyCorrelations(JNIEnv* env, jobject self,
                                                                              jobject assoc) {
    return qmdjni::zqrc<DataResource, destroyStepCorrelations>(env, self, qmdjni::nullable(assoc));
}

// The warehouse's default names and spaces: an empty Vector, never null,
// for none.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getZQDefinedSchema(JNIEnv* env, jclass cls, jobject rc) {
    return qmdjni::texts<DataResource, &DataResource::getZQDefinedSchema>(env, cls, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getZQDefinedTableSpace(JNIEnv* env, jclass cls,
                                                                                 jobject rc) {
    return qmdjni::texts<DataResource, &DataResource::getZQDefinedTableSpace>(env, cls, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getZQDefinedTableIndex(JNIEnv* env, jclass cls,
                                                                                 jobject rc) {
    return qmdjni::texts<DataResource, &DataResource::getZQDefinedTableIndex>(env, cls, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDefaultNameTable(JNIEnv* env, jobject self, jobject ir,
                                                                              jstring stepName, jobject rc,
                                                                              jint countNames, jboolean replFlag) {
    return qmdjni::texts<DataResource, &DataResource::getDefaultNameTable>(env, self, qmdjni::nullable(ir), stepName,
                                                                           rc, countNames, replFlag);
}

}  // extern "C"
