// The secrets of an older control database moved to where the metadata
// classes keep them in their current forms: user passwords to the one-way
// verifier (form 3) from every reversible form (the clear older column,
// the older character cipher, the enciphered binary form), and the data
// source, user id and password that a source's or target's ODBC connect
// string carried to the source's own fields, the password enciphered
// (form 2). Both write through the classes' update; neither applies a
// cipher itself, writes a secret to any output or commits: they run on
// the process's control connection inside the caller's unit of work.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Every user whose password is in a reversible form is stored again with
// it, which writes its verifier; a user with an empty password is left as
// it is. Success, or the first failure of a setter or an update.
ZQRC migrateUserPasswords();

// Every source and target whose connect string holds a "DSN=", "UID=" or
// "PWD=" item loses those items; their values fill the database name, the
// user id and the password where these are empty (the placeholder
// "********" is never taken as a password), and a connect string left empty
// clears the flag that it is used. Success, or the first failure of a
// setter or an update.
ZQRC migrateSourceConnectStrings();

// What the connect-string migration takes out of one connect string: the
// values of the first item of each key (empty when there is none) and the
// text without those items. Items are read as ODBC connect strings write
// them: "key=value;" with a value in braces running to its closing brace
// ("}}" a brace inside it), so that a braced value keeps its semicolons;
// keys are compared exactly at the start of an item.
struct ConnectStringItems {
    ZQSTRING dsn;
    ZQSTRING uid;
    ZQSTRING pwd;
    ZQSTRING rest;
};
ConnectStringItems splitConnectString(const ZQSTRING& connectString);
