// The record boundary finder: where the last whole record of a run of
// input bytes ends, for non-delimited data by a backward scan for the
// record delimiter, for delimited data by a scan that knows strings and
// keeps its state from one run to the next.
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "recordmasks.h"
#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "sqlt.h"

namespace {

// Bytes after an end-of-file character are logged one line each, up to
// this many per run; the count of the rest closes the run's lines.
constexpr uint32_t kEofLines = 8;

void logAfterEof(const sqlusRecordBoundary& s, uint32_t from) {
    const uint32_t later = s.total - from;
    for (uint32_t k = 0; k < later && k < kEofLines; ++k)
        (void)sqluLogLoadInfo(21, 647, 1, "!noeofchar, bGotAnEOFChar, more data", s.data + from + k, 1, SQLT_LEVEL_WARNING);
    if (later > kEofLines) {
        char text[96];
        snprintf(text, sizeof text, "!noeofchar, bGotAnEOFChar, more data: %u bytes in all", later);
        (void)sqluLogLoadInfo(21, 647, 1, text, nullptr, 0, SQLT_LEVEL_WARNING);
    }
}

int32_t backwardScan(sqlusRecordBoundary* s) {
    for (uint32_t i = s->total; i > s->partial; --i)
        if (s->data[i - 1] == s->chars.recordDelimiter) return int32_t(i - 1);
    return -1;
}

// The forward scan from the bytes not yet scanned, a byte at a time where
// it must; -1 when no record ends. Inside a string only the string
// delimiter matters (memchr finds it); inside a field only the delimiters,
// the carriage return and the end-of-file character do (a table skips the
// other bytes). It serves character sets in which two roles share a byte.
int32_t bytewiseScan(sqlusRecordBoundary* s) {
    const sqluRecordChars& c = s->chars;
    bool stops[256] = {};
    stops[c.recordDelimiter] = stops[c.columnDelimiter] = stops[c.carriageReturn] = true;
    if (!c.ignoreEof) stops[SQLUS_EOF_CHAR] = true;
    const uint8_t* data = s->data;
    const uint32_t total = s->total;
    int32_t lastEnd = -1;
    int32_t state = s->state;
    for (uint32_t i = s->partial; i < total; ++i) {
        if (state == SQLUS_SCAN_IN_STRING) {
            const void* at = memchr(data + i, c.stringDelimiter, total - i);
            if (!at) break;
            i = uint32_t(static_cast<const uint8_t*>(at) - data);
            state = c.doubledDelimiter ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
            continue;
        }
        if (state == SQLUS_SCAN_STRING_DELIM) {
            if (data[i] == c.stringDelimiter) {
                state = SQLUS_SCAN_IN_STRING;  // it was doubled
                continue;
            }
            state = SQLUS_SCAN_FIELD_REST;  // the string closed; the byte is outside it
        }
        if (state != SQLUS_SCAN_FIELD_START) {
            while (i < total && !stops[data[i]]) ++i;
            if (i == total) break;
        }
        const uint8_t ch = data[i];
        if (ch == c.recordDelimiter) {
            lastEnd = int32_t(i);
            state = SQLUS_SCAN_FIELD_START;
        } else if (ch == c.columnDelimiter) {
            state = SQLUS_SCAN_FIELD_START;
        } else if (ch == SQLUS_EOF_CHAR && !c.ignoreEof) {
            lastEnd = int32_t(i);
            state = SQLUS_SCAN_FIELD_START;
            if (i + 1 < total) logAfterEof(*s, i + 1);
            break;
        } else if (ch == c.carriageReturn) {
            state = SQLUS_SCAN_FIELD_REST;
        } else if (ch == c.stringDelimiter) {
            state = SQLUS_SCAN_IN_STRING;  // only at a field's start
        } else if (ch != c.blank) {
            state = SQLUS_SCAN_UNQUOTED;
        }
    }
    s->state = state;
    return lastEnd;
}

// A whole block of 64 bytes at once, where its string delimiters alone
// tell the strings: every delimiter toggles in or out of a string (a
// doubled one twice), which is the scan's own reading as long as each one
// that opens a string stands where a field starts (right after a column or
// record delimiter, at a start state, or as the second of a doubled pair).
// A block where that does not hold (a delimiter inside unquoted text, a
// string after blanks), one with a carriage return or an end-of-file
// character, or one entered between a pair's two delimiters, is left to
// the scan (false). `m` are the block's lean masks.
inline bool wholeBlock(const partload::ByteMasks& m, const uint8_t* block, uint8_t blankChar, bool doubled,
                       uint32_t base, int32_t* state, int64_t* lastEnd) {
    if (m.quoteOrEof || *state == SQLUS_SCAN_STRING_DELIM) return false;
    const uint64_t inside = m.parity ^ (*state == SQLUS_SCAN_IN_STRING ? ~uint64_t(0) : 0);
    const uint64_t opens = m.quote & inside, closes = m.quote & ~inside;
    uint64_t starts = (m.stop << 1) | (*state == SQLUS_SCAN_FIELD_START ? 1 : 0);
    if (doubled) starts |= closes << 1;
    if (opens & ~starts) return false;
    if (const uint64_t ends = m.record & ~inside) *lastEnd = int64_t(base) + 63 - __builtin_clzll(ends);
    // The state after the block's last event: in a string, right after a
    // closing delimiter, after one (a field's rest), or after a field
    // delimiter (a field's start until a byte but a blank comes).
    const uint64_t stops = m.stop & ~inside;
    const int stop = stops ? 63 - int(__builtin_clzll(stops)) : -1;
    const int close = closes ? 63 - int(__builtin_clzll(closes)) : -1;
    if (inside >> 63) {
        *state = SQLUS_SCAN_IN_STRING;
    } else if (closes >> 63) {
        *state = doubled ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
    } else if (close > stop) {
        *state = SQLUS_SCAN_FIELD_REST;
    } else if (stop >= 0 || *state == SQLUS_SCAN_FIELD_START) {
        int k = stop + 1;  // no string delimiter follows: a blank or text
        while (k < 64 && block[k] == blankChar) ++k;
        *state = k < 64 ? SQLUS_SCAN_UNQUOTED : SQLUS_SCAN_FIELD_START;
    }
    return true;
}

#if defined(__x86_64__)
// The last record end of a lean run (left as it was when the run has none)
// and the scan state after it, for a run that took the blocks [from, to)
// in from `entry` (IN_STRING when `carry` is set at `to`), looking back
// from `to` a block at a time: a
// block's entry parity is its exit parity less its own string delimiters'.
// Outside a string the last string delimiter, field or record delimiter or
// carriage return decides the state, then whether a byte but a blank
// follows the delimiter.
__attribute__((target("avx2,pclmul"))) void afterLeanRun(const uint8_t* data, uint32_t from, uint32_t to,
                                                         int32_t entry, uint64_t carry, const partload::RecordRoles& r,
                                                         int64_t* lastEnd, int32_t* state) {
    const sqluRecordChars& c = r.chars;
    // A field's start stays one across blanks, and becomes unquoted text at anything else.
    const auto fieldStartFrom = [&](uint32_t k) {
        *state = SQLUS_SCAN_FIELD_START;
        for (; k < to; ++k)
            if (data[k] != c.blank) {
                *state = SQLUS_SCAN_UNQUOTED;
                return;
            }
    };
    bool endFound = false, stateFound = carry != 0;
    if (stateFound) *state = SQLUS_SCAN_IN_STRING;
    for (uint32_t base = to; base > from && !(endFound && stateFound);) {
        base -= 64;
        const partload::ByteMasks m = partload::masksOfWide(data + base, 64, r);
        if (__builtin_popcountll(m.quote) & 1) carry = ~carry;  // now the block's entry parity
        const __m128i q = _mm_set_epi64x(0, int64_t(m.quote));
        const uint64_t inside = uint64_t(_mm_cvtsi128_si64(_mm_clmulepi64_si128(q, _mm_set1_epi8(-1), 0))) ^ carry;
        if (const uint64_t ends = m.record & ~inside; ends && !endFound) {
            *lastEnd = int64_t(base) + 63 - __builtin_clzll(ends);
            endFound = true;
        }
        const uint64_t events = (m.quote | m.stop) & ~inside;  // closing string delimiters and stops
        if (stateFound || !events) continue;
        const uint32_t at = base + 63 - uint32_t(__builtin_clzll(events));
        stateFound = true;
        if (data[at] == c.stringDelimiter)
            *state = at + 1 == to && c.doubledDelimiter ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
        else if (data[at] == c.carriageReturn)
            *state = SQLUS_SCAN_FIELD_REST;
        else
            fieldStartFrom(at + 1);
    }
    if (stateFound) return;
    *state = entry;  // no event in the whole run
    if (entry == SQLUS_SCAN_FIELD_START) fieldStartFrom(from);
}

// One block of 64 bytes of a lean run: its string delimiters' running
// parity carried in `carry` (all ones inside a string), whether a field
// starts at its first byte in `startBit`; answers the bits of string
// delimiters that open a string where no field starts (none in a block a
// lean run may take) and adds the block's end-of-file characters to `eof`.
template <bool Doubled, bool EofCounts>
__attribute__((target("avx2,pclmul,bmi"), always_inline)) inline uint64_t leanBlock(
    const uint8_t* at, __m256i quoteChar, __m256i recordChar, __m256i columnChar, __m256i eofChar, __m256i& eof,
    uint64_t& carry, uint64_t& startBit) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    if constexpr (EofCounts)
        eof = _mm256_or_si256(eof, _mm256_or_si256(_mm256_cmpeq_epi8(v0, eofChar), _mm256_cmpeq_epi8(v1, eofChar)));
    const __m256i s0 = _mm256_or_si256(_mm256_cmpeq_epi8(v0, columnChar), _mm256_cmpeq_epi8(v0, recordChar));
    const __m256i s1 = _mm256_or_si256(_mm256_cmpeq_epi8(v1, columnChar), _mm256_cmpeq_epi8(v1, recordChar));
    const uint64_t quote = uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, quoteChar)))) |
                           uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v1, quoteChar)))) << 32;
    uint64_t stop = uint64_t(uint32_t(_mm256_movemask_epi8(s0))) | uint64_t(uint32_t(_mm256_movemask_epi8(s1))) << 32;
    const __m128i q = _mm_set_epi64x(0, int64_t(quote));
    const uint64_t inside = uint64_t(_mm_cvtsi128_si64(_mm_clmulepi64_si128(q, _mm_set1_epi8(-1), 0))) ^ carry;
    if constexpr (Doubled) stop |= quote & ~inside;  // a string opens again right after one closed
    const uint64_t starts = (stop << 1) | startBit;
    startBit = stop >> 63;
    carry = uint64_t(int64_t(inside) >> 63);
    return quote & inside & ~starts;
}

