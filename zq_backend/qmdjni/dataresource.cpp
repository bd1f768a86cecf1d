// The natives of kvt_zq_qmd.QMDDataResource: a table, view or file of a
// source or target, its life cycle, its properties (the getters read the
// object's members, the setters are the library's and change the object
// only, until it is stored), its SAP parameter block as a byte array and
// the texts of its two enumerations. dataresourcelists.cpp holds its lists
// and find queries, dataresourcerelated.cpp its columns, keys, statements
// and correlation names.
#include "DataResource.h"
#include "InformationResource.h"
#include "TimeStamp.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDataResource.h"

namespace {

// update keeps the column counters stored for the table.
constexpr auto updateKeepingCounters = [](DataResource& d) { return d.update(0); };
// The kind behind the native hands a ZQRC to Java, so the lambda supplies one. A default ZQRC is
// code 0: whatever makePersistent does, the native has no failure of its own to report.
constexpr auto makePersistent = [](DataResource& d) {
    d.makePersistent();
    return ZQRC();
};
// Built like makePersistent: the receiver is the lambda's one parameter, so JavaParams is empty
// and the native passes nothing after self.
constexpr auto makeTransient = [](DataResource& d) {
    d.makeTransient();
    return ZQRC();
};
// isInUse is overloaded, and the address of an overloaded member has no single type to deduce for
// an auto template parameter. The cast names the overload; without it the native would not
// compile.
constexpr auto isInUseAny = static_cast<ZQRC (DataResource::*)(int)>(&DataResource::isInUse);
// This overload takes the id by reference, so there is no null form of it to hand over. That
// differs from the pointer parameters of copy, whose arguments go through nullable.
constexpr auto isInUseBeside = static_cast<ZQRC (DataResource::*)(DIRId&, int)>(&DataResource::isInUse);
// The cast pins the form with a source pointer and a name. The name is a ZQSTRING by value, so
// copy works on a text of its own.
constexpr auto copyNamed = static_cast<ZQRC (DataResource::*)(DataResource*, ZQSTRING)>(&DataResource::copy);

// The length first, then the bytes; none when either read leaves a code
// other than 0 in rc. A block of no bytes is an empty array, never null.
// The bytes stay the object's.
constexpr auto sapBytes = [](DataResource& d, ZQRC& rc) -> qmdjni::ByteView {
    // An address for the view of an empty block, since a view without one stands for no result. It
    // is static because the view is used after the lambda has returned, when a local byte would be
    // gone.
    static constexpr unsigned char kNoBytes = 0;
    const long length = d.getSAPParamLength(rc);
    // The code comes back through rc, not through the returned length, so it has to be tested
    // before the length means anything. Leaving here also keeps the code as the first read set it.
    if (rc != 0) return {};
    const unsigned char* data = d.getSAPParam(rc);
    if (rc != 0) return {};
    // With data set and a length of 12 the view is {data, 12}. With data null and a length of 12
    // it is {&kNoBytes, 0}: a length is not paired with a missing block, and the result is still
    // an empty array.
    return {data && length > 0 ? data : &kNoBytes, data ? length : 0};
};
// The argument kind has checked the length against the array and copied
// exactly that many bytes: nothing unfilled reaches the library.
constexpr auto setSapBytes = [](DataResource& d, qmdjni::ByteSpan bytes) {
    // The library wants the length before the bytes. The size began as a Java int, so the cast to
    // long loses nothing.
    return d.setSAPParam(static_cast<long>(bytes.size()), bytes.data());
};

}  // namespace

