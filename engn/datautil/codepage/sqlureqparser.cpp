// The conversion of a request's texts and names from the application's
// code page into the database's, and the normalisation of identifiers.
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlu.h"
#include "sqlucodepage.h"
#include "sqluint.h"
#include "sqlutext.h"

namespace {

constexpr const char* kModule = "sqlureqparser";
constexpr const char* kSqlCharRoutine = "TRANSLATESQLCHAR";
constexpr const char* kArrayRoutine = "TRANSLATECHARARRAY";
constexpr const char* kColumnsRoutine = "TRANSLATESQLDCOLN";
constexpr char kQuote = '"';

// The largest text a 16-bit length word holds.
constexpr size_t kLongestSqlChar = 32767;

// Converts `length` bytes into `room` bytes at `out`: the converter's code
// and the bytes written.
int convertInto(uint32_t source, uint32_t target, const char* input, size_t length, char* out, size_t room,
                size_t* written) {
    SQLO_CPCV_OUTPUT control{};
    control.target = out;
    control.room = room;
    control.option24 = control.option25 = control.option26 = 1;
    uint32_t left = 0;
    const char* in = input;
    // The converter lowers control.room by what it writes, so the bytes written are the difference
    // from the room given.
    const int rc = sqlocpcv(&in, length, source, target, 0, &control, &left);
    *written = room - control.room;
    return rc;
}

// A substitution counts as success: the text was converted, with some characters replaced.
bool tolerated(int rc) { return rc == 0 || rc == SQLO_CP_SUBSTITUTED; }

// The room a text of `length` bytes is given: its length times the
// factor, truncated.
size_t capacityOf(size_t length, double factor) { return size_t(double(length) * factor); }

// A block of the pool, zeroed; a failure fills the sqlca under `routine`.
int takeBlock(SQLO_MEM_POOL pool, size_t size, const char* routine, struct sqlca* ca, char** block) {
    void* p = nullptr;
    if (const int rc = sqlogmblk(pool, size, 0, &p)) {
        sqluReportErrToDiag("Memory allocation failed", rc, intptr_t(size), __LINE__, kModule);
        sqluMapReasonCode(nullptr, ca, routine, rc);
        return SQLU_STATUS_SQLCA_SET;
    }
    // Callers lean on the zeroing: columnsToBlock writes no terminators itself and relies on the
    // zero byte left after each name.
    memset(p, 0, size);
    *block = static_cast<char*>(p);
    return 0;
}

// One text converted into a new block of `room` bytes (plus `extra` for
// its frame, the text `frame` bytes in). The output-full answer gets one
// retry into 4 x the input + 2, since the factors understate some pairs.
int convertToBlock(uint32_t source, uint32_t target, const char* input, size_t length, size_t room, size_t frame,
                   size_t extra, size_t limit, SQLO_MEM_POOL pool, const char* routine, struct sqlca* ca,
                   char** block, size_t* written) {
    for (int attempt = 0;; ++attempt) {
        // The clamp also applies to the retry: 10000 bytes at factor 2.0 start with 20000, and the
        // second room of 40002 is cut to 32767 for a sqlchar.
        if (room > limit) room = limit;
        if (const int rc = takeBlock(pool, room + frame + extra, routine, ca, block)) return rc;
        const int rc = convertInto(source, target, input, length, *block + frame, room, written);
        if (tolerated(rc)) return 0;
        const size_t bigger = 4 * length + 2;
        // Retries only when a larger room can help. A 10-byte text at factor 2.0 gets 20 bytes,
        // then 42; one that already started with 42 fails at once, since the second room would be
        // no larger.
        if (rc != SQLO_CP_TRUNCATED || attempt > 0 || bigger <= room || room >= limit) {
            (void)sqlofmblkEx(*block);
            *block = nullptr;
            return sqluReqCodepageError(source, target, room, input, length, routine, rc, ca);
        }
        (void)sqlofmblkEx(*block);
        room = bigger;
    }
}

// In place: the text converted into a copy of its own room, which replaces
// it when it fits; a text that does not fit moves to a block as above.
int convertInPlace(uint32_t source, uint32_t target, char* text, size_t length, size_t* written, bool* fits) {
    // The output overwrites the original, so the input has to be read from a copy. The same copy
    // puts the text back when the room runs out, which leaves the caller valid input for a block.
    // Other failures return with `fits` true, so the code must be checked as well.
    std::string copy(text, length);
    const int rc = convertInto(source, target, copy.data(), length, text, length, written);
    *fits = rc != SQLO_CP_TRUNCATED;
    if (!*fits) memcpy(text, copy.data(), length);
    return rc;
}

}  // namespace

