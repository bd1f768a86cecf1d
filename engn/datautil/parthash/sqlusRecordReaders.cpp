// The record readers: blocks cut into records, each key column's cache
// entry pointed at its field (or its default, or null), and the key fields
// converted to the forms the canonical key bytes read.
#include "sqlusRecordReaders.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sqluint.h"
#include "sqlusPartCache.h"

namespace {

// Hands the code back so that a caller can log and return in one expression. The result of the
// diagnostic call is dropped, so a failed log entry does not change what the reader returns.
int report(const char* text, int32_t code, int line) {
    (void)sqluReportErrToDiag(text, code, 0, line, SQLUS_RR_SOURCE);
    return code;
}

// True for n == 0 as well: a line with no text counts as empty, and a non-character field cut to
// no bytes becomes null in keyFields.
bool allPad(const uint8_t* p, uint32_t n, uint8_t pad) {
    for (uint32_t i = 0; i < n; ++i)
        if (p[i] != pad) return false;
    return true;
}

// The bits copied from an entry's flags when a record starts. SQLUS_PCF_TOOK_DEFAULT is left out
// on purpose: it belongs to one record, and carrying it over would make checkDefault refuse later
// records.
constexpr int32_t kKeptFlags = SQLUS_PCF_CONVERT | SQLUS_PCF_SET | SQLUS_PCF_DEFAULT_RAW | SQLUS_PCF_DEFAULT_USE;

// The default's bytes as the key field, marked as taken.
void useDefault(sqlusPartCacheEntry* k, int32_t defaults) {
    // The entry points at its own default bytes rather than a copy, so later steps must not write
    // through fieldAddress without checking where it points, as prepareNumeric does.
    k->fieldAddress = k->defaultBytes;
    k->fieldLength = k->defaultLength;
    k->workingFlags |= defaults ? SQLUS_PCF_DEFAULT_USE : SQLUS_PCF_DEFAULT_RAW;
    // Only defaults of this kind are marked; checkDefault, which the callers run next, turns the
    // mark into SQLUS_RR_BAD_DEFAULT.
    if (k->flags & SQLUS_PCF_DEFAULT_KIND) k->workingFlags |= SQLUS_PCF_TOOK_DEFAULT;
}

// A default the load may not give the column.
int checkDefault(const sqlusPartCacheEntry* k) {
    return (k->workingFlags & SQLUS_PCF_TOOK_DEFAULT) ? report("Default not allowed", SQLUS_RR_BAD_DEFAULT, __LINE__)
                                                      : 0;
}

// The first `ch` in [p, end) or null: a short string's end in one compare
// of 16 bytes (`sixteen`: ch 16 times), a longer one through memchr.
const uint8_t* findByte(const uint8_t* p, const uint8_t* end, uint8_t ch, const uint8_t* sixteen) {
#if defined(__SSE2__)
    if (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // This is an aligned load, so `sixteen` must lie on a 16-byte boundary; the data itself is
        // loaded unaligned.
        const __m128i chars = _mm_load_si128(reinterpret_cast<const __m128i*>(sixteen));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first match: a mask of
        // 0x0048 gives p + 3.
        if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, chars))) return p + __builtin_ctz(uint32_t(hits));
        p += 16;
    }
#endif
    // With exactly 16 bytes and no match, p equals end here and memchr searches zero bytes, which
    // gives null.
    return static_cast<const uint8_t*>(std::memchr(p, ch, size_t(end - p)));
}

// Takes the digits of both ASCII (0x30 to 0x39) and EBCDIC (0xF0 to 0xF9); the low nibble is the
// digit's value in either, which convertDecimal relies on.
bool isDigit(uint8_t c) { return ((c >= 0x30 && c <= 0x3F) || c >= 0xF0) && (c & 0x0F) <= 9; }
// The last character carries the sign in its zone (0xA to 0xF).
bool isSignedDigit(uint8_t c) { return (isDigit(c) || c >= 0xA0) && (c & 0x0F) <= 9; }

}  // namespace

// ------------------------------------------------------------ reader part

int sqlusRecordBuffer::allocScratch(uint32_t slots, uint32_t size, uint32_t keyCount,
                                    const sqlusReaderSettings& settings, SQLO_MEM_POOL pool) {
    // The slots come first; when this fails nothing else has been touched, neither the pool
    // pointer nor the reader part.
    if (int rc = alloc(slots, size, pool)) return rc;
    readerPool_ = pool;
    part_ = sqlusReaderPart{};
    part_.settings = settings;
    part_.keyCount = keyCount;
    void* block = nullptr;
    // One share per key, and at least one share so that a reader without keys still asks for a
    // block of non-zero size. A key that converts once and takes at most its share will find room.
    const size_t bytes = size_t(keyCount ? keyCount : 1) * SQLUS_RR_SCRATCH_PER_KEY;
    if (sqlogmblk(pool, bytes, 0, &block) != 0) return report("Failed to allocate scratch buffer", -3011, __LINE__);
    part_.scratch = static_cast<uint8_t*>(block);
    return 0;
}

