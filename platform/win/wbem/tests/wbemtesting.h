// Test support of the stand-in's tests: a schema with every CIM type, a
// namespace over it, and owning holders for interfaces and variants.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comref.h"
#include "wbemcli.h"

namespace wbemtest {

inline const char kSchema[] = R"(
class Base_Thing
{
    [key] string Name;
    sint32 Inherited;
};
class Test_Thing : Base_Thing
{
    sint8 S8; uint8 U8; sint16 S16; uint16 U16; sint32 S32; uint32 U32;
    sint64 S64; uint64 U64; real32 R32; real64 R64; boolean B; string Str; char16 C;
    datetime When; object Any; object:Test_Part Part;
    string Names[]; sint32 Numbers[]; object:Test_Part Parts[];
    object:__ExtendedStatus Start([in] string Options, [in] sint32 Count, [out] uint32 Pid);
    void Reset();
    uint32 Ping([in, out] string Echo);
};
class Test_Part { [key] sint32 Id; string Label; };
class Test_Other { string Label; };
)";

// An interface pointer with its one reference.
template <class T>
using Ref = kvt::wbem::ComRef<T>;

// A variant cleared at the end.
struct Var : VARIANT {
    Var() { VariantInit(this); }
    ~Var() { EXPECT_EQ(VariantClear(this), S_OK); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    static void i4(VARIANT& v, LONG n) { v.vt = VT_I4; v.lVal = n; }
};

inline BSTR text(const char16_t* t) { return SysAllocString(t); }

inline Ref<kvt::wbem::Namespace> openTestNamespace() {
    Ref<kvt::wbem::Namespace> ns;
    kvt::wbem::SchemaError error;
    HRESULT hr = kvtWbemOpenNamespace(kSchema, sizeof kSchema - 1, ns.out(), &error);
    EXPECT_EQ(hr, S_OK) << error.line << ":" << error.column << " " << error.message;
    return ns;
}

inline Ref<IWbemClassObject> classOf(kvt::wbem::Namespace* ns, const char16_t* name) {
    Ref<IWbemClassObject> c;
    BSTR path = SysAllocString(name);
    EXPECT_EQ(ns->GetObject(path, 0, nullptr, c.out(), nullptr), WBEM_S_NO_ERROR);
    SysFreeString(path);
    return c;
}

inline Ref<IWbemClassObject> instanceOf(kvt::wbem::Namespace* ns, const char16_t* name) {
    Ref<IWbemClassObject> c = classOf(ns, name), i;
    if (c) {
        EXPECT_EQ(c->SpawnInstance(0, i.out()), WBEM_S_NO_ERROR);
    }
    return i;
}

inline std::u16string str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }

// The count an object has now: one added and dropped.
inline ULONG refCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace wbemtest
