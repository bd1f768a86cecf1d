// Fetching rows and reading columns, and describing them: locator columns
// are read whole into the connection's locator table after each fetch, and
// wide column types are described as the plain ones.
#include <sqlext.h>

#include "callframe.h"
#include "fixturesource.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "locators.h"
#include "storestatements.h"
#include "types.h"

using namespace kvt::cli;

namespace {

HandleTable& table() { return HandleTable::instance(); }

bool isTypeField(SQLUSMALLINT field) {
    return field == SQL_DESC_TYPE || field == SQL_DESC_CONCISE_TYPE || field == SQL_COLUMN_TYPE;
}

}  // namespace

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLFetch(SQLHSTMT stmt) {
    return framed(Call::Fetch, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureFetch(statement);
        return afterFetch(statement, SQLFetch(stmt));
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) {
    return framed(Call::FetchScroll, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture())
            return orientation == SQL_FETCH_NEXT ? fixtureFetch(statement)
                                                 : fixtureUnsupported(statement, "a scroll other than SQL_FETCH_NEXT");
        return afterFetch(statement, SQLFetchScroll(stmt, orientation, offset));
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                                  SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
    return framed(Call::GetData, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureGetData(statement, column, cType, value, bufferLength, indicator);
        if (cType != KVTCLI_C_CLOB_LOCATOR)
            return SQLGetData(stmt, column, driverCType(cType), value, bufferLength, indicator);
        const SQLRETURN rc = readIntoLocator(statement, column, value, indicator);
        if (SQL_SUCCEEDED(rc)) statement.keepOwn({});
        return rc;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                                                      SQLSMALLINT nameSize, SQLSMALLINT* nameLength,
                                                      SQLSMALLINT* sqlType, SQLULEN* size, SQLSMALLINT* digits,
                                                      SQLSMALLINT* nullable) {
    return framed(Call::DescribeCol, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture())
            return fixtureDescribeCol(statement, column, name, nameSize, nameLength, sqlType, size, digits, nullable);
        if (const SQLRETURN prepared = prepareDeferredQuery(statement, stmt); !SQL_SUCCEEDED(prepared)) return prepared;
        const SQLRETURN rc = SQLDescribeCol(stmt, column, name, nameSize, nameLength, sqlType, size, digits, nullable);
        if (SQL_SUCCEEDED(rc) && sqlType) *sqlType = describedType(*sqlType);
        return rc;
    });
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                                       SQLPOINTER text, SQLSMALLINT textSize,
                                                       SQLSMALLINT* textLength, SQLLEN* number) {
    return framed(Call::ColAttribute, table().statement(stmt), [&](StatementRecord& statement) -> SQLRETURN {
        if (statement.fixture()) return fixtureUnsupported(statement, "SQLColAttribute");
        if (const SQLRETURN prepared = prepareDeferredQuery(statement, stmt); !SQL_SUCCEEDED(prepared)) return prepared;
        const SQLRETURN rc = SQLColAttribute(stmt, column, field, text, textSize, textLength, number);
        if (SQL_SUCCEEDED(rc) && number && isTypeField(field))
            *number = describedType(static_cast<SQLSMALLINT>(*number));
        return rc;
    });
}
