// The partition file header: its token reader, the parse into the header
// info record, the checks against the loaded table, the detector and the
// step over a header inside a buffer.
#include "sqlu_header.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sqlnls.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kTrace = (uint32_t(SQLU_COMPONENT) << 16) | 991;
constexpr char kMarker[] = SQLUS_PDB_MARKER;

// Vertical tab and form feed are not separators here; inside a token they count as invalid bytes.
bool whitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// End also stands for a quoted token whose closing quote is missing. For Invalid the offending
// byte is kept in Reader::bad.
enum class Token { Ok, End, TooLong, Invalid };

// Reads through the caller's cursor, so each token moves the position its owner sees. The token
// buffer is overwritten by the next call; a text needed longer must be copied, as readKey does
// with the name.
struct Reader {
    sqluHeaderCursor* c;
    char token[SQLU_HEADER_TOKEN_MAX + 1];
    uint32_t length = 0;
    char bad = 0;

    // The next whitespace-separated token (a quoted one without its quotes).
    Token next() {
        while (c->at < c->length && whitespace(c->data[c->at])) ++c->at;
        if (c->at >= c->length) return Token::End;
        length = 0;
        // Quotes allow blanks in a token and also an empty one, which comes back as Ok with length
        // 0. There is no escape: the next quote ends the token. A quote further inside an unquoted
        // token is an ordinary character.
        const bool quoted = c->data[c->at] == '"';
        if (quoted) ++c->at;
        while (c->at < c->length) {
            const char ch = c->data[c->at];
            if (quoted ? ch == '"' : whitespace(ch)) break;
            // Only printable ASCII passes, in quoted tokens as well, so a tab or line end inside
            // quotes is invalid.
            const bool printable = uint8_t(ch) >= 0x20 && uint8_t(ch) < 0x7F && (quoted || ch != ' ');
            if (!printable) {
                bad = ch;
                return Token::Invalid;
            }
            // Tested before the store, which keeps the last byte of the array for the terminator.
            // A token of exactly the maximum length still passes.
            if (length == SQLU_HEADER_TOKEN_MAX) return Token::TooLong;
            token[length++] = ch;
            ++c->at;
        }
        if (quoted) {
            if (c->at >= c->length) return Token::End;  // the closing quote is missing
            ++c->at;
        }
        token[length] = 0;
        return Token::Ok;
    }

    // The next token as a whole decimal number.
    bool number(long* value) {
        if (next() != Token::Ok || length == 0) return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(token, &end, 10);
        // Refuses values outside long (errno), trailing text as in "12x", and a quoted " 12",
        // whose leading blank strtol would skip.
        if (errno || *end || whitespace(token[0])) return false;
        *value = v;
        return true;
    }
    bool number16(int16_t* value) {
        long v = 0;
        // 32767 passes and 32768 fails; the value is not cut down to 16 bits.
        if (!number(&v) || v < INT16_MIN || v > INT16_MAX) return false;
        *value = int16_t(v);
        return true;
    }
    // Compares only the first n bytes, so a longer token that starts with the text matches too.
    bool is(const char* text, size_t n) { return next() == Token::Ok && length >= n && std::memcmp(token, text, n) == 0; }
};

// The token result only picks the message to log; the caller's code is returned in every case. Ok
// and End log the caller's own text, which suits a well-formed token with the wrong content.
int fail(Reader& r, Token t, int32_t code, const char* what, int line) {
    if (t == Token::TooLong) (void)sqluReportErrToDiag("header entry too long", code, 0, line, SQLU_HEADER_SOURCE);
    else if (t == Token::Invalid)
        (void)sqluReportErrToDiag("header entry invalid", code, uint8_t(r.bad), line, SQLU_HEADER_SOURCE);
    else (void)sqluReportErrToDiag(what, code, 0, line, SQLU_HEADER_SOURCE);
    return code;
}

