// The natives of the small value classes of the built-in tables:
// kvt_zq_qmd.QMDcompatibleElement, QMDconversionElement, QMDfindElement,
// QMDenumElement, QMDconvrIterator and QMDenumIterator. Each reads the
// fields of the row or position it stands for; the rows that lookups hand
// out are owning copies, freed by their own peerFinalize.
#include <cstdint>

#include "kinds.h"
#include "kvt_zq_qmd_QMDcompatibleElement.h"
#include "kvt_zq_qmd_QMDconversionElement.h"
#include "kvt_zq_qmd_QMDconvrIterator.h"
#include "kvt_zq_qmd_QMDenumElement.h"
#include "kvt_zq_qmd_QMDenumIterator.h"
#include "kvt_zq_qmd_QMDfindElement.h"
#include "valueclasses.h"

namespace {

// A row of the GUI's: the low 32 bits of domain, value and resource id (the
// fourth number is not used); the symbol is also the third text. A null
// String is "".
constexpr auto enumRow = [](std::int32_t domain, std::int32_t value, std::int32_t resourceId, std::int32_t,
                            const ZQSTRING& text, const ZQSTRING& symbol) {
    // The row starts from the class's own default state and the six fields are then set one by
    // one. The two text parameters have the same type, so exchanging them in a call would still
    // compile.
    enumElement row;
    // The cast does not check that the number is one of the enumerators. The parameters are
    // already cut to 32 bits: a Java long of 4294967298, which is 2 to the power 32 plus 2,
    // arrives here as 2.
    row.domain = static_cast<zqenum>(domain);
    row.value = value;
    // The resource id has no field of its own name; it is kept in nlsFlag.
    row.nlsFlag = resourceId;
    row.symbol = symbol;
    row.text = text;
    // Deliberately symbol and not text: the two strings from Java have to fill three text fields,
    // and this one repeats the symbol.
    row.nlsText = symbol;
    return row;
};

}  // namespace

