// "No data" for searched changes, decided from the row count: an UPDATE or
// DELETE that touched no row answers SQL_NO_DATA on every back end, whatever
// its driver returned.
#pragma once

#include <sql.h>

#include "ZQSTRING.h"

// Whether the statement's first word is UPDATE or DELETE (any letter case).
bool isSearchedChange(const ZQSTRING& statement);

// Whether the statement's first word is INSERT, UPDATE or DELETE (any letter
// case): a change of rows and nothing else.
bool isRowChange(const ZQSTRING& statement);

// Whether the statement only reads: its first word is SELECT and it has no
// INTO (a table made from the result) and no FOR UPDATE or FOR SHARE (row
// locks, held to the end of a transaction). Any other statement (a change,
// a definition, a savepoint, a WITH that may hold a change) is taken to
// write.
bool isPlainQuery(const ZQSTRING& statement);

// The return code of an execution: SQL_NO_DATA for a searched change whose
// row count is 0, else rc unchanged.
SQLRETURN noDataFromRowCount(SQLHSTMT statement, SQLRETURN rc, bool searchedChange);
