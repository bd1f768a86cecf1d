#include "sqlstores.h"

#include <dirent.h>
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "datasources.h"
#include "kvtcli.h"
#include "kvtnumbers.h"
#include "passfile.h"
#include "sqlidentifier.h"

namespace kvt::app {

namespace {

constexpr mode_t kStoreFileMode = 0600;

// The files SQLite keeps for a database file: the file, its journal and
// its write-ahead log with the log's index.
bool isStoreFile(const std::string& name) {
    for (const char* end : {".db", ".db-wal", ".db-shm", ".db-journal"}) {
        const std::string suffix(end);
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

Outcome createSqliteStore(const LocalDatabase& database) {
    const std::string main = database.folder() + "/main.db";
    // An empty file is an empty SQLite database; the connection's session
    // switches it to write-ahead logging.
    const int fd = open(main.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStoreFileMode);
    if (fd < 0) return fromReason(errno == EEXIST ? SQLO_ALREADY_EXISTS : SQLO_ACCESS_DENIED);
    close(fd);
    return Outcome();
}

Outcome dropSqliteStore(const LocalDatabase& database) {
    DIR* folder = opendir(database.folder().c_str());
    if (!folder) return errno == ENOENT ? Outcome() : fromReason(SQLO_ACCESS_DENIED);
    Outcome outcome;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (!isStoreFile(name)) continue;
        if (unlinkat(dirfd(folder), name.c_str(), 0) != 0 && errno != ENOENT) outcome = fromReason(SQLO_ACCESS_DENIED);
    }
    closedir(folder);
    return outcome;
}

// A value of an ODBC connect string: as it stands when no character of it
// could end it, else braced.
std::string braced(const std::string& value) {
    if (value.find_first_of(";{}= ") == std::string::npos && !value.empty()) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// One connection of the store user to the maintenance database, in
// automatic commit, for the statements that make or drop a database.
class MaintenanceConnection {
public:
    ~MaintenanceConnection() {
        if (m_connected) SQLDisconnect(m_dbc);
        if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    Outcome connect(const StoreSettings& settings) {
        std::string password;
        if (!settings.passFile.empty())
            if (int32_t rc = inst::readPassFile(settings.passFile, password)) return fromReason(rc);
        std::string text = "Driver=" + braced(driverLibrary(StoreKind::PostgreSQL)) +
                           ";Servername=" + braced(settings.host) + ";Port=" + braced(settings.port) +
                           ";Database=" + braced(settings.maintenanceDatabase) +
                           ";Username=" + braced(settings.user) + ";CommLog=0;Debug=0";
        text.reserve(text.size() + password.size() * 2 + 16);
        if (!password.empty()) text += ";Password=" + braced(password);
        inst::wipeSecret(password);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                              nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        inst::wipeSecret(text);
        if (!SQL_SUCCEEDED(rc)) return failure(SQL_HANDLE_DBC, m_dbc, settings.host);
        m_connected = true;
        return Outcome();
    }

    // Runs the statement; a drop that meets sessions still ending is run
    // again for a while (see kInUseRetries).
    Outcome run(const std::string& sql, const std::string& token) {
        for (int attempt = 1;; ++attempt) {
            bool inUse = false;
            Outcome outcome = runOnce(sql, token, inUse);
            if (!inUse || attempt == kInUseRetries) return outcome;
            std::this_thread::sleep_for(kInUsePause);
        }
    }

private:
    // The server ends the other sessions of a database that DROP DATABASE
    // ... WITH (FORCE) drops, but gives them only a few seconds to go and
    // then refuses with "in use" (55006). A session that a client has just
    // closed can take longer on a loaded machine; it is waited for up to
    // half a minute more.
    static constexpr int kInUseRetries = 60;
    static constexpr std::chrono::milliseconds kInUsePause{500};

    Outcome runOnce(const std::string& sql, const std::string& token, bool& inUse) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)))
            return failure(SQL_HANDLE_DBC, m_dbc, token);
        const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        Outcome outcome;
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            inUse = stateOf(SQL_HANDLE_STMT, stmt) == "55006";
            outcome = failure(SQL_HANDLE_STMT, stmt, token);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return outcome;
    }

    static std::string stateOf(SQLSMALLINT type, SQLHANDLE handle) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, nullptr, 0, &length);
        return reinterpret_cast<const char*>(state);
    }

    // The engine's code of the handle's first diagnostic, with `token`.
    static Outcome failure(SQLSMALLINT type, SQLHANDLE handle, const std::string& token) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[512] = {};
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        const int code = kvtcliNormaliseSqlCode(reinterpret_cast<const char*>(state), native,
                                                reinterpret_cast<const char*>(message));
        return Outcome(code < 0 ? code : -901, {token});
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

Outcome onPostgres(const StoreSettings& settings, const std::string& database, const std::string& statement) {
    if (!values::isOrdinaryIdentifier(database)) return badParameter("database");
    MaintenanceConnection connection;
    if (Outcome outcome = connection.connect(settings); outcome.failed()) return outcome;
    return connection.run(statement, database);
}

}  // namespace

Outcome createStore(const inst::InstanceLayout& current, const LocalDatabase& database,
                    const StoreSettings& settings) {
    if (database.store == StoreKind::SQLite) return createSqliteStore(database);
    const std::string name = postgresDatabaseOf(current, database.name);
    return onPostgres(settings, name, "CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'");
}

Outcome dropStore(const inst::InstanceLayout& current, const LocalDatabase& database, const StoreSettings& settings) {
    if (!database.store) return Outcome();
    if (database.store == StoreKind::SQLite) return dropSqliteStore(database);
    const std::string name = postgresDatabaseOf(current, database.name);
    return onPostgres(settings, name, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

}  // namespace kvt::app