namespace qmdjni {

// The file and creation types are enumerations without a fixed underlying
// type: they hold the values 0 to 7 and no others, so a Java int outside
// them refuses the call (3106, "" for a text) rather than become a value
// the enumeration cannot have.
template <class E>
struct CodeArg {
    // Value-initialised, so that a refused argument still holds a defined value, 0, and not an
    // indeterminate one.
    E value{};
    // The range is tested before the cast, because casting a number that the enumeration cannot
    // hold is undefined behaviour. So 7 is cast, while -1 and 8 set the flag and leave value at 0.
    // Nothing is thrown: the refusal travels in the Call, which the arguments of one native share.
    CodeArg(Call& call, jint v) {
        if (v < 0 || v > 7) call.refused = true;
        else value = static_cast<E>(v);
    }
    // Does not look at the flag: after a refusal it returns the 0 left in value, so whoever uses
    // the argument has to go by call.refused first.
    E get() { return value; }
};
// Chosen by the pair of Java type and library parameter type, so a jint meant for an fType gets
// the range check without the native asking for it. It has to stand before the natives below: a
// specialisation declared after its first implicit use is ill-formed.
template <>
struct Arg<jint, DataResource::fType> : CodeArg<DataResource::fType> {
    using CodeArg::CodeArg;
};
// The two enumerations are distinct types and need a specialisation each, though both share the
// bounds in CodeArg. An enumeration that grew past 7 would need those bounds changed, or its new
// codes would be refused.
template <>
struct Arg<jint, DataResource::createType> : CodeArg<DataResource::createType> {
    using CodeArg::CodeArg;
};

}  // namespace qmdjni

extern "C" {

// The class is named in the call because self is a plain jobject: nothing in its C++ type says
// which native class stands behind it. The same holds for the other natives here.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataResource_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<DataResource>(env, self);
}
// Finalisation matters for owning wrappers. A borrowed one, with "flags" 0, has no object of its
// own to free.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDDataResource_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<DataResource>(env, self);
}

// The two codes reach the library as the owner's kind and sub-kind.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_create(JNIEnv* env, jobject self, jint dbType,
                                                                 jint subType, jboolean isWarehouse, jboolean isNew) {
    // Two ints and then two booleans, each pair of one type: a swap inside a pair would compile
    // and store the wrong thing. The order has to stay that of DataResource::create.
    return qmdjni::zqrc<DataResource, &DataResource::create>(env, self, dbType, subType, isWarehouse, isNew);
}
// Goes through the lambda because the library's update takes an argument that the Java method does
// not have. The 0 is fixed there, so Java cannot ask for another mode.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, updateKeepingCounters>(env, self);
}
// The source's name comes before the table's name. Both are strings, so only the order tells them
// apart.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_retrieve(JNIEnv* env, jobject self, jstring irName,
                                                                   jstring name) {
    return qmdjni::zqrc<DataResource, &DataResource::retrieve>(env, self, irName, name);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<DataResource, &DataResource::retrieveId>(env, self, id);
}
// A class-level native: the table is named by id and no wrapper takes part. A Java object that
// already stands for the same table is not passed in, so this call has no way to bring it up to
// date.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_destroyID(JNIEnv* env, jclass cls, jobject id,
                                                                    jboolean destroyRel, jboolean byPassInUse) {
    // destroyRel and byPassInUse are both jboolean; exchanging them would compile and turn a
    // request to drop relationships into one to skip the in-use test.
    return qmdjni::zqrc<DataResource, &DataResource::destroyID>(env, cls, id, destroyRel, byPassInUse);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_validate(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::validate>(env, self);
}
// A library call separate from validate. Neither native runs the other, so a caller who wants both
// checks has to make both calls.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_validateRelationships(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::validateRelationships>(env, self);
}
// The Java method is overloaded, so JNI needs the argument types in the symbol: after the double
// underscore, Z stands for the one boolean.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_isInUse__Z(JNIEnv* env, jobject self,
                                                                     jboolean byPassInUse) {
    return qmdjni::zqrc<DataResource, isInUseAny>(env, self, byPassInUse);
}
// The suffix spells the other overload: L opens the class name, _1 is an underscore, _2 is the
// semicolon that closes it, and Z is the boolean. A change to the Java parameter list changes this
// symbol, and a stale one fails to link at the first call.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_isInUse__Lkvt_1zq_1qmd_QMDDIRId_2Z(JNIEnv* env,
                                                                                             jobject self,
                                                                                             jobject bvId,
                                                                                             jboolean byPassInUse) {
    return qmdjni::zqrc<DataResource, isInUseBeside>(env, self, bvId, byPassInUse);
}
// There is neither a ZQRC result nor an rc argument, so the boolean is all that the caller learns.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_isInProduction(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::isInProduction>(env, self);
}
// Answers with a boolean through the value kind, where most neighbouring verbs return a ZQRC
// object: Java gets no code from it.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_alterTable(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::alterTable>(env, self);
}
// The unqualified makePersistent is the lambda at the top, not the library's member, whose result
// the zqrc kind could not use directly.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_makePersistent(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, makePersistent>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_makeTransient(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, makeTransient>(env, self);
}
// The receiver is the table written to and src the one read. Only the object argument needs the
// nullable wrapping; a null newName is simply the empty text.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_copy(JNIEnv* env, jobject self, jobject src,
                                                               jstring newName) {
    return qmdjni::zqrc<DataResource, copyNamed>(env, self, qmdjni::nullable(src), newName);
}
// src and newIR are both plain jobject here. The native class that each is looked up as follows
// from deepCopy's own parameter types, position by position, so the order of the arguments must
// match the library's.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_deepCopy(JNIEnv* env, jobject self, jobject src,
                                                                   jstring newName, jobject newIR) {
    return qmdjni::zqrc<DataResource, &DataResource::deepCopy>(env, self, qmdjni::nullable(src), newName,
                                                               qmdjni::nullable(newIR));
}
// Adds a flag to the arguments of deepCopy. As it has a name of its own and is no overload, it
// needs neither a signature suffix in the symbol nor a cast on the member.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_deepCopy2(JNIEnv* env, jobject self, jobject src,
                                                                    jstring newName, jobject newIR,
                                                                    jboolean newCreateTarTab) {
    return qmdjni::zqrc<DataResource, &DataResource::deepCopy2>(env, self, qmdjni::nullable(src), newName,
                                                                qmdjni::nullable(newIR), newCreateTarTab);
}

