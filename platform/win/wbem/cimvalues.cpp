// How a value put into a property becomes the property's stored form: the
// management service's table of CIM types and the variant types each takes,
// with its widenings (a smaller integer into a larger one, a one-character
// text into a character or byte property).
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "classobject.h"
#include "comobject.h"
#include "utf8.h"
#include "varianttypes.h"

namespace kvt::wbem {

namespace {

// An integer value of a variant of an integer type; false for other types.
bool integerOf(const VARIANT& v, long long& n) {
    switch (v.vt) {
        case VT_UI1: n = v.bVal; return true;
        case VT_I2: n = v.iVal; return true;
        case VT_I4: n = v.lVal; return true;
        default: return false;
    }
}

// The variant types that fit an integer property of each width: those no
// wider than the property's own form.
int integerWidth(VARTYPE vt) { return vt == VT_UI1 ? 1 : vt == VT_I2 ? 2 : vt == VT_I4 ? 4 : 0; }

HRESULT integerInto(const VARIANT& v, VARTYPE form, long long low, long long high, VARIANT& out) {
    long long n = 0;
    if (!integerOf(v, n) || integerWidth(v.vt) > integerWidth(form) || n < low || n > high)
        return WBEM_E_TYPE_MISMATCH;
    out.vt = form;
    if (form == VT_UI1) out.bVal = BYTE(n);
    else if (form == VT_I2) out.iVal = SHORT(n);
    else out.lVal = LONG(n);
    return S_OK;
}

// A one-character text's code, for a character or byte property.
HRESULT firstCharacterInto(const VARIANT& v, VARTYPE form, long long high, VARIANT& out) {
    if (SysStringLen(v.bstrVal) == 0) return WBEM_E_TYPE_MISMATCH;
    long long code = v.bstrVal[0];
    if (code > high) return WBEM_E_TYPE_MISMATCH;
    out.vt = form;
    if (form == VT_UI1) out.bVal = BYTE(code);
    else out.iVal = SHORT(code);
    return S_OK;
}

HRESULT textInto(std::u16string_view text, VARIANT& out) {
    out.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
    if (out.bstrVal == nullptr) return WBEM_E_OUT_OF_MEMORY;
    out.vt = VT_BSTR;
    return S_OK;
}

// A 64-bit integer: decimal text (checked), or a smaller integer as text.
HRESULT wideIntegerInto(const VARIANT& v, bool isUnsigned, VARIANT& out) {
    long long n = 0;
    if (integerOf(v, n)) {
        if (isUnsigned && n < 0) return WBEM_E_TYPE_MISMATCH;
        return textInto(rw::utf8ToUtf16(std::to_string(n)), out);
    }
    if (v.vt != VT_BSTR) return WBEM_E_TYPE_MISMATCH;
    std::string text = rw::utf16ToUtf8(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
    const char* first = text.data();
    const char* last = first + text.size();
    unsigned long long u = 0;
    std::from_chars_result r = isUnsigned ? std::from_chars(first, last, u) : std::from_chars(first, last, n);
    if (text.empty() || r.ec != std::errc() || r.ptr != last) return WBEM_E_TYPE_MISMATCH;
    return textInto(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)), out);
}

HRESULT realInto(const VARIANT& v, VARTYPE form, VARIANT& out) {
    long long n = 0;
    double d = 0;
    if (v.vt == VT_R4) d = v.fltVal;
    else if (v.vt == VT_R8 && form == VT_R8) d = v.dblVal;
    else if (integerOf(v, n) && (form == VT_R8 || v.vt != VT_I4)) d = double(n);  // exact in the form
    else return WBEM_E_TYPE_MISMATCH;
    out.vt = form;
    if (form == VT_R4) out.fltVal = float(d);
    else out.dblVal = d;
    return S_OK;
}

// An embedded object: a class object of ours, of the class the property
// names or one derived from it.
HRESULT objectInto(const PropertyDef& p, const VARIANT& v, VARIANT& out) {
    if (v.vt != VT_UNKNOWN) return WBEM_E_TYPE_MISMATCH;
    if (v.punkVal == nullptr) {
        out.vt = VT_NULL;
        return S_OK;
    }
    IWbemClassObject* object = nullptr;
    if (FAILED(v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(&object))))
        return WBEM_E_TYPE_MISMATCH;
    if (!p.objectClass.empty()) {
        VARIANT name;
        VariantInit(&name);
        bool fits = SUCCEEDED(object->Get(u"__CLASS", 0, &name, nullptr, nullptr)) && name.vt == VT_BSTR &&
                    (sameName(name.bstrVal, p.objectClass) || object->InheritsFrom(p.objectClass.c_str()) == S_OK);
        VariantClear(&name);
        if (!fits) {
            object->Release();
            return WBEM_E_TYPE_MISMATCH;
        }
    }
    out.vt = VT_UNKNOWN;
    out.punkVal = object;  // the reference QueryInterface added
    return S_OK;
}

HRESULT arrayInto(const PropertyDef& p, const VARIANT& v, VARIANT& out) {
    VARTYPE form = variantTypeOf(p.type);
    if (v.vt != form) return WBEM_E_TYPE_MISMATCH;
    if (v.parray == nullptr) {
        out.vt = VT_NULL;
        return S_OK;
    }
    VARTYPE element = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(v.parray, &element)) || element != (form & ~VT_ARRAY)) return WBEM_E_TYPE_MISMATCH;
    if (FAILED(SafeArrayCopy(v.parray, &out.parray))) return WBEM_E_OUT_OF_MEMORY;
    out.vt = form;
    return S_OK;
}

}  // namespace

