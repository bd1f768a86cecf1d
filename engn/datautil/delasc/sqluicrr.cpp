// The delimited record reader: sqluicrb builds the reader's state once (its
// code values, delimiters, the map of fields to target columns, the first
// transfer buffer and the value areas), sqluicrr reads one record into the
// target columns' values field by field, and sqluicgr passes over one
// record without reading it.
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "rowid.h"
#include "sqlt.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "textpipe.h"

namespace {

// Reads delimited records into a fixed set of column values, one record per call. The build must
// come first: it leaves in the state two parallel maps, by which the reader walks the targets,
// scans forward to the field each needs and hands the field buffer to the conversion. The read
// position, the row number and the values live on between calls, so each call must leave the
// position at the start of the next record. Negative codes stop the work, and positive ones are
// warnings, a rejected row or the end of the rows.
constexpr uint32_t kTraceBuild = (uint32_t(SQLU_COMPONENT) << 16) | 1933,
                   kTraceRead = (uint32_t(SQLU_COMPONENT) << 16) | 1934,
                   kTracePass = (uint32_t(SQLU_COMPONENT) << 16) | 1935;
constexpr char kRoutine[] = "SQLUICRR";
constexpr int32_t kNoMemory = -3011, kNoPositions = -3046, kTooManyPositions = 3102, kNotNullWithout = -3048,
                  kSomeWithout = 3112, kBadMethod = -3047, kNoMoreRows = 100, kRejected = 3108,
                  kTooFewFields = 3137;
constexpr int32_t kFirstEbcdicClass = 6;

int say(sqluDelState* s, int32_t code, int32_t count = 0, const uint16_t* lengths = nullptr,
        const char* const* tokens = nullptr) {
    // Only warnings about single rows obey the row warning setting. Errors, and the two warnings
    // about the column selection, are written in any case.
    const int32_t write = code > 0 && code != kTooManyPositions && code != kSomeWithout
                              ? delasc::rowWarnings(s->common.loadCommon)
                              : 1;
    return sqlulumw(s->common.loadCommon, code, count, lengths, tokens, kRoutine, s->common.sqlca, write);
}

bool mayBeNull(const sqlucacb* cb, int32_t b) {
    // Without column flags the answer is no, so such a column is treated as NOT NULL.
    return cb && cb->columnFlags && (cb->columnFlags[b].flags & (SQLU_COLUMN_NULLABLE | SQLU_COLUMN_OMITTABLE));
}
bool notRead(const sqlucacb* cb, int32_t b) {
    return cb && cb->columnFlags && (cb->columnFlags[b].flags & SQLU_COLUMN_NOT_READ);
}

void copyDelimiters(sqluDelState* s, const sqlucacb* cb) {
    const bool ebcdic = cb->codePages && cb->codePages->inputClass >= kFirstEbcdicClass;
    // A delimiter of 0 means none was chosen. The defaults are a double quote and a comma, in the
    // codes that fit the input's class.
    s->stringDelimiter = cb->charDelimiter ? cb->charDelimiter : ebcdic ? '\x7F' : '"';
    s->columnDelimiter = cb->columnDelimiter ? cb->columnDelimiter : ebcdic ? '\x6B' : ',';
    // This may stay 0; the number conversion then uses the input's own period.
    s->decimalPoint = cb->decimalPoint;
    s->dlDelimiter = cb->dlDelimiter;
    s->decPlusBlank = cb->decPlusBlank;
    s->datesIso = cb->datesIso;
    s->radix = cb->radix;
}

// The first transfer buffer: 0 (the input may have ended), or the get's negative code.
int firstBuffer(sqluDelState* s) { return delasc::firstBuffer(s, s->inputEnded); }

using delasc::allocate;

// The maps of the column selection: 0, a warning (3102, 3112) or an error.
int buildMaps(sqluDelState* s, const sqluColumnSelection* selection, sqlz_value* values, int32_t count,
              std::vector<int32_t>& nulls) {
    // Without a selection, method D applies: fields feed columns in order.
    const uint16_t method = selection ? selection->method : 'D';
    if (method == 'D' || method == 'd') {
        // Field n feeds the n-th column the input has a field for.
        const sqluColumnFlags* flags = s->common.loadCommon ? s->common.loadCommon->columnFlags : nullptr;
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Columns the input has no field for use up no field number. Example: with three
            // columns and the second one absent, fields 1 and 2 go to columns 0 and 2, and
            // mapCount is 2.
            if (flags && (flags[i].flags & SQLU_COLUMN_NOT_IN_INPUT)) continue;
            // The two maps count differently: field numbers start at 1, column indexes at 0.
            s->columnMap[n] = int16_t(n + 1), s->reverseMap[n] = int16_t(i);
            ++n;
        }
        s->mapCount = n;
        return 0;
    }
    if (method != 'P' && method != 'p') return say(s, kBadMethod), kBadMethod;
    if (selection->count < 1 || !selection->entries) return say(s, kNoPositions), kNoPositions;
    int result = 0;
    int32_t n = selection->count;
    // Positions beyond the number of columns have no target, so they are dropped with a warning
    // and the build goes on.
    if (n > count) {
        n = count;
        say(s, kTooManyPositions);
        result = kTooManyPositions;
    }
    std::vector<int16_t> positions(static_cast<size_t>(n), int16_t(0));
    for (int32_t i = 0; i < n; ++i) positions[size_t(i)] = selection->entries[i].value;
    int16_t bad = 0;
    // The record reader only scans forward, so it relies on columnMap rising from entry to entry.
    // A target whose field was already passed would be taken as missing.
    const int32_t rc = sqluiccp(positions.data(), n, s->columnMap, s->reverseMap, &bad, '1');
    if (rc != 0) {
        const std::string token = std::to_string(bad);
        const uint16_t length = uint16_t(token.size());
        const char* t = token.c_str();
        say(s, rc, 1, &length, &t);
        return rc;
    }
    s->mapCount = n;
    // The target columns without a position: null in every row, when they may be.
    for (int32_t b = n; b < count; ++b) {
        // One NOT NULL column without a position fails the whole build, before any value area
        // exists.
        if (!mayBeNull(s->common.loadCommon, b)) return say(s, kNotNullWithout), kNotNullWithout;
        // The columns are only collected here; their values are marked once the value areas have
        // been set up.
        nulls.push_back(b);
    }
    (void)values;
    if (n < count) {
        say(s, kSomeWithout);
        if (result == 0) result = kSomeWithout;
    }
    return result;
}