// The SAP parameter block.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSAPParamLength(JNIEnv* env, jobject self, jobject rc) {
    // Two results come back: the length as the return value and the code in rc. Java should look
    // at rc before it relies on the length, as sapBytes does.
    return qmdjni::value<DataResource, &DataResource::getSAPParamLength>(env, self, rc);
}
// Java receives an array with storage of its own. Writing to it leaves the table's block alone
// until the array is given to setSAPParam.
JNIEXPORT jbyteArray JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSAPParam(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::byteArray<DataResource, sapBytes>(env, self, rc);
}
// A length outside 0 .. the array's length is refused before anything is
// allocated, and nothing is stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setSAPParam(JNIEnv* env, jobject self, jint length,
                                                                      jbyteArray sapParam) {
    // bytes joins two Java arguments into the single ByteSpan that setSapBytes takes, with the
    // array first although Java passes the length first. For an array of 10 bytes, a length of 4
    // stores the first 4, while -1 and 11 are refused.
    return qmdjni::zqrc<DataResource, setSapBytes>(env, self, qmdjni::bytes(sapParam, length));
}

// The enumerations: a code without a text gives "", a text that names no
// code 0.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_fTypeToString(JNIEnv* env, jclass cls, jint value) {
    // The empty text has two causes that the caller cannot tell apart: a value such as 8 that was
    // refused, and a value within 0 to 7 that has no text.
    return qmdjni::text<DataResource, &DataResource::fTypeToString>(env, cls, value);
}
// The 0 for an unknown text also lies inside the range of valid codes, so a caller who must notice
// a bad text cannot do so from this result alone.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_fTypeFromString(JNIEnv* env, jclass cls, jstring text) {
    return qmdjni::value<DataResource, &DataResource::fTypeFromString>(env, cls, text);
}
// The other enumeration's counterpart: the same jint is checked through the createType
// specialisation, and the two sets of codes must not be mixed, since Java sees both as int.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createTypeToString(JNIEnv* env, jclass cls, jint value) {
    return qmdjni::text<DataResource, &DataResource::createTypeToString>(env, cls, value);
}
// The range check concerns arguments coming in. A code going out to Java is passed on as the
// library gives it.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_createTypeFromString(JNIEnv* env, jclass cls,
                                                                            jstring text) {
    return qmdjni::value<DataResource, &DataResource::createTypeFromString>(env, cls, text);
}

// An owning copy of the creation stamp: later changes of the table do not reach it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreated(JNIEnv* env, jobject self) {
    // Being a copy, the stamp may also outlive the table: Java can keep it after the DataResource
    // is freed, which a borrowed wrapper would not allow.
    return qmdjni::copy<DataResource, &DataResource::getCreated>(env, self);
}

