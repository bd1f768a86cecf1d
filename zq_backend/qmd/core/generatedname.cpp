#include "generatedname.h"

#include "qmdfailure.h"

namespace qmd {

namespace {

bool startsPlainName(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$' ||
           c == u'#' || c == u'@';
}

bool isPlain(const ZQSTRING& name) {
    if (name.empty() || !startsPlainName(name[0])) return false;
    for (char16_t c : name)
        if (!startsPlainName(c) && !(c >= u'0' && c <= u'9')) return false;
    return true;
}

bool isDelimited(const ZQSTRING& name) {
    const std::size_t n = name.size();
    if (n < 3 || name[0] != u'"' || name[n - 1] != u'"') return false;
    for (std::size_t i = 1; i < n - 1; ++i) {
        if (name[i] == u'\0') return false;
        if (name[i] != u'"') continue;
        if (i + 1 == n - 1 || name[i + 1] != u'"') return false;  // a quote alone ends the name
        ++i;
    }
    return true;
}

}  // namespace

ZQRC checkGeneratedName(const ZQSTRING& name, const char* method) {
    if (isPlain(name) || isDelimited(name)) return ZQRC();
    return failure(kNameRefused, kObjectsModule, method, {name});
}

ZQRC checkGeneratedObjectName(const ZQSTRING& name, const char* method) {
    const std::size_t dot = name.find(u'.');
    if (dot != ZQSTRING::npos && isPlain(name.substr(0, dot)) && isPlain(name.substr(dot + 1))) return ZQRC();
    return checkGeneratedName(name, method);
}

ZQRC generatedName(const ZQSTRING& name, const char* method, ZQSTRING& out) {
    if (isPlain(name) || isDelimited(name)) {
        out = name;
        return ZQRC();
    }
    bool printable = !name.empty();
    for (char16_t c : name) printable = printable && c >= u' ' && c != u'\x7f';
    if (!printable) return failure(kNameRefused, kObjectsModule, method, {name});
    std::u16string quoted = u"\"";
    for (char16_t c : name) {
        quoted += c;
        if (c == u'"') quoted += c;
    }
    out = ZQSTRING(quoted + u"\"");
    return ZQRC();
}

}  // namespace qmd
