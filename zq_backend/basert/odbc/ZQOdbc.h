// ZQOdbc: the process-wide ODBC environment (unixODBC, ODBC 3) and its table
// of connections (ZQOdbcConnectionTable): the first is the control
// connection, shared by every thread, on which the warehouse components run
// their control-database statements; a program opens further ones for work
// of its own. Every connection allocates its handle on the environment
// handle of the instance that getEnv returns.
#pragma once

#include <sql.h>

#include "ZQOdbcConnect.h"
#include "ZQOdbcConnectionTable.h"
#include "ZQRC.h"

class ZQOdbc {
public:
    // The process-wide instance, made on the first call (thread-safe); never
    // null. Its environment handle is allocated by environment().
    static ZQOdbc* getEnv();
    // Rolls back what is open on every connection of the table, disconnects
    // them and destroys the process-wide instance;
    // the next getEnv makes a new one. Throws the 2004 record when the
    // environment handle cannot be freed (env is null afterwards all the same).
    static void free();

    ZQOdbc() = default;
    ~ZQOdbc();
    ZQOdbc(const ZQOdbc&) = delete;
    ZQOdbc& operator=(const ZQOdbc&) = delete;

    // The environment handle (ODBC 3), allocated on the first call
    // (thread-safe). The 2003 record when it cannot be allocated; the next
    // call tries again.
    ZQRC environment(SQLHENV& handle);

    static ZQOdbc* env;
    ZQOdbcConnectionTable connections;

private:
    // Rolls back, disconnects every connection and frees the handle; 2004 on failure.
    ZQRC teardown();

    SQLHENV henv_ = SQL_NULL_HENV;
    int allocated_ = 0;
};