// Flags: true for any value but 0; set as 1 only for the Java true.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBinaryFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getBinaryFlag>(env, self);
}
// Reading a flag and writing it back can change the stored number: a 2 reads as true, and that
// true is stored as 1.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setBinaryFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setBinaryFlag>(env, self, value);
}
// Getter and setter are bound by two separate member pointers, here and in the pairs below. A
// mistyped one would still compile, because the flags share their types, so check both names when
// adding a pair.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getKSDSFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getKSDSFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setKSDSFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setKSDSFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getFirstLineNames(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getFirstLineNames>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setFirstLineNames(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setFirstLineNames>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getViewFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getViewFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setViewFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setViewFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getAliasFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getAliasFlag>(env, self);
}
// Nothing here ties this flag to the view flag: Java can set both, and a rule against that
// combination would have to live in the library.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setAliasFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setAliasFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreateTarTab(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getCreateTarTab>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCreateTarTab(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCreateTarTab>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getGrantToPublic(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getGrantToPublic>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setGrantToPublic(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setGrantToPublic>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPrimaryKeyNew(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getPrimaryKeyNew>(env, self);
}
// Not the member that setCreatePrimaryKeyFlag sets further down. The names are close and the types
// equal, so a mix-up would go unnoticed by the compiler.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setPrimaryKeyNew(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setPrimaryKeyNew>(env, self, value);
}
// A yes or no about the table, kept apart from the time stamp that getCreated copies and from the
// code that getTypeOfCreation returns.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getTableCreated(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getTableCreated>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setTableCreated(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setTableCreated>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getAutoGenCreateStmt(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getAutoGenCreateStmt>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setAutoGenCreateStmt(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setAutoGenCreateStmt>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDimensionTableFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getDimensionTableFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setDimensionTableFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setDimensionTableFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getFactTableFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getFactTableFlag>(env, self);
}
// The fact and dimension flags are two independent members: setting one here does not clear the
// other.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setFactTableFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setFactTableFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getInPartTbsp(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getInPartTbsp>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setInPartTbsp(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setInPartTbsp>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getReplFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getReplFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setReplFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setReplFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDataImportFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getDataImportFlag>(env, self);
}
// Sets the flag and nothing else. The id that goes by a similar name has its own setter below, and
// a caller who changes one has to see to the other.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setDataImportFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setDataImportFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreatePrimaryKeyFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getCreatePrimaryKeyFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCreatePrimaryKeyFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCreatePrimaryKeyFlag>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCreateIndexFlag(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getCreateIndexFlag>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCreateIndexFlag(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCreateIndexFlag>(env, self, value);
}
// The one flag in this group without a setter. Persistence is addressed by makePersistent and
// makeTransient, which take no value.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDDataResource_isPersistent(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::isPersistent>(env, self);
}

// Numbers and codes; the longs are 32-bit values, read sign-extended and set
// as their low 32 bits.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getFileType(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getFileType>(env, self);
}
// Takes the checked path of CodeArg: 8 or -1 comes back as a 3106 result and the table keeps the
// type it had.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setFileType(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setFileType>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getKeyLoc(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getKeyLoc>(env, self);
}
// A plain number, not an enumeration, so the 0 to 7 test does not apply. A limit on it, if there
// is one, is the library's to enforce and would show in the returned ZQRC.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setKeyLoc(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setKeyLoc>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getKeyLen(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getKeyLen>(env, self);
}
// Set independently of the key's location: no check here compares the two with each other or with
// the record length, so the order of these calls does not matter to the binding.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setKeyLen(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setKeyLen>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getRecLen(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getRecLen>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setRecLen(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setRecLen>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPcbInd(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getPcbInd>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setPcbInd(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setPcbInd>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getMaxSegLen(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getMaxSegLen>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setMaxSegLen(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setMaxSegLen>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBlockSize(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getBlockSize>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setBlockSize(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setBlockSize>(env, self, value);
}
// The Java name differs from the type's: this is the createType code, so its text comes from
// createTypeToString and not from fTypeToString.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getTypeOfCreation(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getTypeOfCreation>(env, self);
}
// Refuses codes outside 0 to 7 just as setFileType does, by way of the createType specialisation.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setTypeOfCreation(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setTypeOfCreation>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getMaxEditions(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getMaxEditions>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setMaxEditions(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setMaxEditions>(env, self, value);
}
// Returns the number held in the object. No file is opened or counted, so the value is as old as
// the last time it was set or loaded.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getFileRowCount(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getFileRowCount>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setFileRowCount(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<DataResource, &DataResource::setFileRowCount>(env, self, value);
}
// Declared long in Java although the member holds 32 bits. Sign extension means that a member with
// all 32 bits set reads as -1, not as 4294967295.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getLastColSeqNmCreate(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getLastColSeqNmCreate>(env, self);
}
// Higher bits are cut without an error: 4294967297, which is 2 to the power of 32 plus 1, is
// stored as 1.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setLastColSeqNmCreate(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<DataResource, &DataResource::setLastColSeqNmCreate>(env, self, value);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getLastColSeqNmAlter(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getLastColSeqNmAlter>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setLastColSeqNmAlter(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<DataResource, &DataResource::setLastColSeqNmAlter>(env, self, value);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDataImportId(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getDataImportId>(env, self);
}
// A value that came from getDataImportId lies between -2147483648 and 2147483647, so setting it
// again loses nothing. Values made up on the Java side have no such guarantee.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setDataImportId(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<DataResource, &DataResource::setDataImportId>(env, self, value);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSiteId(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getSiteId>(env, self);
}
// Above 2147483647 the sign changes as well: 3000000000 reads back as -1294967296.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setSiteId(JNIEnv* env, jobject self, jlong value) {
    return qmdjni::zqrc<DataResource, &DataResource::setSiteId>(env, self, value);
}

