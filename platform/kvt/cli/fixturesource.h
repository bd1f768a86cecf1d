// Test data, not a product feature: the calls of a connection to a fixture
// data source (fixturefile.h), which the library answers itself. The file
// is read once at the connect and held by the connection; its statements
// get handles of the library's own, which the driver manager never sees.
// Connect, automatic commit, isolation and the end of a unit of work
// succeed; a text the file does not hold answers 42S02 with -204.
#pragma once

#include <sql.h>

#include <memory>
#include <string>
#include <string_view>

#include "fixturefile.h"
#include "handles.h"

namespace kvt::cli {

// The fixture file of a data source, when its entry names one (KvtFixture).
std::string fixtureFileOf(std::string_view dataSource);
// Reads and parses the file: the fixture, or null with `why`.
std::shared_ptr<const Fixture> loadFixture(const std::string& file, std::string* why);

// A statement of a fixture connection; its address is the statement's handle.
struct FixtureCursor;
std::shared_ptr<FixtureCursor> newFixtureCursor(std::shared_ptr<const Fixture> fixture);
SQLHSTMT fixtureHandle(FixtureCursor& cursor);

SQLRETURN fixtureSetStmtAttr(StatementRecord& statement, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN fixturePrepare(StatementRecord& statement, std::string_view sql);
SQLRETURN fixtureExecute(StatementRecord& statement);
SQLRETURN fixtureNumResultCols(StatementRecord& statement, SQLSMALLINT* count);
SQLRETURN fixtureDescribeCol(StatementRecord& statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameSize,
                             SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                             SQLSMALLINT* nullable);
SQLRETURN fixtureBindCol(StatementRecord& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                         SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN fixtureFetch(StatementRecord& statement);
SQLRETURN fixtureGetData(StatementRecord& statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                         SQLLEN bufferLength, SQLLEN* indicator);
SQLRETURN fixtureRowCount(StatementRecord& statement, SQLLEN* count);
// SQLCloseCursor (24000 without an open cursor) and SQLFreeStmt's close
// (quiet).
SQLRETURN fixtureCloseCursor(StatementRecord& statement, bool quiet);
void fixtureUnbind(StatementRecord& statement);
// A call the fixture does not serve: HYC00.
SQLRETURN fixtureUnsupported(HandleRecord& record, const char* call);

}  // namespace kvt::cli
