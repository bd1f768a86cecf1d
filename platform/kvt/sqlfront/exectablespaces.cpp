// CREATE, ALTER, RENAME and DROP TABLESPACE: catalog state, and its
// containers made for real through StoreFiles (SMS paths as folders, DMS
// files of their pages), grown for real, and removed with their table
// space when the store made them.
#include "executor.h"
#include "tablespaces.h"

namespace kvt::sqlfront {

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

std::string defaultNodeGroup(std::string_view name, TableSpaceKind kind) {
    if (name == "SYSCATSPACE") return "KVTCATGROUP";
    if (kind == TableSpaceKind::SystemTemporary) return "KVTTEMPGROUP";
    return "KVTDEFAULTGROUP";
}

namespace {

using Id = CatalogTableId;


constexpr std::string_view kPoolColumns[] = {"BUFFERPOOLID", "PAGESIZE"};

// The buffer pool named for table space `tableSpace` of `pageSize`: -204
// when there is none, -1582 when its pages are of another size.
int64_t namedBufferPool(Executor& ex, const std::string& name, const std::string& tableSpace, int64_t pageSize) {
    std::optional<StoreRow> pool = ex.catalog().first(Id::CATALOG_BUFFERPOOLS, kPoolColumns, {{"BPNAME", name}});
    if (!pool) refuse(KVT_STORE_NOT_FOUND, {name, "BUFFERPOOL"});
    if (numberOf((*pool)[1]) != pageSize) refuse(KVT_STORE_PAGESIZE_MISMATCH, {tableSpace, name});
    return numberOf((*pool)[0]);
}

// The buffer pool: the one named, or the first of the page size.
int64_t bufferPoolOf(Executor& ex, const CreateTableSpace& s, int64_t pageSize) {
    if (!s.bufferPool.empty()) return namedBufferPool(ex, s.bufferPool, s.name, pageSize);
    const StoreRows pools =
        ex.catalog().select(Id::CATALOG_BUFFERPOOLS, kPoolColumns, {{"PAGESIZE", pageSize}}, "BUFFERPOOLID");
    if (pools.empty()) refuse(KVT_STORE_PAGESIZE_MISMATCH, {s.name, ""});
    return numberOf(pools[0][0]);
}

// A container's usable pages: a file's first extent holds its tag, the
// rest counts in whole extents.
int64_t usablePages(int64_t pages, int64_t extentSize) {
    return pages > extentSize ? (pages - extentSize) / extentSize * extentSize : 0;
}

// EXTEND (by the size given) or RESIZE (to it) of the table space's file
// containers that the store made; the file grows for real. Fewer pages
// than a container holds are refused: its pages would be cut off.
void changeContainers(Executor& ex, const TableSpaceRow& t, const ChangeContainers& c) {
    const char* store = ex.dialect().storeName();
    constexpr std::string_view kColumns[] = {"CONTAINER_ID", "TYPE", "TOTAL_PAGES", "OWNED"};
    for (const Container& given : c.group.containers) {
        const CatalogValues named = {{"TBSPACEID", t.id}, {"NAME", given.name}};
        const std::optional<StoreRow> row = ex.catalog().first(Id::CATALOG_CONTAINERS, kColumns, named);
        if (!row) refuse(KVT_STORE_NOT_FOUND, {given.name, "CONTAINER"});
        if (numberOf((*row)[1]) != int64_t(ContainerType::File) || textOf((*row)[3]) != "Y")
            notSupported("EXTEND or RESIZE of a container the store did not make as a file", store);
        const int64_t now = numberOf((*row)[2]);
        const int64_t asked = pagesOf(given.size, t.pageSize);
        const int64_t pages = c.change == ContainerChange::Extend ? now + asked : asked;
        if (pages < now) notSupported("RESIZE to fewer pages than the container holds", store);
        check(ex.files().growContainer(given.name, pages * t.pageSize));
        ex.catalog().update(Id::CATALOG_CONTAINERS,
                            {{"TOTAL_PAGES", pages}, {"USABLE_PAGES", usablePages(pages, t.extentSize)}}, named);
    }
}

void alterContainers(Executor& ex, const TableSpaceRow& t, const ChangeContainers& c) {
    if (c.change != ContainerChange::Add) return changeContainers(ex, t, c);
    // A table space managed by the system has its paths for good.
    if (t.managedBy != 'D') notSupported("ADD of containers to a table space managed by the system", ex.dialect().storeName());
    addContainers(ex, t.id, true, t.pageSize, t.extentSize, c.group);
}

void setOption(Executor& ex, const TableSpaceRow& t, const SetTableSpaceOption& o) {
    const CatalogValues named = {{"TBSPACE", t.name}};
    switch (o.setting) {
        case TableSpaceSetting::PrefetchSize:
            return ex.catalog().update(Id::CATALOG_TABLESPACES, {{"PREFETCHSIZE", pagesOf(o.size, t.pageSize)}}, named);
        case TableSpaceSetting::Overhead:
            return ex.catalog().update(Id::CATALOG_TABLESPACES, {{"OVERHEAD", o.number}}, named);
        case TableSpaceSetting::TransferRate:
            return ex.catalog().update(Id::CATALOG_TABLESPACES, {{"TRANSFERRATE", o.number}}, named);
        case TableSpaceSetting::BufferPool:
            return ex.catalog().update(Id::CATALOG_TABLESPACES,
                                       {{"BUFFERPOOLID", namedBufferPool(ex, o.bufferPool, t.name, t.pageSize)}}, named);
        case TableSpaceSetting::DroppedTableRecovery:
            return ex.catalog().update(Id::CATALOG_TABLESPACES, {{"DROP_RECOVERY", std::string(o.on ? "Y" : "N")}},
                                       named);
    }
}

// A table, view's or index's row that names the table space, or "".
std::string userOf(Executor& ex, const std::string& tableSpace) {
    constexpr std::string_view kColumns[] = {"TABSCHEMA", "TABNAME"};
    for (std::string_view column : {"TBSPACE", "INDEX_TBSPACE", "LONG_TBSPACE"})
        if (std::optional<StoreRow> r = ex.catalog().first(Id::CATALOG_TABLES, kColumns, {{column, tableSpace}}))
            return textOf((*r)[0]) + "." + textOf((*r)[1]);
    return "";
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
        ex.madeContainer(c.name, type);
        const int64_t usable = usablePages(pages, extentSize);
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
                         {"NGNAME", s.nodeGroup.empty() ? defaultNodeGroup(s.name, s.kind) : s.nodeGroup},
                         {"BUFFERPOOLID", bufferPool},
                         {"DROP_RECOVERY", std::string(s.droppedTableRecovery.value_or(false) ? "Y" : "N")}});
    for (const ContainerGroup& g : s.groups) addContainers(ex, id, s.managedByDatabase, pageSize, extent, g);
    ex.catalog().insert(Id::CATALOG_TBSPACEAUTH, {{"GRANTOR", std::string(kStoreDefiner)},
                                                  {"GRANTEE", ex.definer()},
                                                  {"GRANTEETYPE", std::string("U")},
                                                  {"TBSPACE", s.name},
                                                  {"USEAUTH", std::string("G")}});
}

