// The table utilities on the thread's current CLI connection: the quiesce
// of a table's table spaces, reorganisation, statistics, and the load. The
// connection's data source (named as the alias) leads to the database and
// its store. A page-store database's quiesce runs its route-in in node 0;
// an SQL store has no table spaces of ours to quiesce and no load of ours,
// and runs statistics and reorganisation with its back end's own (the SQL
// store's executor through the CLI, names through the identifier check).
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "kvtcli.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlidentifier.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

constexpr size_t kSchemaWidth = 8;

struct TableName {
    std::string schema;  // empty: the connection's
    std::string name;
};

// "<table>" or "<schema>.<table>", each an identifier (ordinary names
// upper-cased, delimited ones without their quotes), nothing else.
Outcome parseTable(const char* text, TableName& table) {
    if (!text) return badParameter("table");
    const std::string_view all(text, strnlen(text, 1024));
    const size_t first = values::identifierLength(all);
    if (first == 0) return badParameter("table");
    std::string_view rest = all.substr(first);
    if (rest.empty()) {
        table = {"", values::identifierName(all.substr(0, first))};
        return Outcome();
    }
    const size_t second = rest[0] == '.' ? values::identifierLength(rest.substr(1)) : 0;
    if (second == 0 || second + 1 != rest.size()) return badParameter("table");
    table = {values::identifierName(all.substr(0, first)), values::identifierName(rest.substr(1))};
    return Outcome();
}

// The schema of an unqualified table on a page-store connection: the user
// the node connected the caller as, which is this process's account.
std::string ownSchema() {
    const passwd* own = getpwuid(geteuid());
    std::string schema = own ? own->pw_name : "";
    for (char& c : schema) c = char(std::toupper(static_cast<unsigned char>(c)));
    return schema;
}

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

extern "C" KVT_EXPORT int sqluload_api(struct sqlu_media_list*, struct sqlu_media_list*, struct sqldcol*,
                                       struct sqlchar*, const char*, struct sqlchar*, const char*, const char*,
                                       int16_t, struct sqluload_in*, struct sqluload_out* output,
                                       struct sqlu_media_list*, struct sqlu_media_list*, int32_t*, void*,
                                       struct sqlca* ca) {
    UtilityTrace trace(kTraceLoad, nullptr, nullptr);
    return trace.result(report(ca, [&] {
        if (output) std::memset(reinterpret_cast<unsigned char*>(output) + 4, 0, sizeof *output - 4);
        SQLHDBC dbc = nullptr;
        std::optional<UtilityTarget> target;
        if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
        if (target->store() != StoreKind::Page) return storeRefusal("sqluload_api", target->store());
        return Outcome(SQLU_RC_NOT_SUPPORTED, {"sqluload_api"});
    }), ca);
}
