// The data sources of the SQL store's databases (entries with KvtStore), as
// the administration interface writes them, and what their connections add
// to the driver's: an SQLite store attaches its schema files, a PostgreSQL
// store connected without user and password logs on as the entry's store
// user with the password of its pass file, and both find unqualified names
// in the connection's default schema. Their DDL goes to the SQL store's
// executor (storestatements.h), which makes schemas as the engine does.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

#include "secrettext.h"

namespace kvt::cli {

// The session statements of a store whose connection's default schema (its
// authorization id) is `defaultSchema`. SQLite: each <SCHEMA>.db of the
// entry's KvtSchemaFolder that holds something attached under its name, the
// default schema's first, so that an unqualified name finds it before any
// other (files whose name is no upper-case identifier, and empty files that
// a failed statement left, are passed over); main.db, SYSCAT.db and
// SYSJQZ.db in rollback-journal mode, which SQLite commits across attached
// files atomically (a file that another program keeps in write-ahead
// logging stays so), every file synchronous. PostgreSQL: the search path,
// the default schema first.
std::vector<std::string> storeSessionStatements(std::string_view dataSource, std::string_view defaultSchema);

// A PostgreSQL store's log-on for a connect that gives neither user nor
// password: the entry's Username and the first line of its KvtPassFile.
// False, with `why`, when the pass file is refused (missing, a link, not the
// user's own, open to group or others); true and nothing set for any other
// data source.
bool storeLogOn(std::string_view dataSource, std::string& user, SecretText& password, std::string& why);

// Whether the store belongs to an instance that is quiesced (the
// instance folder above the entry's KvtDatabaseFolder holds its quiesce
// file), or is a database that is quiesced (its folder holds "kvtstate"),
// and the quiesce does not admit the user (empty: the process's own
// account): the connect is then refused with SQLE_RC_QUIESCED.
bool storeQuiesced(std::string_view dataSource, const std::string& user);

}  // namespace kvt::cli
