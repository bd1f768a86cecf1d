// Helpers of the persistence base for its statements on the control
// database (inside qmd): the process's control-database connection, table
// names qualified through the connection's dialect, and parameter bindings.
#pragma once

#include <sql.h>

#include <string>

#include "ZQOdbcConnect.h"
#include "ZQOdbcCursor.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// The first connection of the process's ODBC environment.
ZQOdbcConnect& controlConnection();

// A private statement on a connection, released when it goes out of scope.
struct Statement : ZQOdbcCursor {
    explicit Statement(ZQOdbcConnect& c) { connection = &c; }
};

// "prefix.table" with the configured schema prefix, through the dialect's
// identifier check.
ZQRC controlTable(const ZQOdbcConnect& connection, const char* table, ZQSTRING& sql);
// A table name as a metadata class gives it ("prefix.table", or a bare
// table under the configured prefix) checked and quoted by the dialect;
// prefix receives the schema part.
ZQRC checkedTable(const ZQOdbcConnect& connection, const ZQSTRING& table, ZQSTRING& sql,
                  ZQSTRING& prefix);

// Binds a terminated 8-bit text (ids, relation and value names) as CHAR
// input of the given size.
ZQRC bindChars(ZQOdbcCursor& cursor, unsigned number, const char* text, SQLULEN size);

// A text bound as UTF-16 input, so that no locale stands between it and the
// database. The object must live until the statement has run.
class WideParameter {
public:
    explicit WideParameter(const ZQSTRING& text)
        : text_(text), indicator_(static_cast<SQLLEN>(text_.size() * sizeof(char16_t))) {}
    ZQRC bind(ZQOdbcCursor& cursor, unsigned number, int sqlType, SQLULEN columnSize);
    // The buffer and its length in bytes, for a binding that a DIRInsert or
    // DIRSelect makes later.
    void* data() { return text_.data(); }
    SQLLEN* indicator() { return &indicator_; }

private:
    std::u16string text_;
    SQLLEN indicator_;
};

// The text of a UTF-16 column buffer of capacity units, as long as its
// indicator says (bytes) and never past the buffer.
ZQSTRING wideColumn(const SQLWCHAR* buffer, std::size_t capacity, SQLLEN indicator);

}  // namespace qmd
