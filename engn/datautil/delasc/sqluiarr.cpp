// The positional record reader: sqluiarb builds the reader's state once
// (code values, the first buffer, the locations into the field layout and
// the value areas), sqluiagr takes the next record (by line end or by
// RECLEN), and sqluiarr reads one record into the target columns' values
// with their null indicators.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "rowid.h"
#include "sqlnls.h"
#include "sqlt.h"
#include "sqluAscState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "textpipe.h"

namespace {

constexpr uint32_t kTraceBuild = (uint32_t(SQLU_COMPONENT) << 16) | 1936,
                   kTraceNext = (uint32_t(SQLU_COMPONENT) << 16) | 1937,
                   kTraceRead = (uint32_t(SQLU_COMPONENT) << 16) | 1938;
constexpr char kRoutine[] = "SQLUIARR";
// Negative codes are errors and end the work at hand. Positive ones let it go on, apart from 100,
// which means there is no further row, and 3108, which means the current record is rejected.
constexpr int32_t kNoMemory = -3011, kNotLocations = -3400, kNoLocations = -3046, kTooManyLocations = 3102,
                  kNotNullWithout = -3048, kSomeWithout = 3112, kNoMoreRows = 100, kRejected = 3108,
                  kTooShort = 3137, kCutNullable = 3413, kNullNotAllowed = 3116;
// nullIndicated folds case with sqlnlstoup for input classes below this one, and by byte
// arithmetic from this one up.
constexpr int32_t kFirstEbcdicClass = 6;

// Passes at most three tokens on; further ones are dropped because the arrays hold three. The
// texts point into the caller's strings, which live until the call's full expression ends, so
// nothing is copied here. The result is that of sqlulumw, not the message code.
int say(sqluAscState* s, int32_t code, std::initializer_list<std::string> tokens = {}) {
    uint16_t lengths[3];
    const char* texts[3];
    int32_t n = 0;
    for (const std::string& t : tokens) {
        if (n == 3) break;
        lengths[n] = uint16_t(t.size());
        texts[n++] = t.c_str();
    }
    // These three can come up again for row after row, so the load's row warning setting goes with
    // them as the write argument. Other messages pass 1.
    const bool rowLevel = code == kTooShort || code == kCutNullable || code == kNullNotAllowed;
    const int32_t write = rowLevel ? delasc::rowWarnings(s->common.loadCommon) : 1;
    return sqlulumw(s->common.loadCommon, code, n, lengths, texts, kRoutine, s->common.sqlca, write);
}

std::string rowIdOf(sqluAscState* s) {
    char row[delasc::kRowIdSize];
    delasc::rowId(s->common.loadCommon, s->common.formatter, uint64_t(s->common.rowNumber), row);
    return row;
}

// A column without flags counts as not nullable, so a missing flag array makes the callers take
// the stricter path.
bool mayBeNull(const sqlucacb* cb, int32_t b) {
    return cb && cb->columnFlags && (cb->columnFlags[b].flags & (SQLU_COLUMN_NULLABLE | SQLU_COLUMN_OMITTABLE));
}
uint32_t flagsOf(const sqlucacb* cb, int32_t b) { return cb && cb->columnFlags ? cb->columnFlags[b].flags : 0; }

using delasc::allocate;

int firstBuffer(sqluAscState* s) { return delasc::firstBuffer(s, s->endOfInput); }

// The locations of the selection, one pair a target column ((0, 0): none).
int locationsOf(sqluAscState* s, const sqluColumnSelection* selection, int32_t count,
                std::vector<sqluLocationPair>& pairs) {
    // The message's own result is dropped by the comma operator, so the caller gets the fixed code
    // even when the message fails.
    if (!selection || (selection->method != 'L' && selection->method != 'l')) return say(s, kNotLocations), kNotLocations;
    if (selection->count < 1 || !selection->entries) return say(s, kNoLocations), kNoLocations;
    int result = 0;
    int32_t n = selection->count;
    // Surplus pairs are ignored with a warning. With 5 pairs for 3 columns, n becomes 3 and the
    // result 3102.
    if (n > count) {
        n = count;
        say(s, kTooManyLocations);
        result = kTooManyLocations;
    }
    // Sized by the target columns and not by the pairs given, so columns past n keep (0, 0).
    // sqluiarr later sees start 0 for a column without a location and goes to missingColumn.
    pairs.assign(size_t(count), sqluLocationPair{0, 0});
    for (int32_t i = 0; i < n; ++i)
        pairs[size_t(i)] = {selection->entries[2 * i].value, selection->entries[2 * i + 1].value};
    // The loop runs on after the first failure so that each column at fault gets its message
    // before the call gives up.
    bool failed = false;
    for (int32_t b = n; b < count; ++b)
        if (!mayBeNull(s->common.loadCommon, b)) {
            say(s, kNotNullWithout);
            failed = true;
        }
    if (failed) return kNotNullWithout;
    s->locationCount = count;
    if (n < count) {
        say(s, kSomeWithout);
        // An earlier warning keeps its place as the result.
        if (result == 0) result = kSomeWithout;
    }
    return result;
}

void setCodePages(sqluAscState* s, const SQLD_TCB* table, sqlz_value* values, int32_t count) {
    const sqlucacb* cb = s->common.loadCommon;
    const uint32_t input = cb->codePages ? cb->codePages->inputCodePage : 0;
    for (int32_t b = 0; b < count; ++b) {
        const uint16_t t = table->columns[b].type;
        const bool text = t >= SQLV_TYPE_CHAR && t != SQLV_TYPE_BLOB && t != SQLV_TYPE_DATALINK;
        // Zero for both code pages marks a column as binary. Its value then gets code page 0
        // instead of the input code page, as do the columns that are not text.
        const bool binary = cb->columnFlags && cb->columnFlags[b].singleByteCodePage == 0 &&
                            cb->columnFlags[b].doubleByteCodePage == 0;
        values[b].codepage = uint16_t(text && !binary ? input : 0);
    }
}

}  // namespace

