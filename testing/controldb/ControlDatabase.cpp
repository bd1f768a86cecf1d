#include "ControlDatabase.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "ZQOdbcConnect.h"

namespace zqtest {

namespace {

std::atomic<int> g_databases{0};

}  // namespace

ControlDatabase::ControlDatabase(Layout layout) : ControlDatabase(testBackend(), layout) {}

ControlDatabase::ControlDatabase(Backend backend, Layout layout) : backend_(backend) {
    const int n = ++g_databases;
    const std::string name = "ZQCTL" + std::to_string(n);
    dataSource_ = ZQSTRING(name);
    if (backend_ == Backend::SQLite) {
        prefix_ = "RZT";
        // The main database is in memory; the control file is attached under
        // the prefix. The driver waits for a lock as long as Timeout says
        // (milliseconds; it ignores the query time-out and busy_timeout): as
        // long as a statement may run on PostgreSQL.
        DataSourceEntries entries = {{"Driver", kSqliteDriver}, {"Database", ":memory:"}, {"Timeout", "10000"}};
        if (layout == Layout::SchemaFolder) {
            folder_ = odbcFolder() + "/" + name + ".schemas";
            std::filesystem::create_directories(folder_);
            file_ = folder_ + "/RZT.db";
            entries[1].second = folder_ + "/main.db";  // the store's main file, beside its schemas
            entries.emplace_back("KvtSchemaFolder", folder_);
        } else {
            file_ = odbcFolder() + "/" + name + ".db";
            entries.emplace_back("ControlFile", file_);
        }
        addDataSource(name, entries);
        // The driver ignores the log-on, but the tests pass one as on every
        // back end, so that checks that a password is never written or shown
        // look for a real one.
        userId_ = "zqtest";
        password_ = "sqlite-s3cret";
        return;
    }
    const PostgresServer server = postgresServer();
    addDataSource(name, postgresEntries(server));
    userId_ = ZQSTRING(server.user);
    password_ = ZQSTRING(server.password);
    // Tests of several processes share the server: one schema each.
    prefix_ = ZQSTRING("zqt_" + std::to_string(getpid()) + "_" + std::to_string(n));
}

ZQRC ControlDatabase::connect(ZQOdbcConnect& connection) const {
    ZQRC rc = connection.connect(dataSource_, userId_, password_, 0);
    if (rc == 0) rc = connection.openSchema(prefix_);
    return rc;
}

ControlDatabase::~ControlDatabase() {
    if (backend_ == Backend::SQLite) {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(file_ + suffix, ignored);
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
        return;
    }
    // A connection that the test left open with locks would make the drop
    // wait: give up after a while, the server is thrown away anyway.
    runStatements(dataSource_.toAscii(), userId_.toAscii(), password_.toAscii(),
                  {"SET lock_timeout = '10s'", "DROP SCHEMA " + prefix_.toAscii() + " CASCADE"});
}

}  // namespace zqtest