// The code page of each value's bytes: the input's for character and
// graphic data, 0 (taken as they are) for binary data and the rest.
void setCodePages(sqluDelState* s, const SQLD_TCB* table, sqlz_value* values, int32_t count) {
    const sqlucacb* cb = s->common.loadCommon;
    const uint32_t input = cb->codePages ? cb->codePages->inputCodePage : 0;
    for (int32_t b = 0; b < count; ++b) {
        const uint16_t t = table->columns[b].type;
        // The test relies on the numeric order of the type codes: types from CHAR upward count as
        // text, with BLOB and DATALINK taken out.
        const bool text = (t >= SQLV_TYPE_CHAR && t != SQLV_TYPE_BLOB && t != SQLV_TYPE_DATALINK);
        // A column whose single-byte and double-byte code pages are both 0 holds binary data, even
        // if its type is a character type.
        const bool binary = cb->columnFlags && cb->columnFlags[b].singleByteCodePage == 0 &&
                            cb->columnFlags[b].doubleByteCodePage == 0;
        values[b].codepage = uint16_t(text && !binary ? input : 0);
    }
}

void keep(int* result, int rc) {
    // The first warning stays and a negative code always wins. Example: 3125 followed by 3114
    // keeps 3125, and a later -2003 replaces it.
    if (rc < 0 || (rc > 0 && *result == 0)) *result = rc;
}

}  // namespace

