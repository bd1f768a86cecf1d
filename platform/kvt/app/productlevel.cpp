// sqleIsLaterProdID and sqleinstancepath: product levels by their digits,
// and the current instance's folder.
#include <cctype>
#include <cstdlib>

#include "kvtexport.h"
#include "sqleapp.h"
#include "sqloinst.h"

namespace {

constexpr int kPrefix = 3, kDigits = 5;

// The level of "PPPvvrrm" as the number vvrrm; -1 for another text.
long level(const char* id) {
    if (!id) return -1;
    for (int i = 0; i < kPrefix; ++i)
        if (!std::isalpha(static_cast<unsigned char>(id[i]))) return -1;
    long value = 0;
    for (int i = kPrefix; i < kPrefix + kDigits; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(id[i]))) return -1;
        value = value * 10 + (id[i] - '0');
    }
    return id[kPrefix + kDigits] == '\0' ? value : -1;
}

}  // namespace

extern "C" KVT_EXPORT int sqleIsLaterProdID(const char* id, const char* than) {
    const long a = level(id), b = level(than);
    return a >= 0 && b >= 0 && a > b ? 1 : 0;
}

extern "C" KVT_EXPORT int sqleinstancepath(char* path) { return sqloInstancePath(SQLO_THIS_INSTANCE, path); }
