#include "storesources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "datasource.h"
#include "passfile.h"
#include "quiescefile.h"
#include "sqlidentifier.h"
#include "sqloinst.h"
#include "storedialect.h"

namespace kvt::cli {

namespace {

constexpr const char* kSqliteStore = "sqlite";
constexpr const char* kPostgresStore = "pg";

// The files of the store that the executor keeps in rollback-journal mode.
constexpr const char* kJournalledFiles[] = {"SYSCAT", "SYSJQZ"};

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
    return "ATTACH DATABASE " + literal(folder + "/" + schema + ".db") + " AS \"" + schema + "\"";
}

// The schema a file of the folder holds: its name without ".db" when that
// is an upper-case ordinary identifier (main.db holds no schema of its own).
std::optional<std::string> schemaOfFile(const std::string& file) {
    if (file.size() <= 3 || file.compare(file.size() - 3, 3, ".db") != 0) return std::nullopt;
    const std::string stem = file.substr(0, file.size() - 3);
    if (stem == "main" || !values::isOrdinaryIdentifier(stem) || values::identifierName(stem) != stem) return std::nullopt;
    return stem;
}

bool holdsSomething(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::vector<std::string> sqliteSession(std::string_view dataSource, std::string_view defaultSchema) {
    const std::string folder = dataSourceAttribute(dataSource, "KvtSchemaFolder");
    std::vector<std::string> schemas;
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::optional<std::string> schema = schemaOfFile(entry->d_name))
                if (holdsSomething(folder + "/" + entry->d_name)) schemas.push_back(*schema);
        closedir(dir);
    }
    // The default schema first: SQLite finds an unqualified name in the
    // files in the order they were attached.
    std::sort(schemas.begin(), schemas.end(), [&](const std::string& a, const std::string& b) {
        return (a == defaultSchema) != (b == defaultSchema) ? a == defaultSchema : a < b;
    });
    std::vector<std::string> statements;
    for (const std::string& schema : schemas) statements.push_back(attachStatement(folder, schema));
    statements.push_back("PRAGMA main.journal_mode=DELETE");
    statements.push_back("PRAGMA main.synchronous=FULL");
    for (const std::string& schema : schemas) {
        if (std::find(std::begin(kJournalledFiles), std::end(kJournalledFiles), schema) != std::end(kJournalledFiles))
            statements.push_back("PRAGMA \"" + schema + "\".journal_mode=DELETE");
        statements.push_back("PRAGMA \"" + schema + "\".synchronous=FULL");
    }
    return statements;
}

}  // namespace

std::vector<std::string> storeSessionStatements(std::string_view dataSource, std::string_view defaultSchema) {
    const std::string store = storeOf(dataSource);
    if (store == kSqliteStore) return sqliteSession(dataSource, defaultSchema);
    if (store != kPostgresStore || defaultSchema.empty()) return {};
    try {
        const sqlfront::StoreDialect& dialect = sqlfront::StoreDialect::of(sqlfront::StoreKind::PostgreSQL);
        return {"SET search_path TO " + dialect.name(defaultSchema) + ", public"};
    } catch (...) {
        // A default schema that no statement could name: the server's own path.
        return {};
    }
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

bool storeQuiesced(std::string_view dataSource, const std::string& user) {
    if (storeOf(dataSource).empty()) return false;
    const std::string folder = dataSourceAttribute(dataSource, "KvtDatabaseFolder");
    if (folder.empty()) return false;
    // <path>/<instance>/NODE0000/DB00001, on the instance's root or a path
    // of the database's own: the instance is the one of that name.
    const std::string name = std::filesystem::path(folder).parent_path().parent_path().filename().string();
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named(name, layout) != 0 || !layout) return false;
    // The instance's quiesce, then the database's own; the process's user
    // is looked up only when one is there.
    std::string who = user;
    for (const std::optional<inst::QuiesceState>& quiesced :
         {inst::readQuiesce(*layout), inst::readQuiesceFile(inst::databaseQuiesceFile(folder))}) {
        if (!quiesced) continue;
        if (who.empty()) {
            char own[256];  // the layer's call: getpwuid's static entry races with other connects
            if (sqloguid(own, sizeof own) == 0) who = own;
        }
        if (!inst::quiesceAdmits(*quiesced, who)) return true;
    }
    return false;
}

}  // namespace kvt::cli
