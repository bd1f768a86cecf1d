// The delimited field conversion: one field's text, as the scanner left it
// in the field buffer, into its target column's value by the column's type,
// and what becomes of the row when it does not fit: a null value with a
// warning, a cut value with a warning, or the row rejected.
#include <algorithm>
#include <cstring>
#include <string>

#include "fieldvalues.h"
#include "kvtnumbers.h"
#include "rowid.h"
#include "sqldz.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlt.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqluitext.h"

namespace {

// Turns the text of one scanned field into a column value. The entry point at the end builds a
// Conversion, sends empty text to its own path and the rest through a switch on the column type to
// one converter. Converters seldom return an outcome: they write the value area and note failure,
// warning or rejection in the Conversion. The entry point then settles the null flag, the return
// code and the messages from those notes, so a new converter must report through the same fields.
constexpr uint32_t kTraceConvert = (uint32_t(SQLU_COMPONENT) << 16) | 1932;
constexpr char kRoutine[] = "SQLUICCF";
// 3108 is what the record reader compares with to drop the row. The message that tells the user
// why carries another code.
constexpr int32_t kRejected = 3108, kEmptyNotNull = 3116, kUnknownType = -2003;
// 3411, 3415, 3133 and 3511 are first codes of pairs handed to fail(), so the number after each
// one is taken too. 3125 is a plain warning and goes through warn().
constexpr int32_t kJunk = 3114, kCut = 3125, kOddGraphic = 3411, kCpFailed = 3415, kDataLink = 3133,
                  kLobNotFound = 3511;
// Caps an inline long value, and stands in as the LOB maximum when the table has no LOB column
// descriptions.
constexpr size_t kLongRoom = 32700;
constexpr size_t kNumberLimit = 51;

// One field's conversion: the state, the value and what happened to it.
struct Conversion {
    sqluDelState* s;
    sqlz_value* v;
    const SQLD_TCB* table;
    // A reference into table->columns, not a copy: lobFile() subtracts the array's start from its
    // address to get the column's index back.
    const SQLD_COLUMN& column;
    uint32_t lobMaximum;
    // Indexes the formatter's suppliedValues, while the column's own index picks its description
    // and flags. The record reader passes the same number for both.
    int32_t position;
    uint8_t* start;
    delasc::ConvertFlags flags;
    const sqluFileTModOptions* mods;
    const sqluCodePageBlock* pages;
    // A negative code here is more than a bad value: it outranks the row's rejection and ends the
    // reading of the record.
    int32_t result = 0;
    int32_t message = 0;  // written at the end
    bool nulled = false;  // a failure made the value null
    bool failed = false;  // the value failed: the row is rejected unless nullable
    bool reject = false;  // the row is rejected whatever the column

