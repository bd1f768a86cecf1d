// sqluCodepageExpansionFactor: the most target bytes one source byte of a
// pair of code pages can become.
#include "sqlucodepage.h"

#include <initializer_list>

namespace {

bool oneOf(uint32_t cp, std::initializer_list<uint32_t> pages) {
    for (uint32_t p : pages)
        if (p == cp) return true;
    return false;
}

// The six UTF-16 and UCS-2 forms.
bool isUcs2(uint32_t cp) { return oneOf(cp, {1200, 1202, 13488, 13490, 17584, 17586}); }

// Selector 2 is needed here, since selector 1 reports the EBCDIC families as single-byte.
bool isPureDouble(uint32_t cp) {
    const int32_t cls = sqluGetCodepageClass(cp, 2);
    return cls == SQLU_CPCLASS_DOUBLE || cls == SQLU_CPCLASS_EBCDIC_DOUBLE;
}

}  // namespace

// The target picks the branch and the source refines it; 100 bytes of 819 need up to 200 in 1208.
extern "C" double sqluCodepageExpansionFactor(uint32_t s, uint32_t t) {
    if (s == t || s == 0 || t == 0) return 1.0;
    if (t == 1208) {
        if (s == 819 || isUcs2(s)) return 2.0;
        if (oneOf(s, {1232, 1234})) return 1.0;
        return 3.0;  // 1392, 1394, 5488 and every other page
    }
    if (t == 819 || t == 1252) return 1.0;
    if (t == 954 || t == 964) return 2.0;
    // A double-byte source already spends two bytes per character, while a single byte can grow to
    // two.
    if (isUcs2(t)) return isUcs2(s) || isPureDouble(s) ? 1.0 : 2.0;
    if (t == 1232 || t == 1234) {
        if (isUcs2(s) || isPureDouble(s)) return 2.0;
        return oneOf(s, {1232, 1234}) ? 1.0 : 4.0;
    }
    if (t == 1392 || t == 5488) {
        if (s == 1208) return 4.0;
        return isUcs2(s) ? 2.0 : 1.0;
    }
    if (oneOf(t, {932, 942, 943, 949, 950, 970, 1363, 1381, 1383, 1386, 1394, 5039})) return s == 1208 ? 2.0 : 1.0;
    return 1.0;
}

// The block and chunk readers size their reads by this kind, and sqluFixCSOSize measures a
// converted length only for the scratch kind.
extern "C" int32_t sqluConversionKind(uint32_t s, uint32_t t) {
    if (t == 0 || s == 0 || s == t) return SQLU_CONVERT_NONE;
    // First match wins.
    if (sqluGetCodepageClass(s, 2) == SQLU_CPCLASS_EBCDIC_MIXED) return SQLU_CONVERT_VIA_SCRATCH;
    if (t == 954 || t == 964 || t == 1208) return SQLU_CONVERT_VIA_SCRATCH;
    if (isUcs2(t)) return isUcs2(s) || isPureDouble(s) ? SQLU_CONVERT_IN_PLACE : SQLU_CONVERT_VIA_SCRATCH;
    // From 1200 the factor is 2.0, so 10 bytes become 20 and cannot stay in place.
    if (t == 1232 || t == 1234) return oneOf(s, {1232, 1234}) ? SQLU_CONVERT_IN_PLACE : SQLU_CONVERT_VIA_SCRATCH;
    // Scratch does not imply growth: 819 to 1392 has factor 1.0, so readSize still reads the full
    // room.
    if (t == 1392 || t == 5488) return oneOf(s, {1392, 5488}) ? SQLU_CONVERT_IN_PLACE : SQLU_CONVERT_VIA_SCRATCH;
    if (oneOf(s, {930, 933, 935, 937, 939, 954, 964, 1208, 1232, 1234, 1364, 1371, 1388, 1390, 1392, 1399, 5026,
                  5035, 5488}))
        return SQLU_CONVERT_VIA_SCRATCH;
    // Pairs left here have factor 1.0, as 1208, which can double, was taken out above.
    return SQLU_CONVERT_IN_PLACE;
}
