/*
 * Makes one environment object per process under a mutex, allocates its ODBC handle when a
 * connection first asks for it, and tears both down. Connections are closed before the environment
 * handle is freed, as ODBC requires.
 */
#include "ZQOdbc.h"

#include <sqlext.h>

#include <mutex>

#include "odbcdiagnostics.h"
#include "zqcodes.h"

ZQOdbc* ZQOdbc::env = nullptr;

namespace {
std::mutex& envMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

ZQOdbc* ZQOdbc::getEnv() {
    std::lock_guard<std::mutex> lock(envMutex());
    if (!env) env = new ZQOdbc();
    return env;
}

void ZQOdbc::free() {
    ZQOdbc* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(envMutex());
        // Only the pointer is detached under the mutex. The teardown runs outside it, because the
        // mutex is not recursive and getEnv and environment take it too.
        old = env;
        env = nullptr;
    }
    if (!old) return;
    const ZQRC rc = old->teardown();
    delete old;
    if (rc != 0) throw rc;
}

ZQRC ZQOdbc::environment(SQLHENV& handle) {
    std::lock_guard<std::mutex> lock(envMutex());
    if (allocated_ != 1) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv_))) {
            henv_ = SQL_NULL_HENV;
            return odbcFailure(zqcode::kOdbcEnvironment, "ZQOdbc::ZQOdbc");
        }
        // ODBC 3 behaviour: SQLSTATEs of ODBC 3 and SQL_NO_DATA for an empty change.
        SQLSetEnvAttr(henv_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        allocated_ = 1;
    }
    handle = henv_;
    return ZQRC();
}

// A destructor cannot report: free() reports what teardown finds.
ZQOdbc::~ZQOdbc() { (void)teardown(); }

ZQRC ZQOdbc::teardown() {
    connections.closeAll();
    if (allocated_ != 1) return ZQRC();
    // Cleared before the free, so that the destructor, which runs teardown again after free(),
    // does not free the handle twice, even when the first attempt failed.
    allocated_ = 0;
    if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_ENV, henv_)))
        return odbcFailure(zqcode::kOdbcEnvironmentFree, "ZQOdbc::~ZQOdbc");
    henv_ = SQL_NULL_HENV;
    return ZQRC();
}