// Reads one number; the token's failure (too long, invalid) is the one logged.
#define HEADER_NUMBER(reader, out, code, what)                    \
    do {                                                          \
        const uint32_t at_ = (reader).c->at;                      \
        if (!(reader).number16(out)) {                            \
            (reader).c->at = at_;                                 \
            const Token t_ = (reader).next();                     \
            return fail(reader, t_, code, what, __LINE__);        \
        }                                                         \
    } while (0)

uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

// Reads one key entry in its fixed order: "Key:", name, type, length, first and second locator.
// The results go to index i of the record's arrays.
int readKey(Reader& r, uint32_t codepage, sqluHeaderInfo* info, int i) {
    Token t = r.next();
    if (t != Token::Ok || std::strcmp(r.token, "Key:") != 0) return fail(r, t, SQLU_HEADER_BAD_KEY, "Key", __LINE__);
    t = r.next();
    if (t != Token::Ok) return fail(r, t, SQLU_HEADER_BAD_KEY, "Key name", __LINE__);
    // Checked before the copy below, which takes r.length bytes into the record's name field.
    if (r.length > SQLU_HEADER_NAME_MAX) return fail(r, Token::Ok, SQLU_HEADER_BAD_KEY, "Key name too long", __LINE__);
    std::memcpy(info->names[i], r.token, r.length);
    info->names[i][r.length] = 0;
    // Names are kept in upper case because verifyKey compares them that way. If the code page
    // conversion fails, only a to z are folded.
    if (sqlnlstoup(r.length, codepage, info->names[i]) != 0)
        for (uint32_t j = 0; j < r.length; ++j)
            if (info->names[i][j] >= 'a' && info->names[i][j] <= 'z') info->names[i][j] = char(info->names[i][j] - 32);
    int16_t type = 0, length = 0;
    HEADER_NUMBER(r, &type, SQLU_HEADER_BAD_KEY, "Key type");
    HEADER_NUMBER(r, &length, SQLU_HEADER_BAD_KEY, "Key length");
    HEADER_NUMBER(r, &info->firstLocator[i], SQLU_HEADER_BAD_KEY, "Key locator");
    HEADER_NUMBER(r, &info->secondLocator[i], SQLU_HEADER_BAD_KEY, "Key locator");
    // A DECIMAL's precision x 256 + scale into storage order.
    const bool decimal = type == 484 || type == 485;
    // A file value of 2306 is 9 x 256 + 2, or 0x0902; swapped it becomes 0x0209, with the
    // precision 9 in the low byte.
    info->keys[i] = {type, decimal ? swap16(uint16_t(length)) : uint16_t(length)};
    return 0;
}

// The line end after the closing marker belongs to the header.
void takeLineEnd(sqluHeaderCursor* c) {
    // Accepts CR, LF or CR LF, but one line end only: a blank line after it already belongs to the
    // data.
    if (c->at < c->length && c->data[c->at] == '\r') ++c->at;
    if (c->at < c->length && c->data[c->at] == '\n') ++c->at;
}

// There is room for two message tokens, and without a token record nothing is kept. The count
// becomes the highest index set plus one.
void setToken(sqluHeaderTokens* tokens, int i, const char* text) {
    if (!tokens || i > 1) return;
    std::snprintf(tokens->text[i], sizeof tokens->text[i], "%s", text);
    if (tokens->count < i + 1) tokens->count = i + 1;
}

void typeToken(int16_t type, uint16_t length, char* out, size_t room) {
    char name[40];
    sqlulppTypeName(type, name);
    // Reads the storage order set by readKey: 0x0209 is shown as (9,2).
    if (type == 484 || type == 485) std::snprintf(out, room, "%s(%d,%d)", name, length & 0xFF, length >> 8);
    else std::snprintf(out, room, "%s(%d)", name, length);
}

