// The shared pieces of the text readers: the position list check of
// positional input (sqluiccp) and the numeric text classifier.
#include <cstring>
#include <utility>

#include "sqluint.h"

namespace {

constexpr int32_t kBadPosition = -3045;
constexpr int32_t kDelimitedMax = 1024, kOtherMax = 1012;
constexpr int32_t kMaxMantissaDigits = 31, kMaxExponentDigits = 3;

}  // namespace

extern "C" int32_t sqluiccp(const int16_t* entries, int32_t count, int16_t* sorted, int16_t* indexes,
                            int16_t* badValue, char fileType) {
    const int32_t highest = fileType == '1' ? kDelimitedMax : kOtherMax;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i] < 1 || entries[i] > highest) {
            *badValue = entries[i];
            return kBadPosition;
        }
        sorted[i] = entries[i];
        indexes[i] = static_cast<int16_t>(i);
    }
    // The exchange sort: every later smaller value is swapped in, its index
    // carried along.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (sorted[j] < sorted[i]) {
                std::swap(sorted[i], sorted[j]);
                std::swap(indexes[i], indexes[j]);
            }
    return 0;
}

extern "C" int32_t sqluClassifyNumericText(char* text, const sqluNumericChars* chars) {
    int32_t mantissa = 0, exponentDigits = 0;
    bool exponent = false, point = false;
    const auto translate = [chars](char c) {
        return chars->translate ? static_cast<char>(chars->translate[static_cast<unsigned char>(c)]) : c;
    };
    for (char* p = text; *p; ++p) {
        const char c = *p;
        if (c == chars->plus || c == chars->minus) {
            // A sign opens the text; one after the exponent mark is taken there.
            if (p != text) return -1;
            *p = translate(c);
        } else if (c == chars->exponent[0] || c == chars->exponent[1]) {
            if (exponent || mantissa == 0) return -1;
            exponent = true;
            *p = chars->exponent[0];
            *p = translate(*p);
            // A sign may follow the exponent mark as it is now written.
            if (p[1] == chars->plus || p[1] == chars->minus) {
                p[1] = translate(p[1]);
                ++p;
            }
        } else if (c == chars->decimalPoint) {
            if (point || exponent) return -1;
            point = true;
            *p = translate(chars->canonicalPoint);
        } else if (static_cast<unsigned char>(c) >= chars->zero && static_cast<unsigned char>(c) <= chars->nine) {
            if (exponent) ++exponentDigits;
            else ++mantissa;
            *p = translate(c);
        } else {
            return -1;
        }
    }
    if (mantissa < 1 || mantissa > kMaxMantissaDigits) return -1;
    if (exponent && (exponentDigits < 1 || exponentDigits > kMaxExponentDigits)) return -1;
    return exponent ? 480 : point ? 484 : 496;
}
