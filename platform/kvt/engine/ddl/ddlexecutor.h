// The page store's DDL executor: one statement of the engine's dialect,
// parsed by kvt_sqlfront, run against the catalog (catalog.h) and the page
// store. Under the catalog's latch a statement makes its objects first and
// writes its catalog rows last, flushes them, and publishes the new
// snapshot; a refusal changes nothing. What the page store does not do
// answers its own code and changes nothing (-270 with the clause).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"
#include "ddlast.h"
#include "sqlca.h"

namespace kvt::ddl {

// Runs the statement for `authid` (the default schema: it upper-cased);
// the sqlca gets the outcome. Answers its SQL code.
int execute(catalog::Catalog& catalog, const std::string& authid, std::string_view text, sqlca& ca);

// A refusal: the statement's SQL code and tokens, or a reason code of the
// engine that failed under it.
struct Refusal {
    int32_t sqlCode = 0;
    std::vector<std::string> tokens;
    int32_t reason = 0;
};
[[noreturn]] void refuse(int32_t sqlCode, std::vector<std::string> tokens = {});
// A reason code other than 0 ends the statement.
void check(int reason);

// One statement's run: the catalog, the snapshot it started from, its user.
struct Unit {
    catalog::Catalog& catalog;
    std::shared_ptr<const catalog::Snapshot> snapshot;
    std::string authid;  // upper-cased
    // The rows this statement inserted, taken back when it is refused.
    std::vector<std::pair<catalog::CatalogTableId, uint32_t>> inserted = {};
    // Steps after the new snapshot is published: the objects a drop takes
    // away go once no snapshot a new reader takes names them.
    std::vector<std::function<int()>> afterPublish = {};

    const catalog::Snapshot& snap() const { return *snapshot; }
    std::string schemaOf(const sqlfront::ObjectName& name) const { return name.schema.empty() ? authid : name.schema; }
    // A row of the catalog table with the values by column name.
    catalog::Row row(catalog::CatalogTableId table,
                     std::initializer_list<std::pair<std::string_view, catalog::Value>> values) const;
    uint32_t insert(catalog::CatalogTableId table, const catalog::Row& row);
    // Removes every stored row of the table whose columns equal the values.
    void removeWhere(catalog::CatalogTableId table,
                     std::initializer_list<std::pair<std::string_view, catalog::Value>> where);
    // Sets the columns of every such row.
    void updateWhere(catalog::CatalogTableId table,
                     std::initializer_list<std::pair<std::string_view, catalog::Value>> set,
                     std::initializer_list<std::pair<std::string_view, catalog::Value>> where);
};

// The name passes the identifier check (a name with a control character
// does not), else -104; the catalog's schemas take no object (-607).
void checkName(const std::string& name);
void requireUserSchema(const std::string& schema);

// Locks the table and its catalog row for the statement.
void lockTable(Unit& u, const catalog::TableInfo& table);

void createTable(Unit& u, const sqlfront::CreateTable& s);
void dropTable(Unit& u, const sqlfront::ObjectName& name);
void renameTable(Unit& u, const sqlfront::Rename& s);
void createTableSpace(Unit& u, const sqlfront::CreateTableSpace& s);
void dropTableSpace(Unit& u, const std::string& name);
void createBufferPool(Unit& u, const sqlfront::CreateBufferPool& s);
void commentOn(Unit& u, const sqlfront::CommentOn& s);
void createSchema(Unit& u, const sqlfront::CreateSchema& s);
void createIndex(Unit& u, const sqlfront::CreateIndex& s);
void dropIndex(Unit& u, const sqlfront::ObjectName& name);
void dropSchema(Unit& u, const std::string& name);

}  // namespace kvt::ddl
