// CREATE, ALTER and DROP BUFFERPOOL: catalog state in BUFFERPOOLS (a row
// per node group the pool serves, NGNAME null for every partition) and
// BUFFERPOOLNODES (the sizes of EXCEPT ON). No memory is reserved: each back
// end keeps its own cache.
#include "executor.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;


// What a pool's catalog rows have in common. A pool has one row per node group, but id, page count
// and page size are written alike to each of them, so a single PoolRow stands for them all.
struct PoolRow {
    int64_t id = 0;
    // The size for the pool as a whole; sizes set for single partitions are in BUFFERPOOLNODES and
    // don't show here.
    int64_t pages = 0;
    int64_t pageSize = 0;
};

// Reads just the first row with the name. That is enough because creating and altering keep these
// three columns equal across a pool's rows.
std::optional<PoolRow> poolNamed(Executor& ex, const std::string& name) {
    constexpr std::string_view kColumns[] = {"BUFFERPOOLID", "NPAGES", "PAGESIZE"};
    const std::optional<StoreRow> r = ex.catalog().first(Id::CATALOG_BUFFERPOOLS, kColumns, {{"BPNAME", name}});
    if (!r) return std::nullopt;
    return PoolRow{.id = numberOf((*r)[0]), .pages = numberOf((*r)[1]), .pageSize = numberOf((*r)[2])};
}

// Turns a missing pool into an error, so that ALTER and DROP can use the id without a further
// check. The dereference relies on refuse not returning.
PoolRow requirePool(Executor& ex, const std::string& name) {
    std::optional<PoolRow> p = poolNamed(ex, name);
    if (!p) refuse(KVT_STORE_NOT_FOUND, {name, "BUFFERPOOL"});
    return *p;
}

// The size of one partition: its row of BUFFERPOOLNODES, replaced.
void setPartitionSize(Executor& ex, int64_t pool, int64_t partition, int64_t pages) {
    // Removing before inserting covers both a partition without a size and one that has one. If
    // EXCEPT ON names partition 3 with 1000 pages and later with 2000, one row with 2000 remains.
    const CatalogValues key = {{"BUFFERPOOLID", pool}, {"NODENUM", partition}};
    ex.catalog().remove(Id::CATALOG_BUFFERPOOLNODES, key);
    ex.catalog().insert(Id::CATALOG_BUFFERPOOLNODES, {{"BUFFERPOOLID", pool}, {"NODENUM", partition}, {"NPAGES", pages}});
}

}  // namespace

// Name and page size are checked before the first insert, so a refused statement has written no
// rows.
void createBufferPool(Executor& ex, const CreateBufferPool& s) {
    // The management provider relies on -601 for a name that exists.
    if (poolNamed(ex, s.name)) refuse(KVT_STORE_EXISTS, {s.name, "BUFFERPOOL"});
    // A page size of 0 means that the statement gave none.
    const int64_t pageSize = s.pageSize ? s.pageSize : kDefaultPageSize;
    if (!isPageSize(pageSize)) notSupported("PAGESIZE " + std::to_string(pageSize), ex.dialect().storeName());
    // Drawn once, outside the row lambda: the rows of all node groups must carry the same id,
    // since BUFFERPOOLNODES and TABLESPACES refer to the pool by it.
    const int64_t id = ex.catalog().next(Id::CATALOG_BUFFERPOOLS, "BUFFERPOOLID", {}, 1);
    const auto row = [&](const StoreValue& nodeGroup) {
        ex.catalog().insert(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", s.name},
                                                      {"BUFFERPOOLID", id},
                                                      {"NGNAME", nodeGroup},
                                                      {"NPAGES", s.size},
                                                      {"PAGESIZE", pageSize},
                                                      {"ESTORE", std::string(s.extendedStorage.value_or(false) ? "Y" : "N")},
                                                      {"NUMBLOCKPAGES", s.numBlockPages.value_or(0)},
                                                      {"BLOCKSIZE", s.blockSize.value_or(0)}});
    };
    // An empty StoreValue is the null NGNAME. No node groups give one row with null; two node
    // groups give two rows that differ in NGNAME alone.
    if (s.nodeGroups.empty()) row(StoreValue{});
    for (const std::string& group : s.nodeGroups) row(group);
    for (const PartitionSize& p : s.exceptOn) setPartitionSize(ex, id, p.partition, p.pages);
}

