// The tables of a control database, filled from nothing or brought up to
// date: the set-up program's own tables with their configuration rows
// (function code 6), the metadata tables with the default objects and the
// built-in catalogue (7), the choice between the two and the migration by
// a probe of the step table (the last step of 12), and the default
// warehouse target (14). Each works on the process-wide control
// connection, commits its work and frees the ODBC environment on success;
// on a failure the first failing step's result is returned unchanged and
// the connection stays as it was. None throws.
//
// installFlag not 0: connect without user id and password (a database that
// has no user of its own). Every prefix passes the back end's identifier
// check before it goes into a statement.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Drops and creates the five common tables and their indexes, stores the
// default configuration rows and, when logDirectory is not "NULL", sets
// Log/LOGDIRECTORY to it. The tables' earlier rows are lost.
ZQRC InitCommonTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                      const ZQSTRING& password, const ZQSTRING& logDirectory, int installFlag);

// Drops and creates the metadata tables and indexes, records the engine's
// identity (checkEngineIdentity, its identity rows forgotten), creates the
// default objects and the built-in catalogue (installDirectory handed to
// them) and writes QMD/MIGRATELEVEL "MIGRATELEVEL80".
ZQRC InitQMDTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                   const ZQSTRING& password, const ZQSTRING& installDirectory, int installFlag);

// Probes the step table without reading a row: a table that is missing
// (SQL code -204) means a new database, which gets InitCommonTables and
// InitQMDTables (mode in the install directory's place); a table that is
// there means an existing one, which is migrated (migrateControlDatabase).
// Any other failure of the connect or the probe is returned and nothing is
// changed. Mode "INSTALL" (exactly) sets the install flag.
ZQRC initAllTables(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                   const ZQSTRING& password, const ZQSTRING& logDirectory, const ZQSTRING& mode);

// The default warehouse target (createDefaultIR) with the source database,
// user id, password and host name given; one already stored stays.
ZQRC CreateDefaultResource(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                           const ZQSTRING& password, const ZQSTRING& sourceDatabase,
                           const ZQSTRING& sourceUserId, const ZQSTRING& sourcePassword,
                           const ZQSTRING& sourceHostName);
