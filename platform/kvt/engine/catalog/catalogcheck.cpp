// The offline check of a database: every page of every table the catalog
// names and of the catalog's own tables, read through the page store's
// checked reads, then laid against the data pages' rules; and the catalog's
// rows against the objects of each table space.
#include <cstring>
#include <set>

#include "catalog.h"
#include "datapage.h"
#include "dmdatabase.h"
#include "kvtcatalog.h"
#include "kvtexport.h"
#include "tablepages.h"

namespace kvt::catalog {

namespace {

struct Checked {
    std::string name;
    uint16_t pool, table;
};

std::string hex(int rc) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(rc));
    return text;
}

class Checker {
public:
    Checker(SQLB_GLOBALS* globals, KVT_CHECK_REPORT report, void* context)
        : globals_(globals), report_(report), context_(context) {}

    void fault(const std::string& text) {
        ++faults_;
        if (report_) report_(context_, text.c_str());
    }
    int faults() const { return faults_; }

    void table(const Checked& t) {
        SQLB_OBJECT_DESC d{};
        d.poolId = d.tablePoolId = t.pool;
        d.objectId = d.tableObjectId = t.table;
        d.kind = SQLB_OBJ_DATA;
        if (sqlbSetupObjDesc(&d, globals_) != 0) return fault(t.name + ": its table space does not open");
        uint32_t pages = 0;
        if (int rc = sqlbGetObjSize(globals_, &d, d.pageSize, &pages))
            return fault(t.name + ": its data object is missing (" + hex(rc) + ")");
        uint32_t counted = 0;
        for (uint32_t p = 0; p < pages; ++p) page(t, d, p, &counted);
        if (counted > pages)
            fault(t.name + ": page 0 counts " + std::to_string(counted) + " pages, the object holds " +
                  std::to_string(pages));
    }

private:
    void page(const Checked& t, const SQLB_OBJECT_DESC& d, uint32_t number, uint32_t* counted) {
        SQLB_FIX_REQUEST r{};
        r.mode = SQLB_FIX_SHARED;
        // A DMS object's size counts the whole extents it owns, and the pages
        // of them no row has reached yet are zeros in the container: those
        // come back empty, as the data manager reads them (every page asked
        // for lies within the object, so nothing is allocated). A written
        // page is checked all the same. An SMS file ends at its last written
        // page, so a page there that reads short or blank stays a fault.
        r.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | (d.poolType == SQLB_POOL_DMS ? SQLB_FIX_NEW_OK : 0u);
        r.objectPage = number;
        r.poolPage = SQLB_NO_PAGE;
        r.poolId = d.poolId;
        r.objectId = d.objectId;
        r.kind = d.kind;
        r.object = d;
        r.globals = globals_;
        const std::string where = t.name + ": page " + std::to_string(number) + " (table space " +
                                  std::to_string(t.pool) + ", object " + std::to_string(t.table) + ")";
        if (int rc = sqlbfix(&r)) return fault(where + " fails its checks (" + hex(rc) + ")");
        std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(r.page), reinterpret_cast<uint8_t*>(r.page) + d.pageSize);
        sqlbufix(&r, 0, 1);
        dm::DataPage page(bytes.data(), d.pageSize);
        if (number > 0 && (page.blank() || !page.laidOut())) return;  // a page no row has reached
        std::string why;
        if (number == 0) {
            if (!dm::checkPage0(bytes.data(), d.pageSize, &why)) return fault(where + ": " + why);
            const dm::TableIdentity id = dm::readIdentity(bytes.data());
            if (id.pool != t.pool || id.table != t.table) fault(where + ": page 0 names another table");
            *counted = dm::readTableInfo(bytes.data()).pages;
            return fscr(where, bytes.data(), d.pageSize, 0, 0);
        }
        if (!page.check(&why)) return fault(where + ": " + why);
        if (dm::isControlPage(number)) fscr(where, bytes.data(), d.pageSize, number, page.usableFree());
    }

    // A control page's free-space entries: none promises more than a page's
    // record area, and its own is what it has free (page 0 holds no rows: 0).
    // Another page's entry may promise more than the page has (the data
    // manager takes a broken promise back) or less (an overflow record that
    // shrank), so only its bound is a fault.
    void fscr(const std::string& where, uint8_t* bytes, uint32_t size, uint32_t number, uint32_t ownFree) {
        const uint8_t* e = dm::fscrEntries(bytes, size, number);
        if (!e) return fault(where + ": its free-space control record is missing");
        const uint32_t own = dm::get16(e), expected = number == 0 ? 0 : ownFree;
        if (own != expected)
            fault(where + ": its free-space entry says " + std::to_string(own) + " free bytes, the page has " +
                  std::to_string(expected));
        const uint32_t area = dm::DataPage(bytes, size).areaLength();
        for (uint32_t i = 1; i < SQLD_FSCR_INTERVAL; ++i)
            if (const uint32_t v = dm::get16(e + 2 * i); v > area)
                fault(where + ": its free-space entry of page " + std::to_string(number + i) + " promises " +
                      std::to_string(v) + " free bytes, more than a page holds (" + std::to_string(area) + ")");
    }

    SQLB_GLOBALS* globals_;
    KVT_CHECK_REPORT report_;
    void* context_;
    int faults_ = 0;
};

