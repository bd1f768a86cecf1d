#include "ZQSTRING.h"

#include <charconv>

void ZQSTRING::fromAscii(const char* utf8) {
    *this = ZQSTRING(utf8);
}

void ZQSTRING::fromLong(long n) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    assign(buf, res.ptr);
}

ZQSTRING ZQSTRING::number(long n) {
    ZQSTRING s;
    s.fromLong(n);
    return s;
}