// The pointer is cleared after the free, so a second call does not release the scratch block
// twice. The result is that of cleanup(), which runs whether or not there was a scratch block.
int sqlusRecordBuffer::freeScratch() {
    if (part_.scratch) (void)sqlofmblkEx(part_.scratch);
    part_.scratch = nullptr;
    const int rc = cleanup();
    if (rc) report("Failed to cleanup", rc, __LINE__);
    return rc;
}

// Refills through read() and makes the block's slot the current one. With `keep`, the unread bytes
// of the current slot stay in front of the new ones; without it they are dropped. Pointers into
// the old block must not be used after this call, which is why keepPlacedFields copies fields out
// beforehand.
int sqlusRecordBuffer::nextBlock(sqluCMediaListIO* media, bool keep) {
    sqlusDataBuffer* was = slotCount() ? slot(currentSlot()) : nullptr;
    const uint32_t kept = keep && was ? part_.left : 0;
    if (was) {
        if (kept) was->start = uint32_t(part_.position - was->memory);  // the partial record stays in front
        else was->reset();
    }
    uint32_t bytes = 0;
    const int rc = read(media, &bytes);
    // On this return, as on an error, position, left and blockFlags still describe the block
    // before.
    if (rc == SQLU_MEDIA_ALL_DONE) return SQLUS_RR_END_OF_DATA;
    if (rc != 0) return report("Error detected when filling buffer", rc, __LINE__);
    // The block's tag, not the caller, decides which slot comes next, as blocks of several senders
    // may arrive mixed.
    const int32_t sender = lastTag()[SQLUS_TAG_SENDER];
    setCurrentSlot(uint32_t(sender));
    sqlusDataBuffer* now = slot(uint32_t(sender));
    // Kept bytes of another sender's slot are not this record's.
    const uint32_t front = now == was ? kept : 0;
    part_.position = now->data();
    // With 30 bytes of a partial record kept and 4000 read into the same slot, left becomes 4030;
    // from another sender's slot it becomes 4000.
    part_.left = front + bytes;
    part_.blockFlags = lastTag()[SQLUS_TAG_FLAGS];
    return 0;
}

// Hands out the scratch block front to back with no single release: nextRecord sets scratchUsed to
// 0, so converted fields last until the next record is asked for. Null means no room, and the
// conversions then leave the field as it was.
uint8_t* sqlusRecordBuffer::takeScratch(uint32_t bytes) {
    const uint32_t room = (part_.keyCount ? part_.keyCount : 1) * SQLUS_RR_SCRATCH_PER_KEY;
    if (!part_.scratch || part_.scratchUsed + bytes > room) return nullptr;
    uint8_t* at = part_.scratch + part_.scratchUsed;
    part_.scratchUsed += bytes;
    return at;
}

// ------------------------------------------------------ shared conversions

int sqlusReaderBase::convertFormat(sqlusPartCacheEntry* k, const sqluDateTimeFormat* format, int32_t kind) {
    if (!format || !k->fieldAddress) return 0;
    // The lengths of the converted texts: 10 characters for a date, 8 for a time, and 26 for a
    // timestamp, which is kind 3.
    const uint32_t n = kind == 1 ? 10 : kind == 2 ? 8 : 26;
    uint8_t* out = takeScratch(SQLUS_RR_SCRATCH_PER_KEY);
    if (!out) return 0;
    char text[SQLUS_RR_SCRATCH_PER_KEY];
    const char* start = reinterpret_cast<const char*>(k->fieldAddress);
    // The conversion writes to a local buffer, and the entry is changed only after it succeeds, so
    // a failed one leaves fieldAddress and fieldLength on the input text.
    const int32_t rc = sqluConvertDateTime(text, start, start + k->fieldLength, format, char(part_.settings.pad),
                                           part_.settings.databaseCodePage, part_.settings.inputCodePage, kind);
    if (rc) return rc;
    std::memcpy(out, text, n);
    k->fieldAddress = out;
    k->fieldLength = int32_t(n);
    return 0;
}

int sqlusReaderBase::convertDate(sqlusPartCacheEntry* k, sqlusConversionInfo*) {
    return convertFormat(k, part_.settings.dateFormat, 1);
}
int sqlusReaderBase::convertTime(sqlusPartCacheEntry* k, sqlusConversionInfo*) {
    return convertFormat(k, part_.settings.timeFormat, 2);
}
int sqlusReaderBase::convertTimestamp(sqlusPartCacheEntry* k, sqlusConversionInfo*) {
    return convertFormat(k, part_.settings.timestampFormat, 3);
}

