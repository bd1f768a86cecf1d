#include "configitems.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "instances.h"
#include "comref.h"
#include "oleauto.h"
#include "wmitrace.h"

using kvt::wbem::Variant;
using mgmtprov::wmiTrace;

namespace {

// The ids a failed Put is traced under, by the value's kind.
constexpr uint32_t kTraceIntegerPut = 0x1BC000F0;
constexpr uint32_t kTraceWidePut = 0x1BC000F1;
constexpr uint32_t kTraceFloatPut = 0x1BC000F3;
constexpr uint32_t kTraceTextPut = 0x1BC000F5;
// The reader's text work buffer: 255 bytes and the terminator.
constexpr size_t kTextWorkBytes = 255;
// The SQLCODE of a context value that names no updatable parameter.
constexpr int32_t kSqlUnknownConfigParameter = -5060;

const char* const kEncryptionNames[] = {"NONE", "DH_DES_56", "DH_3DES_128", "DH_3DES_192"};

HRESULT put(IWbemClassObject* object, const char16_t* property, Variant& value, uint32_t traceId, size_t length,
            const void* bytes) {
    const HRESULT hr = object->Put(property, 0, &value, 0);
    if (FAILED(hr)) {
        const wmiTrace trace(traceId);
        trace.error(98, std::u16string_view(property));
        trace.error(99, length, bytes);
        trace.result(hr);
    }
    return hr;
}

HRESULT putInteger(IWbemClassObject* object, const char16_t* property, int32_t number, uint32_t traceId) {
    Variant value;
    V_VT(&value) = VT_I4;
    V_I4(&value) = number;
    return put(object, property, value, traceId, sizeof number, &number);
}

template <class T>
T load(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

template <class T>
void store(char* slot, T value) {
    std::memcpy(slot, &value, sizeof value);
}

bool integerOf(const VARIANT& value, int32_t& out) {
    switch (V_VT(&value)) {
        case VT_I4: out = V_I4(&value); return true;
        case VT_I2: out = V_I2(&value); return true;
        case VT_UI1: out = V_UI1(&value); return true;
        default: return false;
    }
}

bool floatOf(const VARIANT& value, float& out) {
    switch (V_VT(&value)) {
        case VT_R4: out = V_R4(&value); return true;
        case VT_R8: out = float(V_R8(&value)); return true;
        default: return false;
    }
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] < 0x80 ? char16_t(std::tolower(int(a[i]))) : a[i];
        const char16_t y = b[i] < 0x80 ? char16_t(std::tolower(int(b[i]))) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

size_t wmiReadWidth(const wmiConfigParam& param) {
    switch (param.read) {
        case wmiReadKind::Unsigned16:
        case wmiReadKind::Signed16: return 2;
        case wmiReadKind::Int32:
        case wmiReadKind::Float: return 4;
        case wmiReadKind::Int64: return 8;
        default: return param.readBytes;
    }
}

size_t wmiUpdateWidth(const wmiConfigParam& param) {
    switch (param.update) {
        case wmiUpdateKind::Low16: return 2;
        case wmiUpdateKind::Int32:
        case wmiUpdateKind::Float: return 4;
        case wmiUpdateKind::Signed64:
        case wmiUpdateKind::Unsigned64: return 8;
        // The engine takes a text slot whole, in its parameter's width.
        case wmiUpdateKind::Text: return std::max<size_t>(param.readBytes, param.updateMax + 1u);
        case wmiUpdateKind::Names: return param.readBytes;
        default: return 0;
    }
}

wmiConfigArea::wmiConfigArea(std::span<const wmiConfigParam> table, bool forUpdate) {
    size_t words = 0;
    for (const wmiConfigParam& param : table) {
        offsets_.push_back(words * sizeof(uint64_t));
        const size_t width = forUpdate ? wmiUpdateWidth(param) : wmiReadWidth(param);
        words += (width + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    }
    area_.assign(words + 1, 0);
}

void wmiConfigArea::wipe() {
    volatile uint64_t* word = area_.data();
    for (size_t i = 0; i < area_.size(); ++i) word[i] = 0;
}

int wmiFindUpdatable(std::span<const wmiConfigParam> table, std::u16string_view name) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].update != wmiUpdateKind::ReadOnly && sameName(table[i].property, name)) return int(i);
    return -1;
}