HRESULT storedValue(const PropertyDef& p, const VARIANT* value, VARIANT& out) {
    VariantInit(&out);
    out.vt = VT_NULL;
    if (value == nullptr || value->vt == VT_NULL) return S_OK;
    if (!variantType(value->vt)) return DISP_E_BADVARTYPE;
    if (p.type & CIM_FLAG_ARRAY) return arrayInto(p, *value, out);
    const VARIANT& v = *value;
    switch (p.type) {
        case CIM_SINT8: return integerInto(v, VT_I2, -128, 127, out);
        case CIM_SINT16: return integerInto(v, VT_I2, -32768, 32767, out);
        case CIM_CHAR16:
            return v.vt == VT_BSTR ? firstCharacterInto(v, VT_I2, 0xFFFF, out) : integerInto(v, VT_I2, -32768, 32767, out);
        case CIM_UINT8: return v.vt == VT_BSTR ? firstCharacterInto(v, VT_UI1, 255, out) : integerInto(v, VT_UI1, 0, 255, out);
        case CIM_UINT16: return integerInto(v, VT_I4, 0, 65535, out);
        case CIM_SINT32: return integerInto(v, VT_I4, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), out);
        case CIM_UINT32:
            // A 32-bit variant carries every value of the type in its bits;
            // a smaller one must not be negative.
            return integerInto(v, VT_I4, v.vt == VT_I4 ? std::numeric_limits<LONG>::min() : 0,
                               std::numeric_limits<LONG>::max(), out);
        case CIM_SINT64: return wideIntegerInto(v, false, out);
        case CIM_UINT64: return wideIntegerInto(v, true, out);
        case CIM_REAL32: return realInto(v, VT_R4, out);
        case CIM_REAL64: return realInto(v, VT_R8, out);
        case CIM_BOOLEAN:
            if (v.vt != VT_BOOL) return WBEM_E_TYPE_MISMATCH;
            out.vt = VT_BOOL;
            out.boolVal = v.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case CIM_STRING:
        case CIM_DATETIME:
            if (v.vt != VT_BSTR) return WBEM_E_TYPE_MISMATCH;
            return textInto(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)), out);
        case CIM_OBJECT: return objectInto(p, v, out);
        default: return WBEM_E_TYPE_MISMATCH;
    }
}

namespace {

std::u16string quoted(std::u16string_view text) {
    std::u16string q = u"\"";
    for (char16_t c : text) {
        if (c == u'"' || c == u'\\') q += u'\\';
        q += c;
    }
    return q + u"\"";
}

template <class T>
std::u16string number(T n) {
    char digits[64];
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    return rw::utf8ToUtf16(std::string_view(digits, std::size_t(r.ptr - digits)));
}

std::u16string scalarText(const VARIANT& v, CIMTYPE type) {
    switch (v.vt) {
        case VT_UI1: return number(int(v.bVal));
        case VT_I2: return type == CIM_CHAR16 ? quoted(std::u16string(1, char16_t(v.iVal))) : number(v.iVal);
        case VT_I4: return type == CIM_UINT32 ? number(uint32_t(v.lVal)) : number(v.lVal);
        case VT_R4: return number(v.fltVal);
        case VT_R8: return number(v.dblVal);
        case VT_BOOL: return v.boolVal ? u"TRUE" : u"FALSE";
        case VT_BSTR: {
            std::u16string_view text(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
            return type == CIM_SINT64 || type == CIM_UINT64 ? std::u16string(text) : quoted(text);
        }
        case VT_UNKNOWN: {
            IWbemClassObject* object = nullptr;
            BSTR text = nullptr;
            std::u16string shown = u"NULL";
            if (v.punkVal && SUCCEEDED(v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(&object)))) {
                if (SUCCEEDED(object->GetObjectText(0, &text))) shown = std::u16string(text, SysStringLen(text));
                SysFreeString(text);
                object->Release();
                // The embedded text without its closing ";\n".
                while (!shown.empty() && (shown.back() == u'\n' || shown.back() == u';')) shown.pop_back();
            }
            return shown;
        }
        default: return u"NULL";
    }
}

}  // namespace

std::u16string valueText(const VARIANT& value, CIMTYPE type) {
    if (!(value.vt & VT_ARRAY)) return scalarText(value, type & ~CIM_FLAG_ARRAY);
    std::u16string text = u"{";
    LONG low = 0, high = -1;
    SafeArrayGetLBound(value.parray, 1, &low);
    SafeArrayGetUBound(value.parray, 1, &high);
    VARTYPE element = VARTYPE(value.vt & ~VT_ARRAY);
    for (LONG i = low; i <= high; ++i) {
        VARIANT one;
        VariantInit(&one);
        void* at = element == VT_BSTR ? static_cast<void*>(&one.bstrVal) : element == VT_UNKNOWN ? static_cast<void*>(&one.punkVal) : &one.dblVal;
        if (FAILED(SafeArrayGetElement(value.parray, &i, at))) break;
        one.vt = element;
        if (i > low) text += u", ";
        text += scalarText(one, type & ~CIM_FLAG_ARRAY);
        VariantClear(&one);
    }
    return text + u"}";
}

}  // namespace kvt::wbem
