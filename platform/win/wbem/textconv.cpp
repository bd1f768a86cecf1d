// Text conversions between UTF-16 and the 8-bit form, which is UTF-8 for the
// ANSI code page as for every 8-bit text of the system (platform/rw's
// conversions).
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "oleauto.h"
#include "utf8.h"
#include "wintoken.h"

namespace {

bool knownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

// The answer of a conversion whose output is `converted`: its size for room
// 0, else the copy when it fits.
template <class Unit>
int deliver(const std::basic_string<Unit>& converted, Unit* out, int room) {
    if (converted.size() > 0x7FFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int size = int(converted.size());
    if (room == 0) return size;
    if (size > room) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    converted.copy(out, converted.size());
    return size;
}

}  // namespace

extern "C" {

KVT_EXPORT int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int room, LPCSTR,
                        BOOL* usedDefault) {
    if (!knownCodePage(codePage) || text == nullptr || length == 0 || length < -1 || room < 0 ||
        (room > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view view =
        length == -1 ? std::u16string_view(text, std::char_traits<char16_t>::length(text) + 1)
                     : std::u16string_view(text, std::size_t(length));
    if (usedDefault != nullptr) *usedDefault = FALSE;
    return deliver(rw::utf16ToUtf8(view), out, room);
}

KVT_EXPORT int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR out, int room) {
    if (!knownCodePage(codePage) || text == nullptr || length == 0 || length < -1 || room < 0 ||
        (room > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view view = length == -1 ? std::string_view(text, std::char_traits<char>::length(text) + 1)
                                         : std::string_view(text, std::size_t(length));
    return deliver(rw::utf8ToUtf16(view), out, room);
}

KVT_EXPORT size_t wcstombs16(char* out, const char16_t* text, size_t room) {
    std::u16string_view view(text);
    if (out == nullptr) return rw::utf8Length(view);
    std::u16string_view fits = rw::prefixWithinUtf8Bytes(view, room);
    std::string bytes = rw::utf16ToUtf8(fits);
    bytes.copy(out, bytes.size());
    if (bytes.size() < room) out[bytes.size()] = 0;
    return bytes.size();
}

}  // extern "C"
