/*
 * Text helpers with C linkage over the C library: a comparison that ignores case, a number-to-text
 * conversion and two integer parsers, which share no state but errno.
 */
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kvtexport.h"
#include "sqlotext.h"

namespace {

int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

extern "C" KVT_EXPORT int sqlomcpi(const char* a, const char* b, size_t n) {
    // A count of 0 sets no limit: the loop then ends at a difference or at the common terminator.
    for (size_t i = 0; n == 0 || i < n; ++i) {
        const int x = lower(a[i]), y = lower(b[i]);
        if (x != y) return x - y;
        if (x == 0) break;
    }
    return 0;
}

extern "C" KVT_EXPORT char* sqloltoa(long value, char* text) {
    std::snprintf(text, SQLO_LTOA_SIZE, "%ld", value);
    return text;
}

extern "C" KVT_EXPORT int64_t ossStrToSint64(const char* text, char** end, int base) {
    return std::strtoll(text, end, base);
}

extern "C" KVT_EXPORT uint64_t ossStrToUint64(const char* text, char** end, int base) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // strtoull takes a minus sign and wraps, so "-1" would give 18446744073709551615; noting the
    // sign first turns that into 0 with ERANGE.
    const bool negative = *p == '-';
    const uint64_t value = std::strtoull(text, end, base);
    if (!negative || value == 0) return value;
    errno = ERANGE;
    return 0;
}
