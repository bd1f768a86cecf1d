// The control database itself, before any control table: created on the
// engine's instance (function code 10), catalogued in the system database
// directory (11), prepared to hold the warehouse's tables (15, and the
// first step of 12), and its credentials proved (13). Each works through
// the engine's administration interface and the process-wide control
// connection, and returns code 0 or the failure of the first step that
// failed; none throws.
//
// An administration failure is the call's SQL code (the catalogue entry's:
// 9205) with the SQL code as secondary code, the SQLSTATE, domain ODBC and
// the engine's text of the SQLSTATE as system message.
//
// The word "NULL" marks an optional word as not given.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Creates database under alias (the engine makes its data source, named as
// the alias). The path and the territory (code set, territory) go to the
// engine as these combinations choose:
//   path, code set, territory all "NULL"   no path, no territory
//   path only                               the path, no territory
//   code set and territory only             no path, the territory
//   any other                               the path word as it stands (also
//                                           "NULL"), the territory with
//                                           "CP437" and "En_US" for the
//                                           members not given
// A code set over 9 or a territory over 5 bytes (their fields, each with its
// end) is refused with 9206 before the engine is asked.
ZQRC CreateControlDatabase(const ZQSTRING& database, const ZQSTRING& alias, const ZQSTRING& path,
                           const ZQSTRING& codeSet, const ZQSTRING& territory);

// Catalogues database under alias at node on path (each "NULL": none) as a
// remote entry with the comment "ZQ Control Database Cataloged".
ZQRC CatalogControlDatabase(const ZQSTRING& database, const ZQSTRING& alias, const ZQSTRING& node,
                            const ZQSTRING& path);

// The directory entry whose alias is the upper-cased database name names
// the node to attach to (none found, or no node: no attachment); the
// database's application heap (configuration token 51) is raised to 4096
// when lower; then the control connection is made (installFlag not 0: no
// user id and password), the prefix's schema made when missing, and the
// work committed. Neither back end has table spaces, so none is made.
ZQRC PrepareControlDatabase(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                            const ZQSTRING& password, int installFlag);

// Connects the control connection with the user id and password, then
// disconnects: the connect's failure (2009), else success.
ZQRC TestConnection(const ZQSTRING& database, const ZQSTRING& userId, const ZQSTRING& password);

// The ODBC environment freed; the 2004 record it throws when it cannot be
// is returned instead.
ZQRC freeEnvironment();
