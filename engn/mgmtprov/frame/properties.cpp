#include "properties.h"

#include <cstring>
#include <string>

#include "oleauto.h"
#include "wmitrace.h"

using mgmtprov::wmiTrace;

namespace {

constexpr uint32_t kTraceString = 0x1BC000E5;
constexpr uint32_t kTraceShort = 0x1BC000E4;
constexpr uint32_t kTraceObject = 0x1BC000E2;
constexpr uint32_t kTraceBool = 0x1BC000DE;
constexpr uint32_t kTraceInt = 0x1BC000E1;
constexpr uint32_t kTraceByte = 0x1BC000DF;
constexpr uint32_t kTraceArray = 0x1BC000E3;
constexpr uint32_t kTraceArrayToList = 0x1BC000E0;
constexpr size_t kElementBytes = 128;

void traceFailure(const wmiTrace& trace, HRESULT hr, LPCWSTR name) {
    trace.error(98, hr);
    trace.error(99, std::u16string_view(name));
}

// The property's value, or false when it is absent. `expected` is the
// variant type the getter reads (VT_EMPTY: any); a value of another type is
// treated as absent after being traced, so that no getter reads a union
// member the value does not hold.
bool fetch(const wmiTrace& trace, IWbemClassObject* object, LPCWSTR name, VARIANT& value, VARTYPE expected) {
    VariantInit(&value);
    if (!object || !name) return false;
    const HRESULT hr = object->Get(name, 0, &value, nullptr, nullptr);
    if (FAILED(hr)) {
        if (hr != WBEM_E_NOT_FOUND) traceFailure(trace, hr, name);
        return false;
    }
    if (V_VT(&value) == VT_NULL || V_VT(&value) == VT_EMPTY) return false;
    if (expected != VT_EMPTY && V_VT(&value) != expected) {
        traceFailure(trace, WBEM_E_TYPE_MISMATCH, name);
        VariantClear(&value);
        return false;
    }
    return true;
}

template <class T, class Read>
int numeric(uint32_t id, IWbemClassObject* object, LPCWSTR name, T* out, Read read) {
    wmiTrace trace(id);
    VARIANT value;
    if (!fetch(trace, object, name, value, VT_EMPTY)) return trace.result(0);
    const bool present = read(value, *out);
    VariantClear(&value);
    return trace.result(present ? 1 : 0);
}

}  // namespace

wmiStringProperty wmiGetStringPropertyEx(IWbemClassObject* object, LPCWSTR name, char* buffer, size_t size) {
    wmiTrace trace(kTraceString);
    VARIANT value;
    if (!buffer || size == 0 || !fetch(trace, object, name, value, VT_BSTR))
        return trace.result(wmiStringProperty::Absent);
    const int n = WideCharToMultiByte(CP_ACP, 0, V_BSTR(&value), int(SysStringLen(V_BSTR(&value))), buffer,
                                      int(size - 1), nullptr, nullptr);
    const bool fits = n > 0 || SysStringLen(V_BSTR(&value)) == 0;
    buffer[fits ? n : 0] = 0;
    VariantClear(&value);
    return trace.result(fits ? wmiStringProperty::Present : wmiStringProperty::TooLong);
}

char* wmiGetStringProperty(IWbemClassObject* object, LPCWSTR name, char* buffer, size_t size) {
    return wmiGetStringPropertyEx(object, name, buffer, size) == wmiStringProperty::Absent ? nullptr : buffer;
}

int wmiGetShortProperty(IWbemClassObject* object, LPCWSTR name, SHORT* value) {
    return numeric(kTraceShort, object, name, value, [](const VARIANT& v, SHORT& out) {
        out = V_I2(&v);
        return true;
    });
}

int wmiGetIntProperty(IWbemClassObject* object, LPCWSTR name, LONG* value) {
    return numeric(kTraceInt, object, name, value, [](const VARIANT& v, LONG& out) {
        out = V_I4(&v);
        return true;
    });
}

int wmiGetBoolProperty(IWbemClassObject* object, LPCWSTR name, LONG* value) {
    return numeric(kTraceBool, object, name, value, [](const VARIANT& v, LONG& out) {
        out = LONG(V_BOOL(&v));  // sign-extended: true is -1
        return true;
    });
}

int wmiGetByteProperty(IWbemClassObject* object, LPCWSTR name, BYTE* value) {
    return numeric(kTraceByte, object, name, value, [](const VARIANT& v, BYTE& out) {
        if (V_VT(&v) != VT_BSTR) {
            out = V_UI1(&v);
            return true;
        }
        // A one-character property is text: its character's code.
        const char16_t c = SysStringLen(V_BSTR(&v)) ? V_BSTR(&v)[0] : 0;
        if (c > 0xFF) return false;
        out = BYTE(c);
        return true;
    });
}

int wmiGetObjectProperty(IWbemClassObject* object, LPCWSTR name, IWbemClassObject** value) {
    wmiTrace trace(kTraceObject);
    VARIANT v;
    if (!value || !fetch(trace, object, name, v, VT_UNKNOWN)) return trace.result(0);
    // The variant's reference passes to the caller, as the interface asked for.
    IWbemClassObject* embedded = nullptr;
    IUnknown* held = V_UNKNOWN(&v);
    if (!held || FAILED(held->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(&embedded)))) {
        VariantClear(&v);
        traceFailure(trace, WBEM_E_TYPE_MISMATCH, name);
        return trace.result(0);
    }
    held->Release();
    *value = embedded;
    return trace.result(1);
}

int wmiGetArrayProperty(IWbemClassObject* object, LPCWSTR name, SAFEARRAY** value) {
    wmiTrace trace(kTraceArray);
    VARIANT v;
    VariantInit(&v);
    if (!value || !fetch(trace, object, name, v, VT_EMPTY)) return trace.result(0);
    if (!(V_VT(&v) & VT_ARRAY)) {
        traceFailure(trace, WBEM_E_TYPE_MISMATCH, name);
        VariantClear(&v);
        return trace.result(0);
    }
    *value = V_ARRAY(&v);  // the array passes to the caller
    return trace.result(1);
}

HRESULT wmiArrayToList(SAFEARRAY* array, char* out, size_t room) {
    wmiTrace trace(kTraceArrayToList);
    if (!out || room < 3) return trace.result(WBEM_E_INVALID_PARAMETER);
    std::string list = "(";
    LONG lower = 0, upper = -1;
    HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
    // Only a string array's elements can be fetched as strings.
    VARTYPE type = VT_EMPTY;
    if (SUCCEEDED(hr) && lower <= upper && SUCCEEDED(hr = SafeArrayGetVartype(array, &type)) && type != VT_BSTR)
        hr = DISP_E_TYPEMISMATCH;
    for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
        BSTR element = nullptr;
        if (FAILED(hr = SafeArrayGetElement(array, &i, &element))) break;
        char text[kElementBytes + 1];
        const size_t n = element ? wcstombs16(text, element, kElementBytes) : 0;
        SysFreeString(element);
        list.append(text, n);
        if (i < upper) list += ',';
    }
    if (SUCCEEDED(hr)) list += ')';
    if (list.size() >= room) {
        out[0] = 0;
        return trace.result(WBEM_E_INVALID_PARAMETER);
    }
    std::memcpy(out, list.c_str(), list.size() + 1);
    return trace.result(hr);
}
