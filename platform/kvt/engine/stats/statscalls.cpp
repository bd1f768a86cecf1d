// The calls of the table statistics: the handle made (its memory from the
// engine's pool, so that a failure is the statistics' own code), fed row by
// row, summed up, and written to the catalog.
#include <cstring>
#include <new>
#include <set>

#include "catalog.h"
#include "catalogupdate.h"
#include "kvtexport.h"
#include "sqlomem.h"
#include "tablestats.h"

namespace kvt::stats {

namespace {

using catalog::CatalogTableId;

// The table's pages: those of its data object (page 0 included) and those
// that hold rows.
int countPages(sqle_agent_privatecb* agent, SQLD_TCB* tcb, int64_t& pages, int64_t& withRows) {
    uint32_t all = 0;
    if (int rc = sqldTablePageCount(tcb, &all)) return rc;
    pages = all;
    SQLD_SCAN* scan = nullptr;
    if (int rc = sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan)) return rc;
    std::set<uint32_t> used;
    SQLD_ROW row{};
    int rc = 0;
    while ((rc = sqldRowFetch(scan, &row)) == 0) used.insert(row.rid >> SQLD_RID_SLOT_BITS);
    sqldmclo(scan);
    withRows = int64_t(used.size());
    return rc == SQLD_NO_MORE_ROWS ? 0 : rc;
}

int writeStatistics(catalog::Catalog& c, const catalog::TableInfo& info, const SQLR_TSTAT& stats, int64_t pages,
                    int64_t withRows) {
    return updateCatalogRows(c, [&](const catalog::Snapshot& s) {
        const catalog::PageTable& tables = catalog::pageTable(CatalogTableId::CATALOG_TABLES);
        const catalog::PageTable& columns = catalog::pageTable(CatalogTableId::CATALOG_COLUMNS);
        for (const catalog::StoredRow& r : s.rows(CatalogTableId::CATALOG_TABLES)) {
            if (r.rid != info.rowId) continue;
            catalog::Row changed = r.values;
            changed[size_t(tables.column("CARD"))] = int64_t(stats.rows);
            changed[size_t(tables.column("NPAGES"))] = withRows;
            changed[size_t(tables.column("FPAGES"))] = pages;
            if (int rc = c.update(CatalogTableId::CATALOG_TABLES, r.rid, changed)) return rc;
        }
        for (const catalog::StoredRow& r : s.rows(CatalogTableId::CATALOG_COLUMNS)) {
            if (catalog::text(catalog::at(columns, r.values, "TABSCHEMA")) != info.schema ||
                catalog::text(catalog::at(columns, r.values, "TABNAME")) != info.name)
                continue;
            const int64_t number = catalog::integer(catalog::at(columns, r.values, "COLNO"));
            if (number < 0 || size_t(number) >= stats.columns.size()) continue;
            const SQLR_TSTAT_COLUMN col = stats.columns[size_t(number)].result();
            catalog::Row changed = r.values;
            changed[size_t(columns.column("COLCARD"))] = int64_t(col.distinct);
            changed[size_t(columns.column("NUMNULLS"))] = int64_t(col.nulls);
            changed[size_t(columns.column("LOW2KEY"))] = col.low2[0] ? catalog::Value{std::string(col.low2)}
                                                                    : catalog::Value{};
            changed[size_t(columns.column("HIGH2KEY"))] = col.high2[0] ? catalog::Value{std::string(col.high2)}
                                                                      : catalog::Value{};
            if (int rc = c.update(CatalogTableId::CATALOG_COLUMNS, r.rid, changed)) return rc;
        }
        return 0;
    });
}

}  // namespace

}  // namespace kvt::stats

using namespace kvt::stats;

extern "C" KVT_EXPORT int sqlr_init_tstat(uint32_t count, uint8_t options, int32_t, uint32_t, const uint16_t*,
                                          const SQLD_COLUMN* columns, SQLR_TSTAT** handle, int32_t, int32_t) {
    if (!handle || (count && !columns)) return SQLB_REQUEST_NOT_VALID;
    *handle = nullptr;
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(SQLR_TSTAT), 0, &block) != 0) return SQLR_TSTAT_NO_MEMORY;
    auto* stats = new (block) SQLR_TSTAT;
    try {
        stats->columns.reserve(count);
        for (uint32_t i = 0; i < count; ++i) stats->columns.emplace_back(columns[i]);
    } catch (const std::bad_alloc&) {
        stats->~SQLR_TSTAT();
        sqlofmblkEx(block);
        return SQLR_TSTAT_NO_MEMORY;
    }
    stats->options = uint8_t(options | SQLR_TSTAT_TABLE);
    sqlvInitNls(&stats->nls, 1208, nullptr);
    *handle = stats;
    return 0;
}

extern "C" KVT_EXPORT int sqldtcst(SQLR_TSTAT* handle, const sqlz_value* values) {
    if (!handle || (!values && !handle->columns.empty()) || handle->summarized) return SQLB_REQUEST_NOT_VALID;
    ++handle->rows;
    for (size_t i = 0; i < handle->columns.size(); ++i) handle->columns[i].add(handle->nls, values[i]);
    return 0;
}

extern "C" KVT_EXPORT int sqld_summarize_tstat(SQLR_TSTAT* handle) {
    if (!handle) return SQLB_REQUEST_NOT_VALID;
    handle->summarized = true;
    return 0;
}