// Turns a character decimal into packed form, two digits to a byte with the sign in the last
// nibble. Fields that do not qualify are left alone and 0 is returned, so a result of 0 does not
// prove that a conversion took place.
int sqlusReaderBase::convertDecimal(sqlusPartCacheEntry* k) {
    if (!part_.settings.decimal || !k->fieldAddress || k->fieldLength <= 0) return 0;
    // n digits and a sign nibble, rounded up to whole bytes: 3 digits take 2 bytes, 4 digits take
    // 3 with a zero nibble in front.
    const uint32_t n = uint32_t(k->fieldLength), bytes = (n + 2) / 2;
    if (bytes > SQLUS_RR_SCRATCH_PER_KEY) return 0;
    for (uint32_t i = 0; i < n; ++i)
        if (!(i + 1 == n ? isSignedDigit(k->fieldAddress[i]) : isDigit(k->fieldAddress[i])))
            return 0;  // not a character decimal: left as it is
    uint8_t* out = takeScratch(bytes);
    if (!out) return 0;
    // The loop below only ORs nibbles in, so the bytes must start at zero; this also supplies the
    // leading nibble when n is even.
    std::memset(out, 0, bytes);
    // The digits right-aligned before the sign nibble.
    bool zero = true;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t d = k->fieldAddress[n - 1 - i] & 0x0F;
        zero = zero && d == 0;
        const uint32_t nibble = i + 1;  // from the right, the sign is nibble 0
        // For the digits 1 2 3, bytes is 2: the 3 goes to the high nibble of out[1], the 2 to the
        // low nibble of out[0] and the 1 to its high nibble, giving 12 3C once a plus sign is
        // added.
        out[bytes - 1 - nibble / 2] |= uint8_t(nibble % 2 ? d << 4 : d);
    }
    const uint8_t zone = k->fieldAddress[n - 1] & 0xF0;
    // Zones B and D mean minus, and the others, the plain ASCII digit zone among them, mean plus.
    // A zero is given the plus sign whatever its zone, so that minus zero and zero have the same
    // bytes and hash alike.
    const bool minus = (zone == 0xB0 || zone == 0xD0) && !zero;
    out[bytes - 1] |= minus ? 0x0D : 0x0C;
    k->fieldAddress = out;
    k->fieldLength = int32_t(bytes);
    return 0;
}

// Sets the key entries for a positional record from their fixed 1-based positions. textLength
// excludes the line end, so no field or null indicator is read from the delimiter bytes. Each
// entry ends up at its default, at its field in the block, or null.
int sqlusReaderBase::keyFields(sqlusPartCacheEntry* keys, uint32_t textLength) {
    const sqlusReaderSettings& s = part_.settings;
    const uint8_t* record = part_.record;
    for (uint32_t i = 0; i < part_.keyCount; ++i) {
        sqlusPartCacheEntry* k = &keys[i];
        k->workingFlags = k->flags & kKeptFlags;
        uint8_t indicator = 0;
        // An indicator position outside the text is not read; indicator then stays 0.
        if (k->nullIndicatorPosition > 0 && uint32_t(k->nullIndicatorPosition) <= textLength) {
            indicator = record[k->nullIndicatorPosition - 1];
            // Lower-case letters are folded to upper case before the comparison with nullChar: 129
            // becomes 193 here, and in the other branch 'n' becomes 'N'.
            if (s.doubleByte && indicator >= 129 && indicator <= 169) indicator = uint8_t(indicator + 64);
            else if (indicator >= 'a' && indicator <= 'z') indicator = uint8_t(indicator - 32);
        }
        const uint32_t start = k->position > 0 ? uint32_t(k->position) : 0;
        const bool beyond = start == 0 || start > textLength;
        // A key without a position takes its default whatever the settings say; one whose position
        // lies past the record's text does so only when the defaults setting is on, and is null
        // otherwise.
        if ((k->flags & SQLUS_PCF_HAS_DEFAULT) && (start == 0 || (beyond && s.defaults))) {
            useDefault(k, s.defaults);
        } else if (!beyond && indicator != s.nullChar) {
            uint32_t n = k->fieldWidth > 0 ? uint32_t(k->fieldWidth) : 0;
            // With position 8, width 5 and 10 bytes of text, 7 + 5 exceeds 10, so the field is cut
            // to 3 bytes.
            if (start - 1 + n > textLength) n = textLength - (start - 1);  // cut to the record
            k->fieldAddress = record + start - 1;
            k->fieldLength = int32_t(n);
            // A field of nothing but padding has no value to convert for other classes and becomes
            // null; for a character column the padding is data and is kept.
            if (k->typeClass != SQLUS_CLASS_CHARACTER && allPad(k->fieldAddress, n, s.pad)) {
                k->fieldAddress = nullptr;
                k->fieldLength = 0;
            }
        } else {
            k->fieldAddress = nullptr;
            k->fieldLength = 0;
        }
        if (int rc = checkDefault(k)) return rc;
    }
    return 0;
}

