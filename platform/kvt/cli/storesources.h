// The data sources of the SQL store's databases (entries with KvtStore), as
// the administration interface writes them, and what their connections add
// to the driver's: an SQLite store attaches its schema files, a PostgreSQL
// store connected without user and password logs on as the entry's store
// user with the password of its pass file, and on both a CREATE whose
// schema does not exist makes the schema and runs once more, as the engine
// creates schemas implicitly.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>
#include <vector>

#include "secrettext.h"

namespace kvt::cli {

// The session statements of an SQLite store: each <SCHEMA>.db of the
// entry's KvtSchemaFolder attached under its name (files whose name is no
// upper-case identifier are passed over), then write-ahead logging.
std::vector<std::string> storeSessionStatements(std::string_view dataSource);

// A PostgreSQL store's log-on for a connect that gives neither user nor
// password: the entry's Username and the first line of its KvtPassFile.
// False, with `why`, when the pass file is refused (missing, a link, not the
// user's own, open to group or others); true and nothing set for any other
// data source.
bool storeLogOn(std::string_view dataSource, std::string& user, SecretText& password, std::string& why);

// Whether `sql` is a CREATE statement.
bool isCreateStatement(std::string_view sql);

// After a CREATE failed on statement `stmt` of connection `dbc` (of data
// source `dataSource`) because its schema does not exist (SQLite "unknown
// database", PostgreSQL 3F000): makes that schema and answers true, so that
// the caller runs the statement once more. False when the failure is
// another, the data source is no store, or the schema could not be made.
bool makeMissingSchema(SQLHDBC dbc, SQLHSTMT stmt, std::string_view dataSource);

}  // namespace kvt::cli
