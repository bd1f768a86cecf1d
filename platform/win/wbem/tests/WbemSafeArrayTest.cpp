// Safe arrays: bounds, element copies in and out, destruction of elements.
#include <gtest/gtest.h>

#include "wbemtesting.h"

using namespace wbemtest;

namespace {

TEST(WbemSafeArray, StringElementsAreCopiedInAndOutWithAnyLowerBound) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 3, 2);
    ASSERT_NE(a, nullptr);
    LONG low = 0, high = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 4);
    EXPECT_EQ(SafeArrayGetLBound(a, 2, &low), DISP_E_BADINDEX);
    for (LONG i = 3; i <= 4; ++i) {
        BSTR s = text(i == 3 ? u"three" : u"four");
        ASSERT_EQ(SafeArrayPutElement(a, &i, s), S_OK);
        SysFreeString(s);  // the array keeps its own copy
    }
    LONG i = 3;
    BSTR replaced = text(u"THREE");
    EXPECT_EQ(SafeArrayPutElement(a, &i, replaced), S_OK);  // the old element is freed
    SysFreeString(replaced);
    for (LONG k : {3, 4}) {
        BSTR read = nullptr;
        ASSERT_EQ(SafeArrayGetElement(a, &k, &read), S_OK);
        EXPECT_EQ(str(read), k == 3 ? u"THREE" : u"four");
        SysFreeString(read);  // the copy is the caller's
    }
    for (LONG outside : {2, 5}) {
        BSTR read = nullptr;
        EXPECT_EQ(SafeArrayGetElement(a, &outside, &read), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(a, &outside, nullptr), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(WbemSafeArray, ObjectElementsHoldOneReferenceEachAndEndAtZero) {
    Ref<kvt::wbem::Namespace> ns = openTestNamespace();
    IWbemClassObject* part = nullptr;
    ASSERT_EQ(classOf(ns.get(), u"Test_Part")->SpawnInstance(0, &part), WBEM_S_NO_ERROR);
    EXPECT_EQ(refCount(part), 1u);
    SAFEARRAY* a = SafeArrayCreateVector(VT_UNKNOWN, 0, 3);
    for (LONG i = 0; i < 3; ++i) ASSERT_EQ(SafeArrayPutElement(a, &i, part), S_OK);
    EXPECT_EQ(refCount(part), 4u);
    IUnknown* read = nullptr;
    LONG i = 1;
    ASSERT_EQ(SafeArrayGetElement(a, &i, &read), S_OK);
    EXPECT_EQ(refCount(part), 5u);
    read->Release();
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(refCount(part), 7u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(part->Release(), 0u);  // the elements' references are all gone
}

TEST(WbemSafeArray, ScalarsLocksAndBadTypes) {
    SAFEARRAYBOUND bound{4, -2};
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 1, &bound);
    ASSERT_NE(a, nullptr);
    LONG i = -2, value = 77, read = 0;
    EXPECT_EQ(SafeArrayPutElement(a, &i, &value), S_OK);
    EXPECT_EQ(SafeArrayGetElement(a, &i, &read), S_OK);
    EXPECT_EQ(read, 77);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VARTYPE(0x48), 0, 1), nullptr);
    SAFEARRAYBOUND two[2] = {{1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
}

using WbemSafeArrayDeathTest = ::testing::Test;

TEST(WbemSafeArrayDeathTest, AUseAfterDestroyStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 1);
            SafeArrayDestroy(a);
            LONG bound = 0;
            (void)SafeArrayGetUBound(a, 1, &bound);
        },
        "not a live array|use-after-free");
}

}  // namespace
