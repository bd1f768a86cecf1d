#include "catalog.h"

#include <cstring>

#include "ddltypes.h"
#include "tablespaces.h"

#include "dmdatabase.h"
#include "kvtcatalog.h"
#include "partitionmaps.h"
#include "sqlidentifier.h"
#include "sqlt.h"
#include "table.h"
#include "tableobjects.h"

namespace kvt::catalog {

namespace {

using Id = CatalogTableId;

constexpr uint32_t kComponent = 4;
constexpr uint32_t kFunction = 20;  // the catalog's diagnostic entries

struct Registry {
    std::mutex mutex;
    std::map<SQLD_DATABASE*, Catalog*> catalogs;
};
Registry& registry() {
    static Registry r;
    return r;
}

void logFault(uint32_t probe, const std::string& text) {
    sqlt_logerr_str(kComponent, kFunction, probe, ("The catalog is not usable: " + text).c_str(), nullptr, 0, 2);
}

size_t indexOf(Id id) {
    const auto& tables = pageTables();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].id == id) return i;
    return 0;
}

// The catalog's rows of what a new database holds.
struct Seeder {
    Catalog& catalog;
    std::string made = now();

    Row row(Id id, std::initializer_list<std::pair<std::string_view, Value>> values) const {
        const PageTable& t = pageTable(id);
        Row r(t.columns.size());
        for (const auto& [column, value] : values) r[size_t(t.column(column))] = value;
        return r;
    }
    int pools(SQLB_GLOBALS* globals) {
        uint32_t count = 0;
        if (int rc = sqlbQryPools(globals, nullptr, 0, &count)) return rc;
        std::vector<SQLB_POOL_INFO> pools(count);
        if (int rc = sqlbQryPools(globals, pools.data(), count, &count)) return rc;
        for (uint32_t i = 0; i < count && i < pools.size(); ++i) {
            const SQLB_POOL_INFO& p = pools[i];
            const std::string name(p.name, strnlen(p.name, sizeof p.name));
            if (name == dm::kTempPoolName) continue;  // the data manager's own, not the database's
            const sqlfront::TableSpaceKind kind =
                name == "TEMPSPACE1" ? sqlfront::TableSpaceKind::SystemTemporary : sqlfront::TableSpaceKind::Regular;
            const char dataType = sqlfront::dataTypeOf(kind);
            if (int rc = catalog.insert(Id::CATALOG_TABLESPACES,
                                        row(Id::CATALOG_TABLESPACES,
                                            {{"TBSPACE", name},
                                             {"DEFINER", std::string("SYSJQZ")},
                                             {"CREATE_TIME", made},
                                             {"TBSPACEID", int64_t{p.poolId}},
                                             {"TBSPACETYPE", std::string(p.kind == SQLB_POOL_DMS ? "D" : "S")},
                                             {"DATATYPE", std::string(1, dataType)},
                                             {"EXTENTSIZE", int64_t{p.extentSize}},
                                             {"PREFETCHSIZE", int64_t{p.prefetchSize}},
                                             {"OVERHEAD", sqlfront::kDefaultOverhead},
                                             {"TRANSFERRATE", sqlfront::kDefaultTransferRate},
                                             {"PAGESIZE", int64_t{p.pageSize}},
                                             {"NGNAME", sqlfront::defaultNodeGroup(name, kind)},
                                             {"BUFFERPOOLID", int64_t{p.bufferPoolId ? p.bufferPoolId : 1}},
                                             {"DROP_RECOVERY", std::string("N")}})))
                return rc;
        }
        return 0;
    }
    // The groups every database has: the catalog node's and every node's.
    int groups() {
        const std::vector<uint16_t> every = instanceNodes();
        const std::vector<uint16_t> catalogOnly{catalogNode()};
        int64_t mapId = 0;
        for (const auto& [name, nodes] : {std::pair{kCatalogGroup, &catalogOnly}, std::pair{kDefaultGroup, &every},
                                          std::pair{kTempGroup, &every}})
            if (int rc = insertGroupRows({std::string(name), "SYSJQZ", made, mapId++, *nodes, defaultMap(*nodes)},
                                         [&](Id id, const Row& r) { return catalog.insert(id, r); }))
                return rc;
        return 0;
    }
    int rest() {
        if (int rc = catalog.insert(Id::CATALOG_BUFFERPOOLS,
                                    row(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", std::string("KVTDEFAULTBP")},
                                                                  {"BUFFERPOOLID", int64_t{1}},
                                                                  {"NPAGES", int64_t{-1}},
                                                                  {"PAGESIZE", int64_t{4096}},
                                                                  {"ESTORE", std::string("N")}})))
            return rc;
        for (const char* schema : {"SYSCAT", "SYSJQZ", "SYSSTAT"})
            if (int rc = catalog.insert(Id::CATALOG_SCHEMATA, row(Id::CATALOG_SCHEMATA, {{"SCHEMANAME", std::string(schema)},
                                                                                        {"DEFINER", std::string("SYSJQZ")},
                                                                                        {"CREATE_TIME", made}})))
                return rc;
        if (int rc = groups()) return rc;
        for (const sqlfront::TypeSpelling& s : sqlfront::typeSpellings()) {
            if (sqlfront::typeWriting(s.valueType).name != s.spelling) continue;  // one row per type
            if (int rc = catalog.insert(Id::CATALOG_DATATYPES, row(Id::CATALOG_DATATYPES,
                                                                   {{"TYPESCHEMA", std::string("SYSJQZ")},
                                                                    {"TYPENAME", std::string(s.spelling)},
                                                                    {"DEFINER", std::string("SYSJQZ")},
                                                                    {"METATYPE", std::string("S")},
                                                                    {"TYPEID", int64_t{s.valueType}},
                                                                    {"LENGTH", int64_t{0}},
                                                                    {"SCALE", int64_t{0}},
                                                                    {"CREATE_TIME", made}})))
                return rc;
        }
        return 0;
    }
};

}  // namespace

