// ZQOdbc: the process-wide ODBC environment (unixODBC, ODBC 3) with two
// connections; the first is the shared connection on which the warehouse
// components run their control-database statements. Every connection
// allocates its handle on the environment handle of the instance that getEnv
// returns.
#pragma once

#include <sql.h>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"

class ZQOdbc {
public:
    // The process-wide instance, made on the first call (thread-safe); never
    // null. Its environment handle is allocated by environment().
    static ZQOdbc* getEnv();
    // Rolls back what is open on both connections, disconnects them and
    // destroys the process-wide instance;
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
    ZQOdbcConnect connections[2];

private:
    // Rolls back, disconnects both connections and frees the handle; 2004 on failure.
    ZQRC teardown();

    SQLHENV henv_ = SQL_NULL_HENV;
    int allocated_ = 0;
};
