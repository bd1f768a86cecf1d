// The statement path of a connection to an SQL-store data source: every
// text a client prepares or runs is classified first (kvt_sqlfront's
// statementclass.h). DDL and DCL go to the store's executor on the
// connection's own driver handles; queries and DML go to the driver
// unchanged, except a write of a catalog table (-607); COMMIT and ROLLBACK
// end the unit of work; a second statement after a ';', or a text of no
// class the store takes, is refused with -104 and nothing runs.
#pragma once

#include <sql.h>

#include <functional>
#include <string>
#include <string_view>

#include "handles.h"

namespace kvt::cli {

// Runs a text at the driver: the client's own, or the one the store wrote
// for the back end from it.
using DriverCall = std::function<SQLRETURN(std::string_view text)>;

// What SQLExecDirect does with a store connection's text; `driver` runs it
// at the driver when that is where it goes.
SQLRETURN storeExecDirect(StatementRecord& statement, const StoreConnection& store, std::string_view sql,
                          const DriverCall& driver);
// What SQLPrepare does: a DDL text is kept for the execution (the driver
// never sees it), a query or DML is prepared by `driver`; on PostgreSQL it
// is kept for a direct first run instead.
SQLRETURN storePrepare(StatementRecord& statement, const StoreConnection& store, std::string_view sql,
                       const DriverCall& driver);
// A query or DML that storePrepare kept (StatementRecord's deferred query):
// prepared at the driver before a describe of its first execution
// (SQL_SUCCESS when none is kept or it ran); its execution (the first
// direct, a later one prepared at the driver first).
SQLRETURN prepareDeferredQuery(StatementRecord& statement, SQLHSTMT stmt);
SQLRETURN runDeferredQuery(StatementRecord& statement, SQLHSTMT stmt);
// SQLExecute of a DDL text that storePrepare kept.
SQLRETURN storeExecuteDefinition(StatementRecord& statement, const StoreConnection& store, const std::string& sql);

}  // namespace kvt::cli
