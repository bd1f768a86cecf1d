// The configuration rows that the set-up program writes (configurationrows.h
// holds the rows): all of them into the empty configuration table of a new
// control database, and those that an older release lacked into an
// existing one. Both connect the process-wide configuration
// (ZQConfiguration::initRegi, automatic commit; noLogin: no user id and
// password) and leave it connected and loaded, every row set in memory.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// The 120 rows of the vocabulary with their defaults (message texts from the
// catalogue, this machine's host name, the runtime's log folder) and the
// four rows of the connection (dbName, prefix, userid, password; the
// password's value is never written), stored with one store of the whole
// configuration. The connection's failure, else the store's result.
ZQRC storeDefaultConfiguration(const ZQSTRING& database, const ZQSTRING& prefix,
                               const ZQSTRING& userId, const ZQSTRING& password, int noLogin);

// The fourteen steps that bring the rows of an older release up to date,
// each decided by its own look-up: rows of groups that the older release
// lacked are added (a row of such a group that is there already, of either
// type, is left as it is), older texts replaced, and at the migration levels
// 72, 74 and 75 the second parameter of the replication programs'
// instances rewritten to the subtype's plain text. Step 14 rewrites its
// eighteen texts on every upgrade. Each row is written on its own and
// committed (EachCommitted), or all of them into the caller's unit of work
// on a connection left in manual commit (CallersUnit: the migration, which
// commits them with its own work or rolls them back with it); a rewritten
// row that the table lacks is inserted. A failed
// write does not stop the run, but the first one is the result. The
// connection's failure, or a failure of the replication group's look-up or
// of a parameter's new data, ends the run at once.
enum class RowWriteUnit { EachCommitted, CallersUnit };
ZQRC upgradeConfiguration(const ZQSTRING& database, const ZQSTRING& prefix,
                          const ZQSTRING& userId, const ZQSTRING& password, int noLogin,
                          RowWriteUnit unit = RowWriteUnit::EachCommitted);