int verifyNode(const sqluHeaderInfo* info, const sqluHeaderExpect* e, sqluHeaderTokens* tokens) {
    if (info->node == e->node) return 0;
    char file[16], expected[16];
    std::snprintf(file, sizeof file, "%d", info->node);
    std::snprintf(expected, sizeof expected, "%d", e->node);
    (void)sqluReportErrToDiag("Node Number Match Failed: file:exp", info->node, e->node, __LINE__,
                              SQLU_HEADER_SOURCE);
    // File value first, expected value second; the other mismatches that set two tokens keep this
    // order.
    setToken(tokens, 0, file);
    setToken(tokens, 1, expected);
    return SQLU_HEADER_BAD_NODE;
}

// Checks name, then type and length, then locators, and returns at the first mismatch. Tokens are
// set for the first two but not for a locator.
int verifyKey(const sqluHeaderInfo* info, const sqluHeaderExpect* e, int i, sqluHeaderTokens* tokens) {
    char name[SQLUS_PINFO_NAME_BYTES];
    std::snprintf(name, sizeof name, "%s", e->names[i]);
    for (char* p = name; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = char(*p - 32);
    if (std::strcmp(name, info->names[i]) != 0) {
        (void)sqluReportErrToDiag("Incorrect Part Key name", SQLU_HEADER_KEY_NAME, i, __LINE__, SQLU_HEADER_SOURCE);
        setToken(tokens, 0, name);
        return SQLU_HEADER_KEY_NAME;
    }
    const int16_t type = e->keys[i].type;
    uint16_t length = e->keys[i].length;
    // Clearing the lowest bit treats 448 and 449 alike, and 452 and 453.
    const int base = type & ~1;
    const bool positional = e->method == 'P' && e->fields && e->ends;
    if ((base == 448 || base == 452) && positional && e->ends[i] >= e->fields[i]) {
        // A field narrower than the column sets the expected length: positions 5 to 12 are 8
        // bytes, so a column of 20 must appear in the header with 8. A wider field leaves the
        // column's length.
        const int width = e->ends[i] - e->fields[i] + 1;
        if (width < length) length = uint16_t(width);
    }
    // The type is compared whole, including the bit cleared for base above.
    if (type != info->keys[i].type || length != info->keys[i].length) {
        char got[64], want[64];
        typeToken(info->keys[i].type, info->keys[i].length, got, sizeof got);
        typeToken(type, length, want, sizeof want);
        (void)sqluReportErrToDiag("Incorrect Part Key type", SQLU_HEADER_KEY_TYPE, i, __LINE__, SQLU_HEADER_SOURCE);
        setToken(tokens, 0, got);
        setToken(tokens, 1, want);
        return SQLU_HEADER_KEY_TYPE;
    }
    // A first locator of 0 in the header, or no field list from the caller, means there is nothing
    // to compare.
    if (info->firstLocator[i] == 0 || !e->fields) return 0;
    // With method 'D' the header counts one higher than the caller's list: field 2 there must be
    // locator 3 here.
    const int expected = e->method == 'D' ? e->fields[i] + 1 : e->fields[i];
    // A positional file carries its field width as the second locator.
    const int width = positional ? e->ends[i] - e->fields[i] + 1 : 0;
    // Zero is accepted for every method. For a positional field from 5 to 12 the width 8 is
    // accepted as well.
    const bool second = info->secondLocator[i] == 0 || (e->method == 'P' && info->secondLocator[i] == width);
    if (info->firstLocator[i] != expected || !second) {
        (void)sqluReportErrToDiag("Incorrect Part Key locator", SQLU_HEADER_BAD_KEY, i, __LINE__, SQLU_HEADER_SOURCE);
        return SQLU_HEADER_BAD_KEY;
    }
    return 0;
}

int verifyMapAndKeys(const sqluHeaderInfo* info, const sqluHeaderExpect* e, sqluHeaderTokens* tokens) {
    for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; ++i) {
        // Without a map each entry must be -1, and a map of one entry stands for the whole table.
        // Otherwise e->map must hold all SQLUS_PINFO_MAP_ENTRIES entries, since the count is not
        // consulted further.
        const int16_t expected = !e->map ? -1 : e->mapCount == 1 ? e->map[0] : e->map[i];
        if (info->map[i] != expected) {
            (void)sqluReportErrToDiag("Invalid Part. Map", SQLU_HEADER_BAD_MAP, i, __LINE__, SQLU_HEADER_SOURCE);
            return SQLU_HEADER_BAD_MAP;
        }
    }
    // Must come before the key loop, which runs to the header's count while verifyKey indexes the
    // caller's arrays with it.
    if (info->keyCount != int16_t(e->keyCount)) {
        char got[16], want[16];
        std::snprintf(got, sizeof got, "%d", info->keyCount);
        std::snprintf(want, sizeof want, "%d", e->keyCount);
        (void)sqluReportErrToDiag("Incorrect Part Key Count", SQLU_HEADER_KEY_COUNT, info->keyCount, __LINE__,
                                  SQLU_HEADER_SOURCE);
        setToken(tokens, 0, got);
        setToken(tokens, 1, want);
        return SQLU_HEADER_KEY_COUNT;
    }
    for (int i = 0; i < info->keyCount; ++i)
        if (int rc = verifyKey(info, e, i, tokens)) return rc;
    return 0;
}

}  // namespace

