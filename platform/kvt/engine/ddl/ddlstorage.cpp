// CREATE and DROP TABLESPACE, CREATE BUFFERPOOL, COMMENT ON.
#include <unistd.h>

#include <cstring>

#include "containerpath.h"
#include "kvtfault.h"
#include "ddlexecutor.h"
#include "tablespaces.h"

namespace kvt::ddl {

namespace {

using namespace sqlfront;
using Id = catalog::CatalogTableId;
using catalog::Value;

// The buffer pool of a new table space: the one named, else the first of
// its page size.
const catalog::BufferPoolInfo& bufferPoolFor(Unit& u, const CreateTableSpace& s, uint32_t pageSize) {
    // A pool named in the statement gets no fallback: it must exist and have the table space's
    // page size, else the statement is refused.
    if (!s.bufferPool.empty()) {
        const catalog::BufferPoolInfo* bp = u.snap().bufferPool(s.bufferPool);
        if (!bp) refuse(KVT_STORE_NOT_FOUND, {s.bufferPool, "BUFFERPOOL"});
        if (bp->pageSize != pageSize) refuse(KVT_STORE_PAGESIZE_MISMATCH, {s.name, s.bufferPool});
        return *bp;
    }
    // Takes the first match in the snapshot's own order, so that order alone decides when several
    // pools share the page size.
    for (const auto& [name, bp] : u.snap().bufferPools)
        if (bp.pageSize == pageSize) return bp;
    // refuse does not return, so no value follows it. It is given the page size because there is
    // no pool to name.
    refuse(KVT_STORE_PAGESIZE_MISMATCH, {s.name, std::to_string(pageSize)});
}

// The containers of the definition, each through the path rule.
void containersOf(Unit& u, const CreateTableSpace& s, SQLB_POOL_DEF& def) {
    // Takes one container group, with at least one container and no partition list. The size test
    // comes first because the other two read groups[0]; createTableSpace reads groups[0] again
    // later and relies on this check.
    if (s.groups.size() != 1 || s.groups[0].containers.empty() || !s.groups[0].partitions.empty())
        refuse(KVT_STORE_NOT_SUPPORTED, {"ON DBPARTITIONNUMS"});
    const std::vector<Container>& containers = s.groups[0].containers;
    // Checked before the loop, since each container takes the next slot of def.containers.
    if (containers.size() > SQLB_MAX_CONTAINERS) refuse(KVT_STORE_NOT_SUPPORTED, {"USING"});
    const bool everyNode = spansNodes(u.snap());
    for (const Container& c : containers) {
        if (c.kind == ContainerKind::Device) refuse(KVT_STORE_NOT_SUPPORTED, {"DEVICE"});
        // Every node makes the table space: one path outside the database
        // folder would be one container for all the nodes of this host.
        if (everyNode && !c.name.empty() && (c.name[0] == '/' || c.name[0] == '\\'))
            refuse(KVT_STORE_NOT_SUPPORTED, {"USING an absolute path in a database over several nodes"});
        // No result means the path rule turned the name down. A path as long as the array is
        // refused too, because the copy below adds a terminating null: an array of 256 bytes would
        // take at most 255 characters.
        const std::optional<std::string> path = inst::containerPath(u.catalog.folder(), c.name, geteuid());
        if (!path || path->size() >= sizeof def.containers[0].path) refuse(KVT_STORE_BAD_PATH, {c.name});
        // containerCount starts at 0 in the zeroed def and grows by one per container, so slot i
        // belongs to containers[i] of the statement. createTableSpace counts on that match when it
        // writes the container rows.
        SQLB_CONTAINER_DEF& d = def.containers[def.containerCount++];
        std::memcpy(d.path, path->c_str(), path->size() + 1);
        // A file's size is turned into pages of def.pageSize, which must therefore be set before
        // this call. A container that is not a file gets 0 pages.
        d.pages = c.kind == ContainerKind::File ? uint32_t(pagesOf(c.size, def.pageSize)) : 0;
    }
}

// The lowest pool id the page store does not hold.
uint16_t freePoolId(Unit& u) {
    // Two queries: the first, without a buffer, gives the number of pools, the second fills a
    // vector of that size.
    uint32_t count = 0;
    check(sqlbQryPools(u.catalog.globals(), nullptr, 0, &count));
    std::vector<SQLB_POOL_INFO> pools(count);
    check(sqlbQryPools(u.catalog.globals(), pools.data(), count, &count));
    // With count pools, at least one of the count + 1 ids from 0 to count is free, so the search
    // below ends inside the vector. Pools 0, 1 and 3 give count 3 and flags for 0 to 3, and the
    // result is 2.
    std::vector<bool> taken(count + 1);
    // The second bound keeps the reads inside the vector should the second query report more pools
    // than the first. Ids above count need no flag, since a lower one is free.
    for (uint32_t i = 0; i < count && i < pools.size(); ++i)
        if (pools[i].poolId <= count) taken[pools[i].poolId] = true;
    uint16_t id = 0;
    while (taken[id]) ++id;
    return id;
}

}  // namespace

// Validates the definition and fills def before the page store makes anything, then logs the id,
// makes the pool and writes the catalog rows that describe it.
void createTableSpace(Unit& u, const CreateTableSpace& s) {
    checkName(s.name);
    // A name of 18 characters passes and one of 19 does not. The limit also bounds the copy into
    // def.name.
    if (s.name.size() > 18) refuse(KVT_PARSE_NAME_TOO_LONG, {s.name});
    if (u.snap().tableSpace(s.name)) refuse(KVT_STORE_EXISTS, {s.name, "TABLESPACE"});
    const std::string group = s.nodeGroup.empty() ? defaultNodeGroup(s.name, s.kind) : s.nodeGroup;
    requireGroup(u, group);
    SQLB_POOL_DEF def{};
    // Holds the place of the id until the checks below have passed; freePoolId finds the real one
    // afterwards.
    def.poolId = SQLB_NO_POOL_ID;
    // The terminator is not copied: def is zeroed, so the bytes after the name are null already.
    std::memcpy(def.name, s.name.c_str(), s.name.size());
    def.kind = s.managedByDatabase ? SQLB_POOL_DMS : SQLB_POOL_SMS;
    // A page size of 0 stands for one not given. It is settled first because the buffer pool and
    // the page counts below depend on it.
    def.pageSize = uint32_t(s.pageSize ? s.pageSize : 4096);
    const catalog::BufferPoolInfo& bp = bufferPoolFor(u, s, def.pageSize);
    def.bufferPoolId = bp.id;
    def.extentSize = s.extentSize ? uint32_t(pagesOf(*s.extentSize, def.pageSize)) : uint32_t(kDefaultExtentSize);
    // Without a prefetch size one extent is prefetched: an extent of 16 pages gives a prefetch of
    // 16. This needs extentSize to be set first.
    def.prefetchSize = s.prefetchSize ? uint32_t(pagesOf(*s.prefetchSize, def.pageSize)) : def.extentSize;
    containersOf(u, s, def);
    // The id chosen here, so that the pool's record can precede it.
    def.poolId = uint16_t(u.assign(freePoolId(u)));
    logObject(u, txn::DdlAction::MadePool, def.poolId);
    uint16_t id = 0;
    check(kvtStorageCreatePool(u.catalog.globals(), &def, &id));
    // Here the store holds the pool but no catalog row names it yet; the record logged above does.
    KVT_KILLPOINT("ddl.objects");
    try {
        u.insert(Id::CATALOG_TABLESPACES,
                 u.row(Id::CATALOG_TABLESPACES, {{"TBSPACE", s.name},
                                                 {"DEFINER", u.authid},
                                                 {"CREATE_TIME", catalog::now()},
                                                 {"TBSPACEID", int64_t{id}},
                                                 {"TBSPACETYPE", std::string(s.managedByDatabase ? "D" : "S")},
                                                 {"DATATYPE", std::string(1, dataTypeOf(s.kind))},
                                                 {"EXTENTSIZE", int64_t{def.extentSize}},
                                                 {"PREFETCHSIZE", int64_t{def.prefetchSize}},
                                                 {"OVERHEAD", s.overhead.value_or(kDefaultOverhead)},
                                                 {"TRANSFERRATE", s.transferRate.value_or(kDefaultTransferRate)},
                                                 {"PAGESIZE", int64_t{def.pageSize}},
                                                 {"NGNAME", group},
                                                 {"BUFFERPOOLID", int64_t{bp.id}},
                                                 {"DROP_RECOVERY", std::string(s.droppedTableRecovery.value_or(false) ? "Y" : "N")}}));
        // CONTAINER_ID is the position in the statement, from 0. NAME keeps the name as it was
        // written, not the path that containersOf resolved into def, while the page counts come
        // from the same slot of def.
        const std::vector<Container>& containers = s.groups[0].containers;
        for (size_t i = 0; i < containers.size(); ++i)
            u.insert(Id::CATALOG_CONTAINERS,
                     u.row(Id::CATALOG_CONTAINERS, {{"TBSPACEID", int64_t{id}},
                                                    {"CONTAINER_ID", int64_t(i)},
                                                    {"NAME", containers[i].name},
                                                    {"TYPE", int64_t{containers[i].kind == ContainerKind::File ? 2 : 0}},
                                                    {"TOTAL_PAGES", int64_t{def.containers[i].pages}},
                                                    {"USABLE_PAGES", int64_t{def.containers[i].pages}},
                                                    {"OWNED", std::string("Y")}}));
    } catch (const Refusal&) {
        // The pool was made outside the catalog rows, so the refusal does not undo it by itself.
        // The rethrow lets the caller still see the first refusal.
        kvtStorageDropPool(u.catalog.globals(), id);
        throw;
    }
}

// Takes the rows out and logs the drop now, but leaves the pool itself until after the changed
// catalog is published.
void dropTableSpace(Unit& u, const std::string& name) {
    const catalog::TableSpaceInfo* ts = u.snap().tableSpace(name);
    if (!ts) refuse(KVT_STORE_NOT_FOUND, {name, "TABLESPACE"});
    if (ts->id == catalog::kCatalogPool) refuse(KVT_STORE_TABLESPACE_IN_USE, {name});
    // The first half of a table's key is its pool id, so one table in the pool is enough to
    // refuse.
    for (const auto& [key, table] : u.snap().tables)
        if (key.first == ts->id) refuse(KVT_STORE_TABLESPACE_IN_USE, {name});
    // Copied out before the rows go, because ts points into the snapshot.
    const uint16_t id = ts->id;
    u.removeWhere(Id::CATALOG_TABLESPACES, {{"TBSPACE", name}});
    u.removeWhere(Id::CATALOG_CONTAINERS, {{"TBSPACEID", int64_t{id}}});
    logObject(u, txn::DdlAction::DropPool, id);
    // Runs after this function has returned, so the id is captured by value; the catalog is
    // captured by reference and must outlive the unit's queue.
    u.afterPublish.push_back([&catalog = u.catalog, id] { return kvtStorageDropPool(catalog.globals(), id); });
}

void createBufferPool(Unit& u, const CreateBufferPool& s) {
    checkName(s.name);
    if (u.snap().bufferPool(s.name)) refuse(KVT_STORE_EXISTS, {s.name, "BUFFERPOOL"});
    if (!s.nodeGroups.empty() || !s.exceptOn.empty()) refuse(KVT_STORE_NOT_SUPPORTED, {"NODEGROUP"});
    const uint32_t pageSize = uint32_t(s.pageSize ? s.pageSize : 4096);
    // The page store gives the next id after the highest: its record comes first.
    uint16_t next = 1;
    // One above the highest id, so gaps are not filled: pools 1, 2 and 5 give 6, and no pools at
    // all give 1.
    for (const auto& [name, bp] : u.snap().bufferPools) next = std::max<uint16_t>(next, uint16_t(bp.id + 1));
    logObject(u, txn::DdlAction::MadeBufferPool, next);
    uint16_t id = 0;
    check(kvtStorageCreateBufferPool(u.catalog.globals(), s.name.c_str(), pageSize, int32_t(s.size), &id));
    // The store has the last word on the id. If 6 was foreseen and it gave 7, a second record
    // names 7, so that the pool really made is in the log.
    if (id != next) logObject(u, txn::DdlAction::MadeBufferPool, id);
    // assign returns the id agreed for the statement. A different one means that this node's pool
    // does not match, so the pool just made is dropped before the refusal.
    if (u.assign(id) != id) {
        // A node whose buffer pools are not the catalog node's applies nothing.
        kvtStorageDropBufferPool(u.catalog.globals(), id);
        refuse(kSqlSystemError, {"a buffer pool id is not the catalog node's"});
    }
    KVT_KILLPOINT("ddl.objects");
    u.insert(Id::CATALOG_BUFFERPOOLS, u.row(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", s.name},
                                                                     {"BUFFERPOOLID", int64_t{id}},
                                                                     {"NPAGES", int64_t{s.size}},
                                                                     {"PAGESIZE", int64_t{pageSize}},
                                                                     {"ESTORE", std::string(s.extendedStorage.value_or(false) ? "Y" : "N")},
                                                                     {"NUMBLOCKPAGES", int64_t{s.numBlockPages.value_or(0)}},
                                                                     {"BLOCKSIZE", int64_t{s.blockSize.value_or(0)}}}));
}

