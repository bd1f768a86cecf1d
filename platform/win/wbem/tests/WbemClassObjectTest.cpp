// Class objects of a schema: the Put table of CIM types, Get, enumeration,
// methods, text, and the schema reader's refusals.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "kvtfault.h"
#include "wbemtesting.h"

using namespace wbemtest;

namespace {

class WbemClassObject : public ::testing::Test {
protected:
    Ref<kvt::wbem::Namespace> ns_ = openTestNamespace();
    Ref<IWbemClassObject> thing_ = instanceOf(ns_.get(), u"Test_Thing");
};

// One variant of each form a provider puts.
enum Form { I2, I4, UI1, R4, R8, BOOLEAN, TEXT, CHAR, OBJECT, NUMBER_TEXT, FORMS };

void make(Form f, VARIANT& v, IWbemClassObject* part) {
    VariantInit(&v);
    switch (f) {
        case I2: v.vt = VT_I2; v.iVal = 7; break;
        case I4: v.vt = VT_I4; v.lVal = 7; break;
        case UI1: v.vt = VT_UI1; v.bVal = 7; break;
        case R4: v.vt = VT_R4; v.fltVal = 1.5f; break;
        case R8: v.vt = VT_R8; v.dblVal = 1.5; break;
        case BOOLEAN: v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; break;
        case TEXT: v.vt = VT_BSTR; v.bstrVal = text(u"Yes"); break;
        case CHAR: v.vt = VT_BSTR; v.bstrVal = text(u"Y"); break;
        case OBJECT: v.vt = VT_UNKNOWN; v.punkVal = part; part->AddRef(); break;
        case NUMBER_TEXT: v.vt = VT_BSTR; v.bstrVal = text(u"12345678901"); break;
        default: break;
    }
}

TEST_F(WbemClassObject, PutChecksEveryCimTypeAgainstTheVariantType) {
    Ref<IWbemClassObject> part = instanceOf(ns_.get(), u"Test_Part");
    // Which forms each property takes: the service's table and its widenings.
    struct Row {
        const char16_t* property;
        std::vector<Form> accepted;
    };
    const Row rows[] = {
        {u"S8", {I2, UI1}},
        {u"U8", {UI1, CHAR, TEXT, NUMBER_TEXT}},  // a text gives its first character
        {u"S16", {I2, UI1}},
        {u"U16", {I2, I4, UI1}},
        {u"S32", {I2, I4, UI1}},
        {u"U32", {I2, I4, UI1}},
        {u"S64", {I2, I4, UI1, NUMBER_TEXT}},
        {u"U64", {I2, I4, UI1, NUMBER_TEXT}},
        {u"R32", {R4, I2, UI1}},
        {u"R64", {R4, R8, I2, I4, UI1}},
        {u"B", {BOOLEAN}},
        {u"Str", {TEXT, CHAR, NUMBER_TEXT}},
        {u"C", {I2, UI1, TEXT, CHAR, NUMBER_TEXT}},
        {u"When", {TEXT, CHAR, NUMBER_TEXT}},
        {u"Any", {OBJECT}},
        {u"Part", {OBJECT}},
    };
    for (const Row& row : rows) {
        for (int f = 0; f < FORMS; ++f) {
            Var v;
            make(Form(f), v, part.get());
            bool accepted = std::find(row.accepted.begin(), row.accepted.end(), Form(f)) != row.accepted.end();
            HRESULT hr = thing_->Put(row.property, 0, &v, 0);
            EXPECT_EQ(hr, accepted ? WBEM_S_NO_ERROR : WBEM_E_TYPE_MISMATCH)
                << std::string(row.property, row.property + std::char_traits<char16_t>::length(row.property))
                << " form " << f;
        }
    }
}

TEST_F(WbemClassObject, GetAnswersTheStoredFormAndNullForUnset) {
    Var v;
    v.vt = VT_BSTR;
    v.bstrVal = text(u"Y");
    ASSERT_EQ(thing_->Put(u"U8", 0, &v, 0), WBEM_S_NO_ERROR);
    Var got;
    CIMTYPE type = 0;
    LONG flavor = -1;
    ASSERT_EQ(thing_->Get(u"u8", 0, &got, &type, &flavor), WBEM_S_NO_ERROR);
    EXPECT_EQ(got.vt, VT_UI1);
    EXPECT_EQ(got.bVal, 'Y');
    EXPECT_EQ(type, CIM_UINT8);
    EXPECT_EQ(flavor, WBEM_FLAVOR_ORIGIN_LOCAL);
    Var unset;
    ASSERT_EQ(thing_->Get(u"Str", 0, &unset, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(unset.vt, VT_NULL);
    Var inherited;
    ASSERT_EQ(thing_->Get(u"Inherited", 0, &inherited, nullptr, &flavor), WBEM_S_NO_ERROR);
    EXPECT_EQ(flavor, WBEM_FLAVOR_ORIGIN_PROPAGATED);
    Var none;
    EXPECT_EQ(thing_->Get(u"NoSuch", 0, &none, nullptr, nullptr), WBEM_E_NOT_FOUND);
    EXPECT_EQ(thing_->Put(u"NoSuch", 0, &v, 0), WBEM_E_NOT_FOUND);
    std::u16string longName(256, u'x');
    EXPECT_EQ(thing_->Get(longName.c_str(), 0, &none, nullptr, nullptr), WBEM_E_INVALID_PARAMETER);
    VARIANT bad;
    bad.vt = 0x99;
    EXPECT_EQ(thing_->Put(u"Str", 0, &bad, 0), DISP_E_BADVARTYPE);
    // VT_NULL clears; the out-of-range values are refused.
    Var null;
    null.vt = VT_NULL;
    EXPECT_EQ(thing_->Put(u"U8", 0, &null, 0), WBEM_S_NO_ERROR);
    Var cleared;
    thing_->Get(u"U8", 0, &cleared, nullptr, nullptr);
    EXPECT_EQ(cleared.vt, VT_NULL);
    Var big;
    big.vt = VT_I2;
    big.iVal = 300;
    EXPECT_EQ(thing_->Put(u"S8", 0, &big, 0), WBEM_E_TYPE_MISMATCH);
    Var other;
    other.vt = VT_UNKNOWN;
    Ref<IWbemClassObject> otherObject = instanceOf(ns_.get(), u"Test_Other");
    other.punkVal = otherObject.get();
    otherObject->AddRef();  // the variant's reference
    EXPECT_EQ(thing_->Put(u"Part", 0, &other, 0), WBEM_E_TYPE_MISMATCH);  // object:Test_Part only
}

TEST_F(WbemClassObject, ArraysGoInAsCopiesOfTheElementForm) {
    Var names;
    names.vt = VT_ARRAY | VT_BSTR;
    names.parray = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG i = 0;
    BSTR s = text(u"one");
    SafeArrayPutElement(names.parray, &i, s);
    SysFreeString(s);
    ASSERT_EQ(thing_->Put(u"Names", 0, &names, 0), WBEM_S_NO_ERROR);
    EXPECT_EQ(thing_->Put(u"Numbers", 0, &names, 0), WBEM_E_TYPE_MISMATCH);
    EXPECT_EQ(VariantClear(&names), S_OK);  // the instance has its own copy
    Var got;
    ASSERT_EQ(thing_->Get(u"Names", 0, &got, nullptr, nullptr), WBEM_S_NO_ERROR);
    ASSERT_EQ(got.vt, VT_ARRAY | VT_BSTR);
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(got.parray, &i, &read), S_OK);
    EXPECT_EQ(str(read), u"one");
    SysFreeString(read);
}

TEST_F(WbemClassObject, EnumerationFollowsTheSchemaAndNonSystemOnlySkipsSystemProperties) {
    auto names = [&](LONG flags) {
        std::vector<std::u16string> seen;
        EXPECT_EQ(thing_->BeginEnumeration(flags), WBEM_S_NO_ERROR);
        BSTR name = nullptr;
        while (thing_->Next(0, &name, nullptr, nullptr, nullptr) == WBEM_S_NO_ERROR) {
            seen.push_back(str(name));
            SysFreeString(name);
        }
        EXPECT_EQ(thing_->Next(0, &name, nullptr, nullptr, nullptr), WBEM_S_NO_MORE_DATA);
        thing_->EndEnumeration();
        return seen;
    };
    std::vector<std::u16string> all = names(0);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], u"__CLASS");
    EXPECT_EQ(all[1], u"__RELPATH");
    EXPECT_EQ(all[2], u"Name");
    EXPECT_EQ(all[3], u"Inherited");
    std::vector<std::u16string> nonSystem = names(WBEM_FLAG_NONSYSTEM_ONLY);
    EXPECT_EQ(nonSystem.size(), all.size() - 2);
    EXPECT_EQ(nonSystem[0], u"Name");
    std::vector<std::u16string> local = names(WBEM_FLAG_LOCAL_ONLY);
    EXPECT_EQ(local[0], u"S8");
    EXPECT_EQ(thing_->Next(0, nullptr, nullptr, nullptr, nullptr), WBEM_E_UNEXPECTED);
    EXPECT_EQ(thing_->BeginEnumeration(0x1000), WBEM_E_INVALID_PARAMETER);
}

