// The table utilities on the thread's current CLI connection: the quiesce
// of a table's table spaces, reorganisation and statistics. The
// connection's data source (named as the alias) leads to the database and
// its store. A page-store database's quiesce runs its route-in in node 0;
// an SQL store has no table spaces of ours to quiesce, and runs statistics
// and reorganisation with its back end's own (the SQL store's executor
// through the CLI, names through the identifier check).
#include <cstring>
#include <string_view>
#include <vector>

#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytables.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

constexpr size_t kSchemaWidth = 8;

Outcome quiesce(const char* tableText, int32_t mode) {
    TableName table;
    if (Outcome bad = parseTable(tableText, table); bad.failed()) return bad;
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal("sqluvqdp_api", target->store());
    if (table.schema.empty()) table.schema = ownSchema();
    if (table.schema.size() > kSchemaWidth) return badParameter("table");
    UtilityConnection connection;
    if (Outcome opened = connection.open(target->current, target->alias, nullptr, nullptr); opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_QUIESCE, 6);
    request.text(3, table.name.c_str(), 128);
    request.text(4, table.schema.c_str(), kSchemaWidth);
    request.value32(5, uint32_t(mode));
    return connection.run(request);
}

// The index-name list of the statistics: `count` entries of
// SQLU_INDEX_NAME_SIZE bytes, each a terminated "<index>" or
// "<schema>.<index>".
Outcome parseIndexList(uint16_t count, const char* list, std::vector<TableName>& indexes) {
    if (count > SQLU_MAX_INDEX_NAMES) return badParameter("count");
    if (count > 0 && !list) return badParameter("indexList");
    for (uint16_t i = 0; i < count; ++i) {
        const char* entry = list + size_t(i) * SQLU_INDEX_NAME_SIZE;
        if (strnlen(entry, SQLU_INDEX_NAME_SIZE) == SQLU_INDEX_NAME_SIZE) return badParameter("indexList");
        TableName index;
        if (parseTable(entry, index).failed()) return badParameter("indexList");
        indexes.push_back(index);
    }
    return Outcome();
}

// A page-store table's statistics: the engine's own request, run on the
// node's agent of a connection of the process's account.
Outcome pageStatistics(const UtilityTarget& target, TableName table, size_t indexes) {
    // The page store's statistics cover the table's rows and columns.
    if (indexes > 0) return storeRefusal("sqlustat_api of indexes", StoreKind::Page);
    if (table.schema.empty()) table.schema = ownSchema();
    UtilityConnection connection;
    if (Outcome opened = connection.open(target.current, target.alias, nullptr, nullptr); opened.failed())
        return opened;
    RequestBlock request(SQLE_REQUEST_STATISTICS, 5);
    request.text(3, table.name.c_str(), 128);
    request.text(4, table.schema.c_str(), 128);
    return connection.run(request);
}

Outcome statistics(const char* tableText, uint16_t count, const char* list) {
    TableName table;
    if (Outcome bad = parseTable(tableText, table); bad.failed()) return bad;
    std::vector<TableName> indexes;
    if (Outcome bad = parseIndexList(count, list, indexes); bad.failed()) return bad;
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    if (target->store() == StoreKind::Page) return pageStatistics(*target, table, indexes.size());
    std::vector<const char*> schemas, names;
    for (const TableName& index : indexes) {
        schemas.push_back(index.schema.c_str());
        names.push_back(index.name.c_str());
    }
    sqlca answer;
    kvtcliStoreStatistics(dbc, table.schema.c_str(), table.name.c_str(), unsigned(indexes.size()), schemas.data(),
                          names.data(), &answer);
    return Outcome::of(answer);
}

Outcome reorganize(const char* tableText, const char* indexText, const char* tableSpace) {
    TableName table, index;
    if (Outcome bad = parseTable(tableText, table); bad.failed()) return bad;
    if (indexText && *indexText && parseTable(indexText, index).failed()) return badParameter("index");
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    // The page store has no reorganisation: its tables keep their order as they change.
    if (target->store() == StoreKind::Page) return storeRefusal("sqlureot_api", StoreKind::Page);
    // A table space of its own for the rebuild is the page store's notion.
    if (tableSpace && *tableSpace) return storeRefusal("sqlureot_api TABLESPACE", target->store());
    sqlca answer;
    kvtcliStoreReorganize(dbc, table.schema.c_str(), table.name.c_str(), index.schema.c_str(), index.name.c_str(),
                          &answer);
    return Outcome::of(answer);
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqluvqdp_api(const char* table, int32_t mode, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceQuiesce, table, nullptr);
    return trace.result(report(ca, [&] { return quiesce(table, mode); }), ca);
}

extern "C" KVT_EXPORT int sqlureot_api(const char* table, const char* index, const char* tableSpace,
                                       struct sqlca* ca) {
    UtilityTrace trace(kTraceReorg, table, nullptr);
    return trace.result(report(ca, [&] { return reorganize(table, index, tableSpace); }), ca);
}

extern "C" KVT_EXPORT int sqlustat_api(const char* table, uint16_t count, const char* indexList, unsigned char,
                                       unsigned char, struct sqlca* ca) {
    UtilityTrace trace(kTraceStatistics, table, nullptr);
    return trace.result(report(ca, [&] { return statistics(table, count, indexList); }), ca);
}