extern "C" KVT_EXPORT int sqlrTstatRows(const SQLR_TSTAT* handle, uint64_t* rows) {
    if (!handle || !rows) return SQLB_REQUEST_NOT_VALID;
    *rows = handle->rows;
    return 0;
}

extern "C" KVT_EXPORT int sqlrTstatColumn(const SQLR_TSTAT* handle, uint32_t column, SQLR_TSTAT_COLUMN* result) {
    if (!handle || !result || column >= handle->columns.size()) return SQLB_REQUEST_NOT_VALID;
    *result = handle->columns[column].result();
    return 0;
}

extern "C" KVT_EXPORT void sqlrFreeTstat(SQLR_TSTAT* handle) {
    if (!handle) return;
    handle->~SQLR_TSTAT();
    sqlofmblkEx(handle);
}

extern "C" KVT_EXPORT int sqlr_update_catalogs(struct sqle_agent_privatecb* agent, const char* table,
                                               uint16_t tableLength, const char* schema, uint16_t schemaLength,
                                               SQLR_TSTAT* stats, uint32_t, const int32_t*, const void*, const void*,
                                               struct sqlca* ca, int32_t, char, const void*) {
    const auto answer = [ca](int rc) {
        if (ca) {
            *ca = sqlca{};
            if (rc) sqlzRcToSqlca(rc, ca);
        }
        return rc;
    };
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !stats || !table || !schema || !stats->summarized) return answer(SQLB_REQUEST_NOT_VALID);
    const std::shared_ptr<const kvt::catalog::Snapshot> s = c->snapshot();
    const kvt::catalog::TableInfo* info = s->table(std::string(schema, schemaLength), std::string(table, tableLength));
    if (!info) return answer(SQLD_TCB_NOT_FOUND);
    SQLD_TCB* tcb = nullptr;
    if (int rc = sqldFixTCB(agent, info->poolId, info->tableId, 0, 0, &tcb)) return answer(rc);
    int64_t pages = 0, withRows = 0;
    int rc = countPages(agent, tcb, pages, withRows);
    sqldUnfixTCB(agent, tcb);
    if (rc == 0) rc = writeStatistics(*c, *info, *stats, pages, withRows);
    return answer(rc);
}

namespace {

int64_t orNone(const kvt::catalog::Value& v) { return kvt::catalog::isNull(v) ? -1 : kvt::catalog::integer(v); }

void textOf(const kvt::catalog::Value& v, char* out) {
    if (!out) return;
    const std::string t = kvt::catalog::isNull(v) ? std::string() : kvt::catalog::text(v);
    std::snprintf(out, 256, "%s", t.c_str());
}

}  // namespace

extern "C" KVT_EXPORT int sqlrGetTableStats(struct sqle_agent_privatecb* agent, const char* schema, const char* table,
                                            int64_t* card, int64_t* npages, int64_t* fpages) {
    using kvt::catalog::CatalogTableId;
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !schema || !table) return SQLB_REQUEST_NOT_VALID;
    const std::shared_ptr<const kvt::catalog::Snapshot> s = c->snapshot();
    const kvt::catalog::TableInfo* info = s->table(schema, table);
    if (!info) return SQLD_TCB_NOT_FOUND;
    const kvt::catalog::PageTable& t = kvt::catalog::pageTable(CatalogTableId::CATALOG_TABLES);
    for (const kvt::catalog::StoredRow& r : s->rows(CatalogTableId::CATALOG_TABLES)) {
        if (r.rid != info->rowId) continue;
        if (card) *card = orNone(kvt::catalog::at(t, r.values, "CARD"));
        if (npages) *npages = orNone(kvt::catalog::at(t, r.values, "NPAGES"));
        if (fpages) *fpages = orNone(kvt::catalog::at(t, r.values, "FPAGES"));
        return 0;
    }
    return SQLD_TCB_NOT_FOUND;
}

extern "C" KVT_EXPORT int sqlrGetColumnStats(struct sqle_agent_privatecb* agent, const char* schema, const char* table,
                                             uint32_t column, int64_t* colcard, int64_t* nulls, char* low2,
                                             char* high2) {
    using kvt::catalog::CatalogTableId;
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !schema || !table) return SQLB_REQUEST_NOT_VALID;
    const std::shared_ptr<const kvt::catalog::Snapshot> s = c->snapshot();
    const kvt::catalog::PageTable& t = kvt::catalog::pageTable(CatalogTableId::CATALOG_COLUMNS);
    for (const kvt::catalog::StoredRow& r : s->rows(CatalogTableId::CATALOG_COLUMNS)) {
        if (kvt::catalog::text(kvt::catalog::at(t, r.values, "TABSCHEMA")) != schema ||
            kvt::catalog::text(kvt::catalog::at(t, r.values, "TABNAME")) != table ||
            kvt::catalog::integer(kvt::catalog::at(t, r.values, "COLNO")) != int64_t(column))
            continue;
        if (colcard) *colcard = orNone(kvt::catalog::at(t, r.values, "COLCARD"));
        if (nulls) *nulls = orNone(kvt::catalog::at(t, r.values, "NUMNULLS"));
        textOf(kvt::catalog::at(t, r.values, "LOW2KEY"), low2);
        textOf(kvt::catalog::at(t, r.values, "HIGH2KEY"), high2);
        return 0;
    }
    return SQLD_TCB_NOT_FOUND;
}
