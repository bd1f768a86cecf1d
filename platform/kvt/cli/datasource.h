// What a connection reads from its data source's odbc.ini entry (unixODBC's
// installer library finds the entry as the driver manager does), and the
// statements that begin each of its sessions.
#pragma once

#include <sql.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handles.h"

namespace kvt::cli {

// The entry's attribute `key`; empty when it has none.
std::string dataSourceAttribute(std::string_view dataSource, const char* key);

// Runs the session statements on a connection that has just connected: the
// back end's own, a store's (for the connection's default schema), then
// the entry's KvtSessionSql, KvtSessionSql2 ... KvtSessionSql9, each a unit
// of work of its own (automatic commit is on while they run, whatever the
// caller set). Nothing, or the diagnostics of the statement that failed.
std::optional<std::vector<Diagnostic>> runSessionStatements(SQLHDBC dbc, std::string_view dataSource,
                                                            std::string_view defaultSchema);

}  // namespace kvt::cli
