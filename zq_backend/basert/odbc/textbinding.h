// Texts between ZQSTRING and ODBC's wide type (SQL_C_WCHAR, UTF-16 units),
// or its 8-bit type where the driver hands over UTF-8 as stored: no code
// page stands between a text and the database. A value's length is
// always the one given or reported, never the place of a zero unit, so a text
// may hold zero units.
//
//   WideParameter    a text bound as an input parameter
//   WideColumn       a bound result column of a sized text column
//   FixedTextColumn  the same with its buffer in place, read as UTF-8 where
//                    the driver hands back the stored UTF-8 unchanged
//   readWideData     a result column of any length, read with SQLGetData
#pragma once

#include <sql.h>

#include <cstddef>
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
    // Takes the text over (a getter's copy, say) instead of copying it again.
    explicit WideParameter(ZQSTRING&& text);

    // Takes another text in place: the buffer stays where it is while the
    // text fits its room, so that a statement's binding of it holds (a
    // parameter bound again with nothing changed costs no call).
    void assign(const ZQSTRING& text);

    // Binds the text as parameter `number` of SQL type sqlType (SQL_CHAR,
    // SQL_VARCHAR, ...) with the column size given (at least 1), or with its
    // own length in units. The buffer length bound is the room of the
    // buffer; the driver reads the text's length from the length word.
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

// A result column of a text column of at most `Characters` characters,
// whose buffer lives in the object itself: no allocation, for rows read
// again and again (a metadata object's common columns). It is read in the
// form the connection's dialect fetches texts in
// (SqlDialect::fetchesUtf8Text): UTF-8 where the driver hands back the
// stored UTF-8 unchanged, sparing it a conversion and a heap block per
// value, else UTF-16. The buffer holds every character of the column in
// either form, even when each takes four bytes or two units.
template <std::size_t Characters>
class FixedTextColumn {
public:
    ZQRC bind(ZQOdbcCursor& cursor, unsigned number);

    bool isNull() const { return indicator_ == SQL_NULL_DATA; }
    // Empty for NULL. A value longer than the buffer (the fetch reported it
    // cut) is the whole characters that the buffer holds.
    ZQSTRING value() const;

private:
    // Not cleared: value() reads only what a fetch wrote (the indicator says
    // how much), and a row read again and again need not clear it each time.
    // Four bytes a character and the terminator, or two units and theirs.
    alignas(SQLWCHAR) char buffer_[4 * Characters + 2];
    SQLLEN indicator_ = SQL_NULL_DATA;
    bool utf8_ = false;  // the form it was bound in
};

// What a FixedTextColumn does with its buffer of `bytes` bytes.
ZQRC bindTextColumn(ZQOdbcCursor& cursor, unsigned number, void* buffer, std::size_t bytes,
                    SQLLEN* indicator, bool& utf8);
ZQSTRING textColumnValue(const void* buffer, std::size_t bytes, SQLLEN indicator, bool utf8);

template <std::size_t Characters>
ZQRC FixedTextColumn<Characters>::bind(ZQOdbcCursor& cursor, unsigned number) {
    return bindTextColumn(cursor, number, buffer_, sizeof buffer_, &indicator_, utf8_);
}

template <std::size_t Characters>
ZQSTRING FixedTextColumn<Characters>::value() const {
    return textColumnValue(buffer_, sizeof buffer_, indicator_, utf8_);
}

// Reads result column `number` of the cursor's current row whole, in pieces
// as long as it is. NULL gives an empty value and isNull true. A failed
// SQLGetData gives 2015 (token 1 the column number) and leaves value as it was.
ZQRC readWideData(ZQOdbcCursor& cursor, unsigned number, ZQSTRING& value, bool& isNull);