// Whole blocks of 64 bytes from `base` on, as long as each one's string
// delimiters alone tell its strings: every delimiter that opens a string by
// their running parity stands where a field starts (right after a field or
// record delimiter, or after the closing one of a doubled pair) and no
// end-of-file character that counts is in the block. Per block that is
// three compares, two masks and one carry-less multiply; blocks go four at
// a time with one check for the four, and a group that fails goes again a
// block at a time to stop at the block that does not hold. The record end
// and the state are looked for once, at the run's end. Answers the first
// block not taken (`base` when none was).
template <bool Doubled, bool EofCounts>
__attribute__((target("avx2,pclmul,bmi"))) uint32_t leanRunOf(const uint8_t* data, uint32_t base, uint32_t total,
                                                             const partload::RecordRoles& r, int32_t* state,
                                                             int64_t* lastEnd) {
    const sqluRecordChars& c = r.chars;
    const int32_t entry = *state;
    if (entry == SQLUS_SCAN_STRING_DELIM) return base;
    const __m256i quoteChar = _mm256_set1_epi8(char(c.stringDelimiter));
    const __m256i recordChar = _mm256_set1_epi8(char(c.recordDelimiter));
    const __m256i columnChar = _mm256_set1_epi8(char(c.columnDelimiter));
    const __m256i eofChar = _mm256_set1_epi8(char(SQLUS_EOF_CHAR));
    uint64_t carry = entry == SQLUS_SCAN_IN_STRING ? ~uint64_t(0) : 0;
    uint64_t startBit = entry == SQLUS_SCAN_FIELD_START ? 1 : 0;  // a field starts at the block's first byte
    const uint32_t from = base;
    constexpr uint32_t kGroup = 4 * 64;
    for (; total - base >= kGroup; base += kGroup) {
        uint64_t groupCarry = carry, groupStart = startBit, wrong = 0;
        __m256i eof = _mm256_setzero_si256();
        for (uint32_t k = 0; k < kGroup; k += 64)
            wrong |= leanBlock<Doubled, EofCounts>(data + base + k, quoteChar, recordChar, columnChar, eofChar, eof,
                                                   groupCarry, groupStart);
        if (wrong || !_mm256_testz_si256(eof, eof)) break;
        carry = groupCarry;
        startBit = groupStart;
    }
    for (; total - base >= 64; base += 64) {
        __m256i eof = _mm256_setzero_si256();
        uint64_t blockCarry = carry, blockStart = startBit;
        if (leanBlock<Doubled, EofCounts>(data + base, quoteChar, recordChar, columnChar, eofChar, eof, blockCarry,
                                          blockStart) ||
            !_mm256_testz_si256(eof, eof))
            break;
        carry = blockCarry;
        startBit = blockStart;
    }
    if (base > from) afterLeanRun(data, from, base, entry, carry, r, lastEnd, state);
    return base;
}

