// The natives of the rows and positions of the built-in tables
// (kvt_zq_qmd.QMDcompatibleElement, QMDconversionElement, QMDfindElement,
// QMDenumElement, QMDconvrIterator, QMDenumIterator) and the code natives of
// kvt_zq_com.ZQRC, in the real virtual machine: the GUI's enumeration row,
// fields read in place, a default precision of -1, and a row freed once.
// And the sweep over the classes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AllocationHooks.h"
#include "NativeSweep.h"
#include "dirtesting.h"
#include "enumTable.h"
#include "DataTypeConversion.h"
#include "FindObject.h"
#include "ODBCCompatible.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDataTypeConversion.h"
#include "kvt_zq_qmd_QMDcompatibleElement.h"
#include "kvt_zq_qmd_QMDconversionElement.h"
#include "kvt_zq_qmd_QMDenumElement.h"
#include "kvt_zq_qmd_QMDenumIterator.h"
#include "kvt_zq_qmd_QMDfindElement.h"

namespace {

using testing::IsEmpty;

class QmdjniValueElems : public qmdjnitest::DirFixture<qmdjnitest::JvmTest> {
protected:
    // A QMDenumElement made by the GUI's constructor, and its native row,
    // read in place (the class has no getters).
    jobject enumRow(jlong domain, jlong value, jlong resourceId, jstring text, jstring symbol, const enumElement*& row) {
        jobject wrapper = allocWrapper("kvt_zq_qmd/QMDenumElement");
        qmdjnitest::AllocationWatch made(sizeof(enumElement));
        Java_kvt_1zq_1qmd_QMDenumElement_peerInitialize__JJJJLjava_lang_String_2Ljava_lang_String_2(
            jenv, wrapper, domain, value, resourceId, jlong{1} << 40, text, symbol);
        row = static_cast<const enumElement*>(made.last());
        return wrapper;
    }
};

TEST_F(QmdjniValueElems, SetCodeKeepsTheSecondaryCode) {
    jobject rc = newRc();
    Java_kvt_1zq_1com_ZQRC_setSecondaryCode(jenv, rc, 77);
    Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 3142);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 3142);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getSecondaryCode(jenv, rc), 77);
    Java_kvt_1zq_1com_ZQRC_setSecondaryCode(jenv, rc, -5);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 3142);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getSecondaryCode(jenv, rc), -5);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
    EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc), 0) << "stale: neutral";
}

TEST_F(QmdjniValueElems, ADefaultPrecisionOfMinusOneIsTheLongMinusOne) {
    jobject rc = newRc();
    jobject row = Java_kvt_1zq_1qmd_QMDDataTypeConversion_getPrecisionScale(
        jenv, findClass("kvt_zq_qmd/QMDDataTypeConversion"), jstr("a"), jstr("b"), -1, -7, jstr("CHAR"), 18, rc);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultPrecision(jenv, row), jlong{-1});
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDconversionElement_getDefaultScale(jenv, row), jlong{-7});
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDconversionElement_getDatabaseType(jenv, row)), "KVT Family");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDconversionElement_getODBCEquivalent(jenv, row)), "CHAR");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDconversionElement_isTextApplicable(jenv, row));
    Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize(jenv, row);
    Java_kvt_1zq_1com_ZQRC_peerFinalize(jenv, rc);
}

TEST_F(QmdjniValueElems, AnEnumRowOfTheGuiTakesTheLowBitsAndCopiesItsTexts) {
    const struct {
        const char16_t* text;
        const char16_t* symbol;
    } cases[] = {{u"Plain text", u"SYMBOL_1"}, {nullptr, u"SYMBOL_2"}, {u"Only text", nullptr}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text ? "text" : "null") + " " + (c.symbol ? "symbol" : "null"));
        jstring text = c.text ? javaString(c.text) : nullptr;
        jstring symbol = c.symbol ? javaString(c.symbol) : nullptr;
        const enumElement* row = nullptr;
        jobject wrapper = enumRow((jlong{1} << 32) + 1, (jlong{1} << 33) - 2, 0x100001234, text, symbol, row);
        EXPECT_EQ(flagsOf(wrapper), 1);
        ASSERT_NE(peerOf(wrapper), 0);
        ASSERT_NE(row, nullptr);
        // The Java strings go; the row keeps its own copies.
        if (text) jenv->DeleteLocalRef(text);
        if (symbol) jenv->DeleteLocalRef(symbol);
        jclass system = findClass("java/lang/System");
        jenv->CallStaticVoidMethod(system, jenv->GetStaticMethodID(system, "gc", "()V"));
        ASSERT_FALSE(jenv->ExceptionCheck());
        EXPECT_EQ(row->domain, zqenum::dbaseType);
        EXPECT_EQ(row->value, -2);
        EXPECT_EQ(row->nlsFlag, 0x1234);
        const std::u16string symbolText = c.symbol ? c.symbol : u"";
        EXPECT_EQ(std::u16string(std::u16string_view(row->text)), c.text ? c.text : u"");
        EXPECT_EQ(std::u16string(std::u16string_view(row->symbol)), symbolText);
        EXPECT_EQ(std::u16string(std::u16string_view(row->nlsText)), symbolText);
        Java_kvt_1zq_1qmd_QMDenumElement_peerFinalize(jenv, wrapper);
        EXPECT_EQ(peerOf(wrapper), 0);
    }
}

