// The release-7.2 migration: brings a control database of level
// "MIGRATELEVEL72" to "MIGRATELEVEL75" so that the current classes read
// it. The set-up program calls it alone on a release-7.2 database, and
// after the release-6 migration on older ones; it neither commits nor
// rolls back.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// prefix: the schema prefix of the control tables; the last four arguments
// are not read. The result of writing MIGRATELEVEL, else the first failure,
// which ends the migration; what was done before it stays.
ZQRC migrateR72(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& unused1,
                const ZQSTRING& unused2, const ZQSTRING& unused3, const ZQSTRING& unused4);
