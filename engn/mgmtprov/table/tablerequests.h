// The records of the table, view and column readers (requests 22, 23, 24
// and 14 of the connection thread), in plain types: the handler owns them
// and the thread writes into them. Requests 22 and 24 leave their statement
// open and later fetches (request 8) write into the row and its indicator
// words, so a record stays at one address until request 9. The caller
// zeroes a record before its request. Text widths include the terminator.
#pragma once

#include <cstdint>

inline constexpr int32_t kColumnRequest = 14, kTablesRequest = 22, kColumnNamesRequest = 23, kViewsRequest = 24;

// One SYSCAT.TABLES row, the 19 columns in select-list order.
struct wmiTableRow {
    char tabname[129];
    char tabschema[129];
    char type[2];
    char status[2];
    int16_t colcount;
    char tbspace[129];
    char indexTbspace[129];
    char longTbspace[129];
    int16_t keycolumns;
    int16_t keyunique;
    int16_t checkcount;
    char datacapture[2];
    char partitionMode[2];
    char logAttribute[2];
    int32_t pctfree;
    char appendMode[2];
    char refresh[2];
    char isVolatile[2];
    char remarks[256];
};

// Request 22: one name (upper-cased; "schema.table" split at its first
// dot, else the table in every schema), or all tables of types H, S, T and
// U ordered by name when `name` is null.
struct wmiTableQuery {
    const char* name;
    wmiTableRow row;
    int64_t indicators[19];
    void* statement;  // open after a first fetch that did not fail
};

// Request 23: every column name of the row's table, in one request. The
// array (a SAFEARRAY of BSTR, as many elements as names fetched) is the
// caller's to destroy; result is the HRESULT of building it.
struct wmiColumnNameQuery {
    const wmiTableRow* row;
    void* names;
    int32_t result;
};

// One SYSCAT.VIEWS row.
struct wmiViewRow {
    char viewname[129];
    char viewschema[129];
    char viewcheck[2];
    char text[65537];
};

// Request 24: a view by name (and schema when given), as the handler
// passes them, or every view ordered by name.
struct wmiViewQuery {
    const char* name;
    const char* schema;
    wmiViewRow row;
    int64_t indicators[4];
    void* statement;
};

// One SYSCAT.COLUMNS row as request 14 reads it; the generation text comes
// through a CLOB locator, its "AS (" and closing parenthesis taken off.
struct wmiColumnRow {
    char colname[129];
    char tabname[129];
    char tabschema[129];
    char typename_[129];
    char typeschema[129];
    int32_t length;
    int16_t scale;
    char defaultValue[254];
    char nulls[2];
    int16_t codepage;
    char logged[2];
    char compact[2];
    char scopeTabname[129];
    char scopeTabschema[129];
    char sourceTabname[129];
    char sourceTabschema[129];
    char dlFeatures[11];  // all ten characters of the code and its terminator
    int32_t inlineLength;
    char identity[2];
    char generated[2];
    char expression[65536];
    char remarks[256];
};

// Request 14: the column of that name in the table; with `schema` the
// table of that schema only, without it the first of its schemas in
// order. The reader leaves no statement or locator behind.
struct wmiColumnRequest {
    const char* column;
    const char* table;
    const char* schema;
    wmiColumnRow row;
};
