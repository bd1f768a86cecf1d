// The common control tables that the set-up program creates itself: the
// configuration table (its definition is the configuration store's,
// configurationtable.h), the edition table and its relation table
// editionrel, the log table logmsgs and the statistics table, built through
// the connection's dialect. None of the operations commits or rolls back:
// the caller commits after each.
#pragma once

#include <string_view>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Drops the tables (configuration, editionrel, edition, logmsgs,
// statistics); a table that does not exist counts as dropped. Stops at the
// first other failure, leaving the later tables as they are.
ZQRC dropCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Creates the tables in the order configuration, edition, editionrel,
// logmsgs, statistics; a table that exists already fails with -601 and the
// later tables are not attempted.
ZQRC createCommonTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
// Creates the indexes: unique CONFIGURATIONI1 (component, name), unique
// LOGMSGSI1 (msgrecnum), LOGMSGSI2 (msgbenumber). Stops at the first failure.
ZQRC createCommonIndx(ZQOdbcConnect& connection, const ZQSTRING& prefix);

// The width of a column of the log table logmsgs as its definition gives it,
// by the column's name in any case: the length of a CHAR or VARCHAR column,
// 0 for a long text or a number; -1 for a name the table does not have. The
// logger's writer cuts its texts to these widths.
int logMsgsWidth(std::string_view column);