// ----------------------------------------------------- positional, rule A

int sqlusPositionalReader::nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record,
                                      uint32_t* length, sqlusConversionInfo*, int32_t) {
    const uint32_t L = part_.settings.recordLength;
    part_.scratchUsed = 0;
    if (L == 0) return report("No record length", SQLUS_RR_LENGTH_NOT_GIVEN, __LINE__);
    // pendingPartial says that the last call stopped on a short remainder. Without it the non-zero
    // left would be taken as usable and the same partial result returned again.
    if (part_.left == 0 || part_.pendingPartial) {
        const bool keep = part_.pendingPartial != 0;
        part_.pendingPartial = 0;
        if (int rc = nextBlock(media, keep)) return rc;
    }
    if (part_.left < L) {
        // The bytes are not consumed: the caller gets the partial code and calls again, and only
        // then is the next block read behind them.
        part_.pendingPartial = 1;  // its bytes lead the next block
        return SQLUS_RR_PARTIAL_POSITIONAL;
    }
    part_.record = part_.position;
    part_.recordLength = L;
    part_.position += L;
    part_.left -= L;
    *record = part_.record;
    *length = L;
    // An empty record is only a warning here, logged with code 0, and its keys are still set; the
    // newline and delimited readers return SQLUS_RR_EMPTY instead.
    if (!switchesSet() && allPad(part_.record, L, part_.settings.pad))
        (void)report("Warning, empty record detected", 0, __LINE__);
    return keyFields(keys, L);
}

// ----------------------------------------------------- positional, rule B

int sqlusPositionalNewlineReader::init(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusReaderSettings& s,
                                       SQLO_MEM_POOL pool) {
    if (int rc = allocScratch(slots, size, keyCount, s, pool)) {
        (void)report("Failed to initialize positional new line record buffer", rc, __LINE__);
        return rc;
    }
    return 0;
}

// Blocks of a record longer than a block, then the rest of that record.
int sqlusPositionalNewlineReader::skipLongRecord(sqluCMediaListIO* media) {
    // The flag marks a block in which no record ends, so such blocks are dropped whole. The first
    // block without it holds the end of the long record, and reading resumes just after that
    // delimiter.
    while (part_.blockFlags & SQLUS_TAG_NO_RECORD_END)
        if (int rc = nextBlock(media, false)) return rc;
    const uint8_t* nl =
        static_cast<const uint8_t*>(std::memchr(part_.position, part_.settings.chars.recordDelimiter, part_.left));
    // Without a delimiter the whole block is skipped; left is then 0 and the loop in nextRecord
    // reads another one.
    const uint32_t skip = nl ? uint32_t(nl - part_.position) + 1 : part_.left;
    part_.position += skip;
    part_.left -= skip;
    return 0;
}

int sqlusPositionalNewlineReader::nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys,
                                             const uint8_t** record, uint32_t* length, sqlusConversionInfo*, int32_t) {
    part_.scratchUsed = 0;
    // A loop rather than a single test, because skipping a long record can use up the block that
    // was just read.
    while (part_.left == 0) {
        if (int rc = nextBlock(media, false)) return rc;
        if (part_.blockFlags & SQLUS_TAG_NO_RECORD_END)
            if (int rc = skipLongRecord(media)) return rc;
    }
    const uint8_t delimiter = part_.settings.chars.recordDelimiter;
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(part_.position, delimiter, part_.left));
    // The length includes the delimiter. When there is none, the rest of the block is the record.
    const uint32_t n = nl ? uint32_t(nl - part_.position) + 1 : part_.left;
    part_.record = part_.position;
    part_.recordLength = n;
    // The position moves on before the checks below, so after an empty or wrongly sized record the
    // next call starts at the following one.
    part_.position += n;
    part_.left -= n;
    *record = part_.record;
    *length = n;
    // The line end's size is learned once, from the first record that has a delimiter, and then
    // used for the later ones: "ABC" with CR LF gives n = 5, lineEnd = 2 and 3 bytes of text.
    if (part_.lineEnd == 0 && nl)
        part_.lineEnd = (n >= 2 && part_.record[n - 2] == part_.settings.chars.carriageReturn) ? 2 : 1;
    // The minimum covers a line that is only the delimiter when lineEnd is 2: n is 1, so end is 1
    // and the text is 0 bytes instead of wrapping below zero.
    const uint32_t end = nl ? std::min(n, part_.lineEnd ? part_.lineEnd : 1) : 0;
    const uint32_t text = n - end;
    if (!switchesSet() && allPad(part_.record, text, part_.settings.pad))
        return report("Error encountered, empty record", SQLUS_RR_EMPTY, __LINE__);
    if (part_.settings.lengthGiven && text != part_.settings.recordLength)
        return report("Record length not as given", SQLUS_RR_LENGTH_NOT_GIVEN, __LINE__);
    return keyFields(keys, text);
}