// A cached descriptor: the TCB and what its pointers point into.
struct Catalog::Entry {
    SQLD_TCB tcb{};
    std::shared_ptr<const TableInfo> info;
    uint64_t generation = 0;  // the last snapshot that had this information
    bool unpublished = false;  // built from a DDL unit's snapshot: only its agent sees it
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_IDEF> indexDefs;
};

Catalog* catalogOf(SQLD_DATABASE* db) {
    std::lock_guard<std::mutex> g(registry().mutex);
    auto it = registry().catalogs.find(db);
    return it == registry().catalogs.end() ? nullptr : it->second;
}

Catalog* catalogOfAgent(const void* agent) { return catalogOf(dm::databaseOf(agent)); }

void registerCatalog(SQLD_DATABASE* db, Catalog* catalog) {
    std::lock_guard<std::mutex> g(registry().mutex);
    if (catalog)
        registry().catalogs[db] = catalog;
    else
        registry().catalogs.erase(db);
}

SQLB_GLOBALS* Catalog::globals() const { return db_->globals; }
const std::string& Catalog::folder() const { return db_->folder; }

Catalog::Catalog(SQLD_DATABASE* db) : db_(db), tables_(pageTables().size()), changed_(pageTables().size(), true) {
    for (size_t i = 0; i < tables_.size(); ++i) describe(pageTables()[i], tables_[i]);
}

Catalog::~Catalog() {
    registerCatalog(db_, nullptr);
    {
        std::lock_guard<std::mutex> g(cacheMutex_);
        cache_.clear();
        retired_.clear();
        for (auto& [key, state] : states_) {
            SQLD_TCB t{};
            t.state = state;
            sqldTableClose(&t);
        }
        states_.clear();
    }
    for (SQLD_TCB& t : tables_)
        if (t.state) sqldTableClose(&t);
    sqldTermAgent(agent());
}

