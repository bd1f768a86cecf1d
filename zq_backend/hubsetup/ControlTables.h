// The common control tables that the set-up program creates itself (so far
// the configuration table), built through the connection's dialect. None of
// the operations commits or rolls back: the caller commits after each.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Drops the tables; a table that does not exist counts as dropped. Stops at
// the first other failure.
ZQRC dropCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Creates the tables; a table that exists already fails with -601.
ZQRC createCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Creates the indexes (the configuration table's unique CONFIGURATIONI1).
ZQRC createCommonIndx(ZQOdbcConnect& connection, const ZQSTRING& prefix);