// ---------------------------------------------------------------- delimited

int sqlusDelimitedReader::init(uint32_t slots, uint32_t size, uint32_t keyCount, const sqlusPartCacheEntry* keys,
                               const sqlusReaderSettings& s, SQLO_MEM_POOL pool) {
    if (int rc = allocScratch(slots, size, keyCount, s, pool)) return rc;
    void* block = nullptr;
    // Twice the record length, or twice the block size when no length is given, plus one: 1000
    // gives 2001. keepBytes holds to this limit.
    recordRoom_ = 2 * (s.recordLength ? s.recordLength : size) + 1;
    if (sqlogmblk(pool, recordRoom_, 0, &block) != 0) return report("Failed to allocate rec buffer", -3011, __LINE__);
    recordBuffer_ = static_cast<uint8_t*>(block);
    // Each delimiter repeated 16 times, ready for the vector compares in findByte and findStop.
    std::memset(sixteens_[kColumn], s.chars.columnDelimiter, 16);
    std::memset(sixteens_[kRecord], s.chars.recordDelimiter, 16);
    std::memset(sixteens_[kReturn], s.chars.carriageReturn, 16);
    std::memset(sixteens_[kString], s.chars.stringDelimiter, 16);
    if (sqlogmblk(pool, sizeof(int32_t[2]) * (keyCount ? keyCount : 1), 0, &block) != 0)
        return report("Failed to allocate sorted key part array", -3011, __LINE__);
    sorted_ = static_cast<int32_t(*)[2]>(block);
    // Pairs of key index and field position. nextRecord scans a record once from left to right, so
    // it must visit the keys in field order, while the caller's array keeps its own order.
    for (uint32_t i = 0; i < keyCount; ++i) {
        sorted_[i][0] = int32_t(i);
        sorted_[i][1] = keys[i].position;
    }
    // A simple exchange sort by field number.
    for (uint32_t i = 0; i < keyCount; ++i)
        for (uint32_t j = i + 1; j < keyCount; ++j)
            if (sorted_[j][1] < sorted_[i][1]) std::swap(sorted_[i], sorted_[j]);
    return 0;
}

int sqlusDelimitedReader::term() {
    if (recordBuffer_) (void)sqlofmblkEx(recordBuffer_);
    if (sorted_) (void)sqlofmblkEx(sorted_);
    recordBuffer_ = nullptr;
    sorted_ = nullptr;
    return freeScratch();
}

// The first column or record delimiter in [p, end), or end: 16 bytes at a
// time while they are there (a field's bytes are read once, not tested
// one by one against each role); `sawReturn` (when given) is set when a
// carriage return comes before it.
inline const uint8_t* sqlusDelimitedReader::findStop(const uint8_t* p, const uint8_t* end, bool* sawReturn) const {
    const sqluRecordChars& c = part_.settings.chars;
    bool returns = false;
#if defined(__SSE2__)
    const __m128i column = _mm_load_si128(reinterpret_cast<const __m128i*>(sixteens_[kColumn]));
    const __m128i record = _mm_load_si128(reinterpret_cast<const __m128i*>(sixteens_[kRecord]));
    const __m128i carriage = _mm_load_si128(reinterpret_cast<const __m128i*>(sixteens_[kReturn]));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, column), _mm_cmpeq_epi8(v, record));
        const uint32_t hits = uint32_t(_mm_movemask_epi8(stops));
        const uint32_t crs = sawReturn ? uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, carriage))) : 0;
        if (hits) {
            const uint32_t at = uint32_t(__builtin_ctz(hits));
            // Only carriage returns before the stop count: with the stop at bit 5 the mask is
            // 0x1F. One after it belongs to a later field.
            if (sawReturn) *sawReturn = returns || (crs & ((1u << at) - 1)) != 0;
            return p + at;
        }
        // Remembers a carriage return from an earlier group of 16, since the stop may be found
        // several groups later.
        returns = returns || crs;
    }
#endif
    for (; p < end; ++p) {
        if (*p == c.columnDelimiter || *p == c.recordDelimiter) break;
        returns = returns || *p == c.carriageReturn;
    }
    if (sawReturn) *sawReturn = returns;
    return p;
}

