#include "objectpathcheck.h"

#include <optional>

#include "objectpath.h"
#include "utf8.h"

namespace {

struct Expected {
    bool refused = false;
    std::u16string className;
    std::optional<std::string> key;        // narrow, when written
    std::optional<std::u16string> wideKey;  // wide, when written
    bool wideWritten = false;
};

// The rules: a path above 261 characters is refused; the first double quote
// opens the key and the second closes it; the class name ends at the first
// full stop before the opening quote, else at the closing quote, else at
// the end; the narrow key is the value in UTF-8, empty at 128 bytes or
// more; the wide form writes only for a closed key, with each pair of
// backslashes of the value made one.
Expected reference(const std::u16string& path) {
    Expected e;
    if (path.size() > 261) {
        e.refused = true;
        return e;
    }
    const size_t open = path.find(u'"');
    const size_t close = open == std::u16string::npos ? std::u16string::npos : path.find(u'"', open + 1);
    size_t end = path.find(u'.');
    if (end != std::u16string::npos && open != std::u16string::npos && end > open) end = std::u16string::npos;
    if (end == std::u16string::npos) end = close;
    e.className = path.substr(0, end);
    if (close == std::u16string::npos) return e;
    const std::u16string value = path.substr(open + 1, close - open - 1);
    const std::string narrow = rw::utf16ToUtf8(value);
    e.key = narrow.size() >= 128 ? std::string() : narrow;
    e.wideWritten = true;
    std::u16string collapsed;
    bool dropped = false;
    for (size_t i = open + 1; i < close; ++i) {
        if (path[i] == u'\\' && path[i - 1] == u'\\' && !dropped) {
            dropped = true;
            continue;
        }
        dropped = false;
        collapsed += path[i];
    }
    e.wideKey = collapsed;
    return e;
}

}  // namespace

ObjectPathCheck checkObjectPathInput(const std::uint8_t* data, std::size_t size) {
    std::u16string path;
    for (size_t i = 0; i + 1 < size && path.size() < 400; i += 2) {
        const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
        if (unit == 0) break;
        path += unit;
    }
    const Expected e = reference(path);
    ObjectPathCheck check;

    char16_t className[kPathWorkUnits] = u"-";
    char key[kKeyBytes] = "-";
    const HRESULT hr = wmiParseObjectPath(path.c_str(), className, key);
    if (e.refused) {
        if (hr != WBEM_E_INVALID_PARAMETER || std::u16string(className) != u"-" || std::string(key) != "-")
            check.failure = "a path of " + std::to_string(path.size()) + " characters was not refused whole";
        return check;
    }
    if (hr != S_OK) check.failure = "the parser refused a path of " + std::to_string(path.size()) + " characters";
    else if (className != e.className) check.failure = "class name " + rw::utf16ToUtf8(className);
    else if (e.key ? std::string(key) != *e.key : std::string(key) != "-") check.failure = "key " + std::string(key);
    if (!check.failure.empty()) return check;

    char16_t wideClass[kPathWorkUnits] = u"-", wideKey[kPathWorkUnits] = u"-";
    if (wmiParseObjectPathW(path.c_str(), wideClass, wideKey) != S_OK) check.failure = "the wide parser failed";
    else if (!e.wideWritten && (std::u16string(wideClass) != u"-" || std::u16string(wideKey) != u"-"))
        check.failure = "the wide parser wrote a malformed path's parts";
    else if (e.wideWritten && (wideClass != e.className || wideKey != *e.wideKey))
        check.failure = "wide class or key " + rw::utf16ToUtf8(wideKey);
    return check;
}