std::string wmiEncryptionListText(const char* codes, size_t width) {
    std::string text;
    for (size_t i = 0; i < width && codes[i]; ++i) {
        const unsigned code = static_cast<unsigned char>(codes[i]);
        if (code >= 1 && code <= 4) text += kEncryptionNames[code - 1];
        if (i + 1 < width && codes[i + 1]) text += ", ";
    }
    return text;
}

bool wmiEncryptionListCodes(std::string_view text, char* codes, size_t room) {
    size_t count = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ',' || text[at] == ' ') {
            ++at;
            continue;
        }
        const size_t end = std::min(text.find_first_of(", ", at), text.size());
        const std::string_view piece = text.substr(at, end - at);
        at = end;
        int code = 0;
        for (int n = 0; n < 4 && !code; ++n)
            if (piece.size() == std::strlen(kEncryptionNames[n]) &&
                std::equal(piece.begin(), piece.end(), kEncryptionNames[n], [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) == b;
                }))
                code = n + 1;
        if (!code || count + 1 >= room) return false;
        codes[count++] = char(code);
    }
    codes[count] = 0;
    return true;
}

namespace {

HRESULT putText(IWbemClassObject* object, const char16_t* property, const char* text, size_t n) {
    if (n == 0 || text[0] == ' ') return S_OK;
    while (n > 1 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    const std::u16string wide = wmiWide(std::string_view(text, n));
    Variant value;
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocStringLen(wide.data(), UINT(wide.size()));
    if (!V_BSTR(&value)) return WBEM_E_OUT_OF_MEMORY;
    return put(object, property, value, kTraceTextPut, n, text);
}

}  // namespace

HRESULT wmiPutEngineText(IWbemClassObject* object, const char16_t* property, const char* text, size_t width) {
    return putText(object, property, text, std::min(strnlen(text, width), kTextWorkBytes));
}

HRESULT wmiPutLongText(IWbemClassObject* object, const char16_t* property, const char* text, size_t width) {
    return putText(object, property, text, strnlen(text, width));
}

HRESULT wmiPutConfigValue(IWbemClassObject* object, const wmiConfigParam& param, const char* value) {
    switch (param.read) {
        case wmiReadKind::NotRead: return S_OK;
        case wmiReadKind::Unsigned16: return putInteger(object, param.property, load<uint16_t>(value), kTraceIntegerPut);
        case wmiReadKind::Signed16: return putInteger(object, param.property, load<int16_t>(value), kTraceIntegerPut);
        case wmiReadKind::Int32: return putInteger(object, param.property, load<int32_t>(value), kTraceIntegerPut);
        case wmiReadKind::Int64:
            return putInteger(object, param.property, int32_t(uint32_t(load<uint64_t>(value))), kTraceWidePut);
        case wmiReadKind::Float: {
            const float number = load<float>(value);
            Variant v;
            V_VT(&v) = VT_R4;
            V_R4(&v) = number;
            return put(object, param.property, v, kTraceFloatPut, sizeof number, &number);
        }
        case wmiReadKind::Text: return wmiPutEngineText(object, param.property, value, param.readBytes);
        case wmiReadKind::List: {
            const std::string text = wmiEncryptionListText(value, param.readBytes);
            return wmiPutEngineText(object, param.property, text.c_str(), text.size() + 1);
        }
    }
    return S_OK;
}

wmiConvertOutcome wmiConvertConfigValue(const wmiConfigParam& param, const VARIANT& value, char* slot) {
    int32_t number = 0;
    float real = 0;
    switch (param.update) {
        case wmiUpdateKind::ReadOnly: return wmiConvertOutcome::WrongType;
        case wmiUpdateKind::Low16:
            if (!integerOf(value, number)) return wmiConvertOutcome::WrongType;
            store(slot, uint16_t(number));
            return wmiConvertOutcome::Converted;
        case wmiUpdateKind::Int32:
            if (!integerOf(value, number)) return wmiConvertOutcome::WrongType;
            store(slot, number);
            return wmiConvertOutcome::Converted;
        case wmiUpdateKind::Signed64:
            if (!integerOf(value, number)) return wmiConvertOutcome::WrongType;
            store(slot, int64_t(number));
            return wmiConvertOutcome::Converted;
        case wmiUpdateKind::Unsigned64:
            if (!integerOf(value, number)) return wmiConvertOutcome::WrongType;
            store(slot, uint64_t(uint32_t(number)));
            return wmiConvertOutcome::Converted;
        case wmiUpdateKind::Float:
            if (!floatOf(value, real)) return wmiConvertOutcome::WrongType;
            store(slot, real);
            return wmiConvertOutcome::Converted;
        case wmiUpdateKind::Text:
        case wmiUpdateKind::Names: break;
    }
    if (V_VT(&value) != VT_BSTR) return wmiConvertOutcome::WrongType;
    const BSTR text = V_BSTR(&value);
    std::string narrow = wmiNarrow(std::u16string_view(text ? text : u"", text ? SysStringLen(text) : 0));
    if (narrow.size() > param.updateMax) {
        std::fill(narrow.begin(), narrow.end(), '\0');
        return wmiConvertOutcome::TooLong;
    }
    std::memset(slot, 0, wmiUpdateWidth(param));
    wmiConvertOutcome outcome = wmiConvertOutcome::Converted;
    if (param.update == wmiUpdateKind::Text)
        std::memcpy(slot, narrow.data(), narrow.size());
    else if (!wmiEncryptionListCodes(narrow, slot, param.readBytes))
        outcome = wmiConvertOutcome::BadName;
    std::fill(narrow.begin(), narrow.end(), '\0');
    return outcome;
}

namespace {

// Records the refusal of one context value; false.
bool refuse(wmiConvertOutcome outcome, const wmiConfigParam& param, const VARIANT& value, const char16_t* operation,
            struct sqlca& ca, wmiErrorRecord& err) {
    std::u16string parameter = param.property;
    // Only a bad list echoes the value; a text over its maximum may be anything.
    if (outcome == wmiConvertOutcome::BadName && V_VT(&value) == VT_BSTR && V_BSTR(&value))
        parameter += u"=" + std::u16string(V_BSTR(&value), SysStringLen(V_BSTR(&value)));
    wmiRecordSystemError(err, ca, operation, parameter.c_str(), kInvalidParameterCode);
    return false;
}

}  // namespace

wmiConvertedItem wmiConvertContextValue(std::span<const wmiConfigParam> table, std::u16string_view name,
                                        VARIANT& value, wmiConfigArea& area, sqlfupd& item) {
    const int row = wmiFindUpdatable(table, name);
    if (row < 0) return {wmiConvertOutcome::Unknown, -1};
    const wmiConfigParam& param = table[size_t(row)];
    const wmiConvertOutcome outcome = wmiConvertConfigValue(param, value, area.slot(size_t(row)));
    // The provider's copy of a password goes as soon as it is converted.
    if (param.read == wmiReadKind::NotRead && V_VT(&value) == VT_BSTR && V_BSTR(&value)) {
        volatile char16_t* text = V_BSTR(&value);
        for (UINT i = 0; i < SysStringLen(V_BSTR(&value)); ++i) text[i] = 0;
    }
    if (outcome == wmiConvertOutcome::Converted) item = {param.token, area.slot(size_t(row))};
    return {outcome, row};
}

HRESULT wmiCollectConfigItems(IWbemContext* context, std::span<const wmiConfigParam> table,
                              wmiContextConverter convert, wmiConfigArea& area, std::vector<sqlfupd>& items,
                              const char16_t* operation, struct sqlca& ca, wmiErrorRecord& err,
                              const wmiTrace& trace) {
    items.clear();
    if (!context) return S_OK;
    HRESULT hr = context->BeginEnumeration(0);
    if (FAILED(hr)) return hr;
    for (;;) {
        BSTR name = nullptr;
        Variant value;
        hr = context->Next(0, &name, &value);
        if (hr == WBEM_S_NO_MORE_DATA) {
            hr = S_OK;
            break;
        }
        if (hr != S_OK) {
            SysFreeString(name);
            items.clear();
            break;
        }
        const std::u16string shown(name ? name : u"", name ? SysStringLen(name) : 0);
        SysFreeString(name);
        trace.data(1, shown);
        sqlfupd item{};
        const wmiConvertedItem converted = convert(shown, value, area, item);
        if (converted.outcome == wmiConvertOutcome::Converted) {
            items.push_back(item);
            continue;
        }
        if (converted.outcome == wmiConvertOutcome::Unknown) {
            ca.sqlcode = kSqlUnknownConfigParameter;
            wmiRecordEngineError(err, operation, shown.c_str(), ca);
        } else {
            refuse(converted.outcome, table[size_t(converted.row)], value, operation, ca, err);
        }
        items.clear();
        break;
    }
    context->EndEnumeration();
    return hr;
}