// The caller gets the state through slot as soon as the block exists, even if a later step fails,
// and releases it with sqluiarFree. A negative result means the state is not ready for sqluiarr.
extern "C" int sqluiarb(sqlucacb* cb, sqluFormatterCB* formatter, const SQLD_TCB* table, sqlz_value* values,
                        const int32_t* nullIndicators, const sqluColumnSelection* selection, void*, void*,
                        void* dlDefaults, SQLO_FHANDLE messageFile, sqluAscState** slot, SQLO_MEM_POOL pool,
                        int32_t valueCount, struct sqlca* ca) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceBuild);
    *slot = nullptr;
    void* block = nullptr;
    if (allocate(pool, sizeof(sqluAscState), &block) != 0) return kNoMemory;
    sqluAscState* s = static_cast<sqluAscState*>(block);
    *slot = s;
    s->pool = pool;
    s->common.loadCommon = cb;
    s->common.formatter = formatter;
    s->common.sqlca = ca;
    s->common.columnCount = valueCount;
    s->messageFile = messageFile;
    s->dlDefaults = dlDefaults;
    s->nullIndicators = nullIndicators;
    s->charDelimiter = cb->charDelimiter;
    s->dlDelimiter = cb->dlDelimiter;
    if (allocate(pool, 256, &block) != 0) return kNoMemory;
    s->translate = static_cast<unsigned char*>(block);
    if (allocate(pool, sizeof(sqluFieldLayout), &block) != 0) return kNoMemory;
    s->layout = static_cast<sqluFieldLayout*>(block);
    s->layout->nullIndicators = nullIndicators;
    // lineRecord depends on the codes filled here for its line feed and carriage return, so this
    // has to come before the first record is read.
    sqluFillTextCodes(&s->codes, s->translate, cb->codePages ? cb->codePages->inputClass : 0);
    int result = firstBuffer(s);
    // Empty input returns here with endOfInput set and the locations not looked at. The next
    // sqluiarr then answers 100 at once.
    if (result < 0 || s->endOfInput) {
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceBuild, result);
        return result;
    }
    std::vector<sqluLocationPair> pairs;
    result = locationsOf(s, selection, valueCount, pairs);
    // A warning such as 3102 or 3112 does not stop the build; it stays the result unless sqluialc
    // fails.
    if (result >= 0) {
        const int rc = sqluialc(pairs.data(), table, values, &s->common, s->layout, pool, 1);
        if (rc < 0 || (rc > 0 && result == 0)) result = rc;
        setCodePages(s, table, values, valueCount);
    }
    // sqluiarr counts up before it reads, so the first record is row 1.
    s->common.rowNumber = 0;
    s->recordLength = 0;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceBuild, result);
    return result;
}

