// The control tables that the persistence base reads and writes itself:
// RELATIONSHIP (relation collections), RZTSTRINGS (long texts), BINARYDATA
// (binary values), their unique indexes (RZTSTRINGSI1, RELATIONSHIPI1,
// RELATIONSHIPI2) and the object-id allocator (objectids.h), built through
// the connection's dialect. Neither call commits: the caller does.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Stops at the first failure; a table that exists already fails with -601.
ZQRC createBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// A table that is not there counts as dropped.
ZQRC dropBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
