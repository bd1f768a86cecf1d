#include "datasources.h"

#include <odbcinst.h>

#include <cstdlib>

#include "inifile.h"

namespace kvt::app {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string dataSourceFile() {
    const std::string ini = environment("ODBCINI");
    if (!ini.empty()) return ini;
    const std::string home = environment("HOME");
    return home.empty() ? std::string() : home + "/.odbc.ini";
}

// Changes the data-source file under its lock. The driver manager keeps
// what it read of the file for 20 seconds in each process and drops that
// cache whenever its own writer writes: a write of nothing to the null
// device makes this process read a data source replaced at once (a drop,
// then a new create) anew.
Outcome changeDataSources(const std::string& file, const std::function<int32_t(inst::IniFile&)>& change) {
    if (int32_t rc = inst::updateIni(file, change)) return fromReason(rc);
    SQLWritePrivateProfileString("KVT", nullptr, nullptr, "/dev/null");
    return Outcome();
}

// The page store's driver entries, when the install is known: its lib/
// holds the driver and its setup library.
int32_t addPageDrivers(inst::IniFile& ini) {
    const std::string install = environment("KVT_INSTALL_PATH");
    if (install.empty()) return 0;
    for (const char* name : {kPageDriverName, kProductDriverName}) {
        if (ini.section(name)) continue;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"Driver", install + "/lib/libkvtodbc.so"},
                                         {"Setup", install + "/lib/libkvtodbcsetup.so"}})
            if (int32_t set = ini.set(name, key, value)) return set;
    }
    return 0;
}

// Adds the drivers' entries to $ODBCSYSINI/odbcinst.ini when they are
// missing; without ODBCSYSINI the system's own file is left alone.
Outcome addDrivers() {
    const std::string folder = environment("ODBCSYSINI");
    if (folder.empty()) return Outcome();
    const int32_t rc = inst::updateIni(folder + "/odbcinst.ini", [](inst::IniFile& ini) -> int32_t {
        if (int32_t set = addPageDrivers(ini)) return set;
        for (StoreKind kind : {StoreKind::SQLite, StoreKind::PostgreSQL}) {
            const char* name = kind == StoreKind::SQLite ? kSqliteDriverName : kPostgresDriverName;
            if (ini.section(name)) continue;
            // The PostgreSQL driver's communication log would write every statement to /tmp.
            for (const auto& [key, value] : {std::pair<const char*, const char*>{"Driver", driverLibrary(kind)},
                                             {"CommLog", "0"}, {"Debug", "0"}})
                if (int32_t set = ini.set(name, key, value)) return set;
        }
        return 0;
    });
    return rc ? fromReason(rc) : Outcome();
}

std::vector<std::pair<std::string, std::string>> entriesOf(const inst::InstanceLayout& current, const std::string& alias,
                                                           const LocalDatabase& database,
                                                           const StoreSettings& settings) {
    // The driver reaches the database through node 0 of the instance.
    if (database.store == StoreKind::Page)
        return {{"Driver", kPageDriverName},
                {"KvtInstance", current.name()},
                {"KvtInstRoot", current.root()},
                {"Database", alias},
                {"KvtDatabaseFolder", database.folder()},
                {"KvtStore", storeName(StoreKind::Page)}};
    if (database.store == StoreKind::SQLite)
        return {{"Driver", kSqliteDriverName},
                {"Database", database.folder() + "/main.db"},
                {"KvtSchemaFolder", database.folder()},
                {"KvtDatabaseFolder", database.folder()},
                {"Timeout", "10000"},
                {"KvtStore", storeName(StoreKind::SQLite)}};
    return {{"Driver", kPostgresDriverName},
            {"Servername", settings.host},
            {"Port", settings.port},
            {"Database", postgresDatabaseOf(current, database.name)},
            {"Username", settings.user},
            // A failed statement rolls back only itself.
            {"Protocol", "7.4-2"},
            {"KvtStore", storeName(StoreKind::PostgreSQL)},
            {"KvtPassFile", settings.passFile},
            {"KvtDatabaseFolder", database.folder()}};
}

}  // namespace

const char* driverLibrary(StoreKind kind) {
    return kind == StoreKind::SQLite ? KVT_SQLITE_ODBC_DRIVER : KVT_POSTGRES_ODBC_DRIVER;
}

Outcome writeDataSource(const inst::InstanceLayout& current, const std::string& alias, const LocalDatabase& database,
                        const StoreSettings& settings) {
    if (!database.store) return Outcome();
    const std::string file = dataSourceFile();
    if (file.empty()) return badParameter("ODBCINI");
    if (Outcome outcome = addDrivers(); outcome.failed()) return outcome;
    const auto entries = entriesOf(current, alias, database, settings);
    return changeDataSources(file, [&](inst::IniFile& ini) -> int32_t {
        ini.removeSection(alias);
        for (const auto& [key, value] : entries)
            if (int32_t set = ini.set(alias, key, value)) return set;
        return 0;
    });
}

Outcome removeDataSource(const std::string& alias) {
    const std::string file = dataSourceFile();
    if (file.empty()) return Outcome();
    return changeDataSources(file, [&](inst::IniFile& ini) -> int32_t {
        ini.removeSection(alias);
        return 0;
    });
}

}  // namespace kvt::app
