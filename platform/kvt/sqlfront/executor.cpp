#include "executor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "sqlidentifier.h"

namespace kvt::sqlfront {

namespace {

constexpr std::string_view kTableColumns[] = {"TABSCHEMA", "TABNAME", "TYPE", "STATUS", "TBSPACEID", "TABLEID",
                                              "COLCOUNT", "TBSPACE"};

TableRow tableRowOf(const StoreRow& r) {
    TableRow t;
    t.schema = textOf(r[0]);
    t.name = textOf(r[1]);
    t.type = textOf(r[2]).empty() ? 'T' : textOf(r[2])[0];
    t.status = textOf(r[3]).empty() ? 'N' : textOf(r[3])[0];
    t.tableSpaceId = numberOf(r[4]);
    t.tableId = numberOf(r[5]);
    t.columns = numberOf(r[6]);
    t.tableSpace = textOf(r[7]);
    return t;
}

constexpr std::string_view kTableSpaceColumns[] = {"TBSPACE",  "TBSPACEID",  "TBSPACETYPE", "DATATYPE",
                                                   "PAGESIZE", "EXTENTSIZE", "BUFFERPOOLID", "DEFINER"};

// A table space's row from its columns in a result, the first at `at`.
TableSpaceRow tableSpaceRowOf(const StoreRow& row, size_t at) {
    TableSpaceRow t;
    t.name = textOf(row[at]);
    t.id = numberOf(row[at + 1]);
    t.managedBy = textOf(row[at + 2]).empty() ? 'S' : textOf(row[at + 2])[0];
    t.dataType = textOf(row[at + 3]).empty() ? 'A' : textOf(row[at + 3])[0];
    t.pageSize = numberOf(row[at + 4]);
    t.extentSize = numberOf(row[at + 5]);
    t.bufferPoolId = numberOf(row[at + 6]);
    t.definer = textOf(row[at + 7]);
    return t;
}

// A schema SQLite can keep in a file of its name: an upper-case ordinary
// identifier, as the session attaches (cli/storesources.cpp).
bool isFileSchemaName(const std::string& schema) {
    return values::isOrdinaryIdentifier(schema) && values::identifierName(schema) == schema;
}

}  // namespace

Executor::Executor(const StoreContext& context, bool storeItself)
    : m_session(context.session),
      m_files(context.files),
      m_dialect(StoreDialect::of(context.session.kind())),
      m_catalog(context.session, m_dialect),
      m_authorizationId(context.authorizationId),
      m_storeItself(storeItself) {}

std::string Executor::schemaOf(const ObjectName& name) const {
    return name.schema.empty() ? m_authorizationId : name.schema;
}

void Executor::requireUserSchema(const std::string& schema) const {
    if (!m_storeItself && isCatalogSchema(schema)) refuse(KVT_STORE_CATALOG_READ_ONLY, {schema});
}

void Executor::ensureSchema(const std::string& schema, std::optional<SchemaKnown> known) {
    requireUserSchema(schema);
    if (!(known ? known->inCatalog : m_catalog.exists(CatalogTableId::CATALOG_SCHEMATA, {{"SCHEMANAME", schema}}))) {
        makeSchema(schema, kStoreDefiner, kStoreDefiner);
        return;
    }
    // A schema of catalog state alone (the creator's, NULLID, ...) gets its
    // back-end schema when it first holds an object.
    if (onSqlite()) {
        if (m_files.schemaAttached(schema)) return;
        check(m_files.makeSchemaFile(schema));
        onFailure([this, schema] { m_files.removeSchemaFile(schema, false); });
        backend("PRAGMA " + m_dialect.name(schema) + ".user_version = 1");
    } else if (!(known && known->onServer)) {
        backend("CREATE SCHEMA IF NOT EXISTS " + m_dialect.name(schema));
    }
}

void Executor::makeSchema(const std::string& schema, const std::string& owner, const std::string& definer) {
    requireUserSchema(schema);
    if (m_catalog.exists(CatalogTableId::CATALOG_SCHEMATA, {{"SCHEMANAME", schema}}))
        refuse(KVT_STORE_EXISTS, {schema, "SCHEMA"});
    if (onSqlite()) {
        // The schema is a file of its name: a name that is no file name is not kept.
        if (!isFileSchemaName(schema)) notSupported("schema name " + schema, m_dialect.storeName());
        check(m_files.makeSchemaFile(schema));
        onFailure([this, schema] { m_files.removeSchemaFile(schema, false); });
        // A schema's file holds a page once its schema is made, so that a
        // file left empty by a failed attempt is known for one.
        backend("PRAGMA " + m_dialect.name(schema) + ".user_version = 1");
    } else {
        for (const StoreRow& r : m_catalog.query("SELECT " + m_catalog.columnText("SCHEMANAME") + " FROM " +
                                                     m_catalog.tableText(CatalogTableId::CATALOG_SCHEMATA) +
                                                     " WHERE lower(" + m_catalog.columnText("SCHEMANAME") + ") = lower(?)",
                                                 std::vector<StoreValue>{schema}))
            if (m_dialect.meet(textOf(r[0]), schema)) refuse(KVT_STORE_EXISTS, {textOf(r[0]), "SCHEMA"});
        // A schema that another program made on the server (the warehouse's
        // control schema) is taken as it is, as SQLite takes its file.
        backend("CREATE SCHEMA IF NOT EXISTS " + m_dialect.name(schema));
    }
    m_catalog.insert(CatalogTableId::CATALOG_SCHEMATA,
                     {{"SCHEMANAME", schema}, {"OWNER", owner}, {"DEFINER", definer}});
}

std::optional<TableRow> Executor::table(const std::string& schema, const std::string& name) {
    std::optional<StoreRow> r =
        m_catalog.first(CatalogTableId::CATALOG_TABLES, kTableColumns, {{"TABSCHEMA", schema}, {"TABNAME", name}});
    if (!r) return std::nullopt;
    return tableRowOf(*r);
}

TableRow Executor::requireTable(const std::string& schema, const std::string& name) {
    std::optional<TableRow> t = table(schema, name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {schema + "." + name, "TABLE"});
    return *t;
}

SchemaKnown Executor::requireNewTableName(const std::string& schema, const std::string& name,
                                         const std::string& tableSpace) {
    const auto col = [&](std::string_view column) { return m_catalog.columnText(column); };
    std::string sql;
    std::vector<StoreValue> parameters;
    // The table space first: its typed columns type the union's, which the
    // other parts fill with NULL.
    std::string padding;
    if (!tableSpace.empty()) {
        sql = "SELECT 'P'";
        for (std::string_view column : kTableSpaceColumns) {
            sql += ", " + col(column);
            padding += ", NULL";
        }
        sql += " FROM " + m_catalog.tableText(CatalogTableId::CATALOG_TABLESPACES) + " WHERE " + col("TBSPACE") +
               " = ? UNION ALL ";
        parameters.emplace_back(tableSpace);
        padding.erase(0, std::string_view(", NULL").size());
    }
    sql += "SELECT 'T', " + col("TABNAME") + padding + " FROM " + m_catalog.tableText(CatalogTableId::CATALOG_TABLES) +
           " WHERE " + col("TABSCHEMA") + " = ? AND lower(" + col("TABNAME") + ") = lower(?) UNION ALL SELECT 'S', " +
           col("SCHEMANAME") + padding + " FROM " + m_catalog.tableText(CatalogTableId::CATALOG_SCHEMATA) + " WHERE " +
           col("SCHEMANAME") + " = ?";
    parameters.insert(parameters.end(), {schema, name, schema});
    // PostgreSQL: whether the server has the schema, in the same trip.
    if (!onSqlite()) {
        sql += " UNION ALL SELECT 'B', CAST(nspname AS TEXT)" + padding +
               " FROM pg_catalog.pg_namespace WHERE nspname = ?";
        parameters.emplace_back(m_dialect.backendName(schema));
    }
    SchemaKnown known;
    if (!tableSpace.empty()) m_readTableSpace.emplace(tableSpace, std::nullopt);
    for (const StoreRow& r : m_catalog.query(sql, parameters)) {
        const std::string kind = textOf(r[0]);
        if (kind == "P") m_readTableSpace->second = tableSpaceRowOf(r, 1);
        else if (kind == "S") known.inCatalog = true;
        else if (kind == "B") known.onServer = true;
        else if (textOf(r[1]) == name || m_dialect.meet(textOf(r[1]), name))
            refuse(KVT_STORE_EXISTS, {schema + "." + textOf(r[1]), "TABLE"});
    }
    return known;
}

std::optional<TableSpaceRow> Executor::tableSpace(const std::string& name) {
    if (m_readTableSpace && m_readTableSpace->first == name) {
        std::optional<TableSpaceRow> read = std::move(m_readTableSpace->second);
        m_readTableSpace.reset();
        return read;
    }
    std::optional<StoreRow> r = m_catalog.first(CatalogTableId::CATALOG_TABLESPACES, kTableSpaceColumns, {{"TBSPACE", name}});
    if (!r) return std::nullopt;
    return tableSpaceRowOf(*r, 0);
}

TableSpaceRow Executor::requireTableSpace(const std::string& name) {
    std::optional<TableSpaceRow> t = tableSpace(name);
    if (!t) refuse(KVT_STORE_NOT_FOUND, {name, "TABLESPACE"});
    return *t;
}

void Executor::backend(const std::string& sql) { check(m_session.execute(sql)); }

void Executor::undo() {
    for (auto step = m_undo.rbegin(); step != m_undo.rend(); ++step) (*step)();
    m_undo.clear();
}

void Executor::madeContainer(const std::string& path, ContainerType type) {
    onFailure([this, path, type] { m_files.removeContainer(path, type); });
    m_made.push_back({FileChange::Kind::RemoveContainer, path, type});
}

void Executor::committed(bool inUnitOfWork) {
    for (FileChange& change : m_done) {
        if (inUnitOfWork) m_files.atEndOfUnitOfWork(std::move(change), true);
        else if (change.kind == FileChange::Kind::RemoveContainer) m_files.removeContainer(change.name, change.type);
        else m_files.removeSchemaFile(change.name, true);
    }
    if (inUnitOfWork)
        for (FileChange& change : m_made) m_files.atEndOfUnitOfWork(std::move(change), false);
    m_done.clear();
    m_made.clear();
    m_undo.clear();
}

// The last three digits are the millisecond, or one more than the last
// name's of the same second, across the process: two statements in the
// same millisecond (one after the other, or on two threads) never make the
// same name, as the key indexes' rows, all in schema SYSJQZ, require.
std::string Executor::generatedName() {
    static std::mutex mutex;
    static std::time_t lastSecond = 0;
    static int lastSlot = -1;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    int slot = static_cast<int>(millis);
    if (seconds == lastSecond && slot <= lastSlot) slot = (lastSlot + 1) % 1000;
    lastSecond = seconds;
    lastSlot = slot;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "SQL%02d%02d%02d%02d%02d%02d%03d", local.tm_year % 100, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, slot);
    return text;
}

}  // namespace kvt::sqlfront