int Catalog::create(SQLD_DATABASE* db, const std::string& owner) {
    std::unique_ptr<Catalog> c(new Catalog(db));
    if (int rc = sqldInitAgent(c->agent(), db)) return rc;
    for (SQLD_TCB& t : c->tables_)
        if (int rc = sqldTableInit(db, &t)) return rc;
    if (int rc = writeBootstrap(db->globals, c->tables_.front())) return rc;
    Seeder seed{*c};
    if (int rc = seed.pools(db->globals)) return rc;
    if (int rc = seed.rest()) return rc;
    if (int rc = c->flush()) return rc;
    // The owner's authority, written down beside the rule that the folder's owner holds it.
    // (a user name that is no identifier is held by that rule alone).
    if (!values::isOrdinaryIdentifier(owner)) return 0;
    return kvtGrantWrite(db->folder.c_str(), owner.c_str(), "DBADM");
}

int Catalog::openTables() {
    if (int rc = sqldInitAgent(agent(), db_)) return rc;
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (sqldTableOpen(db_, &tables_[i])) {
            logFault(10, "catalog table " + std::string(pageTables()[i].def->name) + " does not open");
            return SQLD_CATALOG_NOT_VALID;
        }
    }
    if (checkBootstrap(db_->globals, tables_.front())) {
        logFault(20, "page 0 of catalog table 1 holds no bootstrap of this catalog");
        return SQLD_CATALOG_NOT_VALID;
    }
    return 0;
}

int Catalog::open(SQLD_DATABASE* db, std::unique_ptr<Catalog>& out) {
    if (!db) return SQLB_REQUEST_NOT_VALID;
    std::unique_ptr<Catalog> c(new Catalog(db));
    if (int rc = c->openTables()) return rc;
    std::shared_ptr<const Snapshot> first;
    std::string why;
    if (int rc = c->load(first, &why)) {
        logFault(30, why);
        return rc;
    }
    c->publish(first);
    registerUnitHooks();
    registerCatalog(db, c.get());
    out = std::move(c);
    return 0;
}

std::shared_ptr<const Snapshot> Catalog::snapshot() const {
    std::lock_guard<std::mutex> g(snapshotMutex_);
    return current_;
}

void Catalog::publish(std::shared_ptr<const Snapshot> next) {
    std::lock_guard<std::mutex> g(snapshotMutex_);
    current_ = std::move(next);
    generation_.fetch_add(1, std::memory_order_release);
}