// Takes the node number, the map entries, the marker, the key count, the key entries and the
// closing marker, in that order. After success the cursor stands on the first data byte. After a
// failure the record is only partly filled and the cursor stays where reading stopped.
int sqlu_header_parse(sqluHeaderCursor* cursor, uint32_t codepage, sqluHeaderInfo* info) {
    Reader r{cursor, {}, 0, 0};
    info->node = -1;
    HEADER_NUMBER(r, &info->node, SQLU_HEADER_BAD_MAP, "Node number");
    for (int i = 0; i < SQLUS_PINFO_MAP_ENTRIES; ++i) HEADER_NUMBER(r, &info->map[i], SQLU_HEADER_BAD_MAP, "Map entry");
    info->mapCount = SQLUS_PINFO_MAP_ENTRIES;
    Token t = r.next();
    if (t != Token::Ok || std::strcmp(r.token, kMarker) != 0) return fail(r, t, SQLU_HEADER_BAD_MAP, "Marker", __LINE__);
    HEADER_NUMBER(r, &info->keyCount, SQLU_HEADER_BAD_KEY, "Key count");
    // The record has room for 500 keys; a header needs at least one.
    if (info->keyCount < 1 || info->keyCount > SQLUS_PINFO_MAX_KEYS)
        return fail(r, Token::Ok, SQLU_HEADER_BAD_KEY, "Key count out of range", __LINE__);
    for (int i = 0; i < info->keyCount; ++i)
        if (int rc = readKey(r, codepage, info, i)) return rc;
    // Reader::is gives only yes or no. Going back and reading the token again recovers its own
    // failure for the log.
    const uint32_t at = cursor->at;
    if (!r.is(kMarker, 6)) {
        cursor->at = at;
        return fail(r, r.next(), SQLU_HEADER_BAD_KEY, "Closing marker", __LINE__);
    }
    takeLineEnd(cursor);
    return 0;
}

