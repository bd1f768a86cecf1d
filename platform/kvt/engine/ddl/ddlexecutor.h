// The page store's DDL executor: one statement of the engine's dialect,
// parsed by kvt_sqlfront, run against the catalog (catalog.h) and the page
// store. A statement makes its objects first and writes its catalog rows
// last. With the database's log open it is part of a unit of work: each
// object made is a DDL record of the unit before it exists, the rows are
// journaled pages, and the unit's commit publishes the new snapshot (its
// rollback, or restart, takes all of it back). Without a log the statement
// flushes its rows and publishes at once. A refusal changes nothing. What
// the page store does not do answers its own code and changes nothing
// (-270 with the clause).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog.h"
#include "ddllog.h"
#include "ddlast.h"
#include "sqlca.h"

struct sqle_dbcb;

namespace kvt::ddl {

// Runs the statement for `authid` (the default schema: it upper-cased);
// the sqlca gets the outcome. Answers its SQL code. `agent` null: the
// statement is a unit of its own (of the catalog's agent); else it is part
// of the agent's unit, published at the unit's commit.
int execute(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid, std::string_view text,
            sqlca& ca);

// The statement with steps of the unit before and after it (either may be
// empty), in the same unit.
using UnitStep = std::function<void(struct Unit&)>;
int executeWith(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid,
                std::string_view text, const UnitStep& before, const UnitStep& after, sqlca& ca);

// Installs `map` (4096 node numbers of the group) as the partitioning map
// of `group`, as a statement of the catalog's own: refused whole, the map
// unchanged, when the group does not exist (-204), when the map is not 4096
// nodes of the group or a table of the group holds rows (-2090 with the
// group and why).
int setMap(catalog::Catalog& catalog, const std::string& authid, const std::string& group,
           const std::vector<uint16_t>& map, sqlca& ca);

inline constexpr int32_t kSqlSystemError = -901;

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
    sqle_agent_privatecb* agent = nullptr;  // whose unit: its row changes and locks
    bool logged = false;                    // the unit is on the log: objects get DDL records
    // The ids the statement gives its objects, in order: on the catalog
    // node of a database over several nodes they are recorded with it; a
    // node that applies it takes them from the record (replay).
    std::vector<int64_t> ids = {};
    size_t nextId = 0;
    bool replay = false;

    const catalog::Snapshot& snap() const { return *snapshot; }
    // The id of the statement's next object: `computed`, or on replay the
    // catalog node's (refused when the record holds no more).
    int64_t assign(int64_t computed);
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
// The DDL record of an object or table space (object 0) of a logged unit.
void logObject(Unit& u, txn::DdlAction action, uint16_t pool, uint16_t object = 0);

void createTable(Unit& u, const sqlfront::CreateTable& s);
void dropTable(Unit& u, const sqlfront::ObjectName& name);
void renameTable(Unit& u, const sqlfront::Rename& s);
void createTableSpace(Unit& u, const sqlfront::CreateTableSpace& s);
void dropTableSpace(Unit& u, const std::string& name);
void createBufferPool(Unit& u, const sqlfront::CreateBufferPool& s);
// A buffer pool that a table space uses is not dropped (-478).
void dropBufferPool(Unit& u, const std::string& name);
void commentOn(Unit& u, const sqlfront::CommentOn& s);
void createSchema(Unit& u, const sqlfront::CreateSchema& s);
void createIndex(Unit& u, const sqlfront::CreateIndex& s);
void dropIndex(Unit& u, const sqlfront::ObjectName& name);
void dropSchema(Unit& u, const std::string& name);
void createPartitionGroup(Unit& u, const sqlfront::CreatePartitionGroup& s);
// The groups a database is made with, and one a table space is in, are not dropped.
void dropPartitionGroup(Unit& u, const std::string& name);
void setGroupMap(Unit& u, const std::string& group, const std::vector<uint16_t>& map);
// -204 when the catalog has no such group.
void requireGroup(Unit& u, const std::string& name);
// The new table's partitioning key: the columns given (each of a key type),
// else the first column of a key type; empty only in a group of one node.
std::vector<std::string> partitioningKeyOf(Unit& u, const sqlfront::CreateTable& s,
                                           const catalog::TableSpaceInfo& space);

// DDL of a database over several nodes (ddlnodes.cpp). The catalog node
// runs a statement, records it in SYSCAT.PARTDDL with its sequence number
// and ids in the same unit, and after the commit tells every node, which
// fetches what it has not applied and applies it in its own unit with the
// same ids; a statement given on another node is forwarded to the catalog
// node. Whether the snapshot's database spans several nodes of a
// partitioned instance.
bool spansNodes(const catalog::Snapshot& snapshot);
// Whether this thread serves the instance's catalog node.
bool onCatalogNode();
// A database's alias without its blanks.
std::string aliasOf(const sqle_dbcb& db);
// The statement on a node that is not the catalog node: run there, then
// applied here. Answers its SQL code (-1229 when the catalog node cannot be
// reached).
int forwardToCatalogNode(catalog::Catalog& catalog, sqle_agent_privatecb* agent, const std::string& authid,
                         std::string_view text, sqlca& ca);
// On the catalog node: records the statement of the unit (its text and ids)
// and has every node told after the commit (`alias`: the database's).
void recordForNodes(Unit& u, std::string_view text, const std::string& alias);
// Applies on this node what the catalog node recorded after the last
// sequence applied here: 0, or the code of the first failure (what was
// applied before it stays).
int catchUp(catalog::Catalog& catalog, const std::string& alias);
// Runs a recorded statement with the recorded ids and records it as
// applied, in one unit of the catalog's own.
int applyRecorded(catalog::Catalog& catalog, int64_t sequence, const std::string& authid, const std::string& text,
                  const std::vector<int64_t>& ids, sqlca& ca);
// The transport's entries of the DDL between nodes (partrequests.def).
void registerNodeRequests();

}  // namespace kvt::ddl
