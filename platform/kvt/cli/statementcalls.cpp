// Preparing and running statements, and the calls on a statement's state.
// "FREE LOCATOR ?" never reaches the driver: the library runs it. On a
// connection to an SQL-store data source every text takes the store's
// statement path (storestatements.h).
#include <string>

#include "callframe.h"
#include "fixturesource.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "locators.h"
#include "recorder.h"
#include "sqltext.h"
#include "storestatements.h"

namespace kvt::cli {

namespace {

HandleTable& table() { return HandleTable::instance(); }

void record(const StatementRecord& statement, Call call, std::string_view sql) {
    if (recording()) recordStatement(statement.connection().handle(), call, sql);
}

// A statement for the driver: a locator parameter has no meaning there.
SQLRETURN refuseLocatorParameters(StatementRecord& statement) {
    return statement.fail("07006", 0, "a locator parameter is only taken by FREE LOCATOR");
}

}  // namespace

}  // namespace kvt::cli

using namespace kvt::cli;

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
    return framed(Call::Prepare, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        const std::string_view sql = sqlText(text, length);
        record(statement, Call::Prepare, sql);
        if (statement.fixture()) return fixturePrepare(statement, sql);
        const bool freeLocator = isFreeLocator(sql);
        statement.setFreeLocatorPrepared(freeLocator);
        statement.setPreparedDefinition(std::nullopt);
        statement.setDeferredQuery(std::nullopt);
        if (freeLocator) {
            statement.keepOwn({});
            return SQL_SUCCESS;
        }
        const auto driver = [&](std::string_view sent) {
            if (sent.data() == sql.data()) return SQLPrepare(stmt, text, length);
            std::string own(sent);
            return SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(own.data()), static_cast<SQLINTEGER>(own.size()));
        };
        if (std::optional<StoreConnection> store = statement.connection().store())
            return storePrepare(statement, *store, sql, driver);
        return driver(sql);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLExecute(SQLHSTMT stmt) {
    return framed(Call::Execute, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (recordingExecutions()) record(statement, Call::Execute, "");
        if (statement.fixture()) return fixtureExecute(statement);
        if (statement.freeLocatorPrepared()) return freeBoundLocator(statement);
        if (statement.hasLocatorParameters()) return refuseLocatorParameters(statement);
        if (std::optional<std::string> definition = statement.preparedDefinition()) {
            if (std::optional<StoreConnection> store = statement.connection().store())
                return storeExecuteDefinition(statement, *store, *definition);
        }
        statement.setRanByLibrary(false);
        if (statement.deferredQuery().text) return runDeferredQuery(statement, stmt);
        return SQLExecute(stmt);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
    return framed(Call::ExecDirect, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        const std::string_view sql = sqlText(text, length);
        record(statement, Call::ExecDirect, sql);
        if (statement.fixture()) {
            const SQLRETURN prepared = fixturePrepare(statement, sql);
            if (prepared == SQL_ERROR) return prepared;
            return fixtureExecute(statement);
        }
        if (isFreeLocator(sql)) return freeBoundLocator(statement);
        if (statement.hasLocatorParameters()) return refuseLocatorParameters(statement);
        const auto driver = [&](std::string_view sent) {
            if (sent.data() == sql.data()) return SQLExecDirect(stmt, text, length);
            std::string own(sent);
            return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(own.data()), static_cast<SQLINTEGER>(own.size()));
        };
        if (std::optional<StoreConnection> store = statement.connection().store())
            return storeExecDirect(statement, *store, sql, driver);
        return driver(sql);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
    // A dropped statement's record is shared: it outlives its removal until the call ends.
    const std::shared_ptr<HandleRecord> dropped = option == SQL_DROP ? table().share(SQL_HANDLE_STMT, stmt) : nullptr;
    StatementRecord* record = option == SQL_DROP ? static_cast<StatementRecord*>(dropped.get()) : table().statement(stmt);
    return framed(Call::FreeStmt, record, [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) {
            if (option == SQL_CLOSE) return fixtureCloseCursor(statement, true);
            if (option == SQL_UNBIND) fixtureUnbind(statement);
            if (option == SQL_DROP) table().remove(statement);
            statement.keepOwn({});
            return SQL_SUCCESS;
        }
        const SQLRETURN rc = SQLFreeStmt(stmt, option);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (option == SQL_UNBIND) statement.clearLocatorColumns();
        if (option == SQL_RESET_PARAMS) statement.clearLocatorParameters();
        if (option == SQL_DROP) table().remove(statement);
        return rc;
    });
}

// A statement whose DDL the library ran has no result and no row count.
extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
    return framed(Call::NumResultCols, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureNumResultCols(statement, count);
        if (!statement.ranByLibrary() && !statement.preparedDefinition()) {
            if (const SQLRETURN prepared = prepareDeferredQuery(statement, stmt); !SQL_SUCCEEDED(prepared)) return prepared;
            return SQLNumResultCols(stmt, count);
        }
        if (count) *count = 0;
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
    return framed(Call::RowCount, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureRowCount(statement, count);
        if (!statement.ranByLibrary()) return SQLRowCount(stmt, count);
        if (count) *count = -1;
        return SQL_SUCCESS;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLCloseCursor(SQLHSTMT stmt) {
    return framed(Call::CloseCursor, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureCloseCursor(statement, false);
        return SQLCloseCursor(stmt);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLCancel(SQLHSTMT stmt) {
    return framed(Call::Cancel, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "SQLCancel");
        return SQLCancel(stmt);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT size,
                                                        SQLSMALLINT* length) {
    return framed(Call::GetCursorName, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "SQLGetCursorName");
        return SQLGetCursorName(stmt, name, size, length);
    });
}

// The catalog's listings: the driver's result sets as they are.
extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                                  SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* name,
                                                  SQLSMALLINT nameLength, SQLCHAR* column, SQLSMALLINT columnLength) {
    return framed(Call::Columns, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "SQLColumns");
        return SQLColumns(stmt, catalog, catalogLength, schema, schemaLength, name, nameLength, column, columnLength);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                                 SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* name,
                                                 SQLSMALLINT nameLength, SQLCHAR* type, SQLSMALLINT typeLength) {
    return framed(Call::Tables, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "SQLTables");
        return SQLTables(stmt, catalog, catalogLength, schema, schemaLength, name, nameLength, type, typeLength);
    });
}