// Parses first and then compares node, map and keys, but only if verify is set and expectations
// are given. The header length is 0 after any failure.
int sqlu_header_read(const void* data, uint32_t length, uint32_t codepage, const sqluHeaderExpect* expect,
                     int32_t verify, uint32_t* headerLength, sqluHeaderTokens* tokens) {
    if (headerLength) *headerLength = 0;
    if (tokens) tokens->count = 0;
    // The record holds the map and all key arrays, so it goes on the heap; nothrow turns a failed
    // allocation into a return code, and the pointer frees it on each return.
    std::unique_ptr<sqluHeaderInfo> info(new (std::nothrow) sqluHeaderInfo{});
    if (!info) {
        (void)sqluReportErrToDiag("Header info allocation failed", SQLU_SQLCODE_NO_MEMORY, 0, __LINE__,
                                  SQLU_HEADER_SOURCE);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // Null data becomes a length of 0, so the parse fails at the node number without reading
    // through the pointer.
    sqluHeaderCursor cursor{static_cast<const char*>(data), data ? length : 0, 0};
    if (int rc = sqlu_header_parse(&cursor, codepage, info.get())) {
        (void)sqluReportErrToDiag("Read Header Info Failed", rc, 0, __LINE__, SQLU_HEADER_SOURCE);
        return rc;
    }
    if (verify && expect) {
        if (int rc = verifyNode(info.get(), expect, tokens)) {
            (void)sqluReportErrToDiag("Node Number Verf. Failed", rc, 0, __LINE__, SQLU_HEADER_SOURCE);
            return rc;
        }
        if (int rc = verifyMapAndKeys(info.get(), expect, tokens)) {
            (void)sqluReportErrToDiag("Part Map_Key Verf. Failed", rc, 0, __LINE__, SQLU_HEADER_SOURCE);
            return rc;
        }
    }
    // Set only once every requested check has passed; the rows begin at data plus this length.
    if (headerLength) *headerLength = cursor.at;
    sqltData(kTrace, 1, sizeof cursor.at, &cursor.at);  // "Verified. Length is:"
    return 0;
}

// Walks the same layout as sqlu_header_parse without storing or logging anything, so ordinary data
// can be tried quietly. It is looser: numbers may exceed 16 bits and the key count has no upper
// limit. A header cut off by the buffer's end counts as none.
extern "C" int sqlu_header_detect(const void* data, uint32_t length) {
    if (!data) return 0;
    sqluHeaderCursor cursor{static_cast<const char*>(data), length, 0};
    Reader r{&cursor, {}, 0, 0};
    long v = 0;
    // The <= reads one number more than the map has entries: the node number comes first.
    for (int i = 0; i <= SQLUS_PINFO_MAP_ENTRIES; ++i)
        if (!r.number(&v)) return 0;
    if (r.next() != Token::Ok || std::strcmp(r.token, kMarker) != 0) return 0;
    long keys = 0;
    if (!r.number(&keys) || keys < 1) return 0;
    // A huge key count does no harm, as the loop returns at the first missing "Key:".
    for (long k = 0; k < keys; ++k) {
        if (r.next() != Token::Ok || std::strcmp(r.token, "Key:") != 0) return 0;
        // Name, type, length and two locators, which may be any well-formed tokens here.
        for (int j = 0; j < 5; ++j)
            if (r.next() != Token::Ok) return 0;
    }
    return r.is(kMarker, 6) ? SQLU_HEADER_FOUND : 0;
}

// Finds the end of the header by its second marker without parsing it, so the caller must already
// know that a header is there. Returning 0 leaves data and length unchanged.
uint32_t sqlu_header_skip_bytes(const uint8_t** data, uint32_t* length) {
    const uint8_t* p = *data;
    const uint32_t n = *length, m = sizeof kMarker - 1;
    int markers = 0;
    for (uint32_t at = 0; at + m <= n; ++at) {
        if (p[at] != uint8_t(kMarker[0]) || std::memcmp(p + at, kMarker, m) != 0) continue;
        if (++markers < 2) {
            // Together with the loop's own step this lands just behind the first marker, so none
            // of its bytes can count towards the second.
            at += m - 1;
            continue;
        }
        // Here the newline is required, while the parse also accepts a header without one.
        // Anything between marker and newline is skipped too.
        const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(p + at + m, '\n', n - at - m));
        if (!nl) return 0;  // the header is not whole in the buffer
        // The newline itself is included: found at offset 520, it makes 521 bytes to skip.
        const uint32_t skipped = uint32_t(nl - p) + 1;
        *data += skipped;
        *length -= skipped;
        sqltData(kTrace, 2, sizeof skipped, &skipped);  // "Move header out of scope"
        return skipped;
    }
    return 0;
}