TEST_F(QmdjniValueElems, ARowIsFreedOnceHoweverOftenItIsFinalised) {
    const struct {
        const char* cls;
        void (*init)(JNIEnv*, jobject);
        void (*fin)(JNIEnv*, jobject);
        std::size_t size;
    } classes[] = {
        {"kvt_zq_qmd/QMDconversionElement", &Java_kvt_1zq_1qmd_QMDconversionElement_peerInitialize,
         &Java_kvt_1zq_1qmd_QMDconversionElement_peerFinalize, sizeof(conversionElement)},
        {"kvt_zq_qmd/QMDcompatibleElement", &Java_kvt_1zq_1qmd_QMDcompatibleElement_peerInitialize,
         &Java_kvt_1zq_1qmd_QMDcompatibleElement_peerFinalize, sizeof(compatibleElement)},
        {"kvt_zq_qmd/QMDfindElement", &Java_kvt_1zq_1qmd_QMDfindElement_peerInitialize,
         &Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize, sizeof(findElement)},
        {"kvt_zq_qmd/QMDenumElement", &Java_kvt_1zq_1qmd_QMDenumElement_peerInitialize__,
         &Java_kvt_1zq_1qmd_QMDenumElement_peerFinalize, sizeof(enumElement)},
        {"kvt_zq_qmd/QMDenumIterator", &Java_kvt_1zq_1qmd_QMDenumIterator_peerInitialize,
         &Java_kvt_1zq_1qmd_QMDenumIterator_peerFinalize, sizeof(enumIterator)},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.cls);
        jobject wrapper = owner(c.cls, c.init);
        EXPECT_EQ(flagsOf(wrapper), 1);
        EXPECT_NE(peerOf(wrapper), 0);
        qmdjnitest::DeleteCounter deletes(c.size);
        c.fin(jenv, wrapper);
        c.fin(jenv, wrapper);
        EXPECT_EQ(deletes.count(), 1);
        EXPECT_EQ(peerOf(wrapper), 0);
        EXPECT_EQ(flagsOf(wrapper), 1);
    }
}

TEST_F(QmdjniValueElems, ANewRowHasEmptyTextsAndAnIteratorStartsAtZero) {
    jobject pair = owner("kvt_zq_qmd/QMDcompatibleElement", &Java_kvt_1zq_1qmd_QMDcompatibleElement_peerInitialize);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDcompatibleElement_getODBCTypeSrc(jenv, pair)), "");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDcompatibleElement_getODBCTypeComp(jenv, pair)), "");
    jobject find = owner("kvt_zq_qmd/QMDfindElement", &Java_kvt_1zq_1qmd_QMDfindElement_peerInitialize);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDfindElement_getAttributeName(jenv, find)), "");
    jobject it = owner("kvt_zq_qmd/QMDenumIterator", &Java_kvt_1zq_1qmd_QMDenumIterator_peerInitialize);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumIterator_getListIndex(jenv, it), 0);
    Java_kvt_1zq_1qmd_QMDenumIterator_setRangeLimit(jenv, it, 41);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumIterator_getRangeLimit(jenv, it), 41);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDenumIterator_getListIndex(jenv, it), 0);
    // A wrapper of another class's object finds nothing.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDcompatibleElement_getODBCTypeSrc(jenv, aliasAs("kvt_zq_qmd/QMDcompatibleElement", find))),
              "");
    Java_kvt_1zq_1qmd_QMDcompatibleElement_peerFinalize(jenv, pair);
    Java_kvt_1zq_1qmd_QMDfindElement_peerFinalize(jenv, find);
    Java_kvt_1zq_1qmd_QMDenumIterator_peerFinalize(jenv, it);
}

TEST_F(QmdjniValueElems, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDcompatibleElement", "kvt_zq_qmd.QMDconversionElement",
                                                "kvt_zq_qmd.QMDfindElement", "kvt_zq_qmd.QMDenumElement",
                                                "kvt_zq_qmd.QMDconvrIterator", "kvt_zq_qmd.QMDenumIterator"}),
                IsEmpty());
}

}  // namespace