// Bytes of the field into the record buffer (as many as it holds), those
// equal to `skip` left out.
void sqlusDelimitedReader::keepBytes(const uint8_t* p, size_t n, int32_t skip) {
    if (n <= 32 && recordRoom_ - recordUsed_ >= n) {  // a short field: a byte at a time beats two calls
        uint8_t* out = recordBuffer_ + recordUsed_;
        uint32_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            // The byte is stored in any case and the count moves on only if it is kept, so a
            // skipped byte is overwritten by the next. There are no more writes than n, which the
            // test above found room for.
            out[kept] = p[i];
            kept += int32_t(p[i]) != skip;
        }
        recordUsed_ += kept;
        return;
    }
    while (n) {
        size_t run = n;
        if (skip >= 0)
            if (const void* at = std::memchr(p, skip, n)) run = size_t(static_cast<const uint8_t*>(at) - p);
        const size_t room = recordRoom_ - recordUsed_;
        const size_t take = run < room ? run : room;
        if (take) std::memcpy(recordBuffer_ + recordUsed_, p, take);
        recordUsed_ += uint32_t(take);
        const size_t step = run < n ? run + 1 : run;  // the skipped byte too
        p += step;
        n -= step;
    }
}

// One field from the current position: its kept characters in the record
// buffer (a quoted field without its delimiters, a doubled delimiter once,
// an unquoted one without its carriage returns and, unless kept, its
// trailing blanks), and whether a column delimiter, the record's end or the
// block's end came after it. Runs between the bytes that matter are found
// with block compares and memchr and copied whole.
sqlusDelimitedReader::Scan sqlusDelimitedReader::scanField(bool keep, const uint8_t** start, uint32_t* length) {
    const sqluRecordChars& c = part_.settings.chars;
    const uint8_t* p = part_.position;
    const uint8_t* end = p + part_.left;
    const uint32_t from = recordUsed_;
    const uint8_t* q = p;
    while (q < end && *q == c.blank) ++q;  // blanks before a string's delimiter
    const bool quoted = q < end && *q == c.stringDelimiter;
    Scan result = Scan::Block;
    bool open = false;  // the block ended inside the string
    // A field that needs no byte left out stays where it is in the block
    // (unless its decimal point is to be changed in place, which only the
    // record buffer allows).
    const bool inPlace = keep && part_.settings.decimalPoint == part_.settings.defaultPoint;
    const uint8_t* placed = nullptr;
    uint32_t placedLength = 0;
    if (quoted) {
        p = q + 1;
        const uint8_t* d = nullptr;
        if (inPlace) {
            d = findByte(p, end, c.stringDelimiter, sixteens_[kString]);
            // The string can stay in place only if the byte after its delimiter is in this block
            // and does not double it. Otherwise the loop below copies the field, starting from the
            // delimiter already found.
            if (d && d + 1 < end && (!c.doubledDelimiter || d[1] != c.stringDelimiter)) {
                placed = p;
                placedLength = uint32_t(d - p);
                p = d + 1;  // closed
            }
        }
        for (; !placed;) {
            if (!d) d = static_cast<const uint8_t*>(std::memchr(p, c.stringDelimiter, size_t(end - p)));
            if (!d) {
                if (keep) keepBytes(p, size_t(end - p), -1);
                p = end;
                open = true;
                break;
            }
            if (keep) keepBytes(p, size_t(d - p), -1);
            // For "a""b" the loop keeps a, then one delimiter, restarts behind the pair and keeps
            // b, so the field is a"b.
            if (c.doubledDelimiter && d + 1 < end && d[1] == c.stringDelimiter) {
                if (keep) keepBytes(d, 1, -1);
                p = d + 2;
                d = nullptr;
                continue;
            }
            if (c.doubledDelimiter && d + 1 == end) {  // a doubled one may follow in the next block
                p = d;
                open = true;
                break;
            }
            p = d + 1;  // closed: what follows up to a delimiter is not kept
            break;
        }
    }
    if (!open) {
        bool sawReturn = false;
        const uint8_t* stop = findStop(p, end, inPlace && !quoted ? &sawReturn : nullptr);
        // An unquoted field free of carriage returns can stay in place; one that holds any is
        // copied without them, since a placed field must be contiguous.
        if (inPlace && !quoted && !sawReturn) {
            placed = p;
            placedLength = uint32_t(stop - p);
        } else if (keep && !quoted) {
            keepBytes(p, size_t(stop - p), c.carriageReturn);
        }
        p = stop;
        // At the block's end no delimiter was seen, and the result remains Scan::Block.
        if (p < end) {
            result = *p == c.columnDelimiter ? Scan::Field : Scan::Record;
            ++p;
        }
    }
    if (placed) {
        // Trailing blanks are trimmed from unquoted fields only; inside a string they are part of
        // the value.
        if (!quoted && !part_.settings.keepBlanks)
            while (placedLength && placed[placedLength - 1] == c.blank) --placedLength;
        *start = placed;
        *length = placedLength;
    } else {
        if (!quoted && !part_.settings.keepBlanks)
            while (recordUsed_ > from && recordBuffer_[recordUsed_ - 1] == c.blank) --recordUsed_;
        *start = recordBuffer_ + from;
        *length = recordUsed_ - from;
    }
    // Must come before position is changed, as the number of bytes consumed is measured from the
    // old position.
    part_.left -= uint32_t(p - part_.position);
    part_.position = p;
    lastQuoted_ = quoted;  // an empty quoted field is a value, not a missing one
    return result;
}

