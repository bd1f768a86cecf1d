// Texts between ZQSTRING and ODBC's wide type (SQL_C_WCHAR, UTF-16 units):
// no code page stands between a text and the database. A value's length is
// always the one given or reported, never the place of a zero unit, so a text
// may hold zero units.
//
//   WideParameter   a text bound as an input parameter
//   WideColumn      a bound result column of a sized text column
//   readWideData    a result column of any length, read with SQLGetData
#pragma once

#include <sql.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQOdbcCursor;

// A text bound as input parameter. It holds its own copy of the text, bound
// with its length in bytes; it must live, in place, until the statement has
// run.
class WideParameter {
public:
    explicit WideParameter(const ZQSTRING& text = ZQSTRING());

    // Binds the text as parameter `number` of SQL type sqlType (SQL_CHAR,
    // SQL_VARCHAR, ...) with the column size given (at least 1), or with its
    // own length in units.
    ZQRC bind(ZQOdbcCursor& cursor, unsigned number, int sqlType, SQLULEN columnSize);
    ZQRC bind(ZQOdbcCursor& cursor, unsigned number, int sqlType);

    // The buffer, its length in bytes and the length word, for a binding
    // that a statement builder makes later.
    void* data() { return text_.data(); }
    SQLLEN length() const { return length_; }
    SQLLEN* indicator() { return &length_; }

private:
    std::u16string text_;
    SQLLEN length_;
};

// A result column of a text column of at most `characters` characters,
// bound to a buffer that holds them even when each takes two units. After a
// fetch, value() is the text as long as the length word says.
class WideColumn {
public:
    explicit WideColumn(std::size_t characters);

    ZQRC bind(ZQOdbcCursor& cursor, unsigned number);

    // The buffer, its size in bytes and the length word, for a binding that
    // a statement builder makes later.
    void* data() { return buffer_.data(); }
    SQLLEN size() const { return static_cast<SQLLEN>(buffer_.size() * sizeof(SQLWCHAR)); }
    SQLLEN* indicator() { return &indicator_; }

    bool isNull() const { return indicator_ == SQL_NULL_DATA; }
    // Empty for NULL. A value longer than the buffer (the fetch reported it
    // cut) is what the buffer holds.
    ZQSTRING value() const;

private:
    std::vector<SQLWCHAR> buffer_;
    SQLLEN indicator_ = SQL_NULL_DATA;
};

// A WideColumn whose buffer lives in the object itself: no allocation, for
// rows read again and again (a metadata object's common columns).
template <std::size_t Characters>
class FixedWideColumn {
public:
    ZQRC bind(ZQOdbcCursor& cursor, unsigned number);

    void* data() { return buffer_; }
    SQLLEN size() const { return static_cast<SQLLEN>(sizeof buffer_); }
    SQLLEN* indicator() { return &indicator_; }

    bool isNull() const { return indicator_ == SQL_NULL_DATA; }
    ZQSTRING value() const;

private:
    // Not cleared: value() reads only what a fetch wrote (the indicator says
    // how much), and a row read again and again need not clear it each time.
    SQLWCHAR buffer_[2 * Characters + 1];
    SQLLEN indicator_ = SQL_NULL_DATA;
};

// What both kinds of column do with their buffer of `units` units.
ZQRC bindWideColumn(ZQOdbcCursor& cursor, unsigned number, SQLWCHAR* buffer, std::size_t units,
                    SQLLEN* indicator);
ZQSTRING wideColumnValue(const SQLWCHAR* buffer, std::size_t units, SQLLEN indicator);

template <std::size_t Characters>
ZQRC FixedWideColumn<Characters>::bind(ZQOdbcCursor& cursor, unsigned number) {
    return bindWideColumn(cursor, number, buffer_, std::size(buffer_), &indicator_);
}

template <std::size_t Characters>
ZQSTRING FixedWideColumn<Characters>::value() const {
    return wideColumnValue(buffer_, std::size(buffer_), indicator_);
}

// Reads result column `number` of the cursor's current row whole, in pieces
// as long as it is. NULL gives an empty value and isNull true. A failed
// SQLGetData gives 2015 (token 1 the column number) and leaves value as it was.
ZQRC readWideData(ZQOdbcCursor& cursor, unsigned number, ZQSTRING& value, bool& isNull);
