// CREATE SCHEMA and DROP SCHEMA ... RESTRICT.
#include "executor.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

// The schemas the store makes for itself, which no statement drops.
bool isSystemSchema(const std::string& schema) {
    return isCatalogSchema(schema) || schema == "SYSFUN" || schema == "SYSPROC";
}

// An object that the schema still holds, or "".
std::string objectIn(Executor& ex, const std::string& schema) {
    struct Holder {
        Id table;
        std::string_view schemaColumn;
        std::string_view nameColumn;
    };
    // dropSchema knows a schema to be empty only through this table, so a kind of object without
    // an entry here would not hold up the drop. The order decides which object is reported: a
    // schema with both a table and an index names the table.
    static constexpr Holder kHolders[] = {
        {.table = Id::CATALOG_TABLES, .schemaColumn = "TABSCHEMA", .nameColumn = "TABNAME"},
        {.table = Id::CATALOG_INDEXES, .schemaColumn = "INDSCHEMA", .nameColumn = "INDNAME"},
        {.table = Id::CATALOG_TRIGGERS, .schemaColumn = "TRIGSCHEMA", .nameColumn = "TRIGNAME"},
        {.table = Id::CATALOG_PACKAGES, .schemaColumn = "PKGSCHEMA", .nameColumn = "PKGNAME"},
        {.table = Id::CATALOG_DATATYPES, .schemaColumn = "TYPESCHEMA", .nameColumn = "TYPENAME"},
        {.table = Id::CATALOG_ROUTINES, .schemaColumn = "ROUTINESCHEMA", .nameColumn = "ROUTINENAME"},
    };
    for (const Holder& h : kHolders) {
        const std::string_view columns[] = {h.nameColumn};
        if (std::optional<StoreRow> r = ex.catalog().first(h.table, columns, {{h.schemaColumn, schema}}))
            return schema + "." + textOf((*r)[0]);
    }
    return "";
}

}  // namespace

void createSchema(Executor& ex, const CreateSchema& s) {
    // Without an AUTHORIZATION clause the current authorization ID owns the schema. The owner, not
    // the definer, receives the SCHEMAAUTH row below, and the two can differ when the clause is
    // given.
    const std::string owner = s.authorization.empty() ? ex.authorizationId() : s.authorization;
    ex.makeSchema(s.name, owner, ex.definer());
    ex.catalog().insert(Id::CATALOG_SCHEMAAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                                 {"GRANTEE", owner},
                                                 {"GRANTEETYPE", std::string("U")},
                                                 {"SCHEMANAME", s.name},
                                                 {"ALTERINAUTH", std::string("G")},
                                                 {"CREATEINAUTH", std::string("G")},
                                                 {"DROPINAUTH", std::string("G")}});
}

void dropSchema(Executor& ex, const std::string& name) {
    // Tested before existence, so a system schema gets the read-only refusal whether or not
    // SCHEMATA has a row for it.
    if (isSystemSchema(name)) refuse(KVT_STORE_CATALOG_READ_ONLY, {name});
    if (!ex.catalog().exists(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", name}})) refuse(KVT_STORE_NOT_FOUND, {name, "SCHEMA"});
    if (std::string object = objectIn(ex, name); !object.empty()) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, object});
    if (ex.onSqlite()) {
        // The file goes once the drop has committed (inside a unit of work:
        // once the unit has): SQLite detaches no file that a transaction
        // has used.
        if (ex.files().schemaAttached(name)) ex.onCommit({FileChange::Kind::RemoveSchemaFile, name});
    } else {
        // IF EXISTS matters because a schema can be catalog state alone: createIndex adds a
        // SCHEMATA row for an index's schema without making one on the back end. RESTRICT has the
        // back end refuse as well if it still holds objects there.
        ex.backend("DROP SCHEMA IF EXISTS " + ex.dialect().name(name) + " RESTRICT");
    }
    ex.catalog().remove(Id::CATALOG_SCHEMAAUTH, {{"SCHEMANAME", name}});
    ex.catalog().remove(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", name}});
}

void dropPackage(Executor& ex, const ObjectName& name) {
    const std::string schema = ex.schemaOf(name);
    // One filter serves the existence test and all three removals, so STATEMENTS and PACKAGEAUTH
    // must use the same two column names as PACKAGES.
    const CatalogValues named = {{"PKGSCHEMA", schema}, {"PKGNAME", name.name}};
    if (!ex.catalog().exists(Id::CATALOG_PACKAGES, named)) refuse(KVT_STORE_NOT_FOUND, {schema + "." + name.name, "PACKAGE"});
    for (Id id : {Id::CATALOG_STATEMENTS, Id::CATALOG_PACKAGEAUTH, Id::CATALOG_PACKAGES}) ex.catalog().remove(id, named);
}

}  // namespace kvt::sqlfront
