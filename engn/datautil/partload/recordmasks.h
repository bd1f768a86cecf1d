// Bit masks of the bytes of delimited input that the record boundary
// finder looks for, 64 bytes at a time: bit k of a block's mask is set when
// byte k of the block plays that role.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sqluRecordFormat.h"

namespace partload {

struct ByteMasks {
    uint64_t quote = 0;       // the string delimiter
    uint64_t quoteOrEof = 0;  // ... or the end-of-file character, when it counts
    uint64_t record = 0;      // the record delimiter
    uint64_t stop = 0;        // a record or column delimiter or a carriage return
    uint64_t parity = 0;      // bit k: the parity of the string delimiters up to k (lean masks only)
};

// The characters a scan looks for, ready for the masks.
struct RecordRoles {
    explicit RecordRoles(const sqluRecordChars& c) : chars(c), eofCounts(!c.ignoreEof) {}

    // Whether every role has a byte of its own; the masks cannot tell two
    // roles of one byte apart.
    static bool distinct(const sqluRecordChars& c) {
        const uint8_t roles[] = {c.blank, c.carriageReturn, c.recordDelimiter, c.columnDelimiter, c.stringDelimiter,
                                 SQLUS_EOF_CHAR};
        const int count = c.ignoreEof ? 5 : 6;
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (roles[i] == roles[j]) return false;
        return true;
    }

    sqluRecordChars chars;
    bool eofCounts;
};

// The masks of the bytes [k, n) of a block, a byte at a time.
inline void addBytewise(ByteMasks& m, const uint8_t* bytes, uint32_t k, uint32_t n, const RecordRoles& r) {
    const sqluRecordChars& c = r.chars;
    for (; k < n; ++k) {
        const uint8_t ch = bytes[k];
        const uint64_t bit = uint64_t(1) << k;
        if (ch == c.stringDelimiter) m.quote |= bit, m.quoteOrEof |= bit;
        if (r.eofCounts && ch == SQLUS_EOF_CHAR) m.quoteOrEof |= bit;
        if (ch == c.recordDelimiter) m.record |= bit, m.stop |= bit;
        if (ch == c.columnDelimiter || ch == c.carriageReturn) m.stop |= bit;
    }
}

// The masks of the n bytes (at most 64) at `bytes`, 16 at a time; bits
// from n up are 0.
inline ByteMasks masksOf(const uint8_t* bytes, uint32_t n, const RecordRoles& r) {
    ByteMasks m;
    uint32_t k = 0;
#if defined(__SSE2__)
    const sqluRecordChars& c = r.chars;
    const __m128i quoteChar = _mm_set1_epi8(char(c.stringDelimiter));
    const __m128i recordChar = _mm_set1_epi8(char(c.recordDelimiter));
    const __m128i columnChar = _mm_set1_epi8(char(c.columnDelimiter));
    const __m128i returnChar = _mm_set1_epi8(char(c.carriageReturn));
    const __m128i eofChar = r.eofCounts ? _mm_set1_epi8(char(SQLUS_EOF_CHAR)) : quoteChar;
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        const __m128i quote = _mm_cmpeq_epi8(v, quoteChar), record = _mm_cmpeq_epi8(v, recordChar);
        const __m128i stop =
            _mm_or_si128(record, _mm_or_si128(_mm_cmpeq_epi8(v, columnChar), _mm_cmpeq_epi8(v, returnChar)));
        const auto bits = [](__m128i x) { return uint64_t(uint32_t(_mm_movemask_epi8(x))); };
        m.quote |= bits(quote) << k;
        m.quoteOrEof |= bits(_mm_or_si128(quote, _mm_cmpeq_epi8(v, eofChar))) << k;
        m.record |= bits(record) << k;
        m.stop |= bits(stop) << k;
    }
#endif
    addBytewise(m, bytes, k, n, r);
    return m;
}

#if defined(__x86_64__)
// The same, 32 bytes at a time, for processors with the wider compares.
__attribute__((target("avx2"))) inline ByteMasks masksOfWide(const uint8_t* bytes, uint32_t n,
                                                              const RecordRoles& r) {
    ByteMasks m;
    uint32_t k = 0;
    const sqluRecordChars& c = r.chars;
    const __m256i quoteChar = _mm256_set1_epi8(char(c.stringDelimiter));
    const __m256i recordChar = _mm256_set1_epi8(char(c.recordDelimiter));
    const __m256i columnChar = _mm256_set1_epi8(char(c.columnDelimiter));
    const __m256i returnChar = _mm256_set1_epi8(char(c.carriageReturn));
    const __m256i eofChar = r.eofCounts ? _mm256_set1_epi8(char(SQLUS_EOF_CHAR)) : quoteChar;
    for (; k + 32 <= n; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k));
        const __m256i quote = _mm256_cmpeq_epi8(v, quoteChar), record = _mm256_cmpeq_epi8(v, recordChar);
        const __m256i stop =
            _mm256_or_si256(record, _mm256_or_si256(_mm256_cmpeq_epi8(v, columnChar), _mm256_cmpeq_epi8(v, returnChar)));
        // (no lambda here: it would not share the function's target)
        m.quote |= uint64_t(uint32_t(_mm256_movemask_epi8(quote))) << k;
        const __m256i quoteOrEof = _mm256_or_si256(quote, _mm256_cmpeq_epi8(v, eofChar));
        m.quoteOrEof |= uint64_t(uint32_t(_mm256_movemask_epi8(quoteOrEof))) << k;
        m.record |= uint64_t(uint32_t(_mm256_movemask_epi8(record))) << k;
        m.stop |= uint64_t(uint32_t(_mm256_movemask_epi8(stop))) << k;
    }
    addBytewise(m, bytes, k, n, r);
    return m;
}
#endif

