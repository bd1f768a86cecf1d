// The typed getters and the list of a string array.
#include <cstring>
#include <string>

#include "MgmtprovTesting.h"
#include "properties.h"

using namespace mgmtprovtest;
using kvt::wbem::Variant;

namespace {

const char kSchema[] = R"(
class Test_Props {
    [key] string Name; string S; sint16 I2; sint32 I4; uint8 U8; boolean B; string C; object O; string A[];
    sint32 Unset;
};
)";

class PropertyGetter : public ::testing::Test {
protected:
    void SetUp() override {
        kvt::wbem::SchemaError error;
        ASSERT_EQ(kvtWbemOpenNamespace(kSchema, sizeof kSchema - 1, ns_.out(), &error), S_OK) << error.message;
        object_ = instanceOf(ns_.get(), u"Test_Props");
        ASSERT_TRUE(object_);
    }
    void putText(const char16_t* name, std::u16string_view text) {
        Variant v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        ASSERT_EQ(object_->Put(name, 0, &v, 0), S_OK);
    }
    template <class Set>
    void put(const char16_t* name, VARTYPE vt, Set set) {
        Variant v;
        v.vt = vt;
        set(v);
        ASSERT_EQ(object_->Put(name, 0, &v, 0), S_OK);
    }

    ComRef<kvt::wbem::Namespace> ns_;
    ComRef<IWbemClassObject> object_;
};

TEST_F(PropertyGetter, StringsComeInTheAnsiCodePageAndEmptyWhenTheyDoNotFit) {
    putText(u"S", u"SAMPLE\u00e9");
    char buffer[16];
    EXPECT_EQ(wmiGetStringProperty(object_.get(), u"S", buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "SAMPLE\xc3\xa9");
    char small[8];
    std::strcpy(small, "before");
    EXPECT_EQ(wmiGetStringProperty(object_.get(), u"S", small, sizeof small), small) << "present, but empty";
    EXPECT_STREQ(small, "");
    EXPECT_EQ(wmiGetStringPropertyEx(object_.get(), u"S", small, sizeof small), wmiStringProperty::TooLong);
    EXPECT_EQ(wmiGetStringPropertyEx(object_.get(), u"S", buffer, sizeof buffer), wmiStringProperty::Present);
    char exact[9];  // eight bytes and the terminator
    EXPECT_EQ(wmiGetStringPropertyEx(object_.get(), u"S", exact, sizeof exact), wmiStringProperty::Present);
    putText(u"S", u"");
    EXPECT_EQ(wmiGetStringPropertyEx(object_.get(), u"S", small, sizeof small), wmiStringProperty::Present);
    EXPECT_STREQ(small, "");
}

TEST_F(PropertyGetter, AbsentPropertiesLeaveTheOutputsAsTheyWere) {
    char buffer[16];
    std::strcpy(buffer, "kept");
    EXPECT_EQ(wmiGetStringProperty(object_.get(), u"S", buffer, sizeof buffer), nullptr) << "VT_NULL";
    EXPECT_EQ(wmiGetStringProperty(object_.get(), u"NoSuch", buffer, sizeof buffer), nullptr) << "not found";
    EXPECT_EQ(wmiGetStringPropertyEx(object_.get(), u"S", buffer, sizeof buffer), wmiStringProperty::Absent);
    EXPECT_STREQ(buffer, "kept");
    SHORT s = 7;
    LONG l = 7, b = 7;
    BYTE u = 7;
    IWbemClassObject* o = reinterpret_cast<IWbemClassObject*>(7);
    SAFEARRAY* a = reinterpret_cast<SAFEARRAY*>(7);
    EXPECT_EQ(wmiGetShortProperty(object_.get(), u"I2", &s), 0);
    EXPECT_EQ(wmiGetIntProperty(object_.get(), u"Unset", &l), 0);
    EXPECT_EQ(wmiGetByteProperty(object_.get(), u"U8", &u), 0);
    EXPECT_EQ(wmiGetBoolProperty(object_.get(), u"B", &b), 0);
    EXPECT_EQ(wmiGetObjectProperty(object_.get(), u"O", &o), 0);
    EXPECT_EQ(wmiGetArrayProperty(object_.get(), u"A", &a), 0);
    EXPECT_EQ(wmiGetIntProperty(object_.get(), u"NoSuch", &l), 0);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(l, 7);
    EXPECT_EQ(u, 7);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(o, reinterpret_cast<IWbemClassObject*>(7));
    EXPECT_EQ(a, reinterpret_cast<SAFEARRAY*>(7));
}

TEST_F(PropertyGetter, NumbersBooleansAndCharacterCodes) {
    put(u"I2", VT_I2, [](VARIANT& v) { v.iVal = -12; });
    put(u"I4", VT_I4, [](VARIANT& v) { v.lVal = -70000; });
    put(u"U8", VT_UI1, [](VARIANT& v) { v.bVal = 200; });
    put(u"B", VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
    putText(u"C", u"Y");
    SHORT s = 0;
    LONG l = 0, b = 0;
    BYTE u = 0, c = 0;
    EXPECT_EQ(wmiGetShortProperty(object_.get(), u"I2", &s), 1);
    EXPECT_EQ(wmiGetIntProperty(object_.get(), u"I4", &l), 1);
    EXPECT_EQ(wmiGetByteProperty(object_.get(), u"U8", &u), 1);
    EXPECT_EQ(wmiGetBoolProperty(object_.get(), u"B", &b), 1);
    EXPECT_EQ(wmiGetByteProperty(object_.get(), u"C", &c), 1);
    EXPECT_EQ(s, -12);
    EXPECT_EQ(l, -70000);
    EXPECT_EQ(u, 200);
    EXPECT_EQ(b, -1) << "true is sign-extended";
    EXPECT_EQ(c, 'Y') << "a one-character text gives its character's code";
    put(u"B", VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_FALSE; });
    EXPECT_EQ(wmiGetBoolProperty(object_.get(), u"B", &b), 1);
    EXPECT_EQ(b, 0);
    putText(u"C", u"\u0100");
    c = 9;
    EXPECT_EQ(wmiGetByteProperty(object_.get(), u"C", &c), 0) << "no 8-bit code";
    EXPECT_EQ(c, 9);
}

TEST_F(PropertyGetter, ObjectsAndArraysPassToTheCallerWithTheirOwnership) {
    ComRef<IWbemClassObject> part = instanceOf(ns_.get(), u"Test_Props");
    put(u"O", VT_UNKNOWN, [&](VARIANT& v) {
        v.punkVal = part.get();
        part->AddRef();
    });
    const ULONG before = refCount(part.get());
    IWbemClassObject* got = nullptr;
    ASSERT_EQ(wmiGetObjectProperty(object_.get(), u"O", &got), 1);
    EXPECT_EQ(got, part.get());
    EXPECT_EQ(refCount(part.get()), before + 1) << "the caller holds one reference";
    got->Release();

    put(u"A", VT_ARRAY | VT_BSTR, [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2); });
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(wmiGetArrayProperty(object_.get(), u"A", &array), 1);
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK) << "the caller destroys it";
}

