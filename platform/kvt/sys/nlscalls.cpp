// The national-language calls over the code-page table (ccsid.def): kinds,
// classes, parts and equivalents of code pages, character widths and search,
// upper-casing in place, blank padding, code-set names, the lexer's class
// map and the tokens of failed conversions.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "codepages.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlnls.h"

using kvt::CodePage;

namespace {

const CodePage* pageOrProcess(uint32_t codepage) {
    if (codepage == 0) sqlogetcpcc(nullptr, &codepage);
    return kvt::findCodePage(codepage);
}

// One character of `page` (`n` bytes at `p`, in double-byte mode or not) as
// a code point, by the converter; -1 when it is none.
int32_t codePointOf(const CodePage& page, const unsigned char* p, size_t n, bool doubleByte) {
    unsigned char utf16[8];
    SQLO_CPCV_OUTPUT out{};
    out.target = reinterpret_cast<char*>(utf16);
    out.room = sizeof utf16;
    out.shift = doubleByte ? SQLO_CPCV_SOURCE_DOUBLE : 0;
    const char* source = reinterpret_cast<const char*>(p);
    if (sqlocpcv(&source, n, page.number, SQLNLS_CP_UTF16BE, 0, &out, nullptr) != 0) return -1;
    const size_t written = sizeof utf16 - out.room;
    const uint32_t first = utf16[0] << 8 | utf16[1];
    if (written == 2) return static_cast<int32_t>(first);
    if (written == 4) return static_cast<int32_t>(0x10000 + ((first - 0xD800) << 10) + ((utf16[2] << 8 | utf16[3]) - 0xDC00));
    return -1;
}

// A code point in `page` into `bytes`, in double-byte mode or not, without
// shift bytes around it: its length, or 0 when the code page lacks it.
size_t encode(const CodePage& page, int32_t codePoint, bool doubleByte, unsigned char* bytes, size_t size) {
    char utf16[4];
    size_t n = 2;
    if (codePoint >= 0x10000) {
        const int32_t v = codePoint - 0x10000;
        const int32_t high = 0xD800 + (v >> 10), low = 0xDC00 + (v & 0x3FF);
        utf16[0] = static_cast<char>(high >> 8), utf16[1] = static_cast<char>(high);
        utf16[2] = static_cast<char>(low >> 8), utf16[3] = static_cast<char>(low);
        n = 4;
    } else {
        utf16[0] = static_cast<char>(codePoint >> 8), utf16[1] = static_cast<char>(codePoint);
    }
    SQLO_CPCV_OUTPUT out{};
    out.target = reinterpret_cast<char*>(bytes);
    out.room = size;
    out.shift = doubleByte ? SQLO_CPCV_TARGET_DOUBLE : 0;
    out.more = 1;  // the character stands inside a text: no shift-in after it
    const char* source = utf16;
    if (sqlocpcv(&source, n, SQLNLS_CP_UTF16BE, page.number, 0, &out, nullptr) != 0) return 0;
    return size - out.room;
}

bool asciiFamily(const CodePage& page) { return page.cpClass < 6; }

// Changes the case of one character in place (`upper`: to upper case, else
// to lower case) when the changed character has the same length.
void caseCharacter(const CodePage& page, unsigned char* p, size_t n, bool doubleByte, bool upper) {
    if (n == 1 && *p < 0x80 && asciiFamily(page)) {
        if (upper && *p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 'a' + 'A');
        if (!upper && *p >= 'A' && *p <= 'Z') *p = static_cast<unsigned char>(*p - 'A' + 'a');
        return;
    }
    const int32_t codePoint = codePointOf(page, p, n, doubleByte);
    if (codePoint < 0) return;
    const int32_t changed = upper ? u_toupper(codePoint) : u_tolower(codePoint);
    if (changed == codePoint) return;
    unsigned char bytes[8];
    if (encode(page, changed, doubleByte, bytes, sizeof bytes) == n) std::memcpy(p, bytes, n);
}

// Changes the case of `length` bytes of `text` in place, character by
// character; a character cut by the end and the shift bytes stay.
int caseText(size_t length, uint32_t codepage, char* text, bool upper) {
    const CodePage* page = pageOrProcess(codepage);
    if (page == nullptr) return SQLNLS_NO_SUCH_CODEPAGE;
    auto* p = reinterpret_cast<unsigned char*>(text);
    bool doubleByte = false;
    for (size_t i = 0; i < length;) {
        const bool before = doubleByte;
        const size_t n = kvt::charLength(page, p + i, length - i, doubleByte);
        if (n > length - i) break;
        const bool shiftByte = page->shifts && n == 1 && (p[i] == kvt::kShiftOut || p[i] == kvt::kShiftIn);
        if (!shiftByte) caseCharacter(*page, p + i, n, before, upper);
        i += n;
    }
    return 0;
}

// The lexer's class of a character (code point) outside lead bytes.
uint8_t lexerClass(int32_t c) {
    if (c == 0) return 4;
    if (c >= '0' && c <= '9') return 1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 2;
    switch (c) {
    case '"': case '%': case '&': case '\'': case '*': case '+': case ';': case '<': case '=': case '>':
    case '[': case ']': case '^': case '{': case '|': case '}': case '~': case '`': case '\t': case '\n':
    case '\r': case 127:
        return 3;
    case '#': case '$': case '@': return 7;
    case ':': return 8;
    case '_': return 9;
    case '.': return 10;
    case '!': return 11;
    case '?': return 12;
    case '/': return 13;
    case '\\': return 14;
    case ',': return 15;
    case ' ': return 16;
    case '(': return 17;
    case ')': return 18;
    case '-': return 19;
    default: return c > 127 && u_isalpha(c) ? 6 : 0;
    }
}

// Fills `count` double-byte blanks of `page` after `present` ones.
int blankPad(char* data, size_t present, size_t wanted, uint32_t codepage) {
    const CodePage* page = kvt::findCodePage(sqlnlsGetEquivalentCP(codepage, 0));
    if (page == nullptr || page->blank.size() != 2 || (data == nullptr && wanted > present))
        return SQLNLS_NO_SUCH_CODEPAGE;
    for (size_t i = present; i < wanted; ++i) std::memcpy(data + 2 * i, page->blank.data(), 2);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT uint16_t sqlnlsgtds(uint32_t codepage, SQLNLS_CP_PROPERTIES* props) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (props) {
        *props = SQLNLS_CP_PROPERTIES{};
        props->maxCharLength = 1;
        if (page) {
            static constexpr int kLongest[] = {1, 2, 2, 3, 4, 4, 1, 2, 2};  // by class
            props->kind = page->kind;
            props->cpClass = page->cpClass;
            props->maxCharLength = kLongest[page->cpClass];
            props->doubleByte = props->maxCharLength > 1;
            props->shifts = page->shifts;
            props->singlePart = page->singlePart;
            props->doublePart = page->doublePart;
            if (page->blank.size() == 2) std::memcpy(props->blank, page->blank.data(), 2);
        }
    }
    return static_cast<uint16_t>(page ? page->kind : 0);
}

extern "C" KVT_EXPORT int sqlnlsComposeCP(uint32_t singlePart, uint32_t doublePart, uint32_t* composed) {
    for (const CodePage* p = kvt::codePagesBegin(); p != kvt::codePagesEnd(); ++p) {
        // A single-byte code page composes with 0 to itself; parts name the
        // code page that their aliases stand for.
        const bool match = doublePart == 0 ? p->number == singlePart && p->doublePart == 0
                                           : p->singlePart == singlePart && p->doublePart == doublePart &&
                                                 p->equivalent == p->number;
        if (match) {
            if (composed) *composed = p->number;
            return 0;
        }
    }
    return SQLNLS_NO_SUCH_CODEPAGE;
}

extern "C" KVT_EXPORT int sqlnlssplitcp2(uint32_t codepage, uint32_t, uint32_t* singlePart, uint32_t* doublePart) {
    const CodePage* page = kvt::findCodePage(codepage);
    const bool composed = page && (page->singlePart != 0 || page->doublePart != 0);
    if (singlePart) *singlePart = composed ? page->singlePart : codepage;
    if (doublePart) *doublePart = composed ? page->doublePart : 0;
    return page ? 0 : SQLNLS_NO_SUCH_CODEPAGE;
}

extern "C" KVT_EXPORT uint32_t sqlnlsGetEquivalentCP(uint32_t codepage, int32_t option) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (page == nullptr) return codepage;
    return option == 1 ? page->canonical : page->equivalent;
}