uint32_t leanRun(const uint8_t* data, uint32_t base, uint32_t total, const partload::RecordRoles& r, int32_t* state,
                 int64_t* lastEnd) {
    const bool doubled = r.chars.doubledDelimiter != 0;
    if (doubled)
        return r.eofCounts ? leanRunOf<true, true>(data, base, total, r, state, lastEnd)
                           : leanRunOf<true, false>(data, base, total, r, state, lastEnd);
    return r.eofCounts ? leanRunOf<false, true>(data, base, total, r, state, lastEnd)
                       : leanRunOf<false, false>(data, base, total, r, state, lastEnd);
}
#endif

// The same scan a block of 64 bytes at a time: the block's masks say where
// its string delimiters, record ends and field delimiters are, so a run
// between two string delimiters costs a few bit operations instead of a
// step a byte. Outside a string the last delimiter or carriage return of a
// run decides the state, then whether a byte other than a blank follows it;
// a string delimiter opens a string only where a field starts.
template <class Masks, class LeanMasks, class LeanRun>
__attribute__((always_inline)) inline int32_t blockwiseScan(sqlusRecordBoundary* s, Masks masksOf,
                                                            LeanMasks leanMasksOf, LeanRun leanRun) {
    const partload::RecordRoles roles(s->chars);
    const uint8_t blankChar = s->chars.blank;
    const uint8_t quoteChar = s->chars.stringDelimiter, returnChar = s->chars.carriageReturn;
    const bool doubled = s->chars.doubledDelimiter != 0;
    const uint8_t* data = s->data;
    const uint32_t total = s->total;
    int64_t lastEnd = -1;
    int32_t state = s->state;
    for (uint32_t base = s->partial & ~63u, at = s->partial - base; base < total; base += 64, at = 0) {
        const uint32_t n = total - base < 64 ? total - base : 64;
        if (n == 64 && at == 0)
            if (const uint32_t next = leanRun(data, base, total, roles, &state, &lastEnd); next > base) {
                base = next - 64;
                continue;
            }
        if (n == 64 && at == 0 &&
            wholeBlock(leanMasksOf(data + base, roles), data + base, blankChar, doubled, base, &state, &lastEnd))
            continue;
        const partload::ByteMasks m = masksOf(data + base, n, roles);
        while (at < n) {
            if (state == SQLUS_SCAN_STRING_DELIM) {
                state = data[base + at] == quoteChar ? SQLUS_SCAN_IN_STRING : SQLUS_SCAN_FIELD_REST;
                if (state == SQLUS_SCAN_IN_STRING) ++at;  // it was doubled
                continue;
            }
            if (state == SQLUS_SCAN_IN_STRING) {
                const uint64_t close = m.quote & partload::bitsFrom(at);
                if (!close) break;
                at = uint32_t(__builtin_ctzll(close)) + 1;
                state = doubled ? SQLUS_SCAN_STRING_DELIM : SQLUS_SCAN_FIELD_REST;
                continue;
            }
            const uint64_t ahead = m.quoteOrEof & partload::bitsFrom(at);
            const uint32_t stop = ahead ? uint32_t(__builtin_ctzll(ahead)) : n;
            const uint64_t run = partload::bitsFrom(at) & ~partload::bitsFrom(stop);
            if (const uint64_t ends = m.record & run) lastEnd = int64_t(base) + 63 - __builtin_clzll(ends);
            uint32_t after = at;
            if (const uint64_t stops = m.stop & run) {
                const uint32_t last = 63 - uint32_t(__builtin_clzll(stops));
                state = data[base + last] == returnChar ? SQLUS_SCAN_FIELD_REST : SQLUS_SCAN_FIELD_START;
                after = last + 1;
            }
            if (state == SQLUS_SCAN_FIELD_START) {  // a byte but a blank after the run's last stop
                while (after < stop && data[base + after] == blankChar) ++after;
                if (after < stop) state = SQLUS_SCAN_UNQUOTED;
            }
            if (stop == n) break;
            if (data[base + stop] != quoteChar) {  // the end-of-file character
                const uint32_t eof = base + stop;
                s->state = SQLUS_SCAN_FIELD_START;
                if (eof + 1 < total) logAfterEof(*s, eof + 1);
                return int32_t(eof);
            }
            if (state == SQLUS_SCAN_FIELD_START) state = SQLUS_SCAN_IN_STRING;
            at = stop + 1;  // elsewhere a string delimiter is a byte like any other
        }
    }
    s->state = state;
    return int32_t(lastEnd);
}