namespace {

// Hands the current buffer on and takes the next: 0 (*newInput when it
// belongs to another input), SQLU_GET_END_OF_DATA, or a negative code.
int nextBuffer(sqluAscState* s, bool* newInput) {
    // Taken before the buffer is handed back, since the number can't be read afterwards. With no
    // buffer held, -1 stands in.
    const int32_t input = s->buffer ? s->buffer->inputNumber : -1;
    *newInput = false;
    if (s->buffer) {
        const int rc = delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
        // Cleared before the result is checked, so that sqluiarFree does not hand the same buffer
        // back a second time.
        s->buffer = nullptr;
        if (rc != 0) return rc;
    }
    for (;;) {
        const int rc = delasc::getBuffer(s->common.loadCommon, s->common.formatter, &s->buffer, s->common.sqlca);
        if (rc == SQLU_GET_END_OF_DATA) {
            s->buffer = nullptr;
            s->endOfInput = 1;
            return rc;
        }
        if (rc < 0) {
            if (s->buffer) s->bufferPos = delasc::dataStart(s->buffer);
            return rc;
        }
        // Empty buffers are handed back and skipped. After success there is at least one byte at
        // bufferPos, even if several empty buffers came first.
        if (s->buffer && delasc::dataLength(s->buffer) > 0) break;
        if (s->buffer) (void)delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
        s->buffer = nullptr;
    }
    s->bufferPos = delasc::dataStart(s->buffer);
    *newInput = s->buffer->inputNumber != input;
    return 0;
}

uint8_t* bufferEnd(const sqluAscState* s) { return delasc::dataStart(s->buffer) + delasc::dataLength(s->buffer); }

// Appends bytes to the gathered record, within the bound (the rest dropped).
void gather(sqluAscState* s, const uint8_t* from, size_t n, size_t bound, size_t* kept) {
    const size_t add = std::min(n, bound > *kept ? bound - *kept : 0);
    if (add) std::memcpy(s->recordBuffer + *kept, from, add);
    *kept += add;
}

// A record ended by a line feed (not part of it, nor a carriage return just before it).
int lineRecord(sqluAscState* s) {
    // Leaves record pointing into the current buffer when the line lies wholly within it, and into
    // recordBuffer when it crosses buffers. Either way the bytes hold good only until the next
    // record is read. bufferPos ends just past the line feed.
    const int32_t longest = s->layout ? s->layout->longestRecord : 0;
    // Bytes past the longest record the layout needs are read but not kept, and the bound never
    // exceeds recordBuffer.
    const size_t bound = std::min<size_t>(longest > 0 ? size_t(longest) : SQLU_ASC_RECORD_BUFFER,
                                          SQLU_ASC_RECORD_BUFFER);
    const char lf = char(s->codes.recordDelimiter), cr = char(s->codes.carriageReturn);
    // kept counts the bytes held, raw all bytes of the line. They differ once a line is longer
    // than the bound.
    size_t kept = 0, raw = 0;
    bool lastWasCr = false, gathering = false;
    s->record = s->bufferPos;
    for (;;) {
        uint8_t* end = bufferEnd(s);
        uint8_t* at = s->bufferPos;
        uint8_t* found = static_cast<uint8_t*>(std::memchr(at, lf, size_t(end - at)));
        const size_t n = size_t((found ? found : end) - at);
        // An empty stretch leaves the flag alone, so a pair split across buffers is still seen.
        // With "ABC\r" ending one buffer and "\n" opening the next, the flag stays true, kept is 4
        // and drops to 3 at the end.
        if (n) lastWasCr = char(at[n - 1]) == cr;
        if (!gathering) {
            kept = std::min(n, bound);
        } else {
            gather(s, at, n, bound, &kept);
        }
        raw += n;
        if (found) {
            s->bufferPos = found + 1;
            break;
        }
        // The buffer ends inside the record: its bytes move to the record buffer.
        if (!gathering) {
            // Must happen before nextBuffer, which gives up the buffer that record points into.
            std::memcpy(s->recordBuffer, s->record, kept);
            s->record = s->recordBuffer;
            gathering = true;
        }
        bool newInput = false;
        const int rc = nextBuffer(s, &newInput);
        // The last line may lack a line feed. What was gathered still counts as a record, although
        // endOfInput is now set.
        if (rc == SQLU_GET_END_OF_DATA) break;
        if (rc < 0) return rc;
        // A record does not run on from one input into the next. bufferPos already stands at the
        // new input's first byte, where the next record begins.
        if (newInput && raw > 0) break;
    }
    // A carriage return just before the line feed is no part of the record.
    if (lastWasCr && raw <= bound && kept > 0) --kept;
    s->recordLength = int32_t(kept);
    return 0;
}

// A record of `n` bytes: in place, or gathered across buffers; 3108 when short.
int fixedRecord(sqluAscState* s, size_t n) {
    size_t have = 0;
    s->record = s->bufferPos;
    bool gathering = false;
    while (have < n) {
        uint8_t* end = bufferEnd(s);
        const size_t take = std::min(n - have, size_t(end - s->bufferPos));
        if (gathering) std::memcpy(s->recordBuffer + have, s->bufferPos, take);
        have += take;
        s->bufferPos += take;
        // Leaves before fetching another buffer, so a complete record can stay in place. bufferPos
        // may then stand at the buffer's end, which sqluiagr deals with on its next call.
        if (have == n) break;
        if (!gathering) {
            std::memcpy(s->recordBuffer, s->record, have);
            s->record = s->recordBuffer;
            gathering = true;
        }
        bool newInput = false;
        const int rc = nextBuffer(s, &newInput);
        if (rc == SQLU_GET_END_OF_DATA) break;
        if (rc < 0) return rc;
        if (newInput) break;
    }
    s->recordLength = int32_t(have);
    return have < n && have > 0 ? kRejected : 0;
}

}  // namespace