extern "C" int sqluReqCodepageError(uint32_t source, uint32_t target, size_t room, const void* input, size_t length,
                                    const char* routine, int32_t code, struct sqlca* ca) {
    // Callers hand over converter answers unfiltered, so this is also their success test. On a
    // failure `ca` is written through and must not be null.
    if (tolerated(code)) return 0;
    if (code == SQLO_CP_NO_CONVERSION) {
        char from[16], to[16];
        snprintf(from, sizeof from, "%d", int(source));
        snprintf(to, sizeof to, "%d", int(target));
        const char* tokens[3] = {from, to, "1"};
        sqlegsca(SQLU_SQLCODE_NO_CONVERSION, 3, nullptr, tokens, ca);
    } else {
        SQLNLS_ERROR error{};
        sqlnls_fill_error(code, source, target, room, length, input, &error);
        sqlegsca(SQLU_SQLCODE_CONVERSION_FAILED, SQLNLS_ERROR_TOKENS, error.lengths, error.tokens, ca);
    }
    sqluCopyProbe(ca->sqlerrp, routine);
    sqluReportErrToDiag("Code page conversion failed", code, intptr_t(length), __LINE__, kModule);
    return SQLU_STATUS_SQLCA_SET;
}

extern "C" int sqluReqCodepageConvertSqlChar(uint32_t source, uint32_t target, struct sqlchar** text,
                                             SQLO_MEM_POOL pool, int32_t freeOld, struct sqlca* ca) {
    if (source == target || !text || !*text || (*text)->length == 0) return 0;
    sqlchar* old = *text;
    const size_t length = old->length;
    const double factor = sqluCodepageExpansionFactor(source, target);
    size_t written = 0;
    if (factor <= 1.0) {
        bool fits = true;
        const int rc = convertInPlace(source, target, old->data, length, &written, &fits);
        if (fits) {
            if (const int st = sqluReqCodepageError(source, target, length, old->data, length, kSqlCharRoutine, rc, ca))
                return st;
            old->length = uint16_t(written);
            return 0;
        }
    }
    char* block = nullptr;
    // A text that just overflowed its own length skips the factor and gets the large room at once:
    // 5 bytes give 22.
    const size_t room = factor > 1.0 ? capacityOf(length, factor) : 4 * length + 2;
    if (const int st = convertToBlock(source, target, old->data, length, room, offsetof(sqlchar, data), 5,
                                      kLongestSqlChar, pool, kSqlCharRoutine, ca, &block, &written))
        return st;
    // The old text was the conversion's input, so it can go only now. An error above returns with
    // the caller's pointer still on it.
    if (freeOld) (void)sqlofmblkEx(old);
    *text = reinterpret_cast<sqlchar*>(block);
    (*text)->length = uint16_t(written);
    return 0;
}

