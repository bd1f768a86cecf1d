// The small migrations of the release-3 path, which the set-up program
// runs before the release-6 migration: retired database subtypes take
// their current names, and the built-in user functions and program types
// take their current texts from the catalogue. None commits or rolls back.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// The subtype texts of sources and targets and of the statistics rows'
// targets, renamed by SQL on the caller's connection, the tables under
// prefix. Code 0, or the first failure; renames done before it stay.
ZQRC migrateSubTypes(ZQOdbcConnect* connection, const ZQSTRING& prefix);

// "UFAdministration" and "UFOperations" take the catalogue's descriptions;
// a function whose texts match already is not written. Code 0, or the
// first failure (also a missing function, 3142).
ZQRC migrateUserFunctions();

// Program types 1, 2 and 4 take the catalogue's names where theirs differ;
// type 0 takes its name and the delimiter " " on every run; other types
// stay. Code 0, or the first failure.
ZQRC migrateProgTypes();