TEST_F(WbemClassObject, SystemPropertiesTextCloneAndSpawn) {
    Var name;
    name.vt = VT_BSTR;
    name.bstrVal = text(u"SAMPLE");
    ASSERT_EQ(thing_->Put(u"Name", 0, &name, 0), WBEM_S_NO_ERROR);
    Var path, cls;
    ASSERT_EQ(thing_->Get(u"__RELPATH", 0, &path, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(path.bstrVal), u"Test_Thing.Name=\"SAMPLE\"");
    ASSERT_EQ(thing_->Get(u"__Class", 0, &cls, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(cls.bstrVal), u"Test_Thing");
    BSTR shown = nullptr;
    ASSERT_EQ(thing_->GetObjectText(0, &shown), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(shown), u"instance of Test_Thing\n{\n\tName = \"SAMPLE\";\n};\n");
    SysFreeString(shown);
    Ref<IWbemClassObject> copy, spawned;
    ASSERT_EQ(thing_->Clone(copy.out()), WBEM_S_NO_ERROR);
    Var changed;
    changed.vt = VT_BSTR;
    changed.bstrVal = text(u"OTHER");
    thing_->Put(u"Name", 0, &changed, 0);
    Var kept;
    copy->Get(u"Name", 0, &kept, nullptr, nullptr);
    EXPECT_EQ(str(kept.bstrVal), u"SAMPLE");
    EXPECT_EQ(thing_->SpawnInstance(0, spawned.out()), WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(thing_->InheritsFrom(u"Base_Thing"), WBEM_S_NO_ERROR);
    EXPECT_EQ(thing_->InheritsFrom(u"Test_Part"), WBEM_S_FALSE);
}

TEST_F(WbemClassObject, NamesOriginsDeleteAndTheClassText) {
    SAFEARRAY* names = nullptr;
    ASSERT_EQ(thing_->GetNames(nullptr, WBEM_FLAG_NONSYSTEM_ONLY, nullptr, &names), WBEM_S_NO_ERROR);
    LONG low = 0, high = 0, first = 0;
    SafeArrayGetLBound(names, 1, &low);
    SafeArrayGetUBound(names, 1, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);  // 21 properties: 2 inherited, 19 of the class
    BSTR name = nullptr;
    ASSERT_EQ(SafeArrayGetElement(names, &first, &name), S_OK);
    EXPECT_EQ(str(name), u"Name");
    SysFreeString(name);
    SafeArrayDestroy(names);
    BSTR origin = nullptr;
    ASSERT_EQ(thing_->GetPropertyOrigin(u"inherited", &origin), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(origin), u"Base_Thing");
    SysFreeString(origin);
    Var v;
    Var::i4(v, 5);
    ASSERT_EQ(thing_->Put(u"S32", 0, &v, 0), WBEM_S_NO_ERROR);
    EXPECT_EQ(thing_->Delete(u"S32"), WBEM_S_NO_ERROR);
    Var gone;
    thing_->Get(u"S32", 0, &gone, nullptr, nullptr);
    EXPECT_EQ(gone.vt, VT_NULL);
    BSTR text = nullptr;
    ASSERT_EQ(classOf(ns_.get(), u"Test_Part")->GetObjectText(0, &text), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(text), u"class Test_Part\n{\n\t[key] sint32 Id;\n\tstring Label;\n};\n");
    SysFreeString(text);
}

TEST_F(WbemClassObject, MethodsHaveParameterSignatures) {
    Ref<IWbemClassObject> cls = classOf(ns_.get(), u"Test_Thing");
    Ref<IWbemClassObject> in, out;
    ASSERT_EQ(cls->GetMethod(u"start", 0, in.out(), out.out()), WBEM_S_NO_ERROR);
    ASSERT_TRUE(in && out);
    Var c;
    EXPECT_EQ(in->Get(u"__CLASS", 0, &c, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(c.bstrVal), u"__PARAMETERS");
    Var t;
    CIMTYPE type = 0;
    EXPECT_EQ(in->Get(u"Count", 0, &t, &type, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(type, CIM_SINT32);
    EXPECT_EQ(out->Get(u"ReturnValue", 0, &t, &type, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(type, CIM_OBJECT);
    Ref<IWbemClassObject> result;
    ASSERT_EQ(out->SpawnInstance(0, result.out()), WBEM_S_NO_ERROR);
    Ref<IWbemClassObject> status = instanceOf(ns_.get(), u"__ExtendedStatus");
    Var code;
    Var::i4(code, -1042);
    EXPECT_EQ(status->Put(u"StatusCode", 0, &code, 0), WBEM_S_NO_ERROR);
    Var value;
    value.vt = VT_UNKNOWN;
    value.punkVal = status.get();
    status->AddRef();
    EXPECT_EQ(result->Put(u"ReturnValue", 0, &value, 0), WBEM_S_NO_ERROR);
    ASSERT_EQ(cls->GetMethod(u"Reset", 0, in.out(), out.out()), WBEM_S_NO_ERROR);
    EXPECT_FALSE(in);
    EXPECT_FALSE(out);
    ASSERT_EQ(cls->GetMethod(u"Ping", 0, in.out(), out.out()), WBEM_S_NO_ERROR);
    EXPECT_TRUE(in && out);
    EXPECT_EQ(cls->GetMethod(u"NoSuch", 0, in.out(), out.out()), WBEM_E_NOT_FOUND);
}

TEST(WbemClassObjectNamespace, ServesSchemaAndSystemClassesAndRefusesTheRest) {
    Ref<kvt::wbem::Namespace> ns = openTestNamespace();
    Ref<IWbemClassObject> c;
    BSTR missing = text(u"No_Class");
    EXPECT_EQ(ns->GetObject(missing, 0, nullptr, c.out(), nullptr), WBEM_E_NOT_FOUND);
    SysFreeString(missing);
    Ref<IWbemClassObject> status = instanceOf(ns.get(), u"__ExtendedStatus");
    for (const char16_t* p : {u"Operation", u"ParameterInfo", u"Description", u"ProviderName"}) {
        Var v;
        v.vt = VT_BSTR;
        v.bstrVal = text(u"x");
        EXPECT_EQ(status->Put(p, 0, &v, 0), WBEM_S_NO_ERROR);
    }
    EXPECT_EQ(ns->ExecQueryAsync(nullptr, nullptr, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(ns->CreateInstanceEnumAsync(nullptr, 0, nullptr, nullptr), WBEM_E_NOT_SUPPORTED);
    EXPECT_EQ(ns->ClassNames().size(), 4u);
}

TEST(WbemClassObjectSchema, ATextOutsideTheSubsetNamesItsLineAndColumnAndLoadsNothing) {
    struct Case {
        const char* text;
        int line, column;
    };
    const Case cases[] = {
        {"class A { strin N; };", 1, 11},
        {"class A {\n  [key] string Name\n};", 3, 1},
        {"class A : B { };", 1, 11},
        {"class A { object:Nowhere O; };", 1, 18},
        {"class A { string N; string n; };", 1, 28},
        {"class __A { };", 1, 7},
        {"instance of Nothing { };", 1, 13},
        {"class A { };\nclass a { };", 2, 7},
    };
    for (const Case& c : cases) {
        Ref<kvt::wbem::Namespace> ns;
        kvt::wbem::SchemaError error;
        EXPECT_EQ(kvtWbemOpenNamespace(c.text, std::strlen(c.text), ns.out(), &error), WBEM_E_INVALID_PARAMETER) << c.text;
        EXPECT_FALSE(ns);
        EXPECT_EQ(error.line, c.line) << c.text << ": " << error.message;
        EXPECT_EQ(error.column, c.column) << c.text << ": " << error.message;
    }
}

TEST_F(WbemClassObject, APutThatRunsOutOfMemoryKeepsTheOldValue) {
    Var first;
    first.vt = VT_BSTR;
    first.bstrVal = text(u"first");
    ASSERT_EQ(thing_->Put(u"Str", 0, &first, 0), WBEM_S_NO_ERROR);
    Var second;
    second.vt = VT_BSTR;
    second.bstrVal = text(u"second");
    kvtFaultReset();
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(thing_->Put(u"Str", 0, &second, 0), WBEM_E_OUT_OF_MEMORY);
    kvtFaultReset();
    Var kept;
    ASSERT_EQ(thing_->Get(u"Str", 0, &kept, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_EQ(str(kept.bstrVal), u"first");
}

TEST(WbemClassObjectSchema, AFileThatIsMissingTruncatedOrNoFileIsRefused) {
    zqtest::ScratchFolder scratch;
    Ref<kvt::wbem::Namespace> ns;
    kvt::wbem::SchemaError error;
    EXPECT_EQ(kvtWbemOpenNamespaceFile(scratch.file("none.mof").c_str(), ns.out(), &error), WBEM_E_NOT_FOUND);
    EXPECT_EQ(kvtWbemOpenNamespaceFile(scratch.path().c_str(), ns.out(), &error), WBEM_E_NOT_FOUND);
    std::string whole(kSchema);
    std::string cut = whole.substr(0, whole.find("object:Test_Part Part;") + 10);
    EXPECT_EQ(kvtWbemOpenNamespaceFile(scratch.write("cut.mof", cut).c_str(), ns.out(), &error),
              WBEM_E_INVALID_PARAMETER);
    EXPECT_FALSE(ns);
    EXPECT_GT(error.line, 1);
    ASSERT_EQ(kvtWbemOpenNamespaceFile(scratch.write("whole.mof", whole).c_str(), ns.out(), &error), S_OK);
    EXPECT_EQ(ns->ClassNames().size(), 4u);
}

TEST(WbemClassObjectSchema, KeepsTheRegistrationInstances) {
    const char text[] = "instance of __Win32Provider as $P { Name = \"KVT WMI\"; CLSID = \"{0C8A1000-4B56-5457-9E1D-000000000046}\"; };\n"
                        "instance of __InstanceProviderRegistration { Provider = $P; SupportsGet = TRUE; };";
    Ref<kvt::wbem::Namespace> ns;
    ASSERT_EQ(kvtWbemOpenNamespace(text, sizeof text - 1, ns.out(), nullptr), S_OK);
    const auto& instances = ns->SchemaInstances();
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0].className, u"__Win32Provider");
    EXPECT_EQ(instances[0].values[1].second.text, u"{0C8A1000-4B56-5457-9E1D-000000000046}");
    EXPECT_EQ(instances[1].values[0].second.text, u"$P");
    EXPECT_TRUE(instances[1].values[1].second.boolean);
}

}  // namespace