// Objects of a table space that no catalog row names.
void strayObjects(Checker& c, SQLB_GLOBALS* globals, const Snapshot& s) {
    std::vector<uint8_t> map(SQLB_OBJECT_MAP_SIZE);
    for (const auto& [name, ts] : s.tableSpaces) {
        if (sqlbGetObjectMap(globals, ts.id, map.data())) continue;
        for (uint32_t id = 1; id < SQLB_OBJECT_MAP_SIZE * 8; ++id) {
            if (!(map[id / 8] & (0x80u >> (id % 8)))) continue;
            const bool catalogTable = ts.id == kCatalogPool && id <= pageTables().size();
            if (!catalogTable && !s.table(ts.id, uint16_t(id)))
                c.fault("table space " + name + ": object " + std::to_string(id) + " is named by no catalog row");
        }
    }
}

// Table spaces of the page store that no catalog row names (the data
// manager's own temporary one aside).
void strayPools(Checker& c, SQLB_GLOBALS* globals, const Snapshot& s) {
    uint32_t count = 0;
    if (sqlbQryPools(globals, nullptr, 0, &count)) return;
    std::vector<SQLB_POOL_INFO> pools(count);
    if (sqlbQryPools(globals, pools.data(), count, &count)) return;
    for (uint32_t i = 0; i < count && i < pools.size(); ++i) {
        const std::string name(pools[i].name, strnlen(pools[i].name, sizeof pools[i].name));
        if (name != dm::kTempPoolName && !s.tableSpace(pools[i].poolId))
            c.fault("table space " + name + " (id " + std::to_string(pools[i].poolId) +
                    ") of the page store is named by no catalog row");
    }
}

}  // namespace

}  // namespace kvt::catalog

extern "C" KVT_EXPORT int kvtCatalogCheck(SQLD_DATABASE* db, KVT_CATALOG* catalog, KVT_CHECK_REPORT report,
                                          void* context) {
    using namespace kvt::catalog;
    if (!db) return SQLB_REQUEST_NOT_VALID;
    Checker c(db->globals, report, context);
    for (const PageTable& t : pageTables())
        c.table({std::string(t.def->schema) + "." + std::string(t.def->name), kCatalogPool, uint16_t(t.tableId)});
    if (!catalog) {
        c.fault("the catalog does not open: its tables are not checked against their objects");
        return c.faults();
    }
    const std::shared_ptr<const Snapshot> s = catalog->catalog->snapshot();
    for (const auto& [key, info] : s->tables) c.table({info->schema + "." + info->name, key.first, key.second});
    strayObjects(c, db->globals, *s);
    strayPools(c, db->globals, *s);
    return c.faults();
}