void dropBufferPool(Unit& u, const std::string& name) {
    const catalog::BufferPoolInfo* bp = u.snap().bufferPool(name);
    if (!bp) refuse(KVT_STORE_NOT_FOUND, {name, "BUFFERPOOL"});
    // A table space refers to its pool by id, so the first one found with this id blocks the drop
    // and is named in the refusal.
    for (const auto& [space, ts] : u.snap().tableSpaces)
        if (ts.bufferPoolId == bp->id) refuse(KVT_STORE_SCHEMA_NOT_EMPTY, {name, space});
    const uint16_t id = bp->id;
    u.removeWhere(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", name}});
    logObject(u, txn::DdlAction::DropBufferPool, id);
    // As with a table space, the pool goes only after publication, when the catalog no longer
    // lists it.
    u.afterPublish.push_back([&catalog = u.catalog, id] { return kvtStorageDropBufferPool(catalog.globals(), id); });
}

void commentOn(Unit& u, const CommentOn& s) {
    // Counts bytes, not characters. The refusal quotes only the first 20 of them.
    if (s.comment.size() > 254) refuse(KVT_STORE_TOO_LONG, {s.comment.substr(0, 20)});
    const std::string& last = s.names.back();
    // Finds and locks the table named by the first parts names. For S.T.C with parts 2 the table
    // is T and the schema S; for T.C with parts 1 the schema stays empty and schemaOf settles it.
    auto tableOf = [&](size_t parts) {
        ObjectName n;
        n.name = s.names[parts - 1];
        if (parts > 1) n.schema = s.names[parts - 2];
        const std::string schema = u.schemaOf(n);
        const catalog::TableInfo* t = u.snap().table(schema, n.name);
        if (!t) refuse(KVT_STORE_NOT_FOUND, {schema + "." + n.name, "TABLE"});
        lockTable(u, *t);
        // Returns copies of the names, so the caller does not depend on the local n.
        return std::make_pair(schema, n.name);
    };
    switch (s.kind) {
        case ObjectKind::Table: {
            const auto [schema, name] = tableOf(s.names.size());
            u.updateWhere(Id::CATALOG_TABLES, {{"REMARKS", s.comment}}, {{"TABSCHEMA", schema}, {"TABNAME", name}});
            break;
        }
        case ObjectKind::Column: {
            // The last name is the column, so the table is named by those before it.
            const auto [schema, name] = tableOf(s.names.size() - 1);
            const catalog::TableInfo* t = u.snap().table(schema, name);
            // The update below selects by name, so a column that does not exist must be caught
            // here to be reported.
            bool found = false;
            for (const catalog::ColumnInfo& c : t->columns) found = found || c.name == last;
            if (!found) refuse(KVT_STORE_COLUMN_NOT_FOUND, {last, schema + "." + name});
            u.updateWhere(Id::CATALOG_COLUMNS, {{"REMARKS", s.comment}},
                          {{"TABSCHEMA", schema}, {"TABNAME", name}, {"COLNAME", last}});
            break;
        }
        // Table spaces and schemas have one-part names, so only the last name counts, and no table
        // lock is taken for them.
        case ObjectKind::TableSpace:
            if (!u.snap().tableSpace(last)) refuse(KVT_STORE_NOT_FOUND, {last, "TABLESPACE"});
            u.updateWhere(Id::CATALOG_TABLESPACES, {{"REMARKS", s.comment}}, {{"TBSPACE", last}});
            break;
        case ObjectKind::Schema:
            if (!u.snap().hasSchema(last)) refuse(KVT_STORE_NOT_FOUND, {last, "SCHEMA"});
            u.updateWhere(Id::CATALOG_SCHEMATA, {{"REMARKS", s.comment}}, {{"SCHEMANAME", last}});
            break;
        default: refuse(KVT_STORE_NOT_SUPPORTED, {"COMMENT ON"});
    }
}

}  // namespace kvt::ddl
