// The natives of kvt_zq_qmd.QMDAttribute: a column of a table or file, its
// life cycle and checks, its properties and the type conversions of the
// library (attributelists.cpp: its lists, find queries and related objects).
#include "Attribute.h"
#include "DataResource.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDAttribute.h"

namespace {

// The step names that the last isInUseTargetList collected, in its order.
template <const std::vector<ZQSTRING>& (Attribute::*names)() const>
constexpr auto nameList = [](Attribute& a) {
    // The names are copied into a list of its own, so the result does not depend on the column's
    // vector, which a later isInUseTargetList may refill. An empty vector gives an empty list.
    ZQLIST<ZQSTRING> list;
    for (const ZQSTRING& n : (a.*names)()) list.append(n);
    return list;
};

// The library's codes are 32-bit values: sign-extended into the Java long.
constexpr auto cSymOf = [](const ZQSTRING& type) { return static_cast<std::int32_t>(Attribute::convertToCSym(type)); };
// The text flag is a second input, because one type name can map to different SQL codes for text
// and binary data.
constexpr auto sqlSymOf = [](const ZQSTRING& type, int isText) {
    return static_cast<std::int32_t>(Attribute::convertToSQLSym(type, isText));
};
// Derived from the current ODBC type name at each call; no code is cached, so a changed type name
// shows at once.
constexpr auto ownCSym = [](Attribute& a) { return cSymOf(a.getODBCDataType()); };
// The current isText member, also one that no update has written yet.
constexpr auto ownSqlSym = [](Attribute& a) { return sqlSymOf(a.getODBCDataType(), a.getIsText()); };
// The member reports the text flag through a reference, which is why the Java side has to supply
// an array for it.
constexpr auto fromSqlSym = [](long sqlSym, int& isText) { return Attribute::convertFromSQLSym(sqlSym, isText); };
// Only 1 means compatible.
constexpr auto compatible = [](Attribute& a, const ZQSTRING& src, const ZQSTRING& compare) {
    // The comparison matters because the member returns an int: a plain conversion to bool would
    // also turn 2 or -1 into true.
    return a.isCompatible(src, compare) == 1;
};

// isInUse is overloaded, so its bare address is ambiguous as a template argument. The casts pick
// one signature each: this one with a step id, the next without.
constexpr auto isInUseOf = static_cast<ZQRC (Attribute::*)(DIRId&, int)>(&Attribute::isInUse);
constexpr auto isInUseAny = static_cast<ZQRC (Attribute::*)(int)>(&Attribute::isInUse);

}  // namespace

extern "C" {

// The exported names follow the JNI scheme, with _1 for an underscore in the Java name, and must
// change together with the Java declarations.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<Attribute>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<Attribute>(env, self);
}

