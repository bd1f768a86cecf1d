// The ODBC data sources of store databases, named as their aliases, in the
// data-source file that unixODBC reads ($ODBCINI, else the user's
// ~/.odbc.ini), and the drivers they name in $ODBCSYSINI/odbcinst.ini. An
// entry never holds a password: a PostgreSQL store's entry names the
// store user's pass file.
#pragma once

#include <string>

#include "storedatabases.h"

namespace kvt::app {

// The driver entries that store data sources name.
inline constexpr const char* kSqliteDriverName = "KVT SQLite3";
inline constexpr const char* kPostgresDriverName = "KVT PostgreSQL";
// The page store's driver (libkvtodbc.so of the install), under the name its
// data sources give and under the product's entry, whose setup library
// configures data sources.
inline constexpr const char* kPageDriverName = "KVT";
inline constexpr const char* kProductDriverName = "JQZ KVT ODBC DRIVER";

// Writes (replaces) the data source `alias` of the database.
Outcome writeDataSource(const inst::InstanceLayout& current, const std::string& alias, const LocalDatabase& database,
                        const StoreSettings& settings);
// Removes the data source `alias`; none there is no failure.
Outcome removeDataSource(const std::string& alias);

// The driver library of a store (an ODBC connect string names it so when
// the driver entries cannot be written).
const char* driverLibrary(StoreKind kind);

}  // namespace kvt::app