void alterTableSpace(Executor& ex, const AlterTableSpace& s) {
    const TableSpaceRow t = ex.requireTableSpace(s.name);
    for (const TableSpaceAlteration& a : s.alterations) {
        if (const auto* c = std::get_if<ChangeContainers>(&a)) alterContainers(ex, t, *c);
        else setOption(ex, t, std::get<SetTableSpaceOption>(a));
    }
}

void renameTableSpace(Executor& ex, const std::string& from, const std::string& to) {
    const TableSpaceRow t = ex.requireTableSpace(from);
    // The catalog's own table space keeps its name, as the engine's does.
    if (t.name == "SYSCATSPACE") notSupported("RENAME TABLESPACE SYSCATSPACE", ex.dialect().storeName());
    if (ex.tableSpace(to)) refuse(KVT_STORE_EXISTS, {to, "TABLESPACE"});
    ex.catalog().update(Id::CATALOG_TABLESPACES, {{"TBSPACE", to}}, {{"TBSPACE", from}});
    ex.catalog().update(Id::CATALOG_TBSPACEAUTH, {{"TBSPACE", to}}, {{"TBSPACE", from}});
    for (std::string_view column : {"TBSPACE", "INDEX_TBSPACE", "LONG_TBSPACE"})
        ex.catalog().update(Id::CATALOG_TABLES, {{column, to}}, {{column, from}});
}

void dropTableSpace(Executor& ex, const std::string& name) {
    const TableSpaceRow t = ex.requireTableSpace(name);
    if (std::string user = userOf(ex, name); !user.empty()) refuse(KVT_STORE_TABLESPACE_IN_USE, {name, user});
    constexpr std::string_view kColumns[] = {"NAME", "TYPE"};
    // The containers go once the drop has committed (inside a unit of
    // work: once the unit has), and only those the store made: a path that
    // was there before is never removed.
    for (const StoreRow& r : ex.catalog().select(Id::CATALOG_CONTAINERS, kColumns, {{"TBSPACEID", t.id}, {"OWNED", std::string("Y")}}))
        ex.onCommit({FileChange::Kind::RemoveContainer, textOf(r[0]), static_cast<ContainerType>(numberOf(r[1]))});
    ex.catalog().remove(Id::CATALOG_CONTAINERS, {{"TBSPACEID", t.id}});
    ex.catalog().remove(Id::CATALOG_TBSPACEAUTH, {{"TBSPACE", name}});
    ex.catalog().remove(Id::CATALOG_TABLESPACES, {{"TBSPACE", name}});
}

}  // namespace kvt::sqlfront