int Catalog::load(std::shared_ptr<const Snapshot>& out, std::string* why) {
    std::vector<std::vector<StoredRow>> stored(tables_.size());
    for (size_t i = 0; i < tables_.size(); ++i) {
        SQLD_SCAN* scan = nullptr;
        if (int rc = sqldScanOpen(agent(), &tables_[i], SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return rc;
        SQLD_ROW row;
        int rc = 0;
        while ((rc = sqldRowFetch(scan, &row)) == 0) {
            StoredRow r{row.rid, {}};
            if (!decode(pageTables()[i], tables_[i], row.record, row.length, r.values)) {
                rc = SQLD_CATALOG_NOT_VALID;
                if (why) *why = "row " + std::to_string(row.rid) + " of " + std::string(pageTables()[i].def->name) +
                                " does not read";
                break;
            }
            stored[i].push_back(std::move(r));
        }
        sqldmclo(scan);
        if (rc != SQLD_NO_MORE_ROWS) {
            if (why && rc != SQLD_CATALOG_NOT_VALID)
                *why = "a page of " + std::string(pageTables()[i].def->name) + " fails its checks";
            return SQLD_CATALOG_NOT_VALID;
        }
    }
    std::string fault;
    std::shared_ptr<const Snapshot> s = buildSnapshot(std::move(stored), &fault);
    if (s) {
        // Every table the rows name has its data object.
        for (const auto& [key, info] : s->tables) {
            SQLB_OBJECT_DESC d{};
            d.poolId = d.tablePoolId = key.first;
            d.objectId = d.tableObjectId = key.second;
            d.kind = SQLB_OBJ_DATA;
            uint32_t pages = 0;
            if (sqlbGetObjSize(db_->globals, &d, 512, &pages) != 0) {
                fault = "table " + info->schema + "." + info->name + " names object " + std::to_string(key.second) +
                        " of table space " + std::to_string(key.first) + ", which does not exist";
                s.reset();
                break;
            }
        }
    }
    if (!s) {
        if (why) *why = fault;
        return SQLD_CATALOG_NOT_VALID;
    }
    out = std::move(s);
    return 0;
}

int Catalog::insert(CatalogTableId table, const Row& row, uint32_t* rid) {
    EncodedRow e = encode(pageTable(table), row);
    std::vector<SQLD_VALUE*> p = e.pointers();
    uint32_t at = 0;
    changed_[indexOf(table)] = true;
    int rc = sqldRowInsert(writer(), &tables_[indexOf(table)], p.data(), uint32_t(p.size()), &at);
    if (rid) *rid = at;
    return rc;
}

int Catalog::update(CatalogTableId table, uint32_t rid, const Row& row) {
    EncodedRow e = encode(pageTable(table), row);
    std::vector<SQLD_VALUE*> p = e.pointers();
    changed_[indexOf(table)] = true;
    return sqldRowUpdate(writer(), &tables_[indexOf(table)], rid, p.data(), uint32_t(p.size()));
}

int Catalog::remove(CatalogTableId table, uint32_t rid) {
    changed_[indexOf(table)] = true;
    return sqldDeleteRow(writer(), &tables_[indexOf(table)], rid);
}

int Catalog::flush() {
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (!changed_[i]) continue;
        if (int rc = sqldFlushTable(&tables_[i])) return rc;
        changed_[i] = false;
    }
    return 0;
}

int Catalog::tableState(const TableInfo& info, SQLD_TABLE_STATE** state) {
    return tableStateIn(*snapshot(), info, state);
}

int Catalog::tableStateIn(const Snapshot& s, const TableInfo& info, SQLD_TABLE_STATE** state) {
    const Snapshot::Key key{info.poolId, info.tableId};
    auto it = states_.find(key);
    if (it != states_.end()) return *state = it->second, 0;
    SQLD_TCB t{};
    std::vector<SQLD_COLUMN> columns;
    const TableSpaceInfo* space = s.tableSpace(info.poolId);
    if (!space) return SQLD_TCB_NOT_FOUND;
    if (int rc = describeTable(info, *space, t, columns)) return rc;
    if (int rc = sqldTableOpen(db_, &t)) return rc;
    states_[key] = t.state;
    *state = t.state;
    return 0;
}

std::unique_ptr<Catalog::Entry> Catalog::build(const Snapshot& s, const std::shared_ptr<const TableInfo>& info,
                                               int* rc) {
    auto e = std::make_unique<Entry>();
    e->info = info;
    const TableSpaceInfo* space = s.tableSpace(info->poolId);
    if (!space) return *rc = SQLD_TCB_NOT_FOUND, nullptr;
    if ((*rc = describeTable(*info, *space, e->tcb, e->columns))) return nullptr;
    // Its indexes, in the index object beside its data object.
    e->indexDefs = indexDefsOf(*info);
    e->tcb.indexCount = uint32_t(e->indexDefs.size());
    e->tcb.indexDefs = e->indexDefs.data();
    if (!e->indexDefs.empty()) {  // a table without indexes has no index object (object id 0)
        e->tcb.indexDesc = e->tcb.dataObject;
        e->tcb.indexDesc.kind = SQLB_OBJ_INDEX;
        e->tcb.indexObject = &e->tcb.indexDesc;
    }
    if ((*rc = tableStateIn(s, *info, &e->tcb.state))) return nullptr;
    uint32_t pages = 0;
    sqldTablePageCount(&e->tcb, &pages);
    e->tcb.highWaterPages = pages;
    return e;
}

void Catalog::retire(std::unique_ptr<Entry> entry) {
    if (__atomic_load_n(&entry->tcb.fixCount, __ATOMIC_ACQUIRE) > 0) retired_.push_back(std::move(entry));
}

int Catalog::fix(uint16_t pool, uint16_t table, SQLD_TCB** tcb, const void* agent) {
    std::shared_ptr<const Snapshot> own;  // the DDL unit's, for its own agent
    if (agent) {
        std::lock_guard<std::mutex> g(unitMutex_);
        if (agent == writer_) own = unitSnapshot_;
    }
    std::lock_guard<std::mutex> g(cacheMutex_);
    // A descriptor built since the last publish is current as it stands.
    const uint64_t generation = generation_.load(std::memory_order_acquire);
    auto hit = cache_.find({pool, table});
    if (!own && hit != cache_.end() && hit->second->generation == generation && !hit->second->unpublished) {
        __atomic_add_fetch(&hit->second->tcb.fixCount, 1, __ATOMIC_ACQ_REL);
        *tcb = &hit->second->tcb;
        return 0;
    }
    const std::shared_ptr<const Snapshot> published = snapshot();
    const Snapshot& s = own ? *own : *published;
    std::shared_ptr<const TableInfo> info = s.shared(pool, table);
    if (!info) return SQLD_TCB_NOT_FOUND;
    std::unique_ptr<Entry>& slot = cache_[{pool, table}];
    if (slot && slot->info != info) retire(std::move(slot));
    if (!slot) {
        int rc = 0;
        slot = build(s, info, &rc);
        if (!slot) {
            cache_.erase({pool, table});
            return rc;
        }
    }
    slot->unpublished = own && published->shared(pool, table) != info;
    slot->generation = generation;
    __atomic_add_fetch(&slot->tcb.fixCount, 1, __ATOMIC_ACQ_REL);
    *tcb = &slot->tcb;
    return 0;
}

void Catalog::unfix(SQLD_TCB* tcb) {
    if (!tcb) return;
    if (__atomic_sub_fetch(&tcb->fixCount, 1, __ATOMIC_ACQ_REL) > 0) return;
    std::lock_guard<std::mutex> g(cacheMutex_);
    for (auto it = retired_.begin(); it != retired_.end(); ++it)
        if (&(*it)->tcb == tcb && __atomic_load_n(&tcb->fixCount, __ATOMIC_ACQUIRE) == 0) {
            retired_.erase(it);
            return;
        }
}

void Catalog::forgetUnpublished() {
    std::lock_guard<std::mutex> g(cacheMutex_);
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!it->second->unpublished) {
            ++it;
            continue;
        }
        retire(std::move(it->second));
        it = cache_.erase(it);
    }
}