extern "C" int sqluiagr(sqluAscState* s) {
    if (s->endOfInput) return 0;
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceNext);
    // Together with endOfInput, a length of 0 is how sqluiarr tells the end of the data from a
    // last record that ran up to it.
    s->recordLength = 0;
    int rc = 0;
    // The read position at a buffer's end: the next buffer first.
    if (!s->buffer || s->bufferPos >= bufferEnd(s)) {
        bool newInput = false;
        rc = nextBuffer(s, &newInput);
        if (rc == SQLU_GET_END_OF_DATA) rc = 0;
    }
    if (rc == 0 && !s->endOfInput) {
        const sqluFileTModOptions* m = delasc::mods(s->common.loadCommon);
        const int32_t recLen = m ? m->recLen : 0;
        // The cap keeps the gathered bytes within recordBuffer.
        rc = recLen > 0 ? fixedRecord(s, size_t(std::min(recLen, SQLU_ASC_RECORD_BUFFER))) : lineRecord(s);
    }
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceNext, rc);
    return rc;
}

namespace {

// A located column the record does not hold: default, null (3413 when the
// record ends inside it) or 3137 and the row rejected.
int missingColumn(sqluAscState* s, sqlz_value* v, int32_t b, bool* rejected) {
    sqlucacb* cb = s->common.loadCommon;
    uint8_t* supplied = s->common.formatter ? s->common.formatter->suppliedValues : nullptr;
    // With supplied values in use, clearing the column's entry is the whole outcome: no message,
    // no null flag and no rejection.
    if (supplied && !(flagsOf(cb, b) & SQLU_COLUMN_OMITTABLE)) {
        supplied[b] = 0;
        return 0;
    }
    if (mayBeNull(cb, b)) {
        v->flags = uint16_t(v->flags | SQLZ_VALUE_NULL);
        const int32_t start = s->layout->start[b];
        // Positions count from 1. For a column at 8 to 12, a record of 10 bytes cuts it and gives
        // 3413, while one of 5 bytes does not reach it and gives a plain null.
        if (start > 0 && start <= s->recordLength) {
            const int w = say(s, kCutNullable, {rowIdOf(s), std::to_string(start)});
            return w < 0 ? w : kCutNullable;
        }
        return 0;
    }
    *rejected = true;
    // The rejection travels through the flag, not the result, so sqluiarr can tell it from a
    // failed message.
    const int w = say(s, kTooShort, {rowIdOf(s)});
    return w < 0 ? w : 0;
}

// The null indicator of column b: true when it marks the value null.
bool nullIndicated(sqluAscState* s, int32_t b) {
    const int32_t at = s->nullIndicators ? s->nullIndicators[b] : 0;
    // An indicator position that is unset or lies past the record's end counts as not null.
    if (at <= 0 || at > s->recordLength) return false;
    char byte = char(s->record[at - 1]);
    const sqlucacb* cb = s->common.loadCommon;
    const sqluCodePageBlock* cp = cb->codePages;
    if (!cp || cp->inputClass < kFirstEbcdicClass) {
        (void)sqlnlstoup(1, cp ? cp->inputCodePage : 0, &byte);
    } else if (uint8_t(byte) >= 0x81 && uint8_t(byte) <= 0xA9) {
        // EBCDIC capitals lie 0x40 above their small letters: 0xA8 becomes 0xE8.
        byte = char(uint8_t(byte) + 0x40);
    }
    const sqluFileTModOptions* m = delasc::mods(cb);
    const char wanted = m && m->nullIndChar ? m->nullIndChar : 'Y';
    return byte == wanted;
}

// An error replaces what is there; of several warnings the first stays. With 3413 held, a later
// 3112 changes nothing, but -3011 takes over.
void keep(int* result, int rc) {
    if (rc < 0 || (rc > 0 && *result == 0)) *result = rc;
}

}  // namespace