extern "C" KVT_EXPORT uint32_t sqlnlsGetSubChar(uint32_t codepage, unsigned char* out) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (page == nullptr || out == nullptr) return 0;
    std::memcpy(out, page->substitution.data(), page->substitution.size());
    return static_cast<uint32_t>(page->substitution.size());
}

extern "C" KVT_EXPORT int32_t sqlnls_CharWidth(int32_t kind, const unsigned char* p) {
    return p ? kvt::kindCharLength(kind, *p) : 1;
}

extern "C" KVT_EXPORT char* sqlnlsschr(const char* text, int32_t c, int32_t kind) {
    if (text == nullptr) return nullptr;
    for (const char* p = text; *p != '\0';) {
        if (static_cast<unsigned char>(*p) == static_cast<unsigned char>(c)) return const_cast<char*>(p);
        const int width = kvt::kindCharLength(kind, static_cast<unsigned char>(*p));
        for (int i = 0; i < width; ++i)
            if (*++p == '\0' && i + 1 < width) return nullptr;  // a character cut by the terminator
    }
    return nullptr;
}

extern "C" KVT_EXPORT int sqlnlstoup(size_t length, uint32_t codepage, char* text) {
    return caseText(length, codepage, text, true);
}

extern "C" KVT_EXPORT int sqlnlstolow(size_t length, uint32_t codepage, char* text) {
    return caseText(length, codepage, text, false);
}

