// A session of the SQL bridge: its connection and its schemas (session.h).
#include "session.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "decimalsum.h"
#include "pagemodule.h"
#include "sqlvalues.h"

namespace kvt::sql {

namespace {

// What a statement of the session's callers may do in SQLite: read and
// change the virtual tables and call functions; nothing that attaches a
// file, changes a setting or a schema, or loads a library.
int authorize(void* context, int action, const char* a, const char*, const char*, const char*) {
    if (*static_cast<bool*>(context)) return SQLITE_OK;  // the session's own schema statements
    switch (action) {
    case SQLITE_SELECT: case SQLITE_READ: case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return a && sqlite3_stricmp(a, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

}  // namespace

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::shared_ptr<const kvt::catalog::Snapshot> snapshotOfAgent(kvt::catalog::Catalog& c, sqle_agent_privatecb* agent) {
    return c.ddlOwnedBy(agent) ? c.ddlSnapshot() : c.snapshot();
}

Session::Session(KVT_CATALOG* handle, sqle_agent_privatecb* agent, std::string authid)
    : handle_(handle), catalog_(*handle->catalog), agent_(agent), authid_(std::move(authid)) {
    defaultSchema_ = authid_;
    std::transform(defaultSchema_.begin(), defaultSchema_.end(), defaultSchema_.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
}

Session::~Session() {
    if (db_) sqlite3_close_v2(db_);
}

int Session::open() {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX |
                      SQLITE_OPEN_PRIVATECACHE;
    sqliteProcessSetUp();
    if (sqlite3_open_v2(":memory:", &db_, flags, nullptr) != SQLITE_OK) return -930;
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (registerPageModule(db_, this) != SQLITE_OK) return -930;
    // Its own page cache is small: it holds the schemas, never table data.
    if (run("PRAGMA cache_size=16") != SQLITE_OK) return -930;
    sqlite3_set_authorizer(db_, authorize, &own_);
    return 0;
}

int Session::run(const std::string& sql) {
    own_ = true;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    own_ = false;
    return rc;
}

int Session::refreshSchemas(sqlca* ca) {
    std::shared_ptr<const kvt::catalog::Snapshot> now = snapshotOfAgent(catalog_, agent_);
    if (now == built_) return 0;
    if (buildSchemas(std::move(now)) == 0) return 0;
    built_.reset();  // built again at the next statement
    (void)ca;
    return -904;
}

void Session::holdTransaction() {
    if (sqlite3_get_autocommit(db_)) run("BEGIN");  // failing, each statement runs in its own as before
}

int Session::buildSchemas(std::shared_ptr<const kvt::catalog::Snapshot> now) {
    // Databases attach and detach outside a transaction.
    if (!sqlite3_get_autocommit(db_) && run("COMMIT") != SQLITE_OK) return 1;
    // The old virtual tables go (their descriptors are unfixed), then one
    // in-memory database per schema with the tables of the snapshot.
    for (const std::string& a : attached_)
        if (run("DETACH DATABASE " + quoted(a)) != SQLITE_OK) return 1;
    attached_.clear();
    sqlite3_stmt* list = nullptr;
    std::vector<std::string> mainTables;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM main.sqlite_schema WHERE type='table'", -1, &list, nullptr) == SQLITE_OK) {
        while (sqlite3_step(list) == SQLITE_ROW) mainTables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    for (const std::string& t : mainTables)
        if (run("DROP TABLE main." + quoted(t)) != SQLITE_OK) return 1;
    // The tables are declared from the snapshot being built.
    built_ = std::move(now);
    const kvt::catalog::Snapshot& s = *built_;
    std::map<std::string, std::vector<const kvt::catalog::TableInfo*>> bySchema;
    for (const auto& [key, info] : s.tables) bySchema[info->schema].push_back(info.get());
    int limit = sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, -1);
    // The default schema first: SQLite attaches at most `limit` databases.
    std::vector<std::string> order;
    if (bySchema.count(defaultSchema_)) order.push_back(defaultSchema_);
    for (const auto& [schema, tables] : bySchema)
        if (schema != defaultSchema_) order.push_back(schema);
    for (const std::string& schema : order) {
        if (limit-- <= 0) break;
        if (run("ATTACH DATABASE ':memory:' AS " + quoted(schema)) != SQLITE_OK) continue;
        attached_.push_back(schema);
        for (const kvt::catalog::TableInfo* t : bySchema[schema]) {
            const std::string args = "(" + std::to_string(t->poolId) + ", " + std::to_string(t->tableId) + ")";
            run("CREATE VIRTUAL TABLE " + quoted(schema) + "." + quoted(t->name) + " USING kvtpage" + args);
            if (schema == defaultSchema_)
                run("CREATE VIRTUAL TABLE main." + quoted(t->name) + " USING kvtpage" + args);
        }
    }
    return 0;
}

const kvt::catalog::TableInfo* Session::tableOf(const char* database, const char* table) const {
    if (!built_ || !database || !table) return nullptr;
    const std::string schema = sqlite3_stricmp(database, "main") == 0 ? defaultSchema_ : database;
    for (const auto& [key, info] : built_->tables)
        if (sqlite3_stricmp(info->schema.c_str(), schema.c_str()) == 0 && sqlite3_stricmp(info->name.c_str(), table) == 0)
            return info.get();
    return nullptr;
}

int registerPageModule(sqlite3* db, Session* session) {
    if (int rc = sqlite3_create_module_v2(db, "kvtpage", &pageModule(), session, nullptr)) return rc;
    if (int rc = registerDecimalSum(db)) return rc;
    if (int rc = sqlite3_create_collation(db, "KVTPAD", SQLITE_UTF8, nullptr, comparePadded)) return rc;
    return sqlite3_create_collation(db, "KVTDEC", SQLITE_UTF8, nullptr, compareDecimalText);
}

}  // namespace kvt::sql