SAFEARRAY* strings(std::initializer_list<std::u16string> texts, LONG lower = 0) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, lower, ULONG(texts.size()));
    LONG i = lower;
    for (const std::u16string& t : texts) {
        BSTR s = SysAllocString(t.c_str());
        EXPECT_EQ(SafeArrayPutElement(a, &i, s), S_OK);
        SysFreeString(s);
        ++i;
    }
    return a;
}

TEST(ArrayToList, StringsBecomeAParenthesisedListWithElementsCutAt128Bytes) {
    struct Case {
        std::initializer_list<std::u16string> texts;
        LONG lower;
        std::string list;
    };
    const std::u16string long130(130, u'x');
    const Case cases[] = {
        {{u"A", u"B", u"C"}, 0, "(A,B,C)"},
        {{}, 0, "()"},
        {{u"C1"}, 3, "(C1)"},
        {{u"\u00e9", u""}, 0, "(\xc3\xa9,)"},
        {{long130, u"B"}, 0, "(" + std::string(128, 'x') + ",B)"},
    };
    for (const Case& c : cases) {
        SAFEARRAY* a = strings(c.texts, c.lower);
        char out[400];
        EXPECT_EQ(wmiArrayToList(a, out, sizeof out), S_OK);
        EXPECT_EQ(std::string(out), c.list);
        SafeArrayDestroy(a);
    }
}

TEST(ArrayToList, AFailingArrayCallAndAListTooLongForTheBufferAreReported) {
    char out[64];
    EXPECT_EQ(wmiArrayToList(nullptr, out, sizeof out), E_INVALIDARG) << "the bounds cannot be read";
    EXPECT_STREQ(out, "(");
    SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 1);
    EXPECT_EQ(wmiArrayToList(numbers, out, sizeof out), DISP_E_TYPEMISMATCH) << "no strings to fetch";
    EXPECT_STREQ(out, "(");
    SafeArrayDestroy(numbers);
    SAFEARRAY* a = strings({u"ABCDEFGH", u"IJKLMNOP"});
    char small[10];
    EXPECT_EQ(wmiArrayToList(a, small, sizeof small), WBEM_E_INVALID_PARAMETER);
    EXPECT_STREQ(small, "");
    SafeArrayDestroy(a);
}

}  // namespace
