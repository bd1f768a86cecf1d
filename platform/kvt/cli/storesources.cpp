#include "storesources.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "datasource.h"
#include "passfile.h"
#include "sqlidentifier.h"

namespace kvt::cli {

namespace {

constexpr const char* kSqliteStore = "sqlite";
constexpr const char* kPostgresStore = "pg";
constexpr mode_t kSchemaFileMode = 0600;

std::string storeOf(std::string_view dataSource) { return dataSourceAttribute(dataSource, "KvtStore"); }

// An SQL string literal of a text.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string attachStatement(const std::string& folder, const std::string& schema) {
    return "ATTACH DATABASE " + literal(folder + "/" + schema + ".db") + " AS " + schema;
}

// The schema a file of the folder holds: its name without ".db" when that
// is an upper-case ordinary identifier (main.db holds the unqualified names).
std::optional<std::string> schemaOfFile(const std::string& file) {
    if (file.size() <= 3 || file.compare(file.size() - 3, 3, ".db") != 0) return std::nullopt;
    const std::string stem = file.substr(0, file.size() - 3);
    if (!values::isOrdinaryIdentifier(stem) || values::identifierName(stem) != stem) return std::nullopt;
    return stem;
}

bool runOn(SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return false;
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

// The name a message quotes after `marker`, up to the end of the word (or
// the closing double quote when the name is quoted).
std::optional<std::string> nameAfter(const std::string& message, const std::string& marker) {
    const size_t at = message.find(marker);
    if (at == std::string::npos) return std::nullopt;
    size_t begin = at + marker.size();
    if (begin < message.size() && message[begin] == '"') {
        const size_t end = message.find('"', begin + 1);
        if (end == std::string::npos) return std::nullopt;
        return message.substr(begin + 1, end - begin - 1);
    }
    size_t end = begin;
    while (end < message.size() && message[end] != ' ' && message[end] != '(' && message[end] != '\n') ++end;
    return message.substr(begin, end - begin);
}

bool makeSqliteSchema(SQLHDBC dbc, const std::string& name, std::string_view dataSource) {
    const std::string folder = dataSourceAttribute(dataSource, "KvtSchemaFolder");
    if (folder.empty() || !values::isOrdinaryIdentifier(name)) return false;
    const std::string schema = values::identifierName(name);
    // The file is made here, the user's own, before SQLite opens it. One that
    // exists is not opened: closing a descriptor would drop the POSIX locks
    // that this process's connections hold on it (their hold on its WAL).
    const std::string file = folder + "/" + schema + ".db";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSchemaFileMode);
    if (fd < 0 && errno != EEXIST) return false;
    if (fd >= 0) close(fd);
    // SQLite attaches only outside a transaction, so a schema is made this
    // way only before the unit of work has changed anything; the file turns
    // to write-ahead logging at the next connection's session.
    return runOn(dbc, attachStatement(folder, schema));
}

bool makePostgresSchema(SQLHDBC dbc, const std::string& name) {
    // The server names the schema as it folded it: quoted, it is that name exactly.
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    if (!values::checkedIdentifier(quoted)) return false;
    return runOn(dbc, "CREATE SCHEMA " + quoted);
}

}  // namespace

std::vector<std::string> storeSessionStatements(std::string_view dataSource) {
    std::vector<std::string> statements;
    if (storeOf(dataSource) != kSqliteStore) return statements;
    const std::string folder = dataSourceAttribute(dataSource, "KvtSchemaFolder");
    std::vector<std::string> schemas;
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::optional<std::string> schema = schemaOfFile(entry->d_name)) schemas.push_back(*schema);
        closedir(dir);
    }
    std::sort(schemas.begin(), schemas.end());
    for (const std::string& schema : schemas) statements.push_back(attachStatement(folder, schema));
    statements.push_back("PRAGMA journal_mode=WAL");
    for (const std::string& schema : schemas) statements.push_back("PRAGMA " + schema + ".journal_mode=WAL");
    return statements;
}

bool storeLogOn(std::string_view dataSource, std::string& user, SecretText& password, std::string& why) {
    if (storeOf(dataSource) != kPostgresStore) return true;
    user = dataSourceAttribute(dataSource, "Username");
    const std::string file = dataSourceAttribute(dataSource, "KvtPassFile");
    if (file.empty()) return true;
    std::string secret;
    if (inst::readPassFile(file, secret) != 0) {
        why = "the pass file of data source " + std::string(dataSource) +
              " cannot be used: it must be the user's own regular file, closed to group and others";
        return false;
    }
    password = SecretText(secret);
    inst::wipeSecret(secret);
    return true;
}

bool isCreateStatement(std::string_view sql) {
    size_t at = 0;
    while (at < sql.size() && (sql[at] == ' ' || sql[at] == '\t' || sql[at] == '\r' || sql[at] == '\n')) ++at;
    if (sql.size() - at < 7 || !std::isspace(static_cast<unsigned char>(sql[at + 6]))) return false;
    std::string word(sql.substr(at, 6));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word == "CREATE";
}

bool makeMissingSchema(SQLHDBC dbc, SQLHSTMT stmt, std::string_view dataSource) {
    const std::string store = storeOf(dataSource);
    if (store != kSqliteStore && store != kPostgresStore) return false;
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length)))
        return false;
    const std::string message(reinterpret_cast<const char*>(text));
    if (store == kSqliteStore) {
        std::optional<std::string> name = nameAfter(message, "unknown database ");
        return name && makeSqliteSchema(dbc, *name, dataSource);
    }
    if (std::string_view(reinterpret_cast<const char*>(state)) != "3F000") return false;
    std::optional<std::string> name = nameAfter(message, "schema ");
    return name && makePostgresSchema(dbc, *name);
}

}  // namespace kvt::cli
