// The task allocator, the interfaces' identifiers and their text form.
#include <cstdlib>

#include "kvtexport.h"
#include "comobject.h"
#include "kvtfault.h"
#include "wbemcli.h"

namespace {
// The identifiers are this system's own: 0C8A0000-... with the interface's number.
constexpr GUID interfaceId(uint16_t n) { return {0x0C8A0000u + n, 0x4B56, 0x5457, {0x9E, 0x1D, 0, 0, 0, 0, 0, 0x46}}; }
}  // namespace

extern "C" {
const IID IID_IUnknown = interfaceId(0);
const IID IID_IClassFactory = interfaceId(1);
const IID IID_IWbemServices = interfaceId(2);
const IID IID_IWbemProviderInit = interfaceId(3);
const IID IID_IWbemProviderInitSink = interfaceId(4);
const IID IID_IWbemClassObject = interfaceId(5);
const IID IID_IWbemContext = interfaceId(6);
const IID IID_IWbemObjectSink = interfaceId(7);

KVT_EXPORT void* CoTaskMemAlloc(size_t size) {
    if (kvtFaultAllocation(nullptr, size) != 0) return nullptr;
    return std::malloc(size ? size : 1);
}

KVT_EXPORT void* CoTaskMemRealloc(void* block, size_t size) {
    if (kvtFaultAllocation(nullptr, size) != 0) return nullptr;
    return std::realloc(block, size ? size : 1);
}

KVT_EXPORT void CoTaskMemFree(void* block) { std::free(block); }

KVT_EXPORT int StringFromGUID2(const GUID* guid, LPOLESTR text, int max) {
    constexpr int kLength = 39;  // 38 characters and the terminator
    if (guid == nullptr || text == nullptr || max < kLength) return 0;
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t bytes[16] = {uint8_t(guid->Data1 >> 24), uint8_t(guid->Data1 >> 16), uint8_t(guid->Data1 >> 8),
                               uint8_t(guid->Data1),       uint8_t(guid->Data2 >> 8),  uint8_t(guid->Data2),
                               uint8_t(guid->Data3 >> 8),  uint8_t(guid->Data3),       guid->Data4[0],
                               guid->Data4[1],             guid->Data4[2],             guid->Data4[3],
                               guid->Data4[4],             guid->Data4[5],             guid->Data4[6],
                               guid->Data4[7]};
    int at = 0;
    text[at++] = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = u'-';
        text[at++] = char16_t(kHex[bytes[i] >> 4]);
        text[at++] = char16_t(kHex[bytes[i] & 15]);
    }
    text[at++] = u'}';
    text[at++] = 0;
    return at;
}

KVT_EXPORT HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = GUID{};
    uint8_t bytes[16] = {};
    if (text == nullptr || text[0] != u'{') return CO_E_CLASSSTRING;
    int at = 1;
    for (int i = 0; i < 16; ++i) {
        if ((i == 4 || i == 6 || i == 8 || i == 10) && text[at++] != u'-') return CO_E_CLASSSTRING;
        int value = 0;
        for (int d = 0; d < 2; ++d) {
            char16_t c = text[at++];
            int digit = c >= u'0' && c <= u'9' ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                  : -1;
            if (digit < 0) return CO_E_CLASSSTRING;
            value = value * 16 + digit;
        }
        bytes[i] = uint8_t(value);
    }
    if (text[at] != u'}' || text[at + 1] != 0) return CO_E_CLASSSTRING;
    clsid->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    clsid->Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    clsid->Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) clsid->Data4[i] = bytes[8 + i];
    return S_OK;
}
}  // extern "C"

namespace kvt::wbem {

bool nameView(LPCWSTR name, std::u16string_view& view) {
    if (name == nullptr) return false;
    std::size_t n = 0;
    while (name[n] != 0) {
        if (++n > WBEM_MAX_NAME) return false;
    }
    view = std::u16string_view(name, n);
    return n > 0;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x == y) continue;
        // Names are identifiers: letters of the ASCII range fold.
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

HRESULT namesArray(const std::vector<std::u16string>& names, SAFEARRAY** array) {
    SAFEARRAY* made = SafeArrayCreateVector(VT_BSTR, 0, ULONG(names.size()));
    if (made == nullptr) return WBEM_E_OUT_OF_MEMORY;
    BSTR* data = static_cast<BSTR*>(made->pvData);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Stored in place: the array owns the new string.
        if ((data[i] = SysAllocStringLen(names[i].data(), UINT(names[i].size()))) == nullptr) {
            SafeArrayDestroy(made);
            return WBEM_E_OUT_OF_MEMORY;
        }
    }
    *array = made;
    return WBEM_S_NO_ERROR;
}

}  // namespace kvt::wbem
