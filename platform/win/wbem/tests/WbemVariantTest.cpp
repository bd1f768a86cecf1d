// Strings, variants and the text conversions: layout, ownership, misuse.
#include <gtest/gtest.h>

#include <cstring>

#include "kvtfault.h"
#include "oleauto.h"
#include "wbemtesting.h"
#include "wintoken.h"

using namespace wbemtest;

namespace {

TEST(WbemVariantString, KeepsTheLayoutWithItsByteLengthAndEmbeddedZeros) {
    const char16_t units[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(units, 3);
    ASSERT_NE(s, nullptr);
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 0);  // the terminating unit
    EXPECT_TRUE(SysReAllocString(&s, u"longer text"));
    EXPECT_EQ(str(s), u"longer text");
    SysFreeString(s);
    SysFreeString(nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(WbemVariantString, AllocationFailsWhenTheFaultHookSaysSo) {
    kvtFaultReset();
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(SysAllocString(u"x"), nullptr);
    kvtFaultReset();
    BSTR s = SysAllocString(u"x");
    EXPECT_NE(s, nullptr);
    SysFreeString(s);
}

using WbemVariantStringDeathTest = ::testing::Test;

TEST(WbemVariantStringDeathTest, AStringFreedTwiceStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            BSTR s = SysAllocString(u"twice");
            SysFreeString(s);
            SysFreeString(s);
        },
        "not a live string|use-after-free|double-free");
}

TEST(WbemVariantStringDeathTest, AVariantsStringUsedAfterClearIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(u"gone");
            BSTR kept = v.bstrVal;
            VariantClear(&v);
            (void)SysStringLen(kept);
        },
        "not a live string|use-after-free");
}

TEST(WbemVariantStringDeathTest, AShallowCopyOfAVariantClearedTwiceIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            VARIANT a;
            VariantInit(&a);
            a.vt = VT_BSTR;
            a.bstrVal = SysAllocString(u"owned once");
            VARIANT b = a;  // a provider's copy by assignment instead of VariantCopy
            VariantClear(&a);
            VariantClear(&b);
        },
        "not a live string|use-after-free|double-free");
}

TEST(WbemVariant, ClearFreesAndCopyIsDeep) {
    Var a, b;
    a.vt = VT_BSTR;
    a.bstrVal = text(u"value");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(str(b.bstrVal), u"value");
    // The copy outlives its source.
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(str(b.bstrVal), u"value");
}

TEST(WbemVariant, CopyOfAnArrayCopiesItsElements) {
    Var a, b;
    a.vt = VT_ARRAY | VT_BSTR;
    a.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    LONG i = 1;
    BSTR element = text(u"second");
    ASSERT_EQ(SafeArrayPutElement(a.parray, &i, element), S_OK);
    SysFreeString(element);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.parray, a.parray);
    EXPECT_EQ(VariantClear(&a), S_OK);
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(b.parray, &i, &read), S_OK);
    EXPECT_EQ(str(read), u"second");
    SysFreeString(read);
}

TEST(WbemVariant, AnUnknownTypeIsRefusedBeforeItIsRead) {
    VARIANT v;
    std::memset(&v, 0xAB, sizeof v);  // a pointer that must not be followed
    v.vt = 0x48;
    Var out;
    EXPECT_EQ(VariantCopy(&out, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    v.vt = VT_BYREF | VT_I4;
    EXPECT_EQ(VariantChangeType(&out, &v, 0, VT_BSTR), DISP_E_BADVARTYPE);
}

TEST(WbemVariant, ChangeTypeConvertsAndReportsOverflowAndMismatch) {
    struct Case {
        VARTYPE from;
        LONG value;
        const char16_t* text;
        VARTYPE to;
        HRESULT result;
    };
    const Case cases[] = {
        {VT_I4, 300, nullptr, VT_I2, S_OK},
        {VT_I4, 70000, nullptr, VT_I2, DISP_E_OVERFLOW},
        {VT_I4, 255, nullptr, VT_UI1, S_OK},
        {VT_I4, 256, nullptr, VT_UI1, DISP_E_OVERFLOW},
        {VT_I4, -1, nullptr, VT_BSTR, S_OK},
        {VT_BSTR, 0, u" 42 ", VT_I4, S_OK},
        {VT_BSTR, 0, u"4x2", VT_I4, DISP_E_TYPEMISMATCH},
        {VT_BSTR, 0, u"99999999999", VT_I4, DISP_E_OVERFLOW},
        {VT_BSTR, 0, u"2.5", VT_R8, S_OK},
        {VT_I4, 7, nullptr, VT_BOOL, S_OK},
    };
    for (const Case& c : cases) {
        Var in, out;
        in.vt = c.from;
        if (c.from == VT_BSTR) in.bstrVal = text(c.text);
        else in.lVal = c.value;
        EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.result) << c.from << "->" << c.to;
    }
    Var v;
    v.vt = VT_BSTR;
    v.bstrVal = text(u"12");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);  // in place
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 12);
}

TEST(WbemVariantText, ConversionsNeverPassTheRoomAndReportWhatDoesNotFit) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"h\u00e9", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"h\u00e9", -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"h\u00e9", -1, out, 4, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "h\xc3\xa9");
    char16_t wide[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    // wcstombs16: cut on a character boundary, no terminator when full.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(wcstombs16(out, u"ab\u00e9", 3), 2u);
    EXPECT_EQ(wcstombs16(nullptr, u"ab\u00e9", 0), 4u);
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(wcstombs16(out, lone, 8), 4u);
    EXPECT_STREQ(out, "a\xef\xbf\xbd");  // U+FFFD
}

}  // namespace
