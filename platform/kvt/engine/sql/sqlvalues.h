// Values between the engine and SQLite. SMALLINT, INTEGER and BIGINT go as
// integers, REAL and DOUBLE as doubles, DECIMAL of precision up to 15 as a
// double (its shortest text is the decimal again, so it round-trips
// exactly), a wider DECIMAL as its exact text (read back by sqlrxa2d;
// SQLite's arithmetic on it is in doubles); DATE, TIME and TIMESTAMP as
// their ISO texts; character data as UTF-8 text, graphic data converted
// from UCS-2 to UTF-8; BLOB as a blob and CLOB, DBCLOB as text, read whole.
// Every value SQLite hands back for a column is converted into the
// column's type with sqlrxciu first: one that does not convert is refused
// with its code, never stored as another type.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "sqld.h"

namespace kvt::sql {

// The code pages of the bridge's text: UTF-8 for character data, UCS-2
// (UTF-16 big-endian) for graphic data.
inline constexpr uint16_t kCharCodePage = 1208, kGraphicCodePage = 1200;

// A column as the bridge converts it.
struct ColumnType {
    uint16_t type = 0;
    int16_t lengthWord = 0;     // SQLD_COLUMN's: DECIMAL precision | scale << 8; graphic in bytes
    uint32_t lobMaxLength = 0;  // a LOB column's declared length in bytes
    bool nullable = true;
    int precision() const { return lengthWord & 0xFF; }
    int scale() const { return (lengthWord >> 8) & 0xFF; }
    bool wideDecimal() const { return type == SQLV_TYPE_DECIMAL && precision() > 15; }
};

// The column's declaration in a virtual table: a type name whose SQLite
// affinity compares as the engine does (a wide DECIMAL and every text has
// TEXT affinity) and its collation: KVTPAD for blank-padded character and
// graphic data, KVTDEC for a wide DECIMAL.
std::string declarationOf(const ColumnType& c);

// A value converted into a column's type: its descriptor and the bytes
// it points into.
// Once per process, before its first connection: SQLite keeps no memory
// statistics (their global mutex would serialise every allocation of the
// load formatters' connections, which run at once). Call before each open.
void sqliteProcessSetUp();

struct EngineValue {
    sqlz_value value{};
    std::string bytes;
    uint64_t fullLength = 0;  // a result's length, which value.length (16 bits) may not hold
};

// SQLite's value into the column's type. 0 or a reason code (the
// conversion's; SQLD_VALUE_TOO_LONG for text or bytes past the column's
// declared length). LOB columns are not converted here (lobs.cpp).
int toEngine(sqlite3_value* v, const ColumnType& c, EngineValue& out);

// A stored value (of the column's type, as the row gives it) as toEngine
// gives the same value back from SQLite: its bytes where they are (valid
// while the row is), the bridge's code page; a null as toEngine's null.
// LOB columns are not given so.
void storedToEngine(const sqlz_value& stored, const ColumnType& c, EngineValue& out);

// A stored value (of the column's type) as SQLite's result. 0 or a reason
// code for bytes that do not read. LOB values are given by the caller.
int toSqlite(sqlite3_context* ctx, const ColumnType& c, const sqlz_value& v);

// A stored value as UTF-8 text (character, graphic data) or the text form
// of the value (numbers, dates and times); false when it does not read.
bool textOf(const ColumnType& c, const sqlz_value& v, std::string& out);

// A stored value (of the column's type) bound as SQLite's parameter `i`
// (a null as NULL): SQLite's code, SQLITE_MISMATCH for bytes that do not read.
int bindStored(sqlite3_stmt* st, int i, const ColumnType& c, const sqlz_value& v);

// The two collations' compares (SQLite's calling form).
int comparePadded(void*, int n1, const void* a, int n2, const void* b);
int compareDecimalText(void*, int n1, const void* a, int n2, const void* b);

}  // namespace kvt::sql