extern "C" int sqluiarr(const SQLD_TCB* table, sqlz_value* values, sqluAscState* s, int32_t) {
    if (s->endOfInput) return kNoMoreRows;
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceRead);
    // Counted before reading, so messages about this record carry its number. A rejected record
    // keeps its number; the end of the data gives it back below.
    ++s->common.rowNumber;
    int result = sqluiagr(s);
    bool rejected = result == kRejected;
    if (result < 0 || rejected) {
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceRead, result);
        return result;
    }
    if (s->endOfInput && s->recordLength == 0) {
        --s->common.rowNumber;
        return kNoMoreRows;
    }
    sqlucacb* cb = s->common.loadCommon;
    const bool defaults = s->common.formatter && s->common.formatter->suppliedValues;
    // Without supplied values, a record below the layout's shortest length is rejected as a whole
    // before any column is converted. With them, the columns are tried one by one, since missing
    // ones can be left to missingColumn.
    if (!defaults && s->recordLength < s->layout->shortestRecord) {
        const std::string row = std::to_string(s->common.rowNumber);
        const int w = say(s, kTooShort, {row});
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceRead, w < 0 ? w : kRejected);
        return w < 0 ? w : kRejected;
    }
    for (int32_t b = 0; b < s->locationCount && result >= 0 && !rejected && !delasc::interrupted(cb); ++b) {
        if (flagsOf(cb, b) & SQLU_COLUMN_NOT_READ) continue;
        if (s->common.nullMode && s->common.nullMode[b] == SQLU_NULL_MODE_ALWAYS) continue;
        sqlz_value* v = &values[b];
        // The value areas are used again for each record, so a null from the row before has to be
        // cleared first.
        v->flags = uint16_t(v->flags & ~SQLZ_VALUE_NULL);
        const int32_t start = s->layout->start[b], end = s->layout->end[b];
        // Tested ahead of the null indicator, so a column that the record does not hold in full is
        // treated as missing whatever its indicator says.
        if (start == 0 || s->recordLength < end) {
            keep(&result, missingColumn(s, v, b, &rejected));
            continue;
        }
        if (nullIndicated(s, b)) {
            if (mayBeNull(cb, b)) {
                v->flags = uint16_t(v->flags | SQLZ_VALUE_NULL);
                continue;
            }
            rejected = true;
            keep(&result, say(s, kNullNotAllowed, {rowIdOf(s), std::to_string(start)}));
            continue;
        }
        const int rc = sqluiacf(b, b, table, v, s);
        // Kept out of result, so that the loop ends through the flag and the code is set once
        // below.
        if (rc == kRejected) rejected = true;
        else keep(&result, rc);
    }
    // Rejection outranks warnings gathered earlier, such as 3413, but not an error.
    if (rejected && result >= 0) result = kRejected;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceRead, result);
    return result;
}

// Accepts null, and a state whose build stopped part way, by testing the buffer, translate and
// layout pointers. The state block goes last because the steps before it read its fields.
extern "C" void sqluiarFree(sqluAscState* s) {
    if (!s) return;
    sqluFreeValueAreas(&s->common);
    if (s->buffer) (void)delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
    if (s->translate) (void)sqlofmblkEx(s->translate);
    if (s->layout) (void)sqlofmblkEx(s->layout);
    (void)sqlofmblkEx(s);
}
