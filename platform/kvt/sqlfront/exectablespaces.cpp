// CREATE TABLESPACE: catalog state, and its containers made for real
// through StoreFiles (SMS paths as folders, DMS files of their pages).
#include "executor.h"

namespace kvt::sqlfront {

namespace {

using Id = CatalogTableId;

constexpr int64_t kDefaultPageSize = 4096;
constexpr int64_t kDefaultExtentSize = 32;
constexpr double kDefaultOverhead = 24.1;
constexpr double kDefaultTransferRate = 0.9;

bool isPageSize(int64_t bytes) { return bytes == 4096 || bytes == 8192 || bytes == 16384 || bytes == 32768; }

int64_t pagesOf(const StorageSize& size, int64_t pageSize) {
    switch (size.unit) {
        case SizeUnit::K: return size.count * 1024 / pageSize;
        case SizeUnit::M: return size.count * 1024 * 1024 / pageSize;
        case SizeUnit::G: return size.count * 1024 * 1024 * 1024 / pageSize;
        default: return size.count;
    }
}

char dataTypeOf(TableSpaceKind kind) {
    switch (kind) {
        case TableSpaceKind::Long: return 'L';
        case TableSpaceKind::SystemTemporary: return 'T';
        case TableSpaceKind::UserTemporary: return 'U';
        default: return 'A';
    }
}

// The node group a table space of the kind is in when the statement names none.
std::string defaultNodeGroup(const CreateTableSpace& s) {
    if (s.name == "SYSCATSPACE") return "KVTCATGROUP";
    if (s.kind == TableSpaceKind::SystemTemporary) return "KVTTEMPGROUP";
    return "KVTDEFAULTGROUP";
}

// The buffer pool: the one named, which must have the table space's page
// size (-1582), or the first of that page size.
int64_t bufferPoolOf(Executor& ex, const CreateTableSpace& s, int64_t pageSize) {
    constexpr std::string_view kColumns[] = {"BUFFERPOOLID", "PAGESIZE"};
    if (!s.bufferPool.empty()) {
        std::optional<StoreRow> pool = ex.catalog().first(Id::CATALOG_BUFFERPOOLS, kColumns, {{"BPNAME", s.bufferPool}});
        if (!pool) refuse(KVT_STORE_NOT_FOUND, {s.bufferPool, "BUFFERPOOL"});
        if (numberOf((*pool)[1]) != pageSize) refuse(KVT_STORE_PAGESIZE_MISMATCH, {s.name, s.bufferPool});
        return numberOf((*pool)[0]);
    }
    const StoreRows pools = ex.catalog().select(Id::CATALOG_BUFFERPOOLS, kColumns, {{"PAGESIZE", pageSize}}, "BUFFERPOOLID");
    if (pools.empty()) refuse(KVT_STORE_PAGESIZE_MISMATCH, {s.name, ""});
    return numberOf(pools[0][0]);
}

}  // namespace

// Makes the containers of a group of a table space and their rows.
void addContainers(Executor& ex, int64_t tableSpaceId, bool managedByDatabase, int64_t pageSize, int64_t extentSize,
                   const ContainerGroup& group) {
    for (const Container& c : group.containers) {
        if (c.kind == ContainerKind::Device) notSupported("DEVICE containers", ex.dialect().storeName());
        const ContainerType type = c.kind == ContainerKind::File ? ContainerType::File : ContainerType::Path;
        const int64_t pages = managedByDatabase ? pagesOf(c.size, pageSize) : 0;
        check(ex.files().makeContainer(c.name, type, pages * pageSize));
        ex.onFailure([&ex, name = c.name, type] { ex.files().removeContainer(name, type); });
        // A file's first extent holds its tag: the rest is usable, in whole extents.
        const int64_t usable = pages > extentSize ? (pages - extentSize) / extentSize * extentSize : 0;
        const int64_t number = ex.catalog().next(Id::CATALOG_CONTAINERS, "CONTAINER_ID", {{"TBSPACEID", tableSpaceId}}, 0);
        ex.catalog().insert(Id::CATALOG_CONTAINERS, {{"TBSPACEID", tableSpaceId},
                                                     {"CONTAINER_ID", number},
                                                     {"NAME", c.name},
                                                     {"TYPE", int64_t(type)},
                                                     {"TOTAL_PAGES", pages},
                                                     {"USABLE_PAGES", usable},
                                                     {"OWNED", std::string("Y")}});
    }
}

void createTableSpace(Executor& ex, const CreateTableSpace& s) {
    if (ex.tableSpace(s.name)) refuse(KVT_STORE_EXISTS, {s.name, "TABLESPACE"});
    const int64_t pageSize = s.pageSize ? s.pageSize : kDefaultPageSize;
    if (!isPageSize(pageSize)) notSupported("PAGESIZE " + std::to_string(pageSize), ex.dialect().storeName());
    const int64_t bufferPool = bufferPoolOf(ex, s, pageSize);
    const int64_t extent = s.extentSize ? pagesOf(*s.extentSize, pageSize) : kDefaultExtentSize;
    const int64_t prefetch = s.prefetchSize ? pagesOf(*s.prefetchSize, pageSize) : extent;
    const int64_t id = ex.catalog().next(Id::CATALOG_TABLESPACES, "TBSPACEID", {}, 0);
    ex.catalog().insert(Id::CATALOG_TABLESPACES,
                        {{"TBSPACE", s.name},
                         {"DEFINER", ex.definer()},
                         {"TBSPACEID", id},
                         {"TBSPACETYPE", std::string(s.managedByDatabase ? "D" : "S")},
                         {"DATATYPE", std::string(1, dataTypeOf(s.kind))},
                         {"EXTENTSIZE", extent},
                         {"PREFETCHSIZE", prefetch},
                         {"OVERHEAD", s.overhead.value_or(kDefaultOverhead)},
                         {"TRANSFERRATE", s.transferRate.value_or(kDefaultTransferRate)},
                         {"PAGESIZE", pageSize},
                         {"NGNAME", s.nodeGroup.empty() ? defaultNodeGroup(s) : s.nodeGroup},
                         {"BUFFERPOOLID", bufferPool},
                         {"DROP_RECOVERY", std::string(s.droppedTableRecovery.value_or(false) ? "Y" : "N")}});
    for (const ContainerGroup& g : s.groups) addContainers(ex, id, s.managedByDatabase, pageSize, extent, g);
    ex.catalog().insert(Id::CATALOG_TBSPACEAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                                  {"GRANTEE", ex.definer()},
                                                  {"GRANTEETYPE", std::string("U")},
                                                  {"TBSPACE", s.name},
                                                  {"USEAUTH", std::string("G")}});
}

}  // namespace kvt::sqlfront
