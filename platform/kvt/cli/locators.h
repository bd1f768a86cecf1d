// CLOB locators: reading a column's value whole into the connection's
// locator table when it is fetched with the locator type, and the
// statement "FREE LOCATOR ?", which the library runs itself.
#pragma once

#include <sql.h>

#include <string_view>

#include "handles.h"

namespace kvt::cli {

// Reads column `column` of the current row whole into a new locator,
// written as a 32-bit number to `value`, its size to *indicator (a null
// value: SQL_NULL_DATA, and no locator).
SQLRETURN readIntoLocator(StatementRecord& statement, SQLUSMALLINT column, SQLPOINTER value, SQLLEN* indicator);
// After a fetch that answered `fetched`: the locator columns of the row.
SQLRETURN readLocatorColumns(StatementRecord& statement, SQLRETURN fetched);
inline SQLRETURN afterFetch(StatementRecord& statement, SQLRETURN fetched) {
    return statement.hasLocatorColumns() ? readLocatorColumns(statement, fetched) : fetched;
}

// Whether a statement text is "FREE LOCATOR ?" (blanks and letter case aside).
bool isFreeLocator(std::string_view sql);
// Frees the locator bound as parameter 1.
SQLRETURN freeBoundLocator(StatementRecord& statement);

}  // namespace kvt::cli
