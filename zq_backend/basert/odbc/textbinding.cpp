#include "textbinding.h"

#include <sqlext.h>

#include <algorithm>
#include <iterator>

#include "ZQOdbcCursor.h"
#include "zqcodes.h"

namespace {

// Units of one SQLGetData piece.
constexpr std::size_t kPieceUnits = 1024;

// The units of a buffer of `capacity` units (its last one for the
// terminator) that hold the value the length word tells: all of them when
// the value was cut to the buffer or its length is unknown.
std::size_t unitsHeld(SQLLEN indicator, std::size_t capacity) {
    const std::size_t room = capacity - 1;
    if (indicator == SQL_NO_TOTAL) return room;
    return std::min(static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR), room);
}

}  // namespace

WideParameter::WideParameter(const ZQSTRING& text)
    : text_(text), length_(static_cast<SQLLEN>(text_.size() * sizeof(char16_t))) {}

ZQRC WideParameter::bind(ZQOdbcCursor& cursor, unsigned number, int sqlType, SQLULEN columnSize) {
    return cursor.bindParameter(number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                std::max<SQLULEN>(columnSize, 1), 0, text_.data(), length_,
                                &length_);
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
