// Test and benchmark support: the SQL store that the new databases of a
// test instance go to (KVT_DEFAULT_STORE): SQLite files, or databases of
// the server of scripts/pg, reached as its test role through a pass file
// written into a scratch folder. Needs zq_testdsn and libkvtsys.so.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "sqloenv.h"

namespace zqtest {

// The variables that chooseStoreBackend sets.
inline constexpr const char* kStoreVariables[] = {"KVT_DEFAULT_STORE", "KVT_PG_HOST", "KVT_PG_PORT",
                                                   "KVT_PG_USER", "KVT_PG_MAINTENANCE_DB", "KVT_PG_PASSFILE"};

inline void chooseStoreBackend(Backend backend, const ScratchFolder& scratch) {
    odbcFolder();
    if (backend == Backend::PostgreSQL) {
        const PostgresServer server = postgresServer();
        const std::string passFile = scratch.write("pgpass", server.password + "\n");
        chmod(passFile.c_str(), 0600);
        setenv("KVT_DEFAULT_STORE", "pg", 1);
        setenv("KVT_PG_HOST", server.host.c_str(), 1);
        setenv("KVT_PG_PORT", server.port.c_str(), 1);
        setenv("KVT_PG_USER", server.user.c_str(), 1);
        setenv("KVT_PG_MAINTENANCE_DB", server.database.c_str(), 1);
        setenv("KVT_PG_PASSFILE", passFile.c_str(), 1);
    } else {
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
    }
    sqlo_force_refresh_env();
}

inline void forgetStoreBackend() {
    for (const char* name : kStoreVariables) unsetenv(name);
    sqlo_force_refresh_env();
}

}  // namespace zqtest
