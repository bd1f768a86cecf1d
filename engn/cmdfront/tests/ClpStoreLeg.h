// The SQL store of the test leg for the databases that the administration
// interface makes (in this process and in the back ends it starts): the
// server of scripts/pg, reached as its test role through a pass file, when
// ZQ_TEST_DB=postgresql, else SQLite files. The settings go at the end.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "TestDataSources.h"
#include "sqloenv.h"

namespace clptest {

class StoreLeg {
public:
    explicit StoreLeg(const std::string& passFile) {
        zqtest::odbcFolder();
        if (zqtest::testBackend() == zqtest::Backend::PostgreSQL) {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            std::ofstream(passFile) << server.password << "\n";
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
    ~StoreLeg() {
        for (const char* name : {"KVT_DEFAULT_STORE", "KVT_PG_HOST", "KVT_PG_PORT", "KVT_PG_USER",
                                 "KVT_PG_MAINTENANCE_DB", "KVT_PG_PASSFILE"})
            unsetenv(name);
        sqlo_force_refresh_env();
    }
    StoreLeg(const StoreLeg&) = delete;
    StoreLeg& operator=(const StoreLeg&) = delete;
};

}  // namespace clptest