extern "C" int sqluReqCodepageConvert(uint32_t source, uint32_t target, char** text, SQLO_MEM_POOL pool,
                                      int32_t freeOld, int32_t padLength, struct sqlca* ca) {
    // An empty text, or one already in the target code page, leaves here and is therefore not
    // padded either.
    if (source == target || !text || !*text || (*text)[0] == 0) return 0;
    char* old = *text;
    const size_t length = strlen(old);
    const size_t pad = padLength > 0 ? size_t(padLength) : 0;
    const double factor = sqluCodepageExpansionFactor(source, target);
    size_t written = 0;
    char* result = old;
    bool fits = false;
    if (factor <= 1.0) {
        const int rc = convertInPlace(source, target, old, length, &written, &fits);
        if (fits)
            if (const int st = sqluReqCodepageError(source, target, length, old, length, kArrayRoutine, rc, ca))
                return st;
    }
    if (!fits) {
        // The block must hold the larger of room and pad, plus a terminator. Ten bytes at factor
        // 2.0 with pad 30 give room 20 and extra 11, so 31 bytes; with pad 8, extra is 1 and the
        // block 21. A retry enlarges room and keeps extra, so the padding still fits.
        const size_t room = factor > 1.0 ? capacityOf(length, factor) : 4 * length + 2;
        // Room for the terminator, and for the padding when asked.
        const size_t extra = 1 + (pad > room ? pad - room : 0);
        char* block = nullptr;
        if (const int st = convertToBlock(source, target, old, length, room, 0, extra, SIZE_MAX,
                                          pool, kArrayRoutine, ca, &block, &written))
            return st;
        if (freeOld) (void)sqlofmblkEx(old);
        result = block;
    }
    result[written] = 0;
    // Padding only lengthens: a text already at or beyond padLength is kept whole and not cut.
    if (written < pad) {
        memset(result + written, ' ', pad - written);
        result[pad] = 0;
    }
    *text = result;
    return 0;
}

namespace {

bool named(const sqldcoln& c) { return c.dcolnlen > 0 && c.dcolnptr; }

// In place: every name converted into a copy of its own room; the names
// change only when all fit. `fits` false when one did not.
int columnsInPlace(uint32_t source, uint32_t target, sqldcol* columns, struct sqlca* ca, bool* fits) {
    // Results are collected here first and copied back in a second pass. A name that does not fit,
    // or fails to convert, therefore leaves the whole descriptor unchanged, so columnsToBlock can
    // still read the original names.
    std::vector<std::string> converted(size_t(columns->dcolnum));
    *fits = true;
    for (int i = 0; i < columns->dcolnum; ++i) {
        const sqldcoln& c = columns->dcolname[i];
        if (!named(c)) continue;
        std::string& out = converted[size_t(i)];
        out.resize(size_t(c.dcolnlen));
        size_t written = 0;
        const int rc = convertInto(source, target, c.dcolnptr, size_t(c.dcolnlen), out.data(), out.size(), &written);
        if (rc == SQLO_CP_TRUNCATED) {
            *fits = false;
            return 0;
        }
        if (const int st = sqluReqCodepageError(source, target, out.size(), c.dcolnptr, size_t(c.dcolnlen),
                                                kColumnsRoutine, rc, ca))
            return st;
        // Shrinks the string to the converted bytes, because the second pass takes the new name
        // length from its size.
        out.resize(written);
    }
    for (int i = 0; i < columns->dcolnum; ++i) {
        sqldcoln& c = columns->dcolname[i];
        if (!named(c)) continue;
        memcpy(c.dcolnptr, converted[size_t(i)].data(), converted[size_t(i)].size());
        c.dcolnlen = int16_t(converted[size_t(i)].size());
    }
    return 0;
}

// Into one block: each name in its room (`grown`: 4 x its length + 2),
// one zero byte after each. `full` set when a name filled its room.
int columnsToBlock(uint32_t source, uint32_t target, sqldcol* columns, double factor, bool grown,
                   SQLO_MEM_POOL pool, struct sqlca* ca, bool* full) {
    // Used both to size the block and to place the names, so both passes must get the same answer.
    // The cap keeps a converted length within the descriptor's 16-bit length field.
    auto roomOf = [&](const sqldcoln& c) {
        const size_t n = size_t(c.dcolnlen);
        const size_t room = grown ? 4 * n + 2 : capacityOf(n, factor);
        return room < size_t(INT16_MAX) ? room : size_t(INT16_MAX);
    };
    // Starts with one byte per entry for the zero after each name. Names of 8 and 5 bytes at
    // factor 2.0 need 2 + 16 + 10 = 28 bytes, and the second begins at offset 17.
    size_t total = size_t(columns->dcolnum);
    for (int i = 0; i < columns->dcolnum; ++i)
        if (named(columns->dcolname[i])) total += roomOf(columns->dcolname[i]);
    char* block = nullptr;
    if (const int st = takeBlock(pool, total, kColumnsRoutine, ca, &block)) return st;
    // New pointers and lengths wait here until every name is converted, so an early return can
    // free the block while the descriptor still points at the old names.
    std::vector<std::pair<char*, int16_t>> results(size_t(columns->dcolnum));
    char* at = block;
    *full = false;
    for (int i = 0; i < columns->dcolnum; ++i) {
        const sqldcoln& c = columns->dcolname[i];
        if (!named(c)) continue;
        const size_t room = roomOf(c);
        size_t written = 0;
        const int rc = convertInto(source, target, c.dcolnptr, size_t(c.dcolnlen), at, room, &written);
        // A full room on the first try is reported through `full` with a 0 return, so the caller
        // can ask again with `grown`. On the grown try it becomes an error.
        if (rc == SQLO_CP_TRUNCATED && !grown) {
            *full = true;
            (void)sqlofmblkEx(block);
            return 0;
        }
        if (const int st = sqluReqCodepageError(source, target, room, c.dcolnptr, size_t(c.dcolnlen),
                                                kColumnsRoutine, rc, ca)) {
            (void)sqlofmblkEx(block);
            return st;
        }
        results[size_t(i)] = {at, int16_t(written)};
        at += room + 1;
    }
    for (int i = 0; i < columns->dcolnum; ++i)
        if (named(columns->dcolname[i]))
            columns->dcolname[i] = sqldcoln{results[size_t(i)].second, results[size_t(i)].first};
    return 0;
}

}  // namespace

