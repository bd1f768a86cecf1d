// Contexts: named values in insertion order, copies in and out.
#include <gtest/gtest.h>

#include "wbemtesting.h"

using namespace wbemtest;

namespace {

TEST(WbemContext, KeepsNamedValuesInTheOrderFirstSet) {
    Ref<IWbemContext> ctx;
    ASSERT_EQ(kvtWbemCreateContext(ctx.out()), S_OK);
    const char16_t* names[] = {u"MaxAgents", u"Comment", u"Buffers"};
    for (int k = 0; k < 3; ++k) {
        Var v;
        Var::i4(v, k);
        ASSERT_EQ(ctx->SetValue(names[k], 0, &v), WBEM_S_NO_ERROR);
    }
    Var again;
    again.vt = VT_BSTR;
    again.bstrVal = text(u"new");
    ASSERT_EQ(ctx->SetValue(u"COMMENT", 0, &again), WBEM_S_NO_ERROR);  // keeps its place
    Var got;
    EXPECT_EQ(ctx->GetValue(u"comment", 0, &got), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(got.bstrVal), u"new");
    EXPECT_NE(got.bstrVal, again.bstrVal);
    Var missing;
    EXPECT_EQ(ctx->GetValue(u"Nothing", 0, &missing), WBEM_E_NOT_FOUND);

    EXPECT_EQ(ctx->Next(0, nullptr, nullptr), WBEM_E_UNEXPECTED);
    ASSERT_EQ(ctx->BeginEnumeration(0), WBEM_S_NO_ERROR);
    std::vector<std::u16string> seen;
    for (;;) {
        BSTR name = nullptr;
        Var value;
        HRESULT hr = ctx->Next(0, &name, &value);
        if (hr == WBEM_S_NO_MORE_DATA) break;
        ASSERT_EQ(hr, WBEM_S_NO_ERROR);
        seen.push_back(str(name));
        SysFreeString(name);
    }
    EXPECT_EQ(ctx->EndEnumeration(), WBEM_S_NO_ERROR);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"MaxAgents", u"Comment", u"Buffers"}));

    SAFEARRAY* list = nullptr;
    ASSERT_EQ(ctx->GetNames(0, &list), WBEM_S_NO_ERROR);
    LONG high = 0;
    SafeArrayGetUBound(list, 1, &high);
    EXPECT_EQ(high, 2);
    SafeArrayDestroy(list);

    Ref<IWbemContext> copy;
    ASSERT_EQ(ctx->Clone(copy.out()), WBEM_S_NO_ERROR);
    EXPECT_EQ(ctx->DeleteValue(u"MaxAgents", 0), WBEM_S_NO_ERROR);
    EXPECT_EQ(ctx->DeleteValue(u"MaxAgents", 0), WBEM_E_NOT_FOUND);
    Var kept;
    EXPECT_EQ(copy->GetValue(u"MaxAgents", 0, &kept), WBEM_S_NO_ERROR);
    EXPECT_EQ(ctx->DeleteAll(), WBEM_S_NO_ERROR);
    EXPECT_EQ(ctx->GetValue(u"Buffers", 0, &missing), WBEM_E_NOT_FOUND);
}

TEST(WbemContext, RefusesBadNamesAndTypes) {
    Ref<IWbemContext> ctx;
    ASSERT_EQ(kvtWbemCreateContext(ctx.out()), S_OK);
    Var v;
    Var::i4(v, 1);
    std::u16string longName(256, u'x');
    EXPECT_EQ(ctx->SetValue(longName.c_str(), 0, &v), WBEM_E_INVALID_PARAMETER);
    EXPECT_EQ(ctx->SetValue(nullptr, 0, &v), WBEM_E_INVALID_PARAMETER);
    VARIANT bad;
    bad.vt = 0x77;
    EXPECT_EQ(ctx->SetValue(u"x", 0, &bad), DISP_E_BADVARTYPE);
}

}  // namespace