extern "C" {

// Gives the Java object a compatibleElement of its own, made without any values from Java. Such an
// object is independent of the table rows that lookups copy out.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDcompatibleElement_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<compatibleElement>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDcompatibleElement_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<compatibleElement>(env, self);
}
// The two getters of this class differ only in the member they name, Src here and Comp below. Both
// are texts, so a swap would compile and quietly reverse the pair.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDcompatibleElement_getODBCTypeSrc(JNIEnv* env, jobject self) {
    return qmdjni::text<compatibleElement, &compatibleElement::getODBCTypeSrc>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDcompatibleElement_getODBCTypeComp(JNIEnv* env, jobject self) {
    return qmdjni::text<compatibleElement, &compatibleElement::getODBCTypeComp>(env, self);
}

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<conversionElement>(env, self);
}
// A row from a lookup is a copy that belongs to its Java object, so freeing it here leaves the
// built-in table and other copies of the same row alone.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<conversionElement>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_getDatabaseType(JNIEnv* env, jobject self) {
    return qmdjni::text<conversionElement, &conversionElement::getDatabaseType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_getNativeDataType(JNIEnv* env, jobject self) {
    return qmdjni::text<conversionElement, &conversionElement::getNativeDataType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_getODBCEquivalent(JNIEnv* env, jobject self) {
    return qmdjni::text<conversionElement, &conversionElement::getODBCEquivalent>(env, self);
}
// These yes or no getters report no status. The value template passes the member's answer on in
// the form of the native's return type, here jboolean.
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_isPrecisionRequired(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::isPrecisionRequired>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_isScaleRequired(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::isScaleRequired>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_isPrecisionLength(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::isPrecisionLength>(env, self);
}
// The return type must agree with the Java declaration, which is long for the two defaults. JNI
// binds by name, and the return type is not part of that name, so neither compiler nor linker
// would notice a jint put here.
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultPrecision(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::getDefaultPrecision>(env, self);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultScale(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::getDefaultScale>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_isTextApplicable(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::isTextApplicable>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDconversionElement_isNullApplicable(JNIEnv* env, jobject self) {
    return qmdjni::value<conversionElement, &conversionElement::isNullApplicable>(env, self);
}

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDfindElement_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<findElement>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<findElement>(env, self);
}
// The Java and C++ names differ in this class: getAttributeName reads displayName, and useQuotes
// further down reads quotes. Search by the member given in the template argument, not by the name
// of the native.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDfindElement_getAttributeName(JNIEnv* env, jobject self) {
    return qmdjni::text<findElement, &findElement::displayName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDfindElement_getColumnName(JNIEnv* env, jobject self) {
    return qmdjni::text<findElement, &findElement::columnName>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDfindElement_getqmdClass(JNIEnv* env, jobject self) {
    return qmdjni::text<findElement, &findElement::qmdClass>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDfindElement_isLogicalOper(JNIEnv* env, jobject self) {
    return qmdjni::value<findElement, &findElement::logicalOper>(env, self);
}
// Declared as jint, in contrast to the jlong defaults of conversionElement, so the helper's result
// is returned as a 32-bit number.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDfindElement_getFindIdentifier(JNIEnv* env, jobject self) {
    return qmdjni::value<findElement, &findElement::findIdentifier>(env, self);
}
JNIEXPORT jboolean JNICALL Java_kvt_1zq_1qmd_QMDfindElement_useQuotes(JNIEnv* env, jobject self) {
    return qmdjni::value<findElement, &findElement::quotes>(env, self);
}

// The Java class has two natives called peerInitialize, so JNI needs the long names. Two
// underscores introduce the argument signature, and nothing follows them here because this
// overload takes no arguments.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumElement_peerInitialize__(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<enumElement>(env, self);
}
// The suffix spells the parameters: JJJJ is four longs, then two Strings, where _2 stands for the
// semicolon and a single underscore for the slash. Changing the parameter list in Java means
// changing this name too, or the call ends in an UnsatisfiedLinkError.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumElement_peerInitialize__JJJJLjava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jobject self, jlong domain, jlong value, jlong resourceId, jlong unused, jstring text,
    jstring symbol) {
    // With enumRow as second template argument the native object is built from the row that the
    // lambda returns, not by default. The unused number is still passed, because the lambda takes
    // its arguments by position and the texts come after it.
    qmdjni::peerInitialize<enumElement, enumRow>(env, self, domain, value, resourceId, unused, text, symbol);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumElement_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<enumElement>(env, self);
}

// The iterator is plain state, a list index and a range limit, that Java reads and sets through
// the four natives below.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<convrIterator>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<convrIterator>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_getListIndex(JNIEnv* env, jobject self) {
    return qmdjni::value<convrIterator, &convrIterator::getListIndex>(env, self);
}
// Goes through call, so Java gets nothing back. This body does not compare the index with the
// range limit; whoever moves the index has to keep the two in step.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_setListIndex(JNIEnv* env, jobject self, jint index) {
    qmdjni::call<convrIterator, &convrIterator::setListIndex>(env, self, index);
}
// The lower-case l in Rangelimit is part of the name that JNI looks up. QMDenumIterator spells it
// RangeLimit, so making the two alike on the C++ side only would break the binding.
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_getRangelimit(JNIEnv* env, jobject self) {
    return qmdjni::value<convrIterator, &convrIterator::getRangelimit>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDconvrIterator_setRangelimit(JNIEnv* env, jobject self, jint limit) {
    qmdjni::call<convrIterator, &convrIterator::setRangelimit>(env, self, limit);
}

// Same shape as QMDconvrIterator but a separate C++ type, so the template argument must be
// enumIterator throughout this group even where the member names are the same.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_peerInitialize(JNIEnv* env, jobject self) {
    qmdjni::peerInitialize<enumIterator>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_peerFinalize(JNIEnv* env, jobject self) {
    qmdjni::peerFinalize<enumIterator>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_getListIndex(JNIEnv* env, jobject self) {
    return qmdjni::value<enumIterator, &enumIterator::getListIndex>(env, self);
}
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_setListIndex(JNIEnv* env, jobject self, jint index) {
    qmdjni::call<enumIterator, &enumIterator::setListIndex>(env, self, index);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_getRangeLimit(JNIEnv* env, jobject self) {
    return qmdjni::value<enumIterator, &enumIterator::getRangeLimit>(env, self);
}
// The limit is handed on as given, including a negative one, and no status returns. Read it back
// with getRangeLimit if the value that was kept matters.
JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDenumIterator_setRangeLimit(JNIEnv* env, jobject self, jint limit) {
    qmdjni::call<enumIterator, &enumIterator::setRangeLimit>(env, self, limit);
}

}  // extern "C"