    // A generated column is treated like a nullable one: its failed value ends as a null and the
    // row stays.
    bool nullableOrGenerated() const { return flags.nullable || flags.generated; }
    // A failure with its pair: the first code nulls the value, the second rejects the row.
    void fail(int32_t nullableCode) {
        failed = true;
        // Example: fail(3415) on a nullable column gives a null with 3415, on a NOT NULL column a
        // rejected row with 3416. Either code replaces an earlier warning.
        if (nullableOrGenerated()) nulled = true, message = nullableCode;
        else message = nullableCode + 1;
    }
    // Only the first code is kept, so a cut value cannot hide a failure noted before it.
    void warn(int32_t code) {
        if (message == 0) message = code;
    }
    uint32_t databaseCodePage() const { return pages ? pages->databaseCodePage : 0; }
};

// Row id, field number and (but for 3133 and 3134) at most 30 bytes of the text.
int writeMessage(const Conversion& c, int32_t code) {
    const sqluDelState* s = c.s;
    char row[delasc::kRowIdSize];
    delasc::rowId(s->common.loadCommon, s->common.formatter, uint64_t(s->common.rowNumber), row);
    const std::string field = std::to_string(s->fieldNumber);
    const bool withText = code != 3133 && code != 3134;
    // The text token is passed by length, so it needs no terminator. A field end before the start
    // counts as an empty text.
    const size_t textLength = std::min<size_t>(size_t(std::max<ptrdiff_t>(s->fieldEnd - c.start, 0)),
                                               delasc::kTokenBytes);
    const char* tokens[] = {row, field.c_str(), reinterpret_cast<const char*>(c.start)};
    const uint16_t lengths[] = {uint16_t(std::strlen(row)), uint16_t(field.size()), uint16_t(textLength)};
    // With row warnings switched off a positive code is dropped and 0 returned, just as if it had
    // been written. Negative codes go on to the message file.
    if (code > 0 && !delasc::rowWarnings(s->common.loadCommon)) return 0;
    return sqlulumw(s->common.loadCommon, code, withText ? 3 : 2, lengths, tokens, kRoutine, s->common.sqlca, 1);
}

void convertNumber(Conversion& c) {
    const size_t length = size_t(c.s->fieldEnd - c.start);
    // The limit is tested before the copy: 50 bytes still fit, 51 are refused as an invalid
    // number.
    if (length >= kNumberLimit) return c.fail(delasc::invalidNumberCode(c.column.type));
    // Room for the class's appended characters and IMPLIEDDECIMAL's zeros.
    char text[kNumberLimit + 8 + 256];
    // The work is done on a local copy because adaptClass may extend the text, while
    // writeMessage() still needs the field as it was read.
    std::memcpy(text, c.start, length);
    text[length] = '\0';
    const sqluTextCodes& k = c.s->codes;
    // A decimal point chosen by the user comes first; when it is 0 the period of the input's code
    // values is used.
    const sqluNumericChars chars{c.s->decimalPoint ? c.s->decimalPoint : char(k.period),
                                 char(k.plus),
                                 char(k.minus),
                                 {char(k.upperE), char(k.lowerE)},
                                 char(k.period),
                                 k.zero,
                                 k.nine,
                                 c.s->translate};
    int32_t cls = sqluClassifyNumericText(text, &chars);
    if (cls > 0) cls = delasc::adaptClass(text, cls, c.column, c.mods->impliedDecimal != 0);
    // Classifying, adapting and storing can each refuse the number, and all three refusals end in
    // the one failure below.
    if (cls > 0 && delasc::storeNumber(text, cls, c.column, c.mods->fastParse != 0, c.v)) return;
    c.fail(delasc::invalidNumberCode(c.column.type));
}

// The field's data: without its enclosing string delimiters unless NOCHARDEL.
void dataOf(const Conversion& c, const char** data, size_t* length) {
    const char* text = reinterpret_cast<const char*>(c.start);
    size_t n = size_t(c.s->outputPos - c.start);
    // Example: a field of four bytes, "ab", gives the two bytes ab. A field of just two delimiters
    // gives length 0, and a single delimiter is left as data because it has no partner. Doubled
    // delimiters inside were already reduced to one by the scanner.
    if (!c.mods->noCharDel && n >= 2 && text[0] == c.s->stringDelimiter && text[n - 1] == c.s->stringDelimiter) {
        ++text;
        n -= 2;
    }
    *data = text;
    *length = n;
}

// The outcome of a copy: a cut value is kept with 3125; a failed conversion
// is reported and the value fails (3415 or 3416). True when the value stands.
bool settle(Conversion& c, const delasc::CopyResult& r, uint32_t from, uint32_t to, size_t room, const char* data,
            size_t length) {
    if (r.outcome == 0) return true;
    if (r.outcome == SQLO_CP_TRUNCATED) {
        c.warn(kCut);
        return true;
    }
    const int rc = sqluCpcvError(from, to, room, data, length, c.s->common.loadCommon, kRoutine, r.outcome,
                                 c.s->common.sqlca);
    // Codes -332 and -334 spoil only this value, so the load can go on. Other negative codes
    // become the field's result and stop the record.
    if (rc < 0 && rc != -332 && rc != -334) c.result = rc;
    c.fail(kCpFailed);
    return false;
}

// Character data into an area of `room` bytes (blank-padded when `pad`): the length.
size_t copyCharacter(Conversion& c, char* area, size_t room, bool pad) {
    // The source code page is the one stored in the value when the reader was built: the input's
    // for text, 0 for binary columns.
    const char* data = nullptr;
    size_t length = 0;
    dataOf(c, &data, &length);
    const uint32_t db = c.databaseCodePage();
    const delasc::CopyResult r = delasc::copyConverted(data, length, c.v->codepage, db, area, room);
    // A failed copy also returns 0, so a caller that must tell it from an empty string has to look
    // at c.failed.
    if (!settle(c, r, c.v->codepage, db, room, data, length)) return 0;
    // Example: ab in a CHAR(5) column gets three blanks. Without them, bytes of an earlier row
    // could remain in the area.
    if (pad && r.length < room) std::memset(area + r.length, ' ', room - r.length);
    return r.length;
}

// Graphic data into an area of `room` bytes: the length in bytes.
size_t copyGraphic(Conversion& c, char* area, size_t room) {
    const char* data = nullptr;
    size_t length = 0;
    dataOf(c, &data, &length);
    const uint32_t target = c.pages ? c.pages->databaseDoubleByte : 0;
    const uint32_t inputGraphic = c.pages ? c.pages->inputGraphic : 0;
    const uint32_t source = c.mods->useGraphicCodePage ? inputGraphic : c.pages ? c.pages->inputCodePage : 0;
    // Bytes are taken unconverted when the value has no code page or when input and database share
    // the graphic page. Pages 1200 and 13488 go through the conversion even when both sides are
    // equal.
    const bool plainCopy = c.v->codepage == 0 || (inputGraphic == target && target != 1200 && target != 13488);
    if (plainCopy) {
        // Each graphic character takes two bytes, so a text of five bytes fails the value instead
        // of losing half a character.
        if (length % 2) return c.fail(kOddGraphic), 0;
        size_t n = length;
        if (n > room) {
            // For a GRAPHIC column an odd room is rounded down, so that the cut falls between
            // characters: a room of 7 keeps 6 bytes.
            n = room - (c.column.type == SQLV_TYPE_GRAPHIC ? room % 2 : 0);
            c.warn(kCut);
        }
        std::memcpy(area, data, n);
        return n;
    }
    const delasc::CopyResult r = delasc::copyConverted(data, length, source, target, area, room);
    if (!settle(c, r, source, target, room, data, length)) return 0;
    // The length is tested again here because it is the converted text, not the input, that must
    // consist of whole characters.
    if (r.length % 2) return c.fail(kOddGraphic), 0;
    return r.length;
}

// Kind 1 is a date, 2 a time and 3 a timestamp. A format given by the user takes over completely;
// without one the text itself is copied.
void convertDateTime(Conversion& c, int32_t kind) {
    char* area = static_cast<char*>(c.v->data);
    const sqluDateTimeFormat* format = kind == 1 ? &c.mods->dateFormat : kind == 2 ? &c.mods->timeFormat
                                                                                   : &c.mods->timestampFormat;
    if (format->elementCount > 0) {
        const char* data = nullptr;
        size_t length = 0;
        dataOf(c, &data, &length);
        const uint32_t input = c.pages ? c.pages->inputCodePage : 0;
        const int32_t rc = sqluConvertDateTime(area, data, data + length, format, char(c.s->codes.blank),
                                               c.databaseCodePage(), input, kind);
        // The converter's code is the row's message; the row is rejected.
        if (rc != 0) c.reject = true, c.message = rc;
        return;
    }
    // A date of eight digits is tried first and written straight into the area. Other text is
    // copied, padded with blanks to 10, 8 or 26 bytes by kind.
    if (kind == 1 && delasc::eightDigitDate(reinterpret_cast<const char*>(c.start), size_t(c.s->fieldEnd - c.start),
                                            c.s->codes.zero, area))
        return;
    (void)copyCharacter(c, area, kind == 1 ? 10 : kind == 2 ? 8 : 26, true);
}

// A LOB value in a file the field names: null for a null location, 3511
// or 3512 when the file is not found.
void lobFile(Conversion& c, void* header) {
    const char* data = nullptr;
    size_t length = 0;
    dataOf(c, &data, &length);
    const delasc::LobFileResult r =
        delasc::locateLobFile(c.s->common.loadCommon, const_cast<char*>(data), length, header, c.column.type,
                              c.lobMaximum, c.position, int32_t(&c.column - c.table->columns), &c.s->lobFirstPath,
                              c.s->common.sqlca, kRoutine);
    switch (r.outcome) {
        // The value's length is that of the file name, not of the LOB in the file.
        case delasc::LobFile::Located: c.v->length = r.nameLength; return;
        case delasc::LobFile::NullLocation:
            if (c.nullableOrGenerated()) c.nulled = true;
            else c.message = kEmptyNotNull, c.reject = true;
            return;
        case delasc::LobFile::NotFound: return c.fail(kLobNotFound);
        // A hard failure goes to result without touching the null marks, so it is returned even
        // for a nullable column.
        case delasc::LobFile::Failed: c.result = r.code; return;
    }
}

void convertLob(Conversion& c) {
    void* header = c.v->data;
    // The header prepared for the value decides the way: unless it is inline, the field's text is
    // taken as a file name.
    if (!delasc::lobIsInline(header)) return lobFile(c, header);
    size_t room = 0;
    char* area = delasc::lobInlineData(header, &room);
    const uint16_t t = c.column.type;
    // Example: a CLOB declared with 1000000 bytes is still limited to 32700 here, and the inline
    // area may lower that further. A LONG VARGRAPHIC length counts characters and is doubled, so
    // 100 allows 200 bytes.
    const size_t maximum = t == SQLV_TYPE_LONG_VARCHAR ? kLongRoom : std::min<size_t>(c.lobMaximum, kLongRoom);
    room = std::min(room, t == SQLV_TYPE_LONG_VARGRAPHIC ? std::min<size_t>(size_t(c.column.length) * 2, kLongRoom)
                                                         : maximum);
    const bool graphic = t == SQLV_TYPE_LONG_VARGRAPHIC || t == SQLV_TYPE_DBCLOB;
    const size_t n = graphic ? copyGraphic(c, area, room) : copyCharacter(c, area, room, false);
    // The length is set only for a value that stands; after a failure the header keeps what it
    // had.
    if (!c.failed) delasc::setLobLength(header, n);
}

void convertDataLink(Conversion& c) {
    const char* data = nullptr;
    size_t length = 0;
    dataOf(c, &data, &length);
    int16_t valueLength = int16_t(std::max<size_t>(length, 0));
    // valueLength goes in as the length of the text and is read again after the call as the length
    // of the stored value.
    const int rc = sqldziurl_load_bindin(data, &valueLength, c.v->data, c.s->stringDelimiter, c.s->dlDelimiter, 0,
                                         c.s->dlDefaults, '1');
    if (rc != 0) return c.fail(kDataLink);
    c.v->length = valueLength;
}

void convertByType(Conversion& c) {
    switch (c.column.type) {
        case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_BIGINT: case SQLV_TYPE_DECIMAL:
        case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL:
            return convertNumber(c);
        case SQLV_TYPE_CHAR:
            (void)copyCharacter(c, static_cast<char*>(c.v->data), size_t(std::max<int16_t>(c.column.length, 0)), true);
            return;
        case SQLV_TYPE_VARCHAR: {
            const size_t n = copyCharacter(c, static_cast<char*>(c.v->data),
                                           size_t(std::max<int16_t>(c.column.length, 0)), false);
            // After a failed copy this stores length 0, and the null flag or the rejection then
            // decides what becomes of the value.
            c.v->length = int16_t(n);
            return;
        }
        case SQLV_TYPE_GRAPHIC: {
            const size_t room = size_t(std::max<int16_t>(c.column.length, 0));
            char* area = static_cast<char*>(c.v->data);
            const size_t n = copyGraphic(c, area, room);
            // The pad routine counts characters, hence the halves: 6 bytes in a room of 10 means 3
            // characters of 5. A failed value is not padded.
            if (!c.failed && n < room)
                (void)sqlnlsGraphicBlankPad(area, n / 2, room / 2, c.pages ? c.pages->databaseDoubleByte : 0);
            return;
        }
        case SQLV_TYPE_VARGRAPHIC: {
            const size_t n = copyGraphic(c, static_cast<char*>(c.v->data), size_t(std::max<int16_t>(c.column.length, 0)));
            c.v->length = int16_t(n);
            return;
        }
        case SQLV_TYPE_DATE: return convertDateTime(c, 1);
        case SQLV_TYPE_TIME: return convertDateTime(c, 2);
        case SQLV_TYPE_TIMESTAMP: return convertDateTime(c, 3);
        case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_LONG_VARGRAPHIC:
        case SQLV_TYPE_DBCLOB:
            return convertLob(c);
        case SQLV_TYPE_DATALINK: return convertDataLink(c);
        default:
            // The negative code is returned whatever the column, but the message is written only
            // for a column that can take no null.
            c.result = kUnknownType;
            if (!c.nullableOrGenerated()) c.message = kUnknownType;
            return;
    }
}

// An empty field: the column's default, a null, or 3116 and the row rejected.
int emptyField(Conversion& c) {
    uint8_t* supplied = c.s->common.formatter ? c.s->common.formatter->suppliedValues : nullptr;
    // The default is tried before the null, so an empty field in a nullable column takes the
    // default when the formatter tracks supplied values. Generated columns skip this step.
    if (supplied && !c.flags.generated) {
        supplied[c.position] = 0;
        // The value block serves row after row, so a null left by an earlier row has to be
        // cleared.
        c.v->flags = uint16_t(c.v->flags & ~SQLZ_VALUE_NULL);
        return 0;
    }
    if (c.nullableOrGenerated()) {
        c.v->flags = uint16_t(c.v->flags | SQLZ_VALUE_NULL);
        return 0;
    }
    const int w = writeMessage(c, kEmptyNotNull);
    // A message that could not be written outranks the rejection, since its negative code must
    // stop the load.
    return w < 0 ? w : kRejected;
}

}  // namespace