// A record that goes on in the next block: the key fields left in this
// block move to the record buffer, as the block is refilled before they
// are read.
void sqlusDelimitedReader::keepPlacedFields(sqlusPartCacheEntry* keys) {
    for (uint32_t i = 0; i < part_.keyCount; ++i) {
        sqlusPartCacheEntry* k = &keys[i];
        // Only addresses inside this record's part of the block are moved. Nulls, defaults and
        // fields already in the record buffer stay where they are.
        if (!k->fieldAddress || k->fieldAddress < part_.record || k->fieldAddress >= part_.position) continue;
        const uint32_t from = recordUsed_;
        keepBytes(k->fieldAddress, size_t(k->fieldLength), -1);
        k->fieldAddress = recordBuffer_ + from;
        k->fieldLength = int32_t(recordUsed_ - from);
    }
}

void sqlusDelimitedReader::takeDefault(sqlusPartCacheEntry* k) {
    const int32_t defaults = part_.settings.defaults;
    if ((k->flags & SQLUS_PCF_HAS_DEFAULT) && (k->position == 0 || defaults)) {
        useDefault(k, defaults);
        // Default bytes are not input text, so the conversion bit that was kept from the entry's
        // flags is taken off for this record.
        k->workingFlags &= ~SQLUS_PCF_CONVERT;
    } else {
        k->fieldAddress = nullptr;
        k->fieldLength = 0;
    }
}

// Scans the record once, keeping the fields that keys need and skipping the others. Fields are
// valid until the next call, which restarts the record buffer and may refill the block.
int sqlusDelimitedReader::nextRecord(sqluCMediaListIO* media, sqlusPartCacheEntry* keys, const uint8_t** record,
                                     uint32_t* length, sqlusConversionInfo*, int32_t) {
    part_.scratchUsed = 0;
    recordUsed_ = 0;
    if (part_.left == 0)
        if (int rc = nextBlock(media, false)) return rc;
    part_.record = part_.position;
    int32_t field = 0;  // fields done
    Scan last = Scan::Field;
    int rc = 0;
    int32_t previous = -1;
    bool allFound = true;
    for (uint32_t s = 0; s < part_.keyCount; ++s) {
        sqlusPartCacheEntry* k = &keys[sorted_[s][0]];
        k->workingFlags = k->flags & kKeptFlags;
        const int32_t number = k->position;  // field number + 1
        if (number <= 0 || last != Scan::Field) {
            // A key not reached because the block ended may still have its field in the next
            // block, unlike one missing from a record that has ended; allFound tells the two apart
            // for the result below.
            if (number > 0 && last == Scan::Block) allFound = false;
            takeDefault(k);
            if (int d = checkDefault(k)) return d;
            continue;
        }
        // The sort puts keys of one field side by side, and the scan has already passed that
        // field, so the result is copied from the neighbour.
        if (number == previous) {  // the same field as the key before
            const sqlusPartCacheEntry* same = &keys[sorted_[s - 1][0]];
            k->fieldAddress = same->fieldAddress;
            k->fieldLength = same->fieldLength;
            k->workingFlags = same->workingFlags;
            continue;
        }
        const uint8_t* start = nullptr;
        uint32_t n = 0;
        // Positions count from 1: with keys on fields 2 and 4, field 1 is skipped and 2 kept, then
        // 3 is skipped and 4 kept.
        while (field < number - 1 && last == Scan::Field) {
            last = scanField(false, &start, &n);
            ++field;
        }
        if (last != Scan::Field) {
            allFound = allFound && last != Scan::Block;
            takeDefault(k);
            if (int d = checkDefault(k)) return d;
            continue;
        }
        last = scanField(true, &start, &n);
        ++field;
        previous = number;
        // The block ended with the record although its flags do not announce a continuation. The
        // code is only noted here, so that the remaining entries, the length and inRecord_ are
        // still set.
        if (last == Scan::Block && !(part_.blockFlags & SQLUS_TAG_NO_RECORD_END)) rc = SQLUS_RR_INCOMPLETE;
        // Nothing between two delimiters is a missing value and takes the default or null, while
        // an empty quoted string is a value of length 0.
        if (n == 0 && !lastQuoted_) {
            takeDefault(k);
            if (int d = checkDefault(k)) return d;
        } else {
            k->fieldAddress = start;
            k->fieldLength = int32_t(n);
            if (k->flags & SQLUS_PCF_CONVERT) k->workingFlags |= SQLUS_PCF_CONVERT;
        }
    }
    // The rest of the record's fields.
    while (last == Scan::Field) {
        const uint8_t* start = nullptr;
        uint32_t n = 0;
        last = scanField(false, &start, &n);
    }
    if (last == Scan::Block && !(part_.blockFlags & SQLUS_TAG_NO_RECORD_END)) rc = SQLUS_RR_INCOMPLETE;
    const uint32_t recordBytes = uint32_t(part_.position - part_.record);
    // Must happen before continueRecord is called, because that call refills the block the placed
    // fields point into.
    if (last == Scan::Block) keepPlacedFields(keys);
    *record = part_.record;
    *length = recordBytes;
    part_.recordLength = recordBytes;
    inRecord_ = last == Scan::Block;
    if (rc == 0 && !switchesSet()) {
        // The delimiter and a carriage return before it are taken off first, so a line of CR LF
        // alone counts as empty.
        uint32_t text = recordBytes;
        if (last == Scan::Record) --text;
        if (text && part_.record[text - 1] == part_.settings.chars.carriageReturn) --text;
        if (allPad(part_.record, text, part_.settings.pad))
            return report("Error encountered, empty record", SQLUS_RR_EMPTY, __LINE__);
    }
    // The caller may go on with continueRecord only if the keys were settled in this first block,
    // because the later pieces are scanned without setting any entry.
    if (last == Scan::Block && (part_.blockFlags & SQLUS_TAG_NO_RECORD_END))
        return allFound ? SQLUS_RR_MORE_PIECES : SQLUS_RR_INCOMPLETE;
    return rc;
}