extern "C" int sqluicrb(const SQLD_TCB* table, sqlz_value* values, const sqluColumnSelection* selection, void*,
                        void*, void* dlDefaults, SQLO_FHANDLE messageFile, sqluDelState** slot, SQLO_MEM_POOL pool,
                        void*, sqlucacb* cb, sqluFormatterCB* formatter, int32_t valueCount, struct sqlca* ca) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceBuild);
    *slot = nullptr;
    void* block = nullptr;
    if (allocate(pool, sizeof(sqluDelState), &block) != 0) return kNoMemory;
    sqluDelState* s = static_cast<sqluDelState*>(block);
    s->pool = pool;
    s->common.loadCommon = cb;
    s->common.formatter = formatter;
    s->common.sqlca = ca;
    s->common.columnCount = valueCount;
    s->messageFile = messageFile;
    s->dlDefaults = dlDefaults;
    *slot = s;
    // At least one entry is asked for, so a count of 0 does not lead to a request for an empty
    // block.
    const size_t mapBytes = sizeof(int16_t) * size_t(valueCount > 0 ? valueCount : 1);
    // One entry for each possible byte value.
    if (allocate(pool, 256, &block) != 0) return kNoMemory;
    s->translate = static_cast<unsigned char*>(block);
    if (allocate(pool, mapBytes, &block) != 0) return kNoMemory;
    s->columnMap = static_cast<int16_t*>(block);
    if (allocate(pool, mapBytes, &block) != 0) return kNoMemory;
    s->reverseMap = static_cast<int16_t*>(block);
    // This fills the table allocated above as well as the code values, so it has to wait for that
    // block.
    sqluFillTextCodes(&s->codes, s->translate, cb->codePages ? cb->codePages->inputClass : 0);
    copyDelimiters(s, cb);
    int result = firstBuffer(s);
    // With an empty input the build stops before the maps and value areas. The first read then
    // reports the end of the rows at once, without using them.
    if (result < 0 || s->inputEnded) {
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceBuild, result);
        return result;
    }
    std::vector<int32_t> nulls;
    // The selection is checked before the value areas are made, so a bad one costs no such
    // storage.
    result = buildMaps(s, selection, values, valueCount, nulls);
    if (result >= 0) {
        const int rc = sqluicas(table, values, &s->common, pool, 1);
        keep(&result, rc);
        setCodePages(s, table, values, valueCount);
        // This has to follow sqluicas, which sets up the values; done earlier, the marks could be
        // overwritten. All these columns share one null area and stay null in every row, as no
        // scanned field ever reaches them.
        for (int32_t b : nulls) {
            values[b].flags = uint16_t(values[b].flags | SQLZ_VALUE_NULL);
            values[b].data = s->common.nullArea;
            if (s->common.nullMode) s->common.nullMode[b] = SQLU_NULL_MODE_ALWAYS;
        }
    }
    // Counting starts at 0 because each read adds one before it scans, which makes the first
    // record row 1.
    s->common.rowNumber = 0;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceBuild, result);
    return result;
}