void alterBufferPool(Executor& ex, const AlterBufferPool& s) {
    const PoolRow pool = requirePool(ex, s.name);
    // Leaves out NGNAME on purpose: an update through it reaches the pool's rows for all node
    // groups and keeps them equal.
    const CatalogValues named = {{"BPNAME", s.name}};
    switch (s.change) {
        case BufferPoolChange::Size:
            // With a partition, only that partition's row in BUFFERPOOLNODES changes; NPAGES of
            // the pool stays as it is.
            if (s.partition) return setPartitionSize(ex, pool.id, *s.partition, s.size);
            return ex.catalog().update(Id::CATALOG_BUFFERPOOLS, {{"NPAGES", s.size}}, named);
        case BufferPoolChange::ExtendedStorage:
            return ex.catalog().update(Id::CATALOG_BUFFERPOOLS, {{"ESTORE", std::string(s.extendedStorage ? "Y" : "N")}},
                                       named);
        case BufferPoolChange::BlockPages:
            // Both columns are written together, and a block size left out is stored as 0, as in
            // CREATE.
            return ex.catalog().update(Id::CATALOG_BUFFERPOOLS,
                                       {{"NUMBLOCKPAGES", s.numBlockPages}, {"BLOCKSIZE", s.blockSize.value_or(0)}}, named);
        case BufferPoolChange::AddNodeGroup: {
            if (ex.catalog().exists(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", s.name}, {"NGNAME", s.nodeGroup}}))
                refuse(KVT_STORE_EXISTS, {s.nodeGroup, "NODEGROUP"});
            // The columns that PoolRow doesn't carry. They are copied from an existing row so that
            // the new node group's row agrees with the others.
            constexpr std::string_view kColumns[] = {"ESTORE", "NUMBLOCKPAGES", "BLOCKSIZE"};
            // Dereferenced without a test because requirePool has already found a row of this
            // name.
            const StoreRow first = *ex.catalog().first(Id::CATALOG_BUFFERPOOLS, kColumns, named);
            ex.catalog().insert(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", s.name},
                                                          {"BUFFERPOOLID", pool.id},
                                                          {"NGNAME", s.nodeGroup},
                                                          {"NPAGES", pool.pages},
                                                          {"PAGESIZE", pool.pageSize},
                                                          {"ESTORE", textOf(first[0])},
                                                          {"NUMBLOCKPAGES", numberOf(first[1])},
                                                          {"BLOCKSIZE", numberOf(first[2])}});
            return;
        }
    }
}

void dropBufferPool(Executor& ex, const std::string& name) {
    const PoolRow pool = requirePool(ex, name);
    constexpr std::string_view kColumns[] = {"TBSPACE"};
    // Table spaces refer to the pool by id. One of them is enough to refuse the drop, and its name
    // goes into the message.
    if (std::optional<StoreRow> user = ex.catalog().first(Id::CATALOG_TABLESPACES, kColumns, {{"BUFFERPOOLID", pool.id}}))
        refuse(KVT_STORE_BUFFERPOOL_IN_USE, {name, textOf((*user)[0])});
    // The sizes are keyed by id and the pool by name, so the id has to be read before the pool's
    // rows go.
    ex.catalog().remove(Id::CATALOG_BUFFERPOOLNODES, {{"BUFFERPOOLID", pool.id}});
    ex.catalog().remove(Id::CATALOG_BUFFERPOOLS, {{"BPNAME", name}});
}

}  // namespace kvt::sqlfront