extern "C" int sqluReqCodepageConvertColumns(uint32_t source, uint32_t target, struct sqldcol* columns,
                                             SQLO_MEM_POOL pool, int32_t freeOld, struct sqlca* ca) {
    if (source == target || !columns || columns->dcolnum <= 0) return 0;
    const double factor = sqluCodepageExpansionFactor(source, target);
    bool fits = false;
    if (factor <= 1.0) {
        if (const int st = columnsInPlace(source, target, columns, ca, &fits)) return st;
        if (fits) return 0;
    }
    // The old names are one block, the one that begins at entry 0's name.
    char* oldNames = columns->dcolname[0].dcolnptr;
    bool full = false;
    // `grown` is already true when the in-place attempt overflowed, since a factor of at most 1.0
    // would give the same short rooms again. Otherwise the factor is tried first and the larger
    // rooms only if a name fills up.
    if (const int st = columnsToBlock(source, target, columns, factor, !fits && factor <= 1.0, pool, ca, &full))
        return st;
    if (full)
        if (const int st = columnsToBlock(source, target, columns, factor, true, pool, ca, &full)) return st;
    if (freeOld && oldNames) (void)sqlofmblkEx(oldNames);
    return 0;
}

extern "C" int sqluReqStripQuotes(char* text, uint32_t codepage) {
    if (!text || text[0] != kQuote) return 0;
    const int32_t kind = sqlnlsgtds(codepage, nullptr);
    char* out = text;
    const char* in = text + 1;
    // The input runs at least one byte ahead of the output, so the text can be rewritten in place.
    // "a""b" becomes a"b, and anything after the closing quote is dropped.
    while (*in) {
        if (*in == kQuote) {
            if (in[1] != kQuote) break;  // the closing quote ends the text
            *out++ = kQuote;
            in += 2;
            continue;
        }
        // Moves by whole characters, so a trailing byte that equals the quote is not taken for
        // one. The test for zero stops a character cut off by the end of the text.
        int32_t width = sqluCharLength(in, kind);
        while (width-- > 0 && *in) *out++ = *in++;
    }
    *out = 0;
    return 0;
}

extern "C" int sqluReqNormalizeName(char* text, uint32_t codepage) {
    if (!text) return 0;
    const size_t length = strlen(text);
    // The length test keeps a lone quote, which is both first and last byte, from counting as
    // delimited. Without a closing quote the name is upper-cased with its opening quote still in
    // place.
    if (length >= 2 && text[0] == kQuote && text[length - 1] == kQuote) return sqluReqStripQuotes(text, codepage);
    if (const int rc = sqlnlstoup(length, codepage, text)) {
        sqluReportErrToDiag("Upper-casing the name failed", rc, intptr_t(codepage), __LINE__, kModule);
        return rc;
    }
    return 0;
}