extern "C" KVT_EXPORT int sqlnls_char2graph(const char** source, size_t length, uint32_t sourceCodePage,
                                            SQLO_CPCV_OUTPUT* out, uint32_t* left) {
    if (sourceCodePage != SQLNLS_CP_954 && sourceCodePage != SQLNLS_CP_964) return SQLO_CP_NO_CONVERSION;
    return sqlocpcv(source, length, sourceCodePage, SQLNLS_CP_UCS2BE, 0, out, left);
}

extern "C" KVT_EXPORT int sqlnlsGraphicBlankPad(char* data, size_t present, size_t wanted, uint32_t codepage) {
    return blankPad(data, present, wanted, codepage);
}

extern "C" KVT_EXPORT int sqlnlsBlankPad(const void*, int32_t, char* data, size_t present, size_t wanted,
                                         uint32_t codepage) {
    return blankPad(data, present, wanted, codepage);
}

extern "C" KVT_EXPORT void sqlnls_fill_error(int32_t, uint32_t sourceCodePage, uint32_t targetCodePage,
                                             size_t room, size_t length, const void* input,
                                             SQLNLS_ERROR* error) {
    if (error == nullptr) return;
    *error = SQLNLS_ERROR{};
    const unsigned long long numbers[] = {sourceCodePage, targetCodePage, room, length};
    size_t used = SQLNLS_ERROR_TOKENS - 1;  // the separators between the tokens
    for (int i = 0; i < 4; ++i) {
        std::snprintf(error->text[i], sizeof error->text[i], "%llu", numbers[i]);
        used += std::strlen(error->text[i]);
    }
    // The input's first bytes, as many as the sqlca's 70 bytes still hold.
    constexpr size_t kTokenArea = sizeof(sqlca::sqlerrmc);
    const size_t bytes = input ? std::min(length, (kTokenArea - std::min(used, kTokenArea)) / 2) : 0;
    for (size_t i = 0; i < bytes; ++i)
        std::snprintf(error->text[4] + 2 * i, 3, "%02X", static_cast<const unsigned char*>(input)[i]);
    for (int i = 0; i < SQLNLS_ERROR_TOKENS; ++i) {
        error->tokens[i] = error->text[i];
        error->lengths[i] = static_cast<uint16_t>(std::strlen(error->text[i]));
    }
}