// Bit k is the parity of the set bits 0..k.
inline uint64_t prefixParity(uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The masks a whole block of 64 bytes needs when its strings are told by
// their delimiters alone: string delimiters, record delimiters, both
// delimiters (`stop`), the string delimiters' running parity, and in
// `quoteOrEof` whether a byte rules that way out (a carriage return, or the
// end-of-file character when it counts).
inline ByteMasks leanMasksOf(const uint8_t* bytes, const RecordRoles& r) {
    ByteMasks m;
#if defined(__SSE2__)
    const sqluRecordChars& c = r.chars;
    const __m128i quoteChar = _mm_set1_epi8(char(c.stringDelimiter));
    const __m128i recordChar = _mm_set1_epi8(char(c.recordDelimiter));
    const __m128i columnChar = _mm_set1_epi8(char(c.columnDelimiter));
    const __m128i returnChar = _mm_set1_epi8(char(c.carriageReturn));
    const __m128i eofChar = r.eofCounts ? _mm_set1_epi8(char(SQLUS_EOF_CHAR)) : returnChar;
    for (uint32_t k = 0; k < 64; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
        const __m128i record = _mm_cmpeq_epi8(v, recordChar);
        const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, returnChar), _mm_cmpeq_epi8(v, eofChar));
        m.quote |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quoteChar)))) << k;
        m.record |= uint64_t(uint32_t(_mm_movemask_epi8(record))) << k;
        m.stop |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(record, _mm_cmpeq_epi8(v, columnChar))))) << k;
        m.quoteOrEof |= uint64_t(uint32_t(_mm_movemask_epi8(other))) << k;
    }
    m.parity = prefixParity(m.quote);
#else
    (void)bytes, (void)r;
    m.quoteOrEof = ~uint64_t(0);  // every block goes to the scan
#endif
    return m;
}

#if defined(__x86_64__)
__attribute__((target("avx2,pclmul"))) inline ByteMasks leanMasksOfWide(const uint8_t* bytes, const RecordRoles& r) {
    ByteMasks m;
    const sqluRecordChars& c = r.chars;
    __m256i others = _mm256_setzero_si256();
    const __m256i quoteChar = _mm256_set1_epi8(char(c.stringDelimiter));
    const __m256i recordChar = _mm256_set1_epi8(char(c.recordDelimiter));
    const __m256i columnChar = _mm256_set1_epi8(char(c.columnDelimiter));
    const __m256i returnChar = _mm256_set1_epi8(char(c.carriageReturn));
    const __m256i eofChar = r.eofCounts ? _mm256_set1_epi8(char(SQLUS_EOF_CHAR)) : returnChar;
    for (uint32_t k = 0; k < 64; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + k));
        const __m256i record = _mm256_cmpeq_epi8(v, recordChar);
        others = _mm256_or_si256(others, _mm256_or_si256(_mm256_cmpeq_epi8(v, returnChar), _mm256_cmpeq_epi8(v, eofChar)));
        m.quote |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, quoteChar)))) << k;
        m.record |= uint64_t(uint32_t(_mm256_movemask_epi8(record))) << k;
        m.stop |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_or_si256(record, _mm256_cmpeq_epi8(v, columnChar)))))
                  << k;
    }
    m.quoteOrEof = _mm256_testz_si256(others, others) ? 0 : 1;
    // The running parity in one carry-less multiply by all ones.
    const __m128i q = _mm_set_epi64x(0, int64_t(m.quote));
    m.parity = uint64_t(_mm_cvtsi128_si64(_mm_clmulepi64_si128(q, _mm_set1_epi8(-1), 0)));
    return m;
}
#endif

// For tests: the 16-byte masks even on a processor with wider compares.
void useNarrowMasks(bool narrow);

// The bits from `from` (0..64) up.
inline uint64_t bitsFrom(uint32_t from) { return from >= 64 ? 0 : ~uint64_t(0) << from; }

}  // namespace partload
