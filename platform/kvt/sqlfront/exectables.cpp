// CREATE TABLE and DROP TABLE.
#include "tablemodel.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// LIKE: the source's columns, with their defaults and identity only when
// the copy options ask for them; no constraints.
std::vector<ColumnDefinition> likeColumns(Executor& ex, const CreateTable& s) {
    const std::string schema = ex.schemaOf(s.likeTable);
    ex.requireTable(schema, s.likeTable.name);
    std::vector<ColumnDefinition> columns = loadTable(ex, schema, s.likeTable.name).columns;
    for (ColumnDefinition& c : columns) {
        if (!s.copyOptions.includingColumnDefaults.value_or(false)) c.options.defaultValue.reset();
        const bool identity = c.options.generated && c.options.generated->identity;
        if (identity && !s.copyOptions.includingIdentity.value_or(false)) c.options.generated.reset();
        if (c.options.generated && !c.options.generated->identity) c.options.generated.reset();
    }
    return columns;
}

// What DROP TABLE must know of a table, in one read: its type (nothing
// when there is no such table), the foreign keys of other tables whose
// parent it is, and whether views or triggers read it.
struct Dependents {
    std::optional<char> type;
    std::vector<std::pair<std::string, std::string>> children;  // table, constraint
    bool views = false;
    bool triggers = false;
};

Dependents dependentsOf(Executor& ex, const std::string& schema, const std::string& name) {
    CatalogRows& c = ex.catalog();
    const auto col = [&](std::string_view column) { return c.columnText(column); };
    const std::string sql =
        "SELECT 'R', " + col("TABSCHEMA") + ", " + col("TABNAME") + ", " + col("CONSTNAME") + " FROM " +
        c.tableText(Id::CATALOG_REFERENCES) + " WHERE " + col("REFTABSCHEMA") + " = ? AND " + col("REFTABNAME") +
        " = ? UNION ALL SELECT 'V', '', '', '' FROM " + c.tableText(Id::CATALOG_VIEWDEP) + " WHERE " + col("BSCHEMA") +
        " = ? AND " + col("BNAME") + " = ? UNION ALL SELECT 'T', '', '', '' FROM " + c.tableText(Id::CATALOG_TRIGGERS) +
        " WHERE " + col("TABSCHEMA") + " = ? AND " + col("TABNAME") + " = ? UNION ALL SELECT 'X', " + col("TYPE") +
        ", '', '' FROM " + c.tableText(Id::CATALOG_TABLES) + " WHERE " + col("TABSCHEMA") + " = ? AND " + col("TABNAME") +
        " = ?";
    Dependents d;
    for (const StoreRow& r : c.query(sql, std::vector<StoreValue>{schema, name, schema, name, schema, name, schema, name})) {
        const std::string kind = textOf(r[0]);
        if (kind == "X") d.type = textOf(r[1]).empty() ? 'T' : textOf(r[1])[0];
        else if (kind == "V") d.views = true;
        else if (kind == "T") d.triggers = true;
        else if (textOf(r[1]) != schema || textOf(r[2]) != name)
            d.children.emplace_back(textOf(r[1]) + "." + textOf(r[2]), textOf(r[3]));
    }
    return d;
}

}  // namespace

void createTable(Executor& ex, const CreateTable& s) {
    if (s.form == TableForm::Typed) notSupported("CREATE TABLE ... OF", ex.dialect().storeName());
    const std::string schema = ex.schemaOf(s.table);
    ex.requireUserSchema(schema);
    std::vector<ColumnDefinition> columns = s.form == TableForm::Like ? likeColumns(ex, s) : s.columns;
    ex.ensureSchema(schema, ex.requireNewTableName(schema, s.table.name,
                                                   s.options.tableSpace.empty() ? kDefaultTableSpace : s.options.tableSpace));
    const PlannedTable table = planTable(ex, schema, s.table.name, std::move(columns), s.constraints, s.options);
    ex.backend(tableDdl(ex, table));
    recordTable(ex, table);
}

void dropTable(Executor& ex, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    ex.requireUserSchema(schema);
    const Dependents dependents = dependentsOf(ex, schema, name.name);
    if (dependents.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "TABLE"});
    // The engine drops the foreign keys that name the table as their parent.
    for (const auto& [child, constraint] : dependents.children)
        notSupported("DROP TABLE of the parent of foreign key " + constraint + " of " + child, ex.dialect().storeName());
    if (dependents.views) makeViewsInoperative(ex, schema, name.name);
    if (dependents.triggers) dropTriggersOf(ex, schema, name.name);
    ex.backend("DROP TABLE " + ex.dialect().table(schema, name.name));
    forgetTable(ex, schema, name.name);
}

// RENAME TABLE: the back end's table and every catalog row that names it;
// a table that a view or trigger reads keeps its name (-750), as the
// engine's does. PostgreSQL's constraints take the names derived from the
// new table name.
void renameTable(Executor& ex, const ObjectName& from, const std::string& to) {
    const std::string schema = ex.schemaOf(from);
    ex.requireUserSchema(schema);
    const TableRow table = ex.requireTable(schema, from.name);
    if (table.type != 'T') refuse(KVT_STORE_NOT_FOUND, {schema + "." + from.name, "TABLE"});
    CatalogRows& catalog = ex.catalog();
    if (catalog.exists(Id::CATALOG_VIEWDEP, {{"BSCHEMA", schema}, {"BNAME", from.name}}) ||
        catalog.exists(Id::CATALOG_TRIGGERS, {{"TABSCHEMA", schema}, {"TABNAME", from.name}}))
        refuse(KVT_STORE_RENAME_IN_USE, {schema + "." + from.name});
    ex.requireNewTableName(schema, to);
    const StoreDialect& d = ex.dialect();
    ex.backend("ALTER TABLE " + d.table(schema, from.name) + " RENAME TO " + d.name(to));
    if (!ex.onSqlite()) {
        constexpr std::string_view kColumns[] = {"CONSTNAME"};
        for (const StoreRow& r : catalog.select(Id::CATALOG_TABCONST, kColumns, {{"TABSCHEMA", schema}, {"TABNAME", from.name}}))
            ex.backend("ALTER TABLE " + d.table(schema, to) + " RENAME CONSTRAINT " +
                       d.quoted(constraintName(schema, from.name, textOf(r[0]))) + " TO " +
                       d.quoted(constraintName(schema, to, textOf(r[0]))));
    }
    const CatalogValues named = {{"TABSCHEMA", schema}, {"TABNAME", from.name}};
    for (Id id : {Id::CATALOG_TABLES, Id::CATALOG_COLUMNS, Id::CATALOG_TABCONST, Id::CATALOG_KEYCOLUSE, Id::CATALOG_CHECKS,
                  Id::CATALOG_COLCHECKS, Id::CATALOG_REFERENCES, Id::CATALOG_INDEXES, Id::CATALOG_TABAUTH,
                  Id::CATALOG_COLAUTH})
        catalog.update(id, {{"TABNAME", to}}, named);
    catalog.update(Id::CATALOG_REFERENCES, {{"REFTABNAME", to}}, {{"REFTABSCHEMA", schema}, {"REFTABNAME", from.name}});
}

}  // namespace kvt::sqlfront
