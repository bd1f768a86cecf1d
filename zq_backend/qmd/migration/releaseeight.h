// The migration step of release 8: empty long texts go, the clean-data
// transformer of release 7.2 keeps its definition under the name
// "TKL 7.2 Clean Data" in the group of older programs, one built-in group
// takes its current name, and the new clean-data transformer is defined.
// The set-up program calls it during a migration; it leaves MIGRATELEVEL to
// the set-up program and neither commits nor rolls back.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// prefix: the schema prefix of the control tables, whose upper-case form
// also qualifies the clean-data transformers' program names ("RZT.CLEAN",
// "RZT.CLEAN81"); the last three arguments are not read. A definition of
// the new transformer that is there already counts as made, so the step
// can run again. Code 0, or the first failure, which ends the step; what
// was done before it stays.
ZQRC migrateR8(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& unused1,
               const ZQSTRING& unused2, const ZQSTRING& unused3);
