#include "envsetting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

long long positiveSetting(const char* name, long long fallback, long long limit) {
    const char* text = std::getenv(name);
    if (!text) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0) return fallback;
    return std::min(value, limit);
}
