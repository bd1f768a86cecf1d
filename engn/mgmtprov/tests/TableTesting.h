// Test support of the table and column classes: objects of the provider's
// schema built from lists of properties (texts, numbers, flags, embedded
// objects and arrays), as a client hands them to the methods.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TableSpaceTesting.h"

namespace mgmtprovtest {

// A shared reference, so that lists of properties can be copied.
using Obj = std::shared_ptr<IWbemClassObject>;
inline Obj share(ComRef<IWbemClassObject> o) {
    return Obj(o.release(), [](IWbemClassObject* p) {
        if (p) p->Release();
    });
}

struct Prop {
    enum Kind { Text, Number, Byte, Flag, Object, Objects, Texts, Numbers, Short } kind;
    const char16_t* name;
    std::u16string text = {};
    LONG number = 0;
    Obj object = {};
    std::vector<Obj> objects = {};
    std::vector<std::u16string> texts = {};
    std::vector<LONG> numbers = {};
};
using Props = std::vector<Prop>;

// The elements of a string-array property, in order (none when absent).
inline std::vector<std::u16string> texts(IWbemClassObject* o, const char16_t* name) {
    std::vector<std::u16string> out;
    Variant v;
    if (o->Get(name, 0, &v, nullptr, nullptr) != S_OK || v.vt != (VT_ARRAY | VT_BSTR)) return out;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        BSTR s = nullptr;
        SafeArrayGetElement(v.parray, &i, &s);
        out.push_back(str(s));
        SysFreeString(s);
    }
    return out;
}

inline Prop T(const char16_t* name, const std::u16string& text) { return {Prop::Text, name, text}; }
inline Prop N(const char16_t* name, LONG number) { return {Prop::Number, name, {}, number}; }
// A 16-bit property (sint16).
inline Prop S16(const char16_t* name, SHORT number) { return {Prop::Short, name, {}, number}; }
inline Prop U8(const char16_t* name, BYTE number) { return {Prop::Byte, name, {}, number}; }
inline Prop F(const char16_t* name, bool flag) { return {Prop::Flag, name, {}, flag ? 1 : 0}; }
inline Prop O(const char16_t* name, Obj object) {
    return {Prop::Object, name, {}, 0, std::move(object)};
}
inline Prop OA(const char16_t* name, std::vector<Obj> objects) {
    return {Prop::Objects, name, {}, 0, {}, std::move(objects)};
}
inline Prop TA(const char16_t* name, std::vector<std::u16string> texts) {
    return {Prop::Texts, name, {}, 0, {}, {}, std::move(texts)};
}

inline Prop IA(const char16_t* name, std::vector<LONG> numbers) {
    return {Prop::Numbers, name, {}, 0, {}, {}, {}, std::move(numbers)};
}

inline void putProps(IWbemClassObject* o, const Props& props) {
    for (const Prop& p : props) {
        switch (p.kind) {
            case Prop::Text: putText(o, p.name, p.text); break;
            case Prop::Number: putInt(o, p.name, p.number); break;
            case Prop::Byte: {
                Variant v;
                v.vt = VT_UI1;
                v.bVal = BYTE(p.number);
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
            case Prop::Flag: {
                Variant v;
                v.vt = VT_BOOL;
                v.boolVal = p.number ? VARIANT_TRUE : VARIANT_FALSE;
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
            case Prop::Object: putObject(o, p.name, p.object.get()); break;
            case Prop::Objects: {
                Variant v;
                v.vt = VT_ARRAY | VT_UNKNOWN;
                v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, ULONG(p.objects.size()));
                for (LONG i = 0; i < LONG(p.objects.size()); ++i)
                    EXPECT_EQ(SafeArrayPutElement(v.parray, &i, p.objects[size_t(i)].get()), S_OK);
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
            case Prop::Short: {
                Variant v;
                v.vt = VT_I2;
                v.iVal = SHORT(p.number);
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
            case Prop::Numbers: {
                Variant v;
                v.vt = VT_ARRAY | VT_I4;
                v.parray = SafeArrayCreateVector(VT_I4, 0, ULONG(p.numbers.size()));
                for (LONG i = 0; i < LONG(p.numbers.size()); ++i) {
                    LONG n = p.numbers[size_t(i)];
                    EXPECT_EQ(SafeArrayPutElement(v.parray, &i, &n), S_OK);
                }
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
            case Prop::Texts: {
                Variant v;
                v.vt = VT_ARRAY | VT_BSTR;
                v.parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(p.texts.size()));
                for (LONG i = 0; i < LONG(p.texts.size()); ++i) {
                    BSTR s = SysAllocStringLen(p.texts[size_t(i)].data(), UINT(p.texts[size_t(i)].size()));
                    EXPECT_EQ(SafeArrayPutElement(v.parray, &i, s), S_OK);
                    SysFreeString(s);
                }
                EXPECT_EQ(o->Put(p.name, 0, &v, 0), S_OK) << narrow(p.name);
                break;
            }
        }
    }
}

inline Obj objectOf(IWbemServices* ns, const char16_t* className, const Props& props) {
    Obj o = share(instanceOf(ns, className));
    if (o) putProps(o.get(), props);
    return o;
}

// A column definition element (a JQZKVT_Column of the same shape) with its options.
inline Obj columnOf(IWbemServices* ns, const Props& column, const Props& options = {}) {
    Obj o = objectOf(ns, u"JQZKVT_Column", column);
    if (!options.empty()) putObject(o.get(), u"ColumnOptions", objectOf(ns, u"JQZKVT_ColumnOptions", options).get());
    return o;
}

}  // namespace mgmtprovtest
