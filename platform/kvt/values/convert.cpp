// sqlrxciu and sqlrxcon2: a value into the type, length and code page of a
// target. Every pair goes through one of three paths: number to number,
// text to a number, date or time (the text readers), and anything to text
// (numbers, dates and times by their text forms, character and graphic data
// by code-page conversion and the target's length rules).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "datefields.h"
#include "kvtnumbers.h"
#include "numbervalue.h"
#include "packeddecimal.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::values {
namespace {

enum class Family { Numeric, Character, Graphic, Datetime, Other };

Family familyOf(uint16_t type) {
    if (isNumericType(type)) return Family::Numeric;
    switch (type) {
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_VARCHAR: return Family::Character;
    case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: return Family::Graphic;
    case SQLV_TYPE_DATE:
    case SQLV_TYPE_TIME:
    case SQLV_TYPE_TIMESTAMP: return Family::Datetime;
    default: return Family::Other;
    }
}

// Bytes of character or graphic data in a code page (0: taken as they are).
struct Text {
    const char* bytes;
    size_t length;
    uint32_t codepage;
    bool graphic;
};

// The code page of UTF-8, in which the texts of numbers, dates and times
// are written (their characters are ASCII, the same in every code page of
// the ASCII family).
constexpr uint32_t kTextCodePage = SQLNLS_CP_UTF8;

bool sameCodePage(uint32_t a, uint32_t b) {
    return a == 0 || b == 0 || sqlnlsGetEquivalentCP(a, 0) == sqlnlsGetEquivalentCP(b, 0);
}

// Whether character data of `codepage` has its digits, signs, points and
// blanks where ASCII has them: the ASCII family, EUC and UTF-8.
bool isAsciiFamily(uint32_t codepage) {
    if (codepage == 0) return true;
    SQLNLS_CP_PROPERTIES props{};
    sqlnlsgtds(codepage, &props);
    return props.cpClass == 0 || props.cpClass == 1 || props.cpClass == 3 || props.cpClass == 5;
}

// The double-byte blank that graphic data of `codepage` is padded with: the
// code page's own, else the UCS-2 blank.
void graphicBlank(uint32_t codepage, unsigned char* blank) {
    sqlvGetDBCSBlank(blank, codepage, 0);
    if (blank[0] == 0 && blank[1] == 0) blank[1] = 0x20;
}

// `text` without its trailing blanks (0x20, or the graphic blank).
Text withoutTrailingBlanks(Text text) {
    if (!text.graphic) {
        while (text.length > 0 && text.bytes[text.length - 1] == ' ') --text.length;
        return text;
    }
    unsigned char blank[2];
    graphicBlank(text.codepage, blank);
    text.length &= ~static_cast<size_t>(1);
    while (text.length >= 2 && static_cast<unsigned char>(text.bytes[text.length - 2]) == blank[0] &&
           static_cast<unsigned char>(text.bytes[text.length - 1]) == blank[1])
        text.length -= 2;
    return text;
}

// Converts `text` into `room` bytes at `out` in `codepage`; the bytes
// written into `written`. A substitution or a character cut at the end
// still counts as converted, as the loaders take them.
int convertText(const Text& text, uint32_t codepage, char* out, size_t room, size_t& written) {
    SQLO_CPCV_OUTPUT d{};
    d.target = out;
    d.room = room;
    d.option24 = d.option25 = d.option26 = 1;
    const char* source = text.bytes;
    const int rc = sqlocpcv(&source, text.length, text.codepage, codepage, 0, &d, nullptr);
    written = room - d.room;
    return rc == SQLO_CP_SUBSTITUTED || rc == SQLO_CP_PARTIAL_CHAR ? 0 : rc;
}

// Puts text into a character or graphic target: converted when the code
// pages differ, trailing blanks dropped when they find no room, a CHAR or
// GRAPHIC target padded up to its length, a varying target's length set.
int putText(Text text, sqlz_value& target) {
    const bool graphic = familyOf(target.type) == Family::Graphic;
    const bool fixed = target.type == SQLV_TYPE_CHAR || target.type == SQLV_TYPE_GRAPHIC;
    const size_t room = static_cast<size_t>(target.length) & (graphic ? ~static_cast<size_t>(1) : ~size_t{0});
    char* out = static_cast<char*>(target.data);
    size_t written = 0;
    if (text.length > room) text = withoutTrailingBlanks(text);
    if (sameCodePage(text.codepage, target.codepage) && text.graphic == graphic) {
        if (text.length > room) return SQLR_STRING_TRUNCATED;
        if (text.length > 0) std::memmove(out, text.bytes, text.length);  // an empty value may have no address
        written = text.length;
    } else {
        if (text.codepage == 0 || target.codepage == 0) return SQLR_NOT_CONVERTIBLE;  // no code page to convert by
        int rc = convertText(text, target.codepage, out, room, written);
        // Blanks are data of a varying value, dropped only when they find no room.
        if (rc == SQLO_CP_TRUNCATED) rc = convertText(withoutTrailingBlanks(text), target.codepage, out, room, written);
        if (rc != 0) return rc;
    }
    if (graphic && written % 2 != 0) return SQLR_NOT_CONVERTIBLE;
    if (fixed && written < room) {
        if (!graphic) {
            std::memset(out + written, ' ', room - written);
        } else if (sqlnlsGraphicBlankPad(out, written / 2, room / 2, target.codepage) != 0) {
            unsigned char blank[2];
            graphicBlank(target.codepage, blank);
            for (size_t i = written; i < room; i += 2) std::memcpy(out + i, blank, 2);
        }
    }
    if (!fixed) target.length = static_cast<int16_t>(written);
    return 0;
}

// The text of a character or graphic value in ASCII, for the readers of
// numbers, dates and times: as it stands in a code page of the ASCII
// family, else converted into `buffer`. A text that does not convert whole
// is not one of theirs: `invalid` is the code.
int readableText(const sqlz_value& value, char* buffer, size_t room, int invalid, std::string_view& out) {
    const Text text{static_cast<const char*>(value.data), static_cast<size_t>(value.length), value.codepage,
                    familyOf(value.type) == Family::Graphic};
    if (!text.graphic && isAsciiFamily(text.codepage)) {
        out = std::string_view(text.bytes, text.length);
        return 0;
    }
    if (text.codepage == 0) return SQLR_NOT_CONVERTIBLE;
    size_t written = 0;
    const int rc = convertText(text, kTextCodePage, buffer, room, written);
    if (rc == SQLO_CP_TRUNCATED) return invalid;
    if (rc != 0) return rc;
    out = std::string_view(buffer, written);
    return 0;
}

// Text into a number of the target's type, by the landed readers.
int numberOfText(std::string_view text, sqlz_value& target) {
    const auto length = static_cast<uint32_t>(text.size());
    switch (target.type) {
    case SQLV_TYPE_SMALLINT:
    case SQLV_TYPE_INTEGER:
    case SQLV_TYPE_BIGINT: {
        int64_t read = 0;
        if (int rc = sqlrxa2ll(text.data(), length, &read)) return rc;
        int64_t integer = read;
        sqlz_value source{SQLV_TYPE_BIGINT, 8, 0, 0, &integer};
        return sqlvcnum(&source, &target);
    }
    case SQLV_TYPE_DECIMAL: {
        uint8_t packed[SQLR_MAX_DECIMAL_BYTES];
        int32_t precision = 0, scale = 0;
        if (int rc = sqlrxa2d(text.data(), length, packed, &precision, &scale)) return rc;
        return sqlvpdc2dec(packed, precision, scale, static_cast<uint8_t*>(target.data), precisionOf(target.length),
                           scaleOf(target.length));
    }
    default: return sqlrxa2f(text.data(), length, target.data, static_cast<uint32_t>(floatWidth(target)));
    }
}

int datetimeOfText(std::string_view text, sqlz_value& target) {
    const auto length = static_cast<uint32_t>(text.size());
    auto* bytes = static_cast<uint8_t*>(target.data);
    switch (target.type) {
    case SQLV_TYPE_DATE: return sqlvdate(text.data(), length, bytes, nullptr);
    case SQLV_TYPE_TIME: return sqlvtime(text.data(), length, bytes);
    default: return sqlvstmp(text.data(), length, bytes);
    }
}

int invalidTextCode(uint16_t type) {
    switch (type) {
    case SQLV_TYPE_DATE: return SQLV_DATE_NOT_VALID;
    case SQLV_TYPE_TIME: return SQLV_TIME_NOT_VALID;
    case SQLV_TYPE_TIMESTAMP: return SQLV_TIMESTAMP_NOT_VALID;
    default: return SQLR_NOT_A_NUMBER;
    }
}

// The text form of a number, date or time, in ASCII.
int textOfValue(const sqlz_value& value, char* text, size_t& length) {
    if (familyOf(value.type) == Family::Numeric) {
        Number number;
        if (int rc = loadNumber(value, number)) return rc;
        length = static_cast<size_t>(textOfNumber(number, text));
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(value.data);
    const int rc = value.type == SQLV_TYPE_DATE ? sqlvdate2char(bytes, SQLV_FORM_ENGINE, text)
                   : value.type == SQLV_TYPE_TIME ? sqlvtime2char(bytes, SQLV_FORM_ENGINE, text)
                                                  : sqlvstmp2char(bytes, SQLV_FORM_ENGINE, text);
    length = rc == 0 ? std::strlen(text) : 0;
    return rc;
}

// DATE into TIMESTAMP (midnight), TIMESTAMP into DATE or TIME, one type into
// itself; bytes that are no date or time are refused, as every reader of
// stored values refuses them.
int datetimeOfDatetime(const sqlz_value& value, sqlz_value& target) {
    const auto* from = static_cast<const uint8_t*>(value.data);
    auto* to = static_cast<uint8_t*>(target.data);
    switch (value.type) {
    case SQLV_TYPE_DATE: {
        if (target.type == SQLV_TYPE_TIME) return SQLR_NOT_CONVERTIBLE;
        const std::optional<DateFields> d = unpackDate(from);
        if (!d) return SQLV_DATE_NOT_VALID;
        if (target.type == SQLV_TYPE_DATE) packDate(*d, to);
        else packTimestamp({*d, {0, 0, 0}, 0}, to);
        return 0;
    }
    case SQLV_TYPE_TIME: {
        if (target.type != SQLV_TYPE_TIME) return SQLR_NOT_CONVERTIBLE;  // no date to put it on
        const std::optional<TimeFields> t = unpackTime(from);
        if (!t) return SQLV_TIME_NOT_VALID;
        packTime(*t, to);
        return 0;
    }
    default: {
        const std::optional<TimestampFields> s = unpackTimestamp(from);
        if (!s) return SQLV_TIMESTAMP_NOT_VALID;
        if (target.type == SQLV_TYPE_DATE) packDate(s->date, to);
        else if (target.type == SQLV_TYPE_TIME) packTime(s->time, to);
        else packTimestamp(*s, to);
        return 0;
    }
    }
}

// Room for the ASCII form of a number, date or time that another code page
// holds; a longer text is none of them.
constexpr size_t kReadableRoom = 256;

int convert(const sqlz_value& value, sqlz_value& target) {
    if (value.flags & SQLZ_VALUE_NULL) {
        const uint16_t carried = SQLZ_VALUE_NULL | SQLZ_VALUE_INDICATOR_BITS;
        target.flags = static_cast<uint16_t>((target.flags & ~carried) | (value.flags & carried));
        return 0;
    }
    if (!lengthCoversType(value) || !lengthCoversType(target)) return SQLO_CALL_FAILED;
    const Family from = familyOf(value.type), to = familyOf(target.type);
    if (from == Family::Other || to == Family::Other) return SQLR_NOT_CONVERTIBLE;
    if (from == Family::Numeric && to == Family::Numeric) return sqlvcnum(&value, &target);
    if (from == Family::Datetime && to == Family::Datetime) return datetimeOfDatetime(value, target);
    if (from == Family::Character || from == Family::Graphic) {
        if (to == Family::Character || to == Family::Graphic)
            return putText({static_cast<const char*>(value.data), static_cast<size_t>(value.length), value.codepage,
                            from == Family::Graphic},
                           target);
        char buffer[kReadableRoom];
        std::string_view text;
        if (int rc = readableText(value, buffer, sizeof buffer, invalidTextCode(target.type), text)) return rc;
        return to == Family::Numeric ? numberOfText(text, target) : datetimeOfText(text, target);
    }
    if (to == Family::Character || to == Family::Graphic) {
        char text[std::max<size_t>(kNumberTextSize, SQLV_TIMESTAMP_TEXT_SIZE)];
        size_t length = 0;
        if (int rc = textOfValue(value, text, length)) return rc;
        // ASCII text stands as it is in a character target of the ASCII family.
        const bool ascii = to == Family::Character && isAsciiFamily(target.codepage);
        return putText({text, length, ascii ? target.codepage : kTextCodePage, false}, target);
    }
    return SQLR_NOT_CONVERTIBLE;  // numbers and dates do not convert into each other
}

}  // namespace
}  // namespace kvt::values

extern "C" int sqlrxciu(const SQLRXNLS*, const sqlz_value* value, sqlz_value* target) {
    return kvt::values::convert(*value, *target);
}

extern "C" int sqlrxcon2(const SQLRXNLS*, const sqlz_value* source, sqlz_value* target) {
    return kvt::values::convert(*source, *target);
}
