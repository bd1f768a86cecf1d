// The migration driver: brings the contents of an existing control database
// to the current level in place, on the set-up program's connection, after
// the set-up's column additions, the release-3 indexes, the rebuild of the
// control tables and the release-3 default objects. MIGRATELEVEL of QMD
// chooses the path: "MIGRATELEVEL72" runs the release-7.2 migration alone;
// "MIGRATELEVEL71" the release-6 migration, then 7.2; any other value (none
// included) the release-3 fix-ups first: statements on the control tables,
// the passwords of sources and targets, users and agent sites re-stored in
// their current forms, the default user, program group and agent site
// refreshed, and the old program rows converted into program definitions
// with their instances on steps (oldprograms.h); then 6 and 7.2.
//
// Every release-3 step may run again over a database that it changed
// already: statements select by the old values they replace, the relation
// inserts add only what is missing, the password loops select by the older
// forms, the refreshes compare before they write, and converted program
// rows carry a mark. Nothing commits or rolls back: what ran before a
// failure stays in the caller's unit of work. Single-threaded.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// prefix: the schema prefix of the control tables; s2 to s5 go unchanged to
// migrateR6 and migrateR72. The result of the last migration run, else the
// first failure that a step does not tolerate, unchanged. A password that
// its setter refuses (too long) is kept in its stored form and named in the
// result: code 0 with the warning flag, the objects' names as tokens (the
// first ten) and one comment line each.
ZQRC migrateR3(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& s2,
               const ZQSTRING& s3, const ZQSTRING& s4, const ZQSTRING& s5);