namespace {

// The defaults, both off, serve numbers, dates and other columns that are not character data.
struct ScanRules {
    bool doubling = false;
    bool keepBlanks = false;
};

ScanRules rulesOf(const SQLD_TCB* table, int32_t b, const sqluFileTModOptions* m) {
    ScanRules r;
    const uint16_t t = table->columns[b].type;
    const bool keepBlanks = m && m->keepBlanks;
    const bool lob = t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB;
    // With LOBs in files the field holds a file name, not the text itself, so doubled delimiters
    // are not reduced in it.
    if (lob && m && m->lobsInFile) {
        r.keepBlanks = keepBlanks;
        return r;
    }
    // BLOB is not in this list, so its fields are scanned with the default rules.
    const bool character = lob || t == SQLV_TYPE_CHAR || t == SQLV_TYPE_VARCHAR || t == SQLV_TYPE_LONG_VARCHAR ||
                           t == SQLV_TYPE_GRAPHIC || t == SQLV_TYPE_VARGRAPHIC || t == SQLV_TYPE_LONG_VARGRAPHIC;
    if (character && !(m && m->noDoubleDel)) r.doubling = true, r.keepBlanks = keepBlanks;
    return r;
}

// The next field into the field buffer, under the rules.
int scan(sqluDelState* s, ScanRules rules) {
    // The scanner takes this rule from the state, not from a parameter, so it is set just for the
    // one call and cleared after it.
    s->doubleDelimiterAllowed = rules.doubling ? 1 : 0;
    // The scanner stores a blank behind the field, so the area ends one byte before the buffer
    // does.
    const int rc = sqluicgf(s->fieldBuffer, s->fieldBuffer + SQLU_DEL_FIELD_BUFFER - 2, s, rules.keepBlanks ? 1 : 0);
    s->doubleDelimiterAllowed = 0;
    return rc;
}

// A target whose field the record did not hold: the default, a null, or
// 3137 and the row rejected.
int missingField(sqluDelState* s, sqlz_value* value, int32_t b) {
    sqlucacb* cb = s->common.loadCommon;
    uint8_t* supplied = s->common.formatter ? s->common.formatter->suppliedValues : nullptr;
    const bool generated = cb && cb->columnFlags && (cb->columnFlags[b].flags & SQLU_COLUMN_OMITTABLE);
    // The same order as for an empty field: default first, then null, then rejection. Generated
    // columns go past the default.
    if (supplied && !generated) {
        supplied[b] = 0;
        return 0;
    }
    if (mayBeNull(cb, b)) {
        value->flags = uint16_t(value->flags | SQLZ_VALUE_NULL);
        return 0;
    }
    char row[delasc::kRowIdSize];
    delasc::rowId(cb, s->common.formatter, uint64_t(s->common.rowNumber), row);
    const uint16_t length = uint16_t(std::strlen(row));
    const char* t = row;
    // There is no field text to show here, so the row id is the only token.
    const int w = say(s, kTooFewFields, 1, &length, &t);
    return w < 0 ? w : kRejected;
}

}  // namespace

extern "C" int sqluicrr(const SQLD_TCB* table, sqlz_value* values, sqluDelState* s, int16_t) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceRead);
    // The field number starts at 0 because the scanner raises it before reading, which makes the
    // first field number 1.
    s->recordStarted = s->fieldNumber = s->recordEnded = 0;
    s->keptBufferInUse = 0;
    s->recordStart = s->bufferPos;
    // The end is tested before the row is counted, so repeated calls at the end leave the row
    // number alone.
    if (s->inputEnded) return kNoMoreRows;
    const sqlucacb* cb = s->common.loadCommon;
    const sqluFileTModOptions* m = delasc::mods(cb);
    // Raised before the scan so that messages written by the scanner already name this row.
    ++s->common.rowNumber;
    int result = 0;
    bool rejected = false;
    const int32_t firstTarget = s->mapCount > 0 ? s->reverseMap[0] : 0;
    // The first field is scanned even when no column is mapped, since only the scan shows whether
    // there is another record.
    keep(&result, scan(s, s->mapCount > 0 ? rulesOf(table, firstTarget, m) : ScanRules{}));
    // The input ended without a byte for this field, so there was no record and the row number is
    // taken back.
    if (s->inputEnded && s->outputPos == s->fieldBuffer) {
        --s->common.rowNumber;
        return kNoMoreRows;
    }
    for (int32_t i = 0; i < s->mapCount && result >= 0 && !rejected && !delasc::interrupted(cb); ++i) {
        const int32_t b = s->reverseMap[i];
        // The field of such a column is not scanned here; the scan for the next target or the
        // clearing of the record's rest passes over it.
        if (notRead(cb, b)) continue;
        // The rules matter only for a field still to be scanned (not for a
        // target past the record's end, which gets its missing value).
        if (s->fieldNumber < s->columnMap[i] && !s->recordEnded) {
            // Fields between two targets are scanned under the rules of the later one, each
            // overwriting the buffer. Example: with targets at fields 2 and 5, fields 3 and 4 are
            // read and dropped, and field 5 is converted.
            const ScanRules rules = rulesOf(table, b, m);
            while (s->fieldNumber < s->columnMap[i] && !s->recordEnded && result >= 0) keep(&result, scan(s, rules));
        }
        if (result < 0) break;
        int rc = 0;
        // Equal numbers mean the buffer holds this target's field. If field 5 is wanted and the
        // record ended after 3, the numbers differ and the value is missing.
        if (s->fieldNumber == s->columnMap[i]) rc = sqluiccf(s->fieldBuffer, b, b, table, &values[b], s);
        else rc = missingField(s, &values[b], b);
        // The rejection is kept apart from result so that the rest of the record is still scanned.
        // If it stopped here, the next call would start in the middle of this record.
        if (rc == kRejected) rejected = true;
        else keep(&result, rc);
    }
    // Fields past the last target are dropped; a doubled delimiter in one is no junk.
    const ScanRules dropped{!(m && m->noDoubleDel), false};
    while (!s->recordEnded && result >= 0) keep(&result, scan(s, dropped));
    // A rejection replaces warnings gathered on the way, such as 3125, but never a negative code.
    if (rejected && result >= 0 && result != kNoMoreRows) result = kRejected;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceRead, result);
    return result;
}