int sqlusDelimitedReader::continueRecord(sqluCMediaListIO* media, const uint8_t** piece, uint32_t* length) {
    *piece = nullptr;
    *length = 0;
    // With no record open, the result is 0 with a null piece and no block is read.
    if (!inRecord_) return 0;
    if (int rc = nextBlock(media, false)) return rc;
    const uint8_t* from = part_.position;
    // The key fields of this record may still lie in the record buffer. They survive because the
    // scans below pass false and store nothing; passing true would overwrite them.
    recordUsed_ = 0;
    Scan last = Scan::Field;
    while (last == Scan::Field) {
        const uint8_t* start = nullptr;
        uint32_t n = 0;
        last = scanField(false, &start, &n);
    }
    *piece = from;
    *length = uint32_t(part_.position - from);
    inRecord_ = last == Scan::Block;
    return inRecord_ || (part_.blockFlags & SQLUS_TAG_NO_RECORD_END) ? SQLUS_RR_MORE_PIECES : 0;
}

int sqlusDelimitedReader::prepareNumeric(sqlusPartCacheEntry* k) {
    const sqlusReaderSettings& s = part_.settings;
    const bool numeric = k->sqlType == 2 || k->sqlType == 3 || k->sqlType == 4;
    // When the two characters are the same there is nothing to change; when they differ, scanField
    // has copied the scanned fields to the record buffer, where they may be written to.
    if (s.decimalPoint == s.defaultPoint || !numeric || !k->fieldAddress) return 0;
    // The field lies in the reader's own record buffer.
    if (k->fieldAddress < recordBuffer_ || k->fieldAddress >= recordBuffer_ + recordRoom_) return 0;
    uint8_t* p = const_cast<uint8_t*>(k->fieldAddress);
    for (int32_t i = 0; i < k->fieldLength; ++i)
        if (p[i] == uint8_t(s.decimalPoint)) {
            // Only the first decimal point is replaced: with ',' as the input's point and '.' as
            // the default, 12,50 becomes 12.50.
            p[i] = uint8_t(s.defaultPoint);
            break;
        }
    return 0;
}

// With a date format the shared conversion does the work. Without one, a field that begins with
// eight digits is rewritten with dashes, so 20240229 becomes 2024-02-29; a field that is shorter
// or has another character among its first eight is left unchanged.
int sqlusDelimitedReader::convertDate(sqlusPartCacheEntry* k, sqlusConversionInfo* info) {
    if (part_.settings.dateFormat) return sqlusReaderBase::convertDate(k, info);
    if (!k->fieldAddress || k->fieldLength < 8) return 0;
    const uint8_t* f = k->fieldAddress;
    for (int i = 0; i < 8; ++i)
        if (f[i] < '0' || f[i] > '9') return 0;
    // Looks at the tens digits of the month and the day only: 20242001 is refused for its month
    // and 20240145 for its day.
    if (f[4] >= '2' || f[6] > '3') return report("Bad date digits", SQLUS_RR_BAD_DATE, __LINE__);
    uint8_t* out = takeScratch(10);
    if (!out) return 0;
    const uint8_t text[10] = {f[0], f[1], f[2], f[3], '-', f[4], f[5], '-', f[6], f[7]};
    std::memcpy(out, text, 10);
    k->fieldAddress = out;
    k->fieldLength = 10;
    return 0;
}
