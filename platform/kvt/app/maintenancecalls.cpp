// The table utilities on the thread's current CLI connection: the quiesce
// of a table's table spaces, reorganisation, statistics, and the load. The
// connection's data source (named as the alias) leads to the database and
// its store. A page-store database's quiesce runs its route-in in node 0;
// an SQL store has no table spaces of ours to quiesce and no load of ours.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "kvtexport.h"
#include "kvtnumbers.h"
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

// What is built of the maintenance calls so far: the store's refusal where
// it has nothing to do them with.
Outcome notOnThisStore(const char* call, bool pageStoreRefuses) {
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    if (target->store() == StoreKind::Page && pageStoreRefuses) return storeRefusal(call, StoreKind::Page);
    return Outcome(SQLU_RC_NOT_SUPPORTED, {call});
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqluvqdp_api(const char* table, int32_t mode, void*, struct sqlca* ca) {
    UtilityTrace trace(kTraceQuiesce, table, nullptr);
    return trace.result(report(ca, [&] { return quiesce(table, mode); }), ca);
}

extern "C" KVT_EXPORT int sqlureot_api(const char* table, const char*, const char*, struct sqlca* ca) {
    UtilityTrace trace(kTraceReorg, table, nullptr);
    // The page store has no reorganisation: its tables are kept in order as they change.
    return trace.result(report(ca, [&] { return notOnThisStore("sqlureot_api", true); }), ca);
}

extern "C" KVT_EXPORT int sqlustat_api(const char* table, uint16_t, const char*, unsigned char, unsigned char,
                                       struct sqlca* ca) {
    UtilityTrace trace(kTraceStatistics, table, nullptr);
    return trace.result(report(ca, [&] { return notOnThisStore("sqlustat_api", false); }), ca);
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