extern "C" int sqluicgr(sqluDelState* s) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTracePass);
    if (s->inputEnded) return 0;
    ++s->common.rowNumber;
    s->recordStarted = s->recordEnded = 0;
    // If strings cannot hold record delimiters, the first one ends the record and no other byte
    // matters. Otherwise strings must be followed, or a delimiter inside one would split the
    // record.
    const bool priority = delasc::stringsHoldRecordDelimiters(s->common.loadCommon);
    const char lf = char(s->codes.recordDelimiter), cr = char(s->codes.carriageReturn), blank = char(s->codes.blank);
    bool inString = false, fieldStart = true, dataEnded = false;
    int result = 0;
    while (s->buffer && !s->inputEnded) {
        const char c = char(*s->bufferPos);
        bool recordEnd = false;
        s->recordStarted = 1;
        if (!priority) {
            recordEnd = c == lf;
        } else if (inString) {
            if (c == s->stringDelimiter) inString = false, dataEnded = true;
        } else if (fieldStart && c == blank) {
            // Blanks at a field's start.
        } else if (c == s->columnDelimiter) {
            fieldStart = true, dataEnded = false;
        } else if (c == lf) {
            recordEnd = true;
        } else if (c == cr) {
            dataEnded = true, fieldStart = false;
        } else {
            // A string opens only at the first byte of a field that is not blank. A delimiter
            // later in the field is ordinary data.
            if (fieldStart && !dataEnded && c == s->stringDelimiter) inString = true;
            fieldStart = false;
        }
        // On to the next byte, and across buffers; a new input ends the record.
        const uint8_t* last = delasc::dataStart(s->buffer) + delasc::dataLength(s->buffer) - 1;
        // The last byte is worked out anew for each step because the call below can replace the
        // current buffer.
        if (s->bufferPos < last) {
            ++s->bufferPos;
        } else {
            uint8_t* lastByte = nullptr;
            int more = 0;
            sqluicgfNextBuffer(s, &lastByte, &result, &more);
            // No more bytes means the input ended or the next buffer belongs to another input;
            // either way this record is over.
            if (result < 0 || !more) break;
        }
        // Tested only after the step, so the position is already behind the record delimiter when
        // the next record is read.
        if (recordEnd) break;
    }
    // A call that found no byte has passed no record, so its count is undone.
    if (!s->recordStarted) --s->common.rowNumber;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTracePass, result);
    // Warnings met while changing buffers are not passed on; the caller sees 0 or a negative code.
    return result < 0 ? result : 0;
}

// Accepts null. The value areas and the current buffer are given back first because both are
// reached through the state, which is freed last.
extern "C" void sqluicrFree(sqluDelState* s) {
    if (!s) return;
    sqluFreeValueAreas(&s->common);
    if (s->buffer) (void)delasc::putBuffer(s->common.loadCommon, s->common.formatter, s->buffer);
    for (void* block : {static_cast<void*>(s->translate), static_cast<void*>(s->columnMap),
                        static_cast<void*>(s->reverseMap)})
        if (block) (void)sqlofmblkEx(block);
    (void)sqlofmblkEx(s);
}
