// The statistics request of the administration API on a page-store
// database (SQLE_REQUEST_STATISTICS, a request of the engine's own): every
// row of the table through the table statistics, then into its catalog
// rows, on the agent the request runs on. Triplets: 3 the table's name,
// 4 its schema (texts, each at most 128 bytes up to its terminator).
#include <cstring>
#include <string>
#include <vector>

#include "catalog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqli.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlrstats.h"
#include "sqlz.h"

namespace {

constexpr size_t kLongestName = 128;
constexpr int32_t kSqlNotFound = -204;
constexpr int32_t kSqlBadRequest = -2032;

bool textOf(const sqle_kvtra& r, uint16_t index, std::string& out) {
    if (index >= r.count || !r.triplet[index].data) return false;
    const auto* text = static_cast<const char*>(r.triplet[index].data);
    const size_t length = strnlen(text, std::min<size_t>(r.triplet[index].length, kLongestName + 1));
    if (length == 0 || length > kLongestName) return false;
    out.assign(text, length);
    return true;
}

uint32_t refuse(sqlca* ca, int32_t code, const std::string& token) {
    const char* text = token.c_str();
    const uint16_t length = uint16_t(token.size());
    sqlegsca(code, token.empty() ? 0 : 1, &length, &text, ca);
    return SQLE_REPLY_FAILED;
}

// The table's rows fed to a statistics handle and summed up.
int collect(sqle_agent_privatecb* agent, SQLD_TCB* tcb, SQLR_TSTAT* stats) {
    SQLD_SCAN* scan = nullptr;
    int rc = sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &scan);
    std::vector<sqlz_value> values(tcb->columnCount);
    SQLD_ROW row;
    while (rc == 0 && (rc = sqldRowFetch(scan, &row)) == 0)
        if ((rc = sqldRowToValues(tcb, row.record, row.length, values.data(), tcb->columnCount)) == 0)
            rc = sqldtcst(stats, values.data());
    if (scan) sqldmclo(scan);
    return rc == SQLD_NO_MORE_ROWS ? sqld_summarize_tstat(stats) : rc;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t kvtStatisticsRouteIn(sqle_kvtra* request) {
    if (!request || request->count < 1 || request->triplet[0].kind != SQLE_KVTRA_SQLCA || !request->triplet[0].data)
        return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    std::string schema, table;
    if (!textOf(*request, 3, table) || !textOf(*request, 4, schema)) return refuse(ca, kSqlBadRequest, "table");
    SQLO_STATIC_DATA* staticData = sqlo_get_static_data();
    auto* agent = staticData ? static_cast<sqle_agent_privatecb*>(staticData->agent) : nullptr;
    kvt::catalog::Catalog* catalog = agent ? kvt::catalog::catalogOfAgent(agent) : nullptr;
    if (!catalog) return refuse(ca, kSqlBadRequest, "agent");
    const kvt::catalog::TableInfo* info = catalog->snapshot()->table(schema, table);
    if (!info) return refuse(ca, kSqlNotFound, schema + "." + table);
    SQLD_TCB* tcb = nullptr;
    if (int rc = sqldFixTCB(agent, info->poolId, info->tableId, 0, 0, &tcb)) {
        sqlzRcToSqlca(rc, ca);
        return SQLE_REPLY_FAILED;
    }
    SQLR_TSTAT* stats = nullptr;
    int rc = sqlr_init_tstat(tcb->columnCount, SQLR_TSTAT_TABLE, 0, 0, nullptr, tcb->columns, &stats, -9, -9);
    if (rc == 0) rc = collect(agent, tcb, stats);
    sqldUnfixTCB(agent, tcb);
    if (rc == 0)
        rc = sqlr_update_catalogs(agent, table.data(), uint16_t(table.size()), schema.data(), uint16_t(schema.size()),
                                  stats, 0, nullptr, nullptr, nullptr, ca, 1, 'C', nullptr);
    else
        sqlzRcToSqlca(rc, ca);
    if (stats) sqlrFreeTstat(stats);
    return rc ? SQLE_REPLY_FAILED : 0;
}
