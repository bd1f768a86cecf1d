#include "codepages.h"

#include <algorithm>
#include <array>

#include "kvtnumbers.h"

namespace kvt {
namespace {

constexpr bool kShift_SHIFT = true;
constexpr bool kShift_NOSHIFT = false;

// A string literal's bytes without its terminator (the literals may hold zero bytes).
#define KVT_BYTES(literal) std::string_view(literal, sizeof(literal) - 1)
constexpr CodePage kRows[] = {
#define KVT_CCSID(name, number_, iconv_, class_, kind_, single_, double_, shift_, blank_, substitution_,     \
                  equivalent_, canonical_, meaning_)                                                       \
    {.number = (number_), .iconvName = (iconv_), .cpClass = (class_), .kind = (kind_),                     \
     .singlePart = (single_), .doublePart = (double_), .shifts = kShift_##shift_, .blank = KVT_BYTES(blank_), \
     .substitution = KVT_BYTES(substitution_), .equivalent = (equivalent_), .canonical = (canonical_)},
#include "ccsid.def"
#undef KVT_CCSID
};
#undef KVT_BYTES

// The rows' positions ordered by number, for the lookup on every conversion.
struct ByNumber {
    std::array<const CodePage*, std::size(kRows)> rows{};
    ByNumber() {
        for (size_t i = 0; i < std::size(kRows); ++i) rows[i] = &kRows[i];
        std::sort(rows.begin(), rows.end(), [](const CodePage* a, const CodePage* b) { return a->number < b->number; });
    }
};

const ByNumber& byNumber() {
    static const ByNumber index;
    return index;
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence's length at `p`, or 1 for a malformed one; the
// full length it needs when the end cuts an otherwise well-formed start.
size_t utf8Length(const unsigned char* p, size_t n) {
    const unsigned char b = p[0];
    size_t need;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) need = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= n) return need;  // cut by the end
        if (i == 1 ? (p[1] < low || p[1] > high) : !continuation(p[i])) return 1;
    }
    return need;
}

// UTF-16 in either byte order: a surrogate pair is 4 bytes.
size_t utf16Length(const unsigned char* p, size_t n, bool littleEndian) {
    if (n < 2) return 2;
    const unsigned unit = littleEndian ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
    if (unit < 0xD800 || unit > 0xDBFF) return 2;
    if (n < 4) return 4;
    const unsigned next = littleEndian ? (p[3] << 8 | p[2]) : (p[2] << 8 | p[3]);
    return next >= 0xDC00 && next <= 0xDFFF ? 4 : 2;
}

}  // namespace

const CodePage* findCodePage(uint32_t number) {
    const auto& rows = byNumber().rows;
    auto it = std::lower_bound(rows.begin(), rows.end(), number,
                               [](const CodePage* row, uint32_t n) { return row->number < n; });
    return it != rows.end() && (*it)->number == number ? *it : nullptr;
}

std::string foldedCodeset(std::string_view codeset) {
    std::string folded;
    for (char c : codeset) {
        if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
        folded += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return folded;
}

uint32_t codePageOfCodeset(std::string_view codeset) {
    const std::string folded = foldedCodeset(codeset);
    if (folded.empty()) return 0;
    for (const CodePage& row : kRows)
        if (foldedCodeset(row.iconvName) == folded) return row.number;
    static constexpr struct {
        const char* name;
        uint32_t codepage;
    } kAliases[] = {
        {"SHIFTJIS", SQLNLS_CP_943}, {"SJIS", SQLNLS_CP_943},   {"GB2312", SQLNLS_CP_1383},
        {"TIS620", SQLNLS_CP_874},   {"UCS2", SQLNLS_CP_UCS2BE}, {"UTF16", SQLNLS_CP_UTF16BE},
    };
    for (const auto& alias : kAliases)
        if (folded == alias.name) return alias.codepage;
    // A number, alone or after one of the prefixes that name code pages by number.
    std::string_view digits = folded;
    for (std::string_view prefix : {"CP", "WINDOWS"})
        if (digits.substr(0, prefix.size()) == prefix) {
            digits.remove_prefix(prefix.size());
            break;
        }
    if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        const uint32_t number = static_cast<uint32_t>(std::stoul(std::string(digits)));
        if (findCodePage(number)) return number;
    }
    return codePageOfIconvName(codeset);
}

const CodePage* codePagesBegin() { return std::begin(kRows); }
const CodePage* codePagesEnd() { return std::end(kRows); }

int kindCharLength(int kind, unsigned char b) {
    auto in = [b](unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    switch (kind) {
    case 1: return in(0x81, 0x9F) || in(0xE0, 0xFC) ? 2 : 1;
    case 2: return in(0x81, 0xFC) ? 2 : 1;
    case 3: return in(0x81, 0xBF) ? 2 : 1;
    case 4: return in(0x8F, 0xFE) ? 2 : 1;
    case 5: case 8: return in(0xA1, 0xFE) ? 2 : 1;
    case 6: case 12: case 13: case 15: return in(0x81, 0xFE) ? 2 : 1;
    case 7: return in(0x8C, 0xFE) ? 2 : 1;
    case 9: return b == 0x8F ? 3 : (b == 0x8E || in(0xA1, 0xFE)) ? 2 : 1;
    case 10: return b == 0x8E ? 4 : in(0xA1, 0xFE) ? 2 : 1;
    case 11: return 2;
    case 14: return in(0xC0, 0xDF) ? 2 : in(0xE0, 0xEF) ? 3 : in(0xF0, 0xF7) ? 4 : 1;
    default: return 1;
    }
}

size_t charLength(const CodePage* page, const unsigned char* p, size_t n, bool& doubleByte) {
    if (n == 0) return 0;
    if (page == nullptr) return 1;
    if (page->shifts) {
        if (p[0] == kShiftOut) doubleByte = true;
        else if (p[0] == kShiftIn) doubleByte = false;
        else if (doubleByte) return 2;
        return 1;
    }
    switch (page->number) {
    case SQLNLS_CP_UTF8: return utf8Length(p, n);
    case SQLNLS_CP_UTF16BE: return utf16Length(p, n, false);
    case SQLNLS_CP_UTF16LE: return utf16Length(p, n, true);
    case SQLNLS_CP_5488:
    case SQLNLS_CP_1392:
        // GB 18030: a four-byte character has a digit as its second byte.
        if (p[0] >= 0x81 && p[0] <= 0xFE && n >= 2 && p[1] >= 0x30 && p[1] <= 0x39) return 4;
        return static_cast<size_t>(kindCharLength(page->kind, p[0]));
    default: return static_cast<size_t>(kindCharLength(page->kind, p[0]));
    }
}

}  // namespace kvt
