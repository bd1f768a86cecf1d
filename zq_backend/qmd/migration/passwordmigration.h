// Passwords of older control databases brought to their current stored
// forms. Users keep only a one-way verifier (ZQUser, `encrypted` 3), so that
// no user password can be deciphered from the table; sources, targets and
// agent sites keep the enciphered binary form (`encrypted` 2), which the
// system deciphers to connect and to log an agent on. The migration driver
// and the set-up program's password migration call these; neither commits.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Every user whose password is still held in the reversible binary form
// (`encrypted` 2 with a stored value), the tables under prefix on the
// connection, is loaded and stored again, which writes its verifier. Code
// 0, or the first failure; the users stored before it stay in form 3.
ZQRC moveUserPasswordsToOneWay(ZQOdbcConnect& connection, const ZQSTRING& prefix);

// From here on the embedded control file zeroes what the session deletes
// or overwrites in it, so that the older passwords and connect strings
// that a migration replaces do not stay in its free space. Nothing on a
// server. Code 0, or the statement's failure.
ZQRC wipeFreedControlFileSpace(ZQOdbcConnect& connection, const ZQSTRING& prefix);

// After the caller has committed the migration: on an embedded control file
// its write-ahead log is copied into the file and emptied, so that neither
// keeps a page image of a row whose old password the migration overwrote
// (the migration zeroes what it frees in the file itself). Nothing on a
// server. Code 0; a failure of the statement; code 2012 with secondary code
// -913 (a lock wait) when another connection's reader kept the log from
// being emptied.
ZQRC foldMigratedControlFile(ZQOdbcConnect& connection, const ZQSTRING& prefix);
