/*
 * Builds the promotion servers from one table of descriptions: make walks the table, gives each
 * wanted server a folder and hands it to makeStore or makeCatalog. A store is created, seeded and
 * bound through its own connection; a catalog becomes an SQLite file set or a PostgreSQL database
 * behind a data source, and its package rows are written from the bind files. Steps report failure
 * as text, with an empty string for success, and the first failure ends the work. PostgreSQL
 * databases are noted once created, so that the destructor can drop them.
 */
#include "PromoteFixtures.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bindfile.h"
#include "kvtsqlcli.h"
#include "sqla.h"
#include "sqle.h"

namespace zqtest::promote {

namespace {

namespace fs = std::filesystem;

// The data source for administrative statements on the PostgreSQL server. makeCatalog registers
// it, and the destructor connects through it again.
constexpr const char* kServerSource = "KVTPROMOTESERVER";

// A file that cannot be opened reads as empty text, not as an error, so a misspelt seed name
// yields no statements and no failure.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An SQL string literal: inner quotes are doubled, so it's becomes 'it''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string lower(std::string text) {
    // tolower is undefined for negative values, hence the step through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A CLI connection of the test, automatic commit on; each statement's
// failure is reported with its text.
class Session {
public:
    Session() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        // ODBC wants the version set on the environment before a connection handle is allocated
        // from it.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    }
    ~Session() {
        // The order matters: a connection handle can be freed only once disconnected, and the
        // environment only after its connections.
        if (m_connected) SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string connect(const std::string& source, const std::string& user = "", const std::string& password = "") {
        auto chars = [](const std::string& t) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(t.c_str())); };
        m_connected = SQL_SUCCEEDED(SQLConnect(m_dbc, chars(source), SQL_NTS, user.empty() ? nullptr : chars(user), SQL_NTS,
                                               password.empty() ? nullptr : chars(password), SQL_NTS));
        if (!m_connected) return source + ": cannot connect: " + diagnostic(SQL_HANDLE_DBC, m_dbc);
        // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, so
        // makeCatalog's administrative statements depend on automatic commit.
        SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        return "";
    }
    // Stops at the first statement that fails; those before it stay committed. An empty list
    // succeeds.
    std::string run(const std::vector<std::string>& statements) {
        for (const std::string& sql : statements) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
            const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
            // SQL_NO_DATA is how an UPDATE or DELETE that touches no row answers, so it counts as
            // success. The diagnostic has to be fetched before the statement handle is freed.
            const std::string why = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA ? "" : diagnostic(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            if (!why.empty()) return sql + ": " + why;
        }
        return "";
    }
    SQLHDBC dbc() const { return m_dbc; }

private:
    static std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
        // Zeroed buffers keep the result well-formed when no record is returned: it is then a
        // single blank, still not empty, so run does not mistake the failure for success.
        SQLCHAR state[6] = {}, message[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// The bind files of the installed "@promote.lst", read.
std::vector<kvt::app::staticsql::BindFile> promotionPackages(std::string& why) {
    // An unset variable gives a null pointer, from which a std::string must not be built.
    const char* install = getenv("KVT_INSTALL_PATH");
    const std::string bnd = std::string(install ? install : "") + "/bnd";
    std::vector<kvt::app::staticsql::BindFile> files;
    auto list = kvt::app::staticsql::readBindList(fileText(bnd + "/@promote.lst"));
    if (!std::holds_alternative<std::vector<std::string>>(list)) {
        why = bnd + "/@promote.lst cannot be read";
        return files;
    }
    for (const std::string& name : std::get<std::vector<std::string>>(list)) {
        auto file = kvt::app::staticsql::readBindFile(fileText(bnd + "/" + name));
        if (!std::holds_alternative<kvt::app::staticsql::BindFile>(file)) {
            why = name + " cannot be read";
            // The files read so far are dropped; the caller tells failure by `why`, not by an
            // empty vector.
            return {};
        }
        files.push_back(std::get<kvt::app::staticsql::BindFile>(std::move(file)));
    }
    return files;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const std::vector<ServerDescription>& serverDescriptions() {
    // Built once and kept for the program's life, so references handed out stay valid. make
    // follows this order whatever the order of its aliases, and each server's seeds run in the
    // order listed. A catalog needs SYSCAT among its schemas, because writeCatalogPackages inserts
    // there.
    static const std::vector<ServerDescription> all = {
        {"LOCALDB", ServerKind::Store, "SQL08015", {},
         {"jvbtables.sql", "sets.sql", "usertables.sql", "registrations.sql", "satadmin.sql"}},
        {"CTLSRV", ServerKind::Store, "SQL08015", {}, {"jvbtables.sql", "sets.sql", "satadmin.sql"}},
        {"SRCSRV", ServerKind::Store, "SQL08015", {}, {"jvbtables.sql", "usertables.sql", "registrations.sql"}},
        {"TGTSRV", ServerKind::Store, "SQL08015", {}, {"targettables.sql"}},
        {"HOSTV4", ServerKind::Catalog, "HVQ04010", {"SYSCAT", "SYSJQZ"}, {"packagecatalog.sql", "hostcatalog.sql"}},
        {"HOSTV3", ServerKind::Catalog, "HVQ03010", {"SYSCAT", "SYSJQZ"}, {"packagecatalog.sql", "hostcatalog.sql"}},
        {"MIDR", ServerKind::Catalog, "WPJ05010", {"SYSCAT", "KOBRI"}, {"packagecatalog.sql", "midrangecatalog.sql"}},
    };
    return all;
}

// The alias must match exactly, case included. An unknown one throws here, whereas make passes
// over it silently.
const ServerDescription& serverDescription(const std::string& alias) {
    for (const ServerDescription& d : serverDescriptions())
        if (d.alias == alias) return d;
    throw std::invalid_argument("no promotion server " + alias);
}

std::vector<std::string> seedStatements(const std::string& file, const std::string& folder) {
    std::istringstream lines(fileText(std::string(PROMOTE_FIXTURE_SEEDS) + "/" + file));
    std::vector<std::string> statements;
    std::string statement;
    for (std::string line; std::getline(lines, line);) {
        // Comment and blank lines are dropped even in the middle of a statement; a comment that
        // begins further along a line stays in the text.
        if (line.starts_with("--") || line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The mark is 8 characters long. The search restarts at the line's beginning after each
        // replacement, so the folder's own path must not contain the mark.
        for (size_t at = line.find("@FOLDER@"); at != std::string::npos; at = line.find("@FOLDER@"))
            line.replace(at, 8, folder);
        statement += (statement.empty() ? "" : "\n") + line;
        // Only a semicolon as the very last character ends a statement, so one inside a line is
        // kept as text. With "A" and "B;" on two lines, the statement is "A", a line break and
        // "B". Text after the last such semicolon is not returned.
        if (!line.empty() && line.back() == ';') {
            statement.pop_back();
            statements.push_back(std::move(statement));
            statement.clear();
        }
    }
    return statements;
}

// Errors are ignored, as a destructor has no way to return them. Each database is dropped by its
// own run call, so one failure does not keep the others; FORCE ends sessions still connected to
// it.
PromoteServers::~PromoteServers() {
    if (m_postgresCatalogs.empty()) return;
    const PostgresServer server = postgresServer();
    Session admin;
    if (!admin.connect(kServerSource, server.user, server.password).empty()) return;
    for (const std::string& name : m_postgresCatalogs) admin.run({"DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"});
}

// PostgreSQL folds unquoted names to lower case, while a connection must name the database exactly
// as stored. Instance T1 and alias HOSTV4 give kvt_t1_hostv4, which fits both uses.
std::string PromoteServers::postgresDatabase(const std::string& alias) const {
    return lower("kvt_" + m_settings.instance + "_" + alias);
}

std::string PromoteServers::make(const std::vector<std::string>& aliases) {
    for (const ServerDescription& d : serverDescriptions()) {
        if (!aliases.empty() && !contains(aliases, d.alias)) continue;
        // Needed first, since the SQLite files are created inside it. An existing folder is
        // accepted; a failure throws instead of returning text.
        fs::create_directories(folder(d.alias));
        const std::string why = d.kind == ServerKind::Store ? makeStore(d) : makeCatalog(d);
        if (!why.empty()) return d.alias + ": " + why;
    }
    return "";
}

std::string PromoteServers::makeStore(const ServerDescription& d) {
    sqlca ca{};
    sqlecrea(d.alias.c_str(), d.alias.c_str(), nullptr, nullptr, nullptr, 0, nullptr, &ca);
    // Any nonzero code fails here, warnings included; the bind below tolerates positive codes.
    if (ca.sqlcode != 0) return "sqlecrea answers " + std::to_string(ca.sqlcode);
    Session session;
    if (std::string why = session.connect(d.alias); !why.empty()) return why;
    for (const std::string& seed : d.seeds)
        if (std::string why = session.run(seedStatements(seed, folder(d.alias))); !why.empty()) return seed + ": " + why;
    if (contains(m_settings.unbound, d.alias)) return "";
    // The promotion's own bind: the nine packages, uncommitted read, blocking all.
    kvtcliSetConnection(session.dbc());
    // Two counts and then the options, passed by cast as sqla_bind_options, so the layouts must
    // agree. A further option needs the array and both counts raised.
    const struct {
        uint32_t allocated, used;
        sqla_bind_option option[2];
    } options = {2, 2, {{SQLA_BIND_ISOLATION, 2}, {SQLA_BIND_BLOCKING, 1}}};
    // No connection is passed here: the session's handle was set just before, so the session must
    // stay open until the bind returns.
    const int rc = sqlabndx("@promote.lst", nullptr, reinterpret_cast<const sqla_bind_options*>(&options), &ca);
    if (rc != 0 || ca.sqlcode < 0) return "the bind of @promote.lst answers " + std::to_string(rc) + ", SQL" + std::to_string(ca.sqlcode);
    return "";
}

std::string PromoteServers::makeCatalog(const ServerDescription& d) {
    DataSourceEntries entries;
    // Filled only for PostgreSQL; with SQLite it stays empty and the later run of it does nothing.
    std::vector<std::string> schemas;
    if (m_settings.backend == Backend::SQLite) {
        // The schema files, made and seeded with SQLite itself: the data
        // source attaches what they hold.
        sqlite3* db = nullptr;
        if (sqlite3_open((folder(d.alias) + "/main.db").c_str(), &db) != SQLITE_OK) return "main.db cannot be made";
        std::string why;
        // Once `why` is set, further calls do nothing, so the first error survives and the loops
        // below need no checks.
        auto exec = [&](const std::string& sql) {
            char* error = nullptr;
            if (why.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
                why = sql + ": " + (error ? error : "");
            sqlite3_free(error);
        };
        // Each schema is attached under its own name before seeding, so that a name such as
        // SYSCAT.PACKAGES resolves to the file SYSCAT.db.
        for (const std::string& schema : d.catalogSchemas)
            exec("ATTACH DATABASE " + quoted(folder(d.alias) + "/" + schema + ".db") + " AS " + schema);
        for (const std::string& seed : d.seeds)
            for (const std::string& sql : seedStatements(seed, folder(d.alias))) exec(sql);
        sqlite3_close(db);
        if (!why.empty()) return why;
        entries = {{"Driver", kSqliteDriver},          {"Database", folder(d.alias) + "/main.db"},
                   {"KvtSchemaFolder", folder(d.alias)}, {"Timeout", "10000"},
                   {"KvtStore", "sqlite"}};
    } else {
        const PostgresServer server = postgresServer();
        removeDataSource(kServerSource);
        addDataSource(kServerSource, postgresEntries(server));
        Session admin;
        if (std::string why = admin.connect(kServerSource, server.user, server.password); !why.empty()) return why;
        const std::string database = postgresDatabase(d.alias);
        // A database left by an earlier run would make CREATE fail, so it is dropped first.
        if (std::string why = admin.run({"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)", "CREATE DATABASE " + database});
            !why.empty())
            return why;
        // Recorded only after creation has succeeded; the destructor drops exactly these.
        m_postgresCatalogs.push_back(database);
        entries = postgresEntries(server);
        // The copied server entries name the server's own database; this points them at the new
        // one.
        for (auto& [key, value] : entries)
            if (key == "Database") value = database;
        const char* passFile = getenv("KVT_PG_PASSFILE");
        entries.insert(entries.end(), {{"Username", server.user}, {"KvtPassFile", passFile ? passFile : ""}, {"KvtStore", "pg"}});
        for (const std::string& schema : d.catalogSchemas) schemas.push_back("CREATE SCHEMA " + schema);
    }
    entries.insert(entries.end(), {{"KvtCatalog", "none"}, {"KvtProductId", d.productId}});
    removeDataSource(d.alias);  // an earlier test's, in another folder
    addDataSource(d.alias, entries);
    Session session;
    // No user or password is given, so the entries above must carry what the login needs.
    if (std::string why = session.connect(d.alias); !why.empty()) return why;
    if (std::string why = session.run(schemas); !why.empty()) return why;
    // SQLite catalogs were seeded above; PostgreSQL ones can be only now, after their schemas
    // exist.
    if (m_settings.backend == Backend::PostgreSQL)
        for (const std::string& seed : d.seeds)
            if (std::string why = session.run(seedStatements(seed, folder(d.alias))); !why.empty()) return seed + ": " + why;
    if (contains(m_settings.unbound, d.alias)) return "";
    return writeCatalogPackages(d);
}

// The rows a bind on the server would have made for the nine packages.
std::string PromoteServers::writeCatalogPackages(const ServerDescription& d) {
    std::string why;
    const std::vector<kvt::app::staticsql::BindFile> files = promotionPackages(why);
    if (!why.empty()) return why;
    std::vector<std::string> sql;
    for (const auto& f : files) {
        // The count covers every section, dynamic ones too, while only static sections get a
        // STATEMENTS row: three sections, one of them dynamic, give a count of 3 and two rows.
        sql.push_back("INSERT INTO SYSCAT.PACKAGES VALUES ('NULLID', " + quoted(f.package) + ", " + quoted(f.token) +
                      ", 'UR', 'B', " + std::to_string(f.sections.size()) + ")");
        for (const auto& s : f.sections)
            if (!s.dynamic())
                sql.push_back("INSERT INTO SYSCAT.STATEMENTS VALUES ('NULLID', " + quoted(f.package) + ", " +
                              std::to_string(s.number) + ", " + std::to_string(s.number) + ", 1, " + quoted(s.text) + ")");
    }
    // Connects only after all bind files have been read, so an unreadable file leaves the tables
    // untouched.
    Session session;
    if (std::string failed = session.connect(d.alias); !failed.empty()) return failed;
    return session.run(sql);
}

}  // namespace zqtest::promote