int32_t blockwiseScanNarrow(sqlusRecordBoundary* s) {
    const auto noLeanRun = [](const uint8_t*, uint32_t base, uint32_t, const partload::RecordRoles&, int32_t*,
                              int64_t*) { return base; };
    return blockwiseScan(s, partload::masksOf, partload::leanMasksOf, noLeanRun);
}

#if defined(__x86_64__)
__attribute__((target("avx2,pclmul"))) int32_t blockwiseScanWide(sqlusRecordBoundary* s) {
    return blockwiseScan(s, partload::masksOfWide, partload::leanMasksOfWide, leanRun);
}

bool hasWideCompares() {
    __builtin_cpu_init();  // this may run before the library's own start-up code
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("pclmul") != 0 &&
           __builtin_cpu_supports("bmi") != 0;
}

std::atomic<bool> wideCompares{hasWideCompares()};
#endif

int32_t delimitedScan(sqlusRecordBoundary* s) {
    if (!partload::RecordRoles::distinct(s->chars)) return bytewiseScan(s);
#if defined(__x86_64__)
    if (wideCompares.load(std::memory_order_relaxed)) return blockwiseScanWide(s);
#endif
    return blockwiseScanNarrow(s);
}

}  // namespace

void partload::useNarrowMasks(bool narrow) {
#if defined(__x86_64__)
    wideCompares.store(!narrow && hasWideCompares(), std::memory_order_relaxed);
#else
    (void)narrow;
#endif
}

int sqlusFindRecordBoundary(sqlusRecordBoundary* s) {
    if (s->partial > s->total) s->partial = s->total;
    const int32_t lastEnd = s->chars.delimited ? delimitedScan(s) : backwardScan(s);
    s->noBoundary = 0;
    if (s->endOfData) {
        s->complete = s->total;
        s->partial = 0;
    } else if (lastEnd >= 0) {
        s->complete = uint32_t(lastEnd) + 1;
        s->partial = s->total - s->complete;
    } else {
        s->complete = s->total;
        s->partial = 0;
        s->noBoundary = 1;
    }
    return 0;
}
