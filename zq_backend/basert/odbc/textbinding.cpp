#include "textbinding.h"

#include <sqlext.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "zqcodes.h"

namespace {

// Units of one SQLGetData piece.
constexpr std::size_t kPieceUnits = 1024;

// The units (of unitSize bytes) of a buffer of `capacity` units (its last
// one for the terminator) that hold the value the length word tells: all of
// them when the value was cut to the buffer or its length is unknown.
std::size_t unitsHeld(SQLLEN indicator, std::size_t capacity,
                      std::size_t unitSize = sizeof(SQLWCHAR)) {
    const std::size_t room = capacity - 1;
    if (indicator == SQL_NO_TOTAL) return room;
    return std::min(static_cast<std::size_t>(indicator) / unitSize, room);
}

// Whether the driver cut the value to the `held` units of the buffer.
bool isCut(SQLLEN indicator, std::size_t held, std::size_t unitSize) {
    return indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > held * unitSize;
}

// The bytes of a UTF-8 value cut after `held` bytes up to its last whole
// character: the driver cuts where the buffer ends, inside a character or not.
std::size_t wholeUtf8(const char* text, std::size_t held) {
    std::size_t lead = held;  // the first byte of the last character
    while (lead > 0 && held - lead < 3 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0) return held;  // no first byte: invalid, the conversion marks it
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t width = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    return held - lead + 1 < width ? lead - 1 : held;
}

// The units of a UTF-16 value cut after `held` units up to its last whole
// character: without the first unit of a pair whose second one was cut off.
std::size_t wholeUtf16(const SQLWCHAR* text, std::size_t held) {
    return held > 0 && text[held - 1] >= 0xD800 && text[held - 1] <= 0xDBFF ? held - 1 : held;
}

// What both kinds of column do with a buffer of `units` units.
ZQRC bindWideColumn(ZQOdbcCursor& cursor, unsigned number, SQLWCHAR* buffer, std::size_t units,
                    SQLLEN* indicator) {
    return cursor.bindCol(number, SQL_C_WCHAR, buffer, static_cast<SQLLEN>(units * sizeof(SQLWCHAR)),
                          indicator);
}

ZQSTRING wideColumnValue(const SQLWCHAR* buffer, std::size_t units, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) return ZQSTRING();
    return ZQSTRING(std::u16string(reinterpret_cast<const char16_t*>(buffer),
                                   unitsHeld(indicator, units)));
}

}  // namespace

WideParameter::WideParameter(const ZQSTRING& text)
    : text_(text), length_(static_cast<SQLLEN>(text_.size() * sizeof(char16_t))) {}

WideParameter::WideParameter(ZQSTRING&& text)
    : text_(std::move(static_cast<std::u16string&>(text))),
      length_(static_cast<SQLLEN>(text_.size() * sizeof(char16_t))) {}

void WideParameter::assign(const ZQSTRING& text) {
    text_.assign(text);
    length_ = static_cast<SQLLEN>(text_.size() * sizeof(char16_t));
}

ZQRC WideParameter::bind(ZQOdbcCursor& cursor, unsigned number, int sqlType, SQLULEN columnSize) {
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                std::max<SQLULEN>(columnSize, 1), 0, text_.data(),
                                static_cast<SQLLEN>(text_.capacity() * sizeof(char16_t)), &length_);
}

ZQRC WideParameter::bind(ZQOdbcCursor& cursor, unsigned number, int sqlType) {
    return bind(cursor, number, sqlType, text_.size());
}

// Room for every character of the column, even when each needs two units,
// and the terminator the driver writes.
WideColumn::WideColumn(std::size_t characters) : buffer_(2 * characters + 1) {}

ZQRC WideColumn::bind(ZQOdbcCursor& cursor, unsigned number) {
    return bindWideColumn(cursor, number, buffer_.data(), buffer_.size(), &indicator_);
}

ZQSTRING WideColumn::value() const {
    return wideColumnValue(buffer_.data(), buffer_.size(), indicator_);
}

ZQRC bindTextColumn(ZQOdbcCursor& cursor, unsigned number, void* buffer, std::size_t bytes,
                    SQLLEN* indicator, bool& utf8) {
    utf8 = cursor.connection && cursor.connection->dialect().fetchesUtf8Text();
    if (utf8)
        return cursor.bindCol(number, SQL_C_CHAR, buffer, static_cast<SQLLEN>(bytes), indicator);
    return bindWideColumn(cursor, number, static_cast<SQLWCHAR*>(buffer), bytes / sizeof(SQLWCHAR),
                          indicator);
}

ZQSTRING textColumnValue(const void* buffer, std::size_t bytes, SQLLEN indicator, bool utf8) {
    if (indicator == SQL_NULL_DATA) return ZQSTRING();
    if (utf8) {
        const auto* text = static_cast<const char*>(buffer);
        std::size_t held = unitsHeld(indicator, bytes, 1);
        if (isCut(indicator, held, 1)) held = wholeUtf8(text, held);
        return ZQSTRING(std::string_view(text, held), ZQSTRING::multiByte);
    }
    const auto* text = static_cast<const SQLWCHAR*>(buffer);
    const std::size_t units = bytes / sizeof(SQLWCHAR);
    std::size_t held = unitsHeld(indicator, units);
    if (isCut(indicator, held, sizeof(SQLWCHAR))) held = wholeUtf16(text, held);
    return ZQSTRING(std::u16string(reinterpret_cast<const char16_t*>(text), held));
}

ZQRC readWideData(ZQOdbcCursor& cursor, unsigned number, ZQSTRING& value, bool& isNull) {
    std::u16string text;
    SQLWCHAR piece[kPieceUnits];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(cursor.hstmt, static_cast<SQLUSMALLINT>(number),
                                        SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) break;  // the last piece ended the value
        if (!SQL_SUCCEEDED(rc)) {
            cursor.lastReturnCode = rc;
            return cursor.getRetcode("readWideData", zqcode::kOdbcFetch, ZQSTRING::number(number), {});
        }
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            value = ZQSTRING();
            return ZQRC();
        }
        const std::size_t held = unitsHeld(indicator, std::size(piece));
        text.append(reinterpret_cast<const char16_t*>(piece), held);
        // A piece that holds what the length word tells is the last one.
        if (indicator != SQL_NO_TOTAL &&
            held * sizeof(SQLWCHAR) == static_cast<std::size_t>(indicator))
            break;
    }
    isNull = false;
    value = ZQSTRING(std::move(text));
    return ZQRC();
}
