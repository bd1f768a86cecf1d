// Binding columns and parameters: the CLOB locator type stays with the
// library, the graphic types go to the driver as its wide types.
#include "callframe.h"
#include "fixturesource.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "types.h"

using namespace kvt::cli;

namespace {

HandleTable& table() { return HandleTable::instance(); }

// A parameter bound with the locator type is the library's; any other
// binding of that number goes to the driver.
template <class Forward>
SQLRETURN bindParameter(Call call, SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER value,
                        SQLLEN* indicator, Forward forward) {
    return framed(call, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "parameters");
        if (cType == KVTCLI_C_CLOB_LOCATOR) {
            statement.bindLocatorParameter({number, value, indicator});
            statement.keepOwn({});
            return SQL_SUCCESS;
        }
        const SQLRETURN rc = forward();
        if (SQL_SUCCEEDED(rc)) statement.unbindLocatorParameter(number);
        return rc;
    });
}

}  // namespace

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction,
                                                        SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                                                        SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                                        SQLLEN* indicator) {
    return bindParameter(Call::BindParameter, stmt, number, cType, value, indicator, [&] {
        return SQLBindParameter(stmt, number, direction, driverCType(cType), driverSqlType(sqlType), size, digits,
                                value, bufferLength, indicator);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLSetParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT cType,
                                                   SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                                                   SQLPOINTER value, SQLLEN* indicator) {
    return bindParameter(Call::SetParam, stmt, number, cType, value, indicator, [&] {
        return SQLSetParam(stmt, number, driverCType(cType), driverSqlType(sqlType), size, digits, value, indicator);
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                                  SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
    return framed(Call::BindCol, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureBindCol(statement, column, cType, value, bufferLength, indicator);
        if (cType != KVTCLI_C_CLOB_LOCATOR) {
            const SQLRETURN rc = SQLBindCol(stmt, column, driverCType(cType), value, bufferLength, indicator);
            if (SQL_SUCCEEDED(rc)) statement.unbindLocatorColumn(column);
            return rc;
        }
        // The driver must not fill the column itself: take back a binding it has.
        const SQLRETURN rc = SQLBindCol(stmt, column, SQL_C_CHAR, nullptr, 0, nullptr);
        if (!SQL_SUCCEEDED(rc)) return rc;
        statement.bindLocatorColumn({column, value, indicator});
        return rc;
    });
}
