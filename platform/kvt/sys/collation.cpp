// The collation compares of the sort, over ICU: the root collation for UTF-8
// and UTF-16BE keys, the Thai collation for code page 874, and the order of
// UTF-8 keys by UTF-16 code units where a four-byte character decides.
#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <mutex>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlnls.h"

namespace {

constexpr int kEqual = 1, kGreater = 2, kLess = 3;

// One collator per locale for the process: ICU's collators may be used by
// many threads at once for comparing.
UCollator* collator(const char* locale) {
    struct Opened {
        explicit Opened(const char* locale) {
            UErrorCode status = U_ZERO_ERROR;
            handle = ucol_open(locale, &status);
            if (U_FAILURE(status)) handle = nullptr;
        }
        ~Opened() {
            if (handle) ucol_close(handle);
        }
        UCollator* handle = nullptr;
    };
    static Opened root(""), thai("th");
    return locale[0] == '\0' ? root.handle : thai.handle;
}

int result(UCollationResult r) { return r == UCOL_EQUAL ? kEqual : r == UCOL_GREATER ? kGreater : kLess; }

// Big-endian UTF-16 bytes as the platform's UTF-16 units; false for an odd length.
bool unitsOf(const char* bytes, size_t length, std::vector<UChar>& units) {
    if (length % 2 != 0 || (bytes == nullptr && length > 0)) return false;
    units.resize(length / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<UChar>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                      static_cast<unsigned char>(bytes[2 * i + 1]));
    return true;
}

// Code page 874 as UTF-16 units, through the converter.
bool thaiUnits(const char* bytes, size_t length, std::vector<char>& utf16, std::vector<UChar>& units) {
    utf16.resize(2 * length + 2);
    SQLO_CPCV_OUTPUT out{};
    out.target = utf16.data();
    out.room = utf16.size();
    const char* source = bytes;
    const int rc = sqlocpcv(&source, length, SQLNLS_CP_874, SQLNLS_CP_UTF16BE, 0, &out, nullptr);
    return (rc == 0 || rc == SQLO_CP_SUBSTITUTED) && unitsOf(utf16.data(), utf16.size() - out.room, units);
}

// The first UTF-16 code unit of the UTF-8 character at `p` (of `n` bytes),
// and its second for a supplementary character; false when malformed.
bool firstUnits(const unsigned char* p, size_t n, UChar& first, UChar& second) {
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(p, i, static_cast<int32_t>(n), c);
    if (c < 0) return false;
    if (U_IS_SUPPLEMENTARY(c)) {
        first = U16_LEAD(c);
        second = U16_TRAIL(c);
    } else {
        first = static_cast<UChar>(c);
        second = 0;
    }
    return true;
}

}  // namespace

extern "C" KVT_EXPORT int sqlnlsICUstrcollUTF8_UCA400(const char* a, size_t aLength, const char* b,
                                                      size_t bLength) {
    UCollator* root = collator("");
    if (root == nullptr || (a == nullptr && aLength) || (b == nullptr && bLength)) return SQLNLS_COLLATION_FAILED;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(root, a ? a : "", static_cast<int32_t>(aLength), b ? b : "",
                                                static_cast<int32_t>(bLength), &status);
    return U_FAILURE(status) ? SQLNLS_COLLATION_FAILED : result(r);
}

extern "C" KVT_EXPORT int sqlnlsICUstrcollUTF16BE_UCA400(const char* a, size_t aLength, const char* b,
                                                         size_t bLength) {
    UCollator* root = collator("");
    std::vector<UChar> x, y;
    if (root == nullptr || !unitsOf(a, aLength, x) || !unitsOf(b, bLength, y)) return SQLNLS_COLLATION_FAILED;
    return result(ucol_strcoll(root, x.data(), static_cast<int32_t>(x.size()), y.data(),
                               static_cast<int32_t>(y.size())));
}

extern "C" KVT_EXPORT int sqlnls_ThaiCompare(const char* a, size_t aLength, const char* b, size_t bLength) {
    UCollator* thai = collator("th");
    std::vector<char> bytes;
    std::vector<UChar> x, y;
    if (thai == nullptr || !thaiUnits(a, aLength, bytes, x) || !thaiUnits(b, bLength, bytes, y))
        return SQLNLS_COLLATION_FAILED;
    const UCollationResult r =
        ucol_strcoll(thai, x.data(), static_cast<int32_t>(x.size()), y.data(), static_cast<int32_t>(y.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

extern "C" KVT_EXPORT int sqlnls_CompareUTF8Surrogate(const unsigned char* a, const unsigned char* b,
                                                      size_t aLength, size_t bLength, size_t position) {
    const size_t aLeft = aLength > position ? aLength - position : 0;
    const size_t bLeft = bLength > position ? bLength - position : 0;
    if (aLeft == 0 || bLeft == 0) return aLeft == bLeft ? kEqual : aLeft ? kGreater : kLess;
    UChar a1, a2, b1, b2;
    if (!firstUnits(a, aLeft, a1, a2) || !firstUnits(b, bLeft, b1, b2)) {
        // Malformed UTF-8 has no code units: its bytes decide.
        return a[0] == b[0] ? kEqual : a[0] > b[0] ? kGreater : kLess;
    }
    if (a1 != b1) return a1 > b1 ? kGreater : kLess;
    if (a2 != b2) return a2 > b2 ? kGreater : kLess;
    return kEqual;
}