// The database type and sub-type are supplied by the caller along with the column. The three
// booleans that follow have the same type, so a swap among them compiles without notice: the order
// is isWarehouse, isNew, byPassODBC.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_create(JNIEnv* env, jobject self, jint dbType, jint subType,
                                                              jboolean isWarehouse, jboolean isNew,
                                                              jboolean byPassODBC) {
    return qmdjni::zqrc<Attribute, &Attribute::create>(env, self, dbType, subType, isWarehouse, isNew, byPassODBC);
}
// The receiver is the destination and src the column copied from. src is wrapped in nullable, so a
// null from Java is passed on to the member and not handled here.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_copy(JNIEnv* env, jobject self, jobject src) {
    return qmdjni::zqrc<Attribute, &Attribute::copy>(env, self, qmdjni::nullable(src));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_update(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Attribute, &Attribute::update>(env, self);
}
// The column to compare with is optional at this level: a null attr goes through nullable to the
// member, which decides what that means.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_validate(JNIEnv* env, jobject self, jobject attr) {
    return qmdjni::zqrc<Attribute, &Attribute::validate>(env, self, qmdjni::nullable(attr));
}
// A column name alone is not a key, as different tables can have columns of the same name. The
// lookup therefore takes the source, the table and the column, in this order.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_retrieve(JNIEnv* env, jobject self, jstring irName,
                                                                jstring drName, jstring attrName) {
    return qmdjni::zqrc<Attribute, &Attribute::retrieve>(env, self, irName, drName, attrName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_retrieveId(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<Attribute, &Attribute::retrieveId>(env, self, id);
}
// Spelled destroyID, unlike the destroyId of the agent site. JNI names are case-sensitive, so the
// spelling must stay equal to the Java declaration. Being static, it acts on the id without a
// loaded column.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_destroyID(JNIEnv* env, jclass cls, jobject id,
                                                                 jboolean destroyRel) {
    return qmdjni::zqrc<Attribute, &Attribute::destroyID>(env, cls, id, destroyRel);
}
// The column and the table may be null, but the id is passed without nullable.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_bxwInsert(JNIEnv* env, jobject self, jobject id,
                                                                 jobject theAttr, jobject theDR) {
    return qmdjni::zqrc<Attribute, &Attribute::bxwInsert>(env, self, id, qmdjni::nullable(theAttr),
                                                          qmdjni::nullable(theDR));
}
// The Java method is overloaded, so its exported name carries the argument signature after two
// underscores. In Lkvt_1zq_1qmd_QMDDIRId_2Z the slash of the class path is written _, the
// semicolon _2, and Z is the boolean. Changing a parameter type in Java changes this name.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isInUse__Lkvt_1zq_1qmd_QMDDIRId_2Z(JNIEnv* env, jobject self,
                                                                                          jobject bvId,
                                                                                          jboolean byPassInUse) {
    return qmdjni::zqrc<Attribute, isInUseOf>(env, self, bvId, byPassInUse);
}
// The overload without a step id: its signature part is just Z, for the single boolean.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isInUse__Z(JNIEnv* env, jobject self, jboolean byPassInUse) {
    return qmdjni::zqrc<Attribute, isInUseAny>(env, self, byPassInUse);
}
// Fills the two name lists that getBVNamesInputError and getBVNamesInputWarning read, so it has to
// be called on the same column before them.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isInUseTargetList(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Attribute, &Attribute::isInUseTargetList>(env, self);
}
// The int's 32 bits as the library's unsigned flags.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isInUseReplication(JNIEnv* env, jobject self,
                                                                          jint attrFlags) {
    // An int with the top bit set arrives negative but keeps its bits: -2147483648 stands for the
    // flag 0x80000000.
    return qmdjni::zqrc<Attribute, &Attribute::isInUseReplication>(env, self, attrFlags);
}
// The steps that use the column by relation, and those that only name it.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputError(JNIEnv* env, jobject self) {
    // Reads what was collected earlier and starts no search itself, so the answer is as old as the
    // last isInUseTargetList.
    return qmdjni::texts<Attribute, nameList<&Attribute::getStepsByRelation>>(env, self);
}
// Same source of data as getBVNamesInputError, but the other list; the member named in the
// template argument is the whole difference.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getBVNamesInputWarning(JNIEnv* env, jobject self) {
    return qmdjni::texts<Attribute, nameList<&Attribute::getStepsByName>>(env, self);
}
// Despite its name this returns a return-code object, not a string.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getErrorMessage(JNIEnv* env, jobject self, jstring colName) {
    return qmdjni::zqrc<Attribute, &Attribute::getErrorMessage>(env, self, colName);
}
// The Java name and the member differ: isValid answers whether the column is stored, and does not
// run validate.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isValid(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::isStored>(env, self);
}

// Properties: the getters read the column's members, the setters are the
// library's, which check and store the value.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getBusinessName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getBusinessName>(env, self);
}
// As with the other setters, the outcome is in the returned object; the column's row is written by
// create or update, which are separate calls.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setBusinessName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setBusinessName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getDRName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getDRName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setDRName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setDRName>(env, self, value);
}
// The schema name and the table name have getters here but no setters; from Java the table is
// named through setDRName.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getDRSchemaName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getDRSchemaName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getDRTableName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getDRTableName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getIRName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getIRName>(env, self);
}
// Changes the name of the source that this column object carries; it takes a name, not a source
// object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setIRName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setIRName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getElmntName(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getElmntName>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setElmntName(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setElmntName>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getColType(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getColType>(env, self);
}
// The column type, the native data type and the ODBC data type are three separate properties with
// their own setters. Setting one through these natives calls that one member.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setColType(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setColType>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getNativeDataType(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getNativeDataType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setNativeDataType>(env, self, value);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getODBCDataType(JNIEnv* env, jobject self) {
    return qmdjni::text<Attribute, &Attribute::getODBCDataType>(env, self);
}
// The ODBC type name is the input of getODBCCSymType and getODBCSQLSymType, so both follow this
// setter without further calls.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setODBCDataType(JNIEnv* env, jobject self, jstring value) {
    return qmdjni::zqrc<Attribute, &Attribute::setODBCDataType>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getColLength(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getColLength>(env, self);
}
// A Java int, while setNativeDataTypeViaODBC takes its length as a long.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setColLength(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setColLength>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getOffset(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getOffset>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setOffset(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setOffset>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getOrdinalNo(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getOrdinalNo>(env, self);
}
// The ordinal number, the sequence number and the offset are independent properties here; setting
// one does not adjust the others at this level.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setOrdinalNo(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setOrdinalNo>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getPrecDigits(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getPrecDigits>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setPrecDigits(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setPrecDigits>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getScale(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getScale>(env, self);
}
// Set independently of setPrecDigits, so a caller changing a decimal type has two return codes to
// check.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setScale(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setScale>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getSegLevel(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getSegLevel>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setSegLevel(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setSegLevel>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getSeqNo(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getSeqNo>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setSeqNo>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getUomType(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getUomType>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setUomType(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setUomType>(env, self, value);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getUomValue(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getUomValue>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setUomValue(JNIEnv* env, jobject self, jint value) {
    return qmdjni::zqrc<Attribute, &Attribute::setUomValue>(env, self, value);
}
// The member's value reaches Java as a boolean, so anything beyond true and false is lost on the
// way.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getIsNull(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getIsNull>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setIsNull(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<Attribute, &Attribute::setIsNull>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getIsText(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getIsText>(env, self);
}
// Takes effect on getODBCSQLSymType at once, since that reads the member and not the stored row.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setIsText(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<Attribute, &Attribute::setIsText>(env, self, value);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getIsEditionCol(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, &Attribute::getIsEditionCol>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setIsEditionCol(JNIEnv* env, jobject self, jboolean value) {
    return qmdjni::zqrc<Attribute, &Attribute::setIsEditionCol>(env, self, value);
}
// Takes the ODBC description of a type as one call: name, source type, length and text flag. The
// length is a jlong because ODBC lengths can be 64 bits wide.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataTypeViaODBC(JNIEnv* env, jobject self,
                                                                                jstring odbcDataType, jint irType,
                                                                                jlong odbcLength,
                                                                                jboolean odbcIsText) {
    return qmdjni::zqrc<Attribute, &Attribute::setNativeDataTypeViaODBC>(env, self, odbcDataType, irType, odbcLength,
                                                                         odbcIsText);
}
// The token type is an integer code that is handed on without a range check here.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_setTypeForToken(JNIEnv* env, jobject self, jint tokenType) {
    return qmdjni::zqrc<Attribute, &Attribute::setTypeForToken>(env, self, tokenType);
}

