// The GUI's log-on to the control database (QMDApp.doDatabaseLogon and
// doDatabaseLogoff): the process's control connection and configuration,
// the identity of the control database, and the warehouse user recorded as
// the logged-on user.
//
// The identity check compares the given id with the stored
// QMD/CONTROLDATABASEID exactly, after the stored value's trailing blanks
// are cut; an empty given id skips the check and records no user. Every
// refused log-on (the connection, the configuration, the identity, a user
// who is not there or is locked out) frees the ODBC environment, so nothing
// stays connected, and leaves the logged-on user as it was.
//
// The password is never traced or put in a record; the binding's copies of
// it are wiped (SecretText).
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "arguments.h"

namespace qmdjni {

ZQRC databaseLogon(const ZQSTRING& database, const ZQSTRING& controlDatabaseId, const ZQSTRING& prefix,
                   const ZQSTRING& user, const SecretText& password, const ZQSTRING& warehouseUser,
                   const ZQSTRING& extra, bool manualCommit);

// Logs the recorded user off (the binding frees it) and frees the ODBC
// environment with its connections; always code 0.
ZQRC databaseLogoff();

}  // namespace qmdjni