extern "C" KVT_EXPORT int sqlnlscpca(struct sqlca* ca, uint32_t from, uint32_t to, void*, uint32_t) {
    if (ca == nullptr || from == to || from == 0 || to == 0) return 0;
    const size_t length = std::clamp<int>(ca->sqlerrml, 0, sizeof ca->sqlerrmc);
    char converted[sizeof ca->sqlerrmc];
    size_t used = 0;
    for (size_t start = 0; start <= length && length > 0;) {
        const char* end = static_cast<const char*>(std::memchr(ca->sqlerrmc + start, SQLCA_TOKEN_SEPARATOR, length - start));
        const size_t tokenLength = (end ? static_cast<size_t>(end - ca->sqlerrmc) : length) - start;
        if (start > 0) {
            if (used == sizeof converted) break;
            converted[used++] = SQLCA_TOKEN_SEPARATOR;
        }
        SQLO_CPCV_OUTPUT out{};
        out.target = converted + used;
        out.room = sizeof converted - used;
        const char* source = ca->sqlerrmc + start;
        const int rc = sqlocpcv(&source, tokenLength, from, to, 0, &out, nullptr);
        if (rc != 0 && rc != SQLO_CP_SUBSTITUTED && rc != SQLO_CP_TRUNCATED && rc != SQLO_CP_PARTIAL_CHAR) return rc;
        used = sizeof converted - out.room;
        if (rc == SQLO_CP_TRUNCATED || end == nullptr) break;
        start += tokenLength + 1;
    }
    std::memcpy(ca->sqlerrmc, converted, used);
    ca->sqlerrml = static_cast<int16_t>(used);
    return 0;
}

extern "C" KVT_EXPORT int sqlnlsmapcodeset(uint32_t codepage, char* codeset, size_t size) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (page == nullptr) return SQLNLS_NO_SUCH_CODEPAGE;
    if (codeset == nullptr || std::strlen(page->iconvName) >= size) return SQLO_AREA_TOO_SMALL;
    std::strcpy(codeset, page->iconvName);
    return 0;
}

extern "C" KVT_EXPORT int sqlnlsmapcp(const char* codeset, uint32_t* codepage) {
    const uint32_t found = codeset ? kvt::codePageOfCodeset(codeset) : 0;
    if (codepage) *codepage = found;
    return found ? 0 : SQLNLS_NO_SUCH_CODEPAGE;
}

extern "C" KVT_EXPORT int sqlnls_getmap(uint32_t codepage, SQLNLS_MAPWORK* work, SQLNLS_CHARCLASS table[256]) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (page == nullptr || page->kind == 11 || table == nullptr) return SQLNLS_NO_SUCH_CODEPAGE;
    for (int b = 0; b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        size_t need = 1;
        if (page->number == SQLNLS_CP_UTF8) need = byte >= 0xC2 && byte <= 0xF4 ? kvt::kindCharLength(14, byte) : 1;
        else if (!page->shifts) need = static_cast<size_t>(kvt::kindCharLength(page->kind, byte));
        if (need > 1) {
            table[b] = {.charClass = 5, .length = static_cast<uint8_t>(need)};
        } else if (page->number == SQLNLS_CP_UTF8 && byte >= 0x80) {
            table[b] = {.charClass = 0, .length = 1};  // continuation and bytes that begin nothing
        } else {
            const int32_t c = byte == 0 ? 0 : codePointOf(*page, &byte, 1, false);
            table[b] = {.charClass = c < 0 ? uint8_t{0} : lexerClass(c), .length = 1};
        }
    }
    if (work) *work = SQLNLS_MAPWORK{.codepage = codepage, .kind = page->kind};
    return 0;
}

extern "C" KVT_EXPORT int sqlnlsFixDangling(uint32_t codepage, const char* text, size_t length, uint32_t* count) {
    const CodePage* page = kvt::findCodePage(codepage);
    if (page == nullptr) return SQLNLS_NO_SUCH_CODEPAGE;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    bool doubleByte = false;
    size_t i = 0;
    uint32_t dangling = 0;
    while (i < length) {
        const size_t n = kvt::charLength(page, p + i, length - i, doubleByte);
        if (n > length - i) {
            dangling = static_cast<uint32_t>(length - i);
            break;
        }
        i += n;
    }
    if (count) *count = dangling;
    return 0;
}
