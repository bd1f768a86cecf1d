// The statistics of a table on the SQL store: the back end's own (SQLite's
// sqlite_stat1, PostgreSQL's pg_statistic and reltuples, which their
// planners read) and the catalog's CARD and STATS_TIME, which the engine's
// clients read; and the back end's reorganisation of a table.
#include "executor.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

Expr currentTimestamp() {
    Expr e;
    e.kind = ExprKind::SpecialRegister;
    e.specialRegister = SpecialRegister::CurrentTimestamp;
    return e;
}

}  // namespace

void runStatistics(Executor& ex, const std::string& schema, const std::string& table,
                   std::span<const std::pair<std::string, std::string>> indexes) {
    const TableRow row = ex.requireTable(schema, table);
    if (row.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + table, "table"});
    for (const auto& [indexSchema, index] : indexes) {
        const std::string in = indexSchema.empty() ? schema : indexSchema;
        if (!ex.catalog().exists(Id::CATALOG_INDEXES,
                                 {{"INDSCHEMA", in}, {"INDNAME", index}, {"TABSCHEMA", schema}, {"TABNAME", table}}))
            refuse(KVT_STORE_NOT_FOUND, {in + "." + index, "index"});
    }
    const StoreDialect& d = ex.dialect();
    const std::string name = d.table(schema, table);
    // ANALYZE of a table gathers its indexes' statistics with it on both back ends.
    ex.backend("ANALYZE " + name);
    StoreRows counted;
    check(ex.session().query("SELECT COUNT(*) FROM " + name, {}, counted));
    const int64_t card = counted.empty() || counted[0].empty() ? 0 : numberOf(counted[0][0]);
    CatalogRows& catalog = ex.catalog();
    catalog.update(Id::CATALOG_TABLES, {{"CARD", card}}, {{"TABSCHEMA", schema}, {"TABNAME", table}});
    catalog.flush();
    check(ex.session().beforeCatalogWrite());
    const std::vector<StoreValue> where = {schema, table};
    check(ex.session().execute("UPDATE " + catalog.tableText(Id::CATALOG_TABLES) + " SET " +
                                   catalog.columnText("STATS_TIME") + " = " + d.expression(currentTimestamp(), nullptr) +
                                   " WHERE " + catalog.columnText("TABSCHEMA") + " = ? AND " +
                                   catalog.columnText("TABNAME") + " = ?",
                               where));
}

std::string reorganizationText(Executor& ex, const std::string& schema, const std::string& table,
                               const std::string& indexSchema, const std::string& index) {
    const TableRow row = ex.requireTable(schema, table);
    if (row.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + table, "table"});
    if (!index.empty() &&
        !ex.catalog().exists(Id::CATALOG_INDEXES,
                             {{"INDSCHEMA", indexSchema}, {"INDNAME", index}, {"TABSCHEMA", schema}, {"TABNAME", table}}))
        refuse(KVT_STORE_NOT_FOUND, {indexSchema + "." + index, "index"});
    const StoreDialect& d = ex.dialect();
    // SQLite keeps no order of rows by an index: the file is rebuilt whole.
    if (ex.onSqlite()) return "VACUUM " + d.name(schema);
    if (index.empty()) return "VACUUM FULL " + d.table(schema, table);
    return "CLUSTER " + d.table(schema, table) + " USING " + d.quoted(backendIndexName(indexSchema, index));
}

}  // namespace kvt::sqlfront