// Types and conversions.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_convertFromSQLSym(JNIEnv* env, jclass cls, jlong sqlSym,
                                                                         jbooleanArray isTextValue) {
    // The type name is the return value and the text flag comes back through the boolean array,
    // since Java passes primitives by value. The caller provides the array.
    return qmdjni::text<Attribute, fromSqlSym>(env, cls, sqlSym, isTextValue);
}
// Static: it converts any ODBC type name, whether or not a column has it. The result is a long in
// Java though the code itself has 32 bits.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDAttribute_convertToCSym(JNIEnv* env, jclass cls, jstring sqlSymType) {
    return qmdjni::value<Attribute, cSymOf>(env, cls, sqlSymType);
}
// The reverse direction of convertFromSQLSym: here the text flag is an input, there an output.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDAttribute_convertToSQLSym(JNIEnv* env, jclass cls, jstring odbcDataType,
                                                                     jboolean isTextValue) {
    return qmdjni::value<Attribute, sqlSymOf>(env, cls, odbcDataType, isTextValue);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getLiteralValue(JNIEnv* env, jclass cls,
                                                                       jstring odbcDataType) {
    return qmdjni::text<Attribute, &Attribute::getLiteralValue>(env, cls, odbcDataType);
}
// The same conversion as convertToCSym, applied to the receiver's own ODBC type name, so both give
// equal results for equal names.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getODBCCSymType(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, ownCSym>(env, self);
}
// The counterpart of convertToSQLSym for the receiver: the type name and the text flag both come
// from the column.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getODBCSQLSymType(JNIEnv* env, jobject self) {
    return qmdjni::value<Attribute, ownSqlSym>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDAttribute_isCompatible(JNIEnv* env, jobject self, jstring src,
                                                                     jstring compare) {
    // Goes through the lambda and not the member, so that Java sees a strict yes or no. A result
    // other than 1 is reported as false, without the code that explains it.
    return qmdjni::value<Attribute, compatible>(env, self, src, compare);
}
// Builds the text for one column on its own; the flag tells the member that the text is meant for
// altering a table and not for creating one.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getCreateTableExpression(JNIEnv* env, jobject self,
                                                                                jboolean alterTable) {
    return qmdjni::text<Attribute, &Attribute::getCreateTableExpression>(env, self, alterTable);
}
// Starts a walk over type names, returned as strings while the column object serves as the
// receiver of the walk.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstNativeType(JNIEnv* env, jobject self,
                                                                           jint nativeDataBase) {
    return qmdjni::text<Attribute, &Attribute::listFirstNativeType>(env, self, nativeDataBase);
}
// The database code is passed again on each step, so a walk should use the same value and the same
// column object as its listFirstNativeType.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextNativeType(JNIEnv* env, jobject self,
                                                                          jint nativeDataBase) {
    return qmdjni::text<Attribute, &Attribute::listNextNativeType>(env, self, nativeDataBase);
}

}  // extern "C"
