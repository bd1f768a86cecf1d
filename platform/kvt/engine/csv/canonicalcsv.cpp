/*
 * Turns lines of text into typed column values and typed values back into text, with one accepted
 * spelling for each number. On the way in, readCanonicalCsv cuts the text at each LF, splitFields
 * cuts a line into fields, and readField checks each field against its column and hands it to a
 * converter for the type. On the way out, writeCanonicalField and writeCanonicalLongField produce
 * single fields, and the caller adds the commas and line ends. No state is kept between calls;
 * failures come back as false, on the reading side with a reason in words.
 */
#include "canonicalcsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "kvtnumbers.h"
#include "sqlocp.h"
#include "sqlr.h"
#include "sqlv.h"

namespace kvt::tools {

namespace {

// Whether the text stood in quotes has to outlive the split: "" and nothing at all both give empty
// text, but the first is an empty string and the second a null.
struct Field {
    bool quoted = false;
    std::string text;
};

// The fields of one line; false with `why` for a quote out of place.
bool splitFields(std::string_view line, std::vector<Field>& fields, std::string& why) {
    fields.clear();
    size_t at = 0;
    // Each pass takes one field, so even an empty line yields one. After a comma the loop runs
    // again even at the end of the line: a, gives two fields, the second empty and unquoted.
    while (true) {
        Field f;
        if (at < line.size() && line[at] == '"') {
            f.quoted = true;
            for (++at;; ++at) {
                if (at >= line.size()) return why = "a quoted field does not end", false;
                if (line[at] != '"') {
                    f.text += line[at];
                    continue;
                }
                // Two quotes in a row stand for one. The step here moves to the second quote and
                // the loop's own step passes it, so "a""b" gives a"b.
                if (at + 1 < line.size() && line[at + 1] == '"') {
                    f.text += '"';
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
            if (at < line.size() && line[at] != ',') return why = "a quoted field is followed by more than a comma", false;
        } else {
            // Without a further comma find answers npos, and min turns that into the line's
            // length, so the last field ends with the line.
            const size_t end = std::min(line.find(',', at), line.size());
            f.text = std::string(line.substr(at, end - at));
            if (f.text.find('"') != std::string::npos) return why = "a quote inside a field that is not quoted", false;
            at = end;
        }
        fields.push_back(std::move(f));
        if (at >= line.size()) return true;
        ++at;  // the comma
    }
}

// Empty input is refused here, which is how the callers refuse a lone '-' or a missing whole part.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 0 | -?[1-9][0-9]*
bool canonicalInteger(std::string_view s) {
    // The sign is taken off first so that the rule on leading zeros sees digits alone: 0 and -12
    // pass, while 007, -0, +5 and a bare '-' do not.
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    return allDigits(s) && (s.size() == 1 || s[0] != '0') && !(negative && s == "0");
}

// Digits at the places of 'd' in the pattern, its other characters as they stand.
bool shaped(std::string_view s, std::string_view pattern) {
    // Equal lengths come first because the loop indexes both strings with one counter. Only the
    // layout is tested: 2001-99-99 has the right shape and is left to the date routine to judge.
    if (s.size() != pattern.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (pattern[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != pattern[i]) return false;
    return true;
}

template <class T>
bool canonicalFloat(const std::string& text, std::string& bytes) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads inf and nan, which isfinite turns away, and it stops quietly at the
    // first character it can't use, so the end has to be compared as well.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    char again[64];
    const auto r = std::to_chars(again, again + sizeof again, v);
    if (std::string_view(again, size_t(r.ptr - again)) != text) return false;
    bytes.assign(reinterpret_cast<const char*>(&v), sizeof v);
    return true;
}

// Success needs the whole input consumed, so a rest in `left` counts as failure. On failure `out`
// may still be the oversized buffer; use it only after true.
bool convertText(const std::string& text, uint32_t from, uint32_t to, std::string& out) {
    // Four bytes for each input byte is more than either direction needs: an ASCII byte becomes
    // two in UTF-16, and a UTF-16 unit of two bytes becomes at most three in UTF-8.
    out.assign(text.size() * 4 + 4, '\0');
    SQLO_CPCV_OUTPUT o{};
    o.target = out.data();
    o.room = out.size();
    o.option24 = o.option25 = o.option26 = 1;
    const char* source = text.data();
    uint32_t left = 0;
    if (sqlocpcv(&source, text.size(), from, to, 0, &o, &left) != 0 || left) return false;
    // The room left after the call is subtracted from the full size, which cuts the buffer to the
    // bytes written.
    out.resize(out.size() - o.room);
    return true;
}

// Reads into 64 bits first and then narrows, so that 40000 for a SMALLINT meets the range test
// instead of wrapping. A number beyond 64 bits already fails in from_chars.
bool integerValue(const std::string& t, uint16_t type, std::string& bytes) {
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (!canonicalInteger(t) || ec != std::errc() || end != t.data() + t.size()) return false;
    if (type == SQLV_TYPE_SMALLINT) {
        if (n < INT16_MIN || n > INT16_MAX) return false;
        const int16_t v = int16_t(n);
        bytes.assign(reinterpret_cast<const char*>(&v), 2);
    } else if (type == SQLV_TYPE_INTEGER) {
        if (n < INT32_MIN || n > INT32_MAX) return false;
        const int32_t v = int32_t(n);
        bytes.assign(reinterpret_cast<const char*>(&v), 4);
    } else {
        bytes.assign(reinterpret_cast<const char*>(&n), 8);
    }
    return true;
}

// -?(0|[1-9]d*)(.d{scale}), at most precision - scale whole digits, no -0.
bool decimalValue(const std::string& t, int precision, int scale, CsvValue& v) {
    std::string_view s = t;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    const size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    if (!allDigits(whole) || (whole.size() > 1 && whole[0] == '0')) return false;
    // With scale 0 even a trailing point is refused; otherwise the fraction must have exactly the
    // scale's digits. For scale 2, 1.50 passes and 1.5 does not.
    if (scale == 0 ? point != std::string_view::npos : (fraction.size() != size_t(scale) || !allDigits(fraction)))
        return false;
    // A single 0 is let through because a column whose precision equals its scale has no whole
    // digits, yet its values are still spelled 0.45.
    if (whole.size() > size_t(precision - scale) && !(whole == "0")) return false;
    if (negative && s.find_first_not_of("0.") == std::string_view::npos) return false;
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES];
    int32_t p = 0, sc = 0;
    if (sqlrxa2d(t.data(), uint32_t(t.size()), packed, &p, &sc)) return false;
    v.length = int16_t((sc << 8) | p);
    v.bytes.assign(reinterpret_cast<const char*>(packed), size_t(sqlzPackedLength(p)));
    return true;
}

// One field into the column's value; false with `why`.
bool readField(const Field& f, const SQLD_COLUMN& c, CsvValue& v, std::string& why) {
    v = CsvValue{};
    v.type = c.type;
    const bool character = c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_GRAPHIC ||
                           c.type == SQLV_TYPE_VARGRAPHIC;
    // Null is settled before the rule on quotes, which would otherwise refuse the bare empty field
    // of a character column.
    if (!f.quoted && f.text.empty()) {
        if (!(c.flags & SQLD_COLUMN_NULLABLE)) return why = "a null for a column that is not nullable", false;
        v.null = true;
        return true;
    }
    // Quotes must match the type both ways: "5" is refused for an INTEGER, and a bare abc for a
    // VARCHAR.
    if (character != f.quoted) return why = character ? "character data without quotes" : "a quoted value of a column that is no text", false;
    bool sound = true;
    switch (c.type) {
        case SQLV_TYPE_SMALLINT:
        case SQLV_TYPE_INTEGER:
        case SQLV_TYPE_BIGINT: sound = integerValue(f.text, c.type, v.bytes); break;
        // The length of a DECIMAL column packs two numbers, the scale in the high byte and the
        // precision in the low one: 0x0205 is precision 5 and scale 2.
        case SQLV_TYPE_DECIMAL: sound = decimalValue(f.text, c.length & 0xFF, (c.length >> 8) & 0xFF, v); break;
        case SQLV_TYPE_DOUBLE: sound = canonicalFloat<double>(f.text, v.bytes); break;
        case SQLV_TYPE_REAL: sound = canonicalFloat<float>(f.text, v.bytes); break;
        case SQLV_TYPE_DATE:
            // The routine writes through a raw pointer, so the string needs its full size
            // beforehand. The shape test runs first and keeps any other date notation from
            // reaching the routine.
            v.bytes.assign(SQLV_DATE_SIZE, '\0');
            sound = shaped(f.text, "dddd-dd-dd") &&
                    !sqlvdate(f.text.data(), uint32_t(f.text.size()), reinterpret_cast<uint8_t*>(v.bytes.data()), nullptr);
            break;
        case SQLV_TYPE_TIME:
            v.bytes.assign(SQLV_TIME_SIZE, '\0');
            sound = shaped(f.text, "dd:dd:dd") &&
                    !sqlvtime(f.text.data(), uint32_t(f.text.size()), reinterpret_cast<uint8_t*>(v.bytes.data()));
            break;
        case SQLV_TYPE_TIMESTAMP:
            v.bytes.assign(SQLV_TIMESTAMP_SIZE, '\0');
            sound = shaped(f.text, "dddd-dd-dd dd:dd:dd.dddddd") &&
                    !sqlvstmp(f.text.data(), uint32_t(f.text.size()), reinterpret_cast<uint8_t*>(v.bytes.data()));
            break;
        case SQLV_TYPE_CHAR:
        case SQLV_TYPE_VARCHAR:
            v.bytes = f.text;
            // The limit counts bytes of the text as it stands, so a character of two UTF-8 bytes
            // uses up two.
            if (v.bytes.size() > size_t(c.length)) return why = "a text longer than its column", false;
            if (c.type == SQLV_TYPE_CHAR && v.bytes.size() != size_t(c.length))
                return why = "a CHAR value without its padding to the column's length", false;
            break;
        case SQLV_TYPE_GRAPHIC:
        case SQLV_TYPE_VARGRAPHIC:
            sound = convertText(f.text, SQLNLS_CP_UTF8, SQLNLS_CP_UTF16BE, v.bytes);
            // Measured after conversion, in UTF-16BE bytes. `sound` is asked first because a
            // failed conversion leaves a buffer whose size means nothing.
            if (sound && v.bytes.size() > size_t(c.length)) return why = "a text longer than its column", false;
            if (sound && c.type == SQLV_TYPE_GRAPHIC && v.bytes.size() != size_t(c.length))
                return why = "a GRAPHIC value without its padding to the column's length", false;
            break;
        default: return why = "a column of a type that rows of this form do not hold", false;
    }
    if (!sound) return why = "\"" + f.text + "\" is not the canonical form of its column's type", false;
    // decimalValue has already stored precision and scale in the length of a DECIMAL; the byte
    // count must not overwrite them.
    if (c.type != SQLV_TYPE_DECIMAL) v.length = int16_t(v.bytes.size());
    return true;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Copies the bytes out, since v.data need not be aligned for T. This is the same to_chars form
// that canonicalFloat compares with, so a finite number written here reads back.
template <class T>
std::string number(const sqlz_value& v) {
    T n{};
    std::memcpy(&n, v.data, sizeof n);
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, n);
    return std::string(text, size_t(r.ptr - text));
}

bool decimalText(const sqlz_value& v, std::string& out) {
    const int precision = v.length & 0xFF, scale = (v.length >> 8) & 0xFF;
    char text[SQLR_MAX_DECIMAL_DIGITS + 4];
    if (sqlrxDecToCharWithDelimiter(static_cast<const uint8_t*>(v.data), text, precision, scale, '.')) return false;
    std::string s(text);
    const bool negative = s[0] == '-';
    // The first character is the sign's place and goes whether or not it is a minus; `negative`
    // has kept what it said.
    s.erase(0, 1);
    if (scale == 0 && !s.empty() && s.back() == '.') s.pop_back();
    const size_t first = s.find_first_not_of('0');
    const size_t point = s.find('.');
    // Strips leading zeros but keeps one digit before the point. In 001.50 the first other digit
    // is at 2 and the point at 3, so two characters go and 1.50 stays; 000.00 keeps 0.00, and 000
    // without a point keeps its last 0.
    s.erase(0, std::min(first, point == std::string::npos ? s.size() - 1 : point - 1));
    if (s.empty() || s[0] == '.') s.insert(0, "0");
    // A zero loses its minus, because decimalValue refuses -0.00.
    const bool zero = s.find_first_not_of("0.") == std::string::npos;
    out = (negative && !zero ? "-" : "") + s;
    return true;
}

}  // namespace

// Stops at the first fault, with `rows` still holding the lines before it and the row in progress,
// so the caller must drop them on false. An empty text is valid and gives no rows.
bool readCanonicalCsv(std::string_view text, const std::vector<SQLD_COLUMN>& columns,
                      std::vector<std::vector<CsvValue>>& rows, CsvFault& fault) {
    rows.clear();
    std::vector<Field> fields;
    size_t line = 0;
    for (size_t at = 0; at < text.size();) {
        ++line;
        const size_t end = text.find('\n', at);
        // Requiring the final LF means that a text cut off inside its last line is noticed instead
        // of loaded short.
        if (end == std::string_view::npos) return fault = {line, "the last line does not end with LF"}, false;
        const std::string_view l = text.substr(at, end - at);
        at = end + 1;
        std::string why;
        if (l.find('\r') != std::string_view::npos) return fault = {line, "a CR in the line (lines end with LF alone)"}, false;
        if (!splitFields(l, fields, why)) return fault = {line, why}, false;
        // An empty line counts as one empty field, so for a table of one nullable column it is a
        // row with a null.
        if (fields.size() != columns.size())
            return fault = {line, std::to_string(fields.size()) + " fields for " + std::to_string(columns.size()) + " columns"}, false;
        std::vector<CsvValue>& row = rows.emplace_back(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            if (!readField(fields[i], columns[i], row[i], why))
                return fault = {line, "field " + std::to_string(i + 1) + ": " + why}, false;
    }
    return true;
}

bool writeCanonicalField(const SQLD_COLUMN& column, const sqlz_value& v, std::string& out) {
    out.clear();
    // Tested before v.data is touched. The empty text left in `out` is the null itself; an empty
    // VARCHAR comes out as two quotes instead.
    if (v.flags & SQLZ_VALUE_NULL) return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(v.data);
    char text[SQLV_TIMESTAMP_TEXT_SIZE];
    switch (column.type) {
        case SQLV_TYPE_SMALLINT: out = number<int16_t>(v); return true;
        case SQLV_TYPE_INTEGER: out = number<int32_t>(v); return true;
        case SQLV_TYPE_BIGINT: out = number<int64_t>(v); return true;
        case SQLV_TYPE_DOUBLE: out = number<double>(v); return true;
        case SQLV_TYPE_REAL: out = number<float>(v); return true;
        case SQLV_TYPE_DECIMAL: return decimalText(v, out);
        // `out` is set only when the routine answers 0, so a failure leaves it empty.
        case SQLV_TYPE_DATE: return !sqlvdate2char(bytes, SQLV_FORM_SQL, text) && (out = text, true);
        case SQLV_TYPE_TIME: return !sqlvtime2char(bytes, SQLV_FORM_SQL, text) && (out = text, true);
        case SQLV_TYPE_TIMESTAMP: return !sqlvstmp2char(bytes, SQLV_FORM_SQL, text) && (out = text, true);
        case SQLV_TYPE_CHAR:
        case SQLV_TYPE_VARCHAR: out = quoted(std::string(static_cast<const char*>(v.data), size_t(v.length))); return true;
        case SQLV_TYPE_GRAPHIC:
        case SQLV_TYPE_VARGRAPHIC: {
            std::string utf8;
            if (!convertText(std::string(static_cast<const char*>(v.data), size_t(v.length)), SQLNLS_CP_UTF16BE,
                             SQLNLS_CP_UTF8, utf8))
                return false;
            out = quoted(utf8);
            return true;
        }
        default: return false;
    }
}

// There is no null flag here: empty bytes become a quoted empty field, so a caller with a null
// must write the bare empty field itself.
bool writeCanonicalLongField(const SQLD_COLUMN& column, const std::string& bytes, std::string& out) {
    out.clear();
    switch (column.type) {
        case SQLV_TYPE_BLOB:
        case SQLV_TYPE_CLOB:
        case SQLV_TYPE_LONG_VARCHAR: out = quoted(bytes); return true;
        case SQLV_TYPE_DBCLOB:
        case SQLV_TYPE_LONG_VARGRAPHIC: {
            std::string utf8;
            if (!convertText(bytes, SQLNLS_CP_UTF16BE, SQLNLS_CP_UTF8, utf8)) return false;
            out = quoted(utf8);
            return true;
        }
        default: return false;
    }
}

}  // namespace kvt::tools
