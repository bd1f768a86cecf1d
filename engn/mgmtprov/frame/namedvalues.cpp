#include "namedvalues.h"

#include <cstring>

#include "oleauto.h"

namespace {

// One value of a walk: visited unless null, then freed.
HRESULT visitOne(BSTR name, VARIANT& value, const wmiValueVisitor& visit) {
    HRESULT hr = S_OK;
    if (V_VT(&value) != VT_NULL && V_VT(&value) != VT_EMPTY)
        hr = visit(std::u16string_view(name ? name : u"", name ? SysStringLen(name) : 0), value);
    SysFreeString(name);
    VariantClear(&value);
    return hr;
}

template <class Source, class Next>
HRESULT walk(Source* source, LONG flags, Next next, const wmiValueVisitor& visit) {
    HRESULT hr = source->BeginEnumeration(flags);
    if (FAILED(hr)) return hr;
    for (;;) {
        BSTR name = nullptr;
        VARIANT value;
        VariantInit(&value);
        hr = next(name, value);
        if (hr == WBEM_S_NO_MORE_DATA) {
            hr = S_OK;
            break;
        }
        if (FAILED(hr)) break;
        if ((hr = visitOne(name, value, visit)) != S_OK) break;
    }
    source->EndEnumeration();
    return hr;
}

}  // namespace

HRESULT wmiWalkProperties(IWbemClassObject* object, LONG flags, const wmiValueVisitor& visit) {
    if (!object) return WBEM_E_INVALID_PARAMETER;
    return walk(object, flags,
                [&](BSTR& name, VARIANT& value) { return object->Next(0, &name, &value, nullptr, nullptr); }, visit);
}

HRESULT wmiWalkContext(IWbemContext* context, const wmiValueVisitor& visit) {
    if (!context) return S_OK;
    return walk(context, 0, [&](BSTR& name, VARIANT& value) { return context->Next(0, &name, &value); }, visit);
}

bool wmiSameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool wmiValueInt(const VARIANT& value, LONG* out) {
    switch (V_VT(&value)) {
        case VT_I4: *out = V_I4(&value); return true;
        case VT_I2: *out = V_I2(&value); return true;
        case VT_UI1: *out = V_UI1(&value); return true;
        case VT_BOOL: *out = V_BOOL(&value); return true;
        default: return false;
    }
}

bool wmiValueReal(const VARIANT& value, double* out) {
    switch (V_VT(&value)) {
        case VT_R8: *out = V_R8(&value); return true;
        case VT_R4: *out = V_R4(&value); return true;
        default: {
            LONG n = 0;
            if (!wmiValueInt(value, &n)) return false;
            *out = double(n);
            return true;
        }
    }
}

BYTE wmiValueByte(const VARIANT& value) {
    if (V_VT(&value) == VT_BSTR) {
        const BSTR text = V_BSTR(&value);
        const char16_t c = text && SysStringLen(text) ? text[0] : 0;
        return c > 0xFF ? 0 : BYTE(c);
    }
    LONG n = 0;
    return wmiValueInt(value, &n) ? BYTE(n & 0xFF) : 0;
}

wmiStringProperty wmiValueText(const VARIANT& value, char* buffer, size_t size, int* bytes) {
    if (V_VT(&value) != VT_BSTR || size == 0) return wmiStringProperty::Absent;
    const BSTR text = V_BSTR(&value);
    const int units = text ? int(SysStringLen(text)) : 0;
    const int n = units ? WideCharToMultiByte(CP_ACP, 0, text, units, buffer, int(size - 1), nullptr, nullptr) : 0;
    const bool fits = n > 0 || units == 0;
    buffer[fits ? n : 0] = 0;
    if (bytes) *bytes = fits ? n + 1 : 0;
    return fits ? wmiStringProperty::Present : wmiStringProperty::TooLong;
}

kvt::wbem::ComRef<IWbemClassObject> wmiValueObject(const VARIANT& value) {
    kvt::wbem::ComRef<IWbemClassObject> object;
    if (V_VT(&value) == VT_UNKNOWN && V_UNKNOWN(&value))
        (void)V_UNKNOWN(&value)->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(object.out()));
    return object;
}

// The bounds of a one-dimensional array: its lower bound and element
// count. A count that a 16-bit count cannot hold is refused, never wrapped.
HRESULT wmiArrayBounds(SAFEARRAY* array, LONG& lower, uint16_t& count) {
    LONG upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    if (FAILED(hr)) return hr;
    const long long n = (long long)upper - lower + 1;
    if (n > 0xFFFF) return WBEM_E_INVALID_PARAMETER;
    count = uint16_t(n > 0 ? n : 0);
    return S_OK;
}

// Element `index` of an array of objects, with one reference.
HRESULT wmiArrayObject(SAFEARRAY* array, LONG index, kvt::wbem::ComRef<IWbemClassObject>& out) {
    VARTYPE type = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    if (type != VT_UNKNOWN) return WBEM_E_TYPE_MISMATCH;  // GetElement would write another kind of value
    IUnknown* element = nullptr;
    if (FAILED(hr = SafeArrayGetElement(array, &index, &element))) return hr;
    if (!element) return WBEM_E_INVALID_PARAMETER;
    hr = element->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(out.out()));
    element->Release();
    return hr;
}


HRESULT wmiArrayText(SAFEARRAY* array, LONG index, char* buffer, size_t size) {
    buffer[0] = '\0';
    VARTYPE type = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    if (type != VT_BSTR) return WBEM_E_TYPE_MISMATCH;
    BSTR element = nullptr;
    if (FAILED(hr = SafeArrayGetElement(array, &index, &element))) return hr;
    const UINT units = element ? SysStringLen(element) : 0;
    const int n = units ? WideCharToMultiByte(CP_ACP, 0, element, int(units), buffer, int(size - 1), nullptr, nullptr)
                        : 0;
    SysFreeString(element);
    // A NUL inside the element would end the text early: another name or path.
    if ((units && n <= 0) || std::memchr(buffer, '\0', size_t(n > 0 ? n : 0))) {
        buffer[0] = '\0';
        return S_FALSE;
    }
    buffer[n] = '\0';
    return S_OK;
}

HRESULT wmiArrayInt(SAFEARRAY* array, LONG index, LONG& out) {
    VARTYPE type = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &type);
    if (FAILED(hr)) return hr;
    if (type == VT_I4) return SafeArrayGetElement(array, &index, &out);
    if (type == VT_I2) {
        SHORT v = 0;
        hr = SafeArrayGetElement(array, &index, &v);
        out = v;
        return hr;
    }
    if (type == VT_UI1) {
        BYTE v = 0;
        hr = SafeArrayGetElement(array, &index, &v);
        out = v;
        return hr;
    }
    return WBEM_E_TYPE_MISMATCH;
}