// Texts; a null String is the empty text (so setCharDelm(null) stores an
// empty delimiter).
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getTableName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getTableName>(env, self);
}
// Table name and schema name are stored one by one. No qualified name is put together or taken
// apart here, so a text such as A.B would go in whole as the table name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setTableName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setTableName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSchemaName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getSchemaName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setSchemaName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setSchemaName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBusinessName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getBusinessName>(env, self);
}
// A third text beside the name and the table name. The natives keep them apart: setting one does
// not carry over to the others.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setBusinessName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setBusinessName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getIRName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getIRName>(env, self);
}
// Changes a text of this table only. No InformationResource wrapper is passed, in contrast to
// newIR of the deep copies.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setIRName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setIRName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPassword(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getPassword>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setPassword(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setPassword>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getKVTTableNameSpace(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getKVTTableNameSpace>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setKVTTableNameSpace(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setKVTTableNameSpace>(env, self, value);
}
// Has no getter beside it in this group, so Java cannot read the value back through these natives.
// setKVTTableNameSpace, just above, sets a different member.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setTableSpace(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setTableSpace>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getTableIndex(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getTableIndex>(env, self);
}
// The index is given as a text, not as a number or a position.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setTableIndex(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setTableIndex>(env, self, value);
}
// An empty result may come from a null as well as from an empty String given to setCharDelm; the
// difference is lost once the text is stored.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCharDelm(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getCharDelm>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCharDelm(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCharDelm>(env, self, value);
}
// Separate from getSchemaName: this schema goes with the name that getCDTableName returns, not
// with the table's own name.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCDTableSchema(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getCDTableSchema>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCDTableSchema(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCDTableSchema>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCDTableName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getCDTableName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCDTableName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCDTableName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getBeforeImgPrefix(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getBeforeImgPrefix>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setBeforeImgPrefix(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setBeforeImgPrefix>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDbNameWGX(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getDbNameWGX>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setDbNameWGX(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setDbNameWGX>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPKeyIndexOwner(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getPKeyIndexOwner>(env, self);
}
// Owner and name of the index are two calls. Between them the object holds a new owner beside the
// old name, so make both before the table is stored.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setPKeyIndexOwner(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setPKeyIndexOwner>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getPKeyIndexName(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getPKeyIndexName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setPKeyIndexName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setPKeyIndexName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getCaptureSchema(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getCaptureSchema>(env, self);
}
// One more schema text with a member of its own; it follows neither setSchemaName nor
// setCDTableSchema when those change.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setCaptureSchema(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setCaptureSchema>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getArchLevel(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getArchLevel>(env, self);
}
// The level travels as a String, so none of the numeric rules above, neither the range check nor
// the cut to 32 bits, applies to it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setArchLevel(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setArchLevel>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getDecimalSymbol(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::getDecimalSymbol>(env, self);
}
// A String rather than a char, so the binding itself does not hold the symbol to one character.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_setDecimalSymbol(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<DataResource, &DataResource::setDecimalSymbol>(env, self, value);
}

}  // extern "C"
