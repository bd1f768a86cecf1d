#include "columnpath.h"

#include <cstring>
#include <string>

#include "namedvalues.h"
#include "wmimodule.h"

namespace {

// A value into `out` when it fits 128 bytes, else empty.
void keyValue(const std::u16string& value, char* out) {
    out[0] = 0;
    if (value.empty()) return;
    const int n = WideCharToMultiByte(CP_ACP, 0, value.data(), int(value.size()), out, int(kColumnKeyBytes - 1),
                                      nullptr, nullptr);
    out[n > 0 ? n : 0] = 0;
}

}  // namespace

void wmiScanColumnPath(const OLECHAR* path, OLECHAR* className, char* column, char* table) {
    className[0] = 0;
    column[0] = 0;
    table[0] = 0;
    std::u16string copy;
    for (size_t i = 0; path && path[i] && i < kColumnPathUnits; ++i) copy += path[i];
    std::u16string cls, key, value;
    bool classEnded = false, inKey = false;
    int quotes = 0;
    auto finish = [&] {
        if (quotes == 2 && wmiSameName(key, u"Name")) keyValue(value, column);
        if (quotes == 2 && wmiSameName(key, u"TableName")) keyValue(value, table);
        key.clear();
        value.clear();
        quotes = 0;
    };
    for (char16_t c : copy) {
        if (quotes == 1) {
            if (c == u'"') quotes = 2;
            else value += c;
        } else if (c == u'"' && quotes == 0) {
            quotes = 1;
            inKey = false;
        } else if (c == u'.' && !classEnded) {
            classEnded = inKey = true;
        } else if (c == u',') {
            finish();
            inKey = true;
        } else if (c == u'=') {
            inKey = false;
        } else if (!classEnded) {
            cls += c;
        } else if (inKey && quotes == 0) {
            key += c;
        }
    }
    finish();
    std::memcpy(className, cls.c_str(), (cls.size() + 1) * sizeof(char16_t));
}
