/*
 * Allocates a never-connected handle that pins an environment, and later releases both.
 */
#include "strayhandle.h"

namespace cdbtest {

SQLHDBC strayConnection(SQLHENV environment) {
    SQLHDBC connection = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))) return SQL_NULL_HDBC;
    return connection;
}

void freeStray(SQLHDBC connection, SQLHENV environment) {
    // The connection goes first: SQLFreeHandle refuses an environment that still has one
    // allocated.
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

}  // namespace cdbtest