void Catalog::forget(uint16_t pool, uint16_t table) {
    std::lock_guard<std::mutex> g(cacheMutex_);
    auto it = cache_.find({pool, table});
    if (it == cache_.end()) return;
    retire(std::move(it->second));
    cache_.erase(it);
}

int Catalog::dropTable(uint16_t pool, uint16_t table) {
    forget(pool, table);
    std::lock_guard<std::mutex> g(cacheMutex_);
    // Descriptors still fixed lose the state before it goes: a later row
    // call on them is refused instead of reaching freed memory.
    for (auto& e : retired_)
        if (e->info->poolId == pool && e->info->tableId == table) e->tcb.state = nullptr;
    SQLD_TCB t{};
    t.poolId = int16_t(pool);
    t.tableId = int16_t(table);
    auto it = states_.find({pool, table});
    if (it != states_.end()) {
        t.state = it->second;
        states_.erase(it);
    } else {
        // Never fixed since the open: the table is opened from page 0 to be dropped.
        SQLD_COLUMN column{SQLV_TYPE_INTEGER, 4, SQLD_COLUMN_NULLABLE, 0};
        t.columnCount = 1;
        t.columns = &column;
        t.maxRecordLength = 8;
        if (int rc = sqldTableOpen(db_, &t)) return rc;
    }
    t.dataObject.poolId = t.dataObject.tablePoolId = pool;
    t.dataObject.objectId = t.dataObject.tableObjectId = table;
    t.dataObject.kind = SQLB_OBJ_DATA;
    if (int rc = sqldTableDrop(agent(), &t)) return rc;
    kvt::lob::dropTableObjects(globals(), pool, table);
    // Its index object goes with it (a table that never had an index has none).
    SQLB_OBJECT_DESC index = t.dataObject;
    index.kind = SQLB_OBJ_INDEX;
    sqlbPurgeObject(&index, SQLB_PURGE_DISCARD, db_->globals);
    const int rc = sqlbDMSDeleteObject(&index, db_->globals);
    return rc == SQLO_NOT_FOUND || rc == SQLD_RECORD_NOT_FOUND || rc == SQLD_TABLE_NOT_FOUND ? 0 : rc;
}

}  // namespace kvt::catalog
