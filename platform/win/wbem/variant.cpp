// Variants: clearing, deep copies and the conversions among the scalar types.
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "kvtexport.h"
#include "utf8.h"
#include "varianttypes.h"
#include "wbemdefs.h"

namespace {

using kvt::wbem::variantType;

// A scalar's value as a number: integers exactly, reals as they are.
struct Number {
    bool integral = true;
    long long integer = 0;
    double real = 0;
};

HRESULT numberOf(const VARIANT& v, Number& n) {
    switch (v.vt) {
        case VT_EMPTY: n = {}; return S_OK;
        case VT_I2: n.integer = v.iVal; return S_OK;
        case VT_I4: n.integer = v.lVal; return S_OK;
        case VT_UI1: n.integer = v.bVal; return S_OK;
        case VT_BOOL: n.integer = v.boolVal ? -1 : 0; return S_OK;
        case VT_R4: n.integral = false; n.real = v.fltVal; return S_OK;
        case VT_R8: n.integral = false; n.real = v.dblVal; return S_OK;
        case VT_BSTR: {
            // Decimal text, blanks around it allowed; an integer when it has
            // no fraction or exponent.
            std::string text = rw::utf16ToUtf8(std::u16string_view(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal)));
            std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
            if (b == std::string::npos) return DISP_E_TYPEMISMATCH;
            const char* first = text.data() + b;
            const char* last = text.data() + e + 1;
            if (*first == '+') ++first;
            auto [end, ec] = std::from_chars(first, last, n.integer);
            if (ec == std::errc() && end == last) return S_OK;
            if (ec == std::errc::result_out_of_range && end == last) return DISP_E_OVERFLOW;
            n.integral = false;
            auto [rend, rec] = std::from_chars(first, last, n.real);
            if (rec == std::errc() && rend == last) return S_OK;
            return rec == std::errc::result_out_of_range ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
        }
        default: return DISP_E_TYPEMISMATCH;
    }
}

// The integer a number becomes (reals rounded half to even), within [low, high].
HRESULT integerIn(const Number& n, long long low, long long high, long long& out) {
    if (n.integral) {
        out = n.integer;
    } else {
        if (!std::isfinite(n.real)) return DISP_E_OVERFLOW;
        double r = std::nearbyint(n.real);
        if (r < double(low) || r > double(high)) return DISP_E_OVERFLOW;
        out = (long long)r;
    }
    return out < low || out > high ? DISP_E_OVERFLOW : S_OK;
}

HRESULT textOf(const VARIANT& v, BSTR& out) {
    char digits[64];
    std::to_chars_result r{};
    switch (v.vt) {
        case VT_EMPTY: r = {digits, std::errc()}; break;
        case VT_I2: r = std::to_chars(digits, digits + sizeof digits, v.iVal); break;
        case VT_I4: r = std::to_chars(digits, digits + sizeof digits, v.lVal); break;
        case VT_UI1: r = std::to_chars(digits, digits + sizeof digits, int(v.bVal)); break;
        case VT_BOOL: r = std::to_chars(digits, digits + sizeof digits, v.boolVal ? -1 : 0); break;
        case VT_R4: r = std::to_chars(digits, digits + sizeof digits, v.fltVal); break;
        case VT_R8: r = std::to_chars(digits, digits + sizeof digits, v.dblVal); break;
        default: return DISP_E_TYPEMISMATCH;
    }
    std::u16string text = rw::utf8ToUtf16(std::string_view(digits, std::size_t(r.ptr - digits)));
    out = SysAllocStringLen(text.data(), UINT(text.size()));
    return out ? S_OK : E_OUTOFMEMORY;
}

// The converted value of source as vt into out (a fresh variant).
HRESULT convert(const VARIANT& source, VARTYPE vt, VARIANT& out) {
    if (vt == source.vt) return VariantCopy(&out, &source);
    if (vt == VT_EMPTY) return S_OK;
    if (vt == VT_BSTR) {
        out.vt = VT_BSTR;
        return textOf(source, out.bstrVal);
    }
    Number n;
    if (HRESULT hr = numberOf(source, n); FAILED(hr)) return hr;
    long long i = 0;
    HRESULT hr = S_OK;
    switch (vt) {
        case VT_I2: hr = integerIn(n, -32768, 32767, i); out.iVal = SHORT(i); break;
        case VT_I4: hr = integerIn(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), i);
                    out.lVal = LONG(i); break;
        case VT_UI1: hr = integerIn(n, 0, 255, i); out.bVal = BYTE(i); break;
        case VT_BOOL: out.boolVal = (n.integral ? n.integer != 0 : n.real != 0) ? VARIANT_TRUE : VARIANT_FALSE; break;
        case VT_R8: out.dblVal = n.integral ? double(n.integer) : n.real; break;
        case VT_R4: {
            double d = n.integral ? double(n.integer) : n.real;
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
            out.fltVal = float(d);
            break;
        }
        default: return DISP_E_TYPEMISMATCH;
    }
    if (SUCCEEDED(hr)) out.vt = vt;
    return hr;
}

}  // namespace

extern "C" {

KVT_EXPORT void VariantInit(VARIANTARG* v) {
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

KVT_EXPORT HRESULT VariantClear(VARIANTARG* v) {
    if (v == nullptr) return E_INVALIDARG;
    if (!variantType(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt & VT_ARRAY) {
        if (HRESULT hr = SafeArrayDestroy(v->parray); FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if (v->vt == VT_UNKNOWN && v->punkVal != nullptr) {
        v->punkVal->Release();
    }
    v->vt = VT_EMPTY;
    return S_OK;
}

KVT_EXPORT HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    if (destination == nullptr || source == nullptr) return E_INVALIDARG;
    if (!variantType(source->vt)) return DISP_E_BADVARTYPE;
    if (destination == source) return S_OK;
    if (HRESULT hr = VariantClear(destination); FAILED(hr)) return hr;
    VARIANT copy = *source;
    if (source->vt & VT_ARRAY) {
        if (HRESULT hr = SafeArrayCopy(source->parray, &copy.parray); FAILED(hr)) return hr;
    } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
    } else if (source->vt == VT_UNKNOWN && source->punkVal != nullptr) {
        source->punkVal->AddRef();
    }
    *destination = copy;
    return S_OK;
}

KVT_EXPORT HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT, VARTYPE vt) {
    if (destination == nullptr || source == nullptr) return E_INVALIDARG;
    if (!variantType(source->vt) || !variantType(vt)) return DISP_E_BADVARTYPE;
    if ((vt & VT_ARRAY) || (source->vt & VT_ARRAY) || vt == VT_UNKNOWN || vt == VT_NULL || source->vt == VT_NULL ||
        source->vt == VT_UNKNOWN) {
        if (vt != source->vt) return DISP_E_TYPEMISMATCH;
    }
    VARIANT converted;
    VariantInit(&converted);
    if (HRESULT hr = convert(*source, vt, converted); FAILED(hr)) return hr;
    if (HRESULT hr = VariantClear(destination); FAILED(hr)) {
        VariantClear(&converted);
        return hr;
    }
    *destination = converted;
    return S_OK;
}

}  // extern "C"