extern "C" int sqluiccf(uint8_t* fieldStart, int32_t position, int32_t column, const SQLD_TCB* table,
                        sqlz_value* value, sqluDelState* state) {
    if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(kTraceConvert);
    sqlucacb* cb = state->common.loadCommon;
    // Stands in when no modifiers were given, so the converters can read c.mods without testing
    // for null.
    static const sqluFileTModOptions kNoModifiers{};
    Conversion c{state,
                 value,
                 table,
                 table->columns[column],
                 table->lobColumns ? table->lobColumns[column].maxLength : uint32_t(kLongRoom),
                 position,
                 fieldStart,
                 delasc::flagsOf(cb, column),
                 cb && cb->fileTypeMods ? cb->fileTypeMods : &kNoModifiers,
                 cb ? cb->codePages : nullptr};
    int rc = 0;
    // Emptiness is judged on the raw text. A field holding only a pair of delimiters is not empty:
    // it is converted and gives a string of length 0.
    if (state->outputPos == fieldStart) {
        rc = emptyField(c);
    } else {
        convertByType(c);
        // Finishing: the null flag, the rejection, a field whose text ran on, the message.
        if (c.nullableOrGenerated()) {
            // The flag is set or cleared on each conversion, because the value still carries the
            // previous row's flag.
            value->flags = uint16_t(c.nulled ? value->flags | SQLZ_VALUE_NULL : value->flags & ~SQLZ_VALUE_NULL);
        }
        rc = c.result;
        // A failure rejects the row only where no null can replace the value, while reject does so
        // for any column. A negative result is left as it is.
        if (((c.failed && !c.nullableOrGenerated()) || c.reject) && rc >= 0) rc = kRejected;
        if (state->outputPos != state->fieldEnd && rc >= 0) {
            if (rc == 0) rc = kJunk;
            const int w = writeMessage(c, kJunk);
            if (w < 0) rc = w;
        }
        if (c.message != 0) {
            // Example: a cut value with nothing else wrong returns 3125. For a rejected row rc is
            // already 3108, so the message is written but does not replace the code.
            if (rc == 0 && c.message > 0 && c.message != kRejected) rc = c.message;
            const int w = writeMessage(c, c.message);
            if (w < 0) rc = w;
        }
    }
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceConvert, rc);
    return rc;
}
