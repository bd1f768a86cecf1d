// kvtSatCatalogDatabases, the stored procedure that makes a satellite's
// nodes, databases and DCS entries known to the directories of the
// instance it runs in, from two counted lists (satlists.h).
#include <cstring>

#include "satlists.h"
#include "sqlca.h"
#include "sqlda.h"
#include "sqle.h"

namespace satpromote {

namespace {

constexpr std::int32_t kMalformedList = -2032;
constexpr std::int32_t kCallNotMade = -3901;
constexpr std::int32_t kDuplicateNode = -1018;
constexpr std::int32_t kDuplicateAlias = -1005;
constexpr std::int32_t kDuplicateDcs = -1317;

// The text of a varying-length character parameter; false when it is null
// or absent.
bool listOf(const sqlda* da, int k, const char*& text, std::size_t& length) {
    if (!da || da->sqld <= k) return false;
    const sqlvar& v = da->sqlvar[k].var;
    if (!v.sqldata || (v.sqlind && *v.sqlind == -1)) return false;
    std::uint16_t n = 0;
    std::memcpy(&n, v.sqldata, sizeof n);
    text = static_cast<const char*>(v.sqldata) + sizeof n;
    length = n;
    return true;
}

// A call's outcome: -3901 when it could not be made, `tolerated` taken as 0.
void judge(int returned, sqlca& ca, std::int32_t tolerated) {
    if (returned != 0) ca.sqlcode = kCallNotMade;
    else if (ca.sqlcode == tolerated) ca.sqlcode = 0;
}

// Catalogs the nodes of the list; false when the list is malformed.
bool catalogNodes(const char* text, std::size_t length, sqlca& ca) {
    CountedFields list;
    if (!list.start(text, length)) return false;
    NodeEntry entry;
    while (!list.atEnd() && ca.sqlcode >= 0) {
        if (!readNodeEntry(list, entry)) return false;
        judge(sqlectnd_api(reinterpret_cast<sqle_node_struct*>(entry.node), entry.protocol, &ca), ca, kDuplicateNode);
    }
    return true;
}

bool catalogDatabases(const char* text, std::size_t length, sqlca& ca) {
    CountedFields list;
    if (!list.start(text, length)) return false;
    DatabaseEntry entry;
    while (!list.atEnd() && ca.sqlcode >= 0) {
        if (!readDatabaseEntry(list, entry)) return false;
        judge(sqlecadb_api(entry.databaseName(), entry.alias, SQLE_REMOTE, entry.node, nullptr, nullptr,
                           entry.authentication, nullptr, &ca),
              ca, kDuplicateAlias);
        if (ca.sqlcode == 0 && wantsDcsEntry(entry.authentication))
            judge(sqlegdad_api(reinterpret_cast<sql_dir_entry*>(entry.dcs), &ca), ca, kDuplicateDcs);
    }
    return true;
}

}  // namespace

}  // namespace satpromote

// The lists are the first two parameters; the outcome is the procedure's
// own sqlca, copied whole into the caller's. Returns 2 in every case.
extern "C" __attribute__((visibility("default"))) int kvtSatCatalogDatabases(void*, void*, sqlda* da, sqlca* callerCa) {
    using namespace satpromote;
    static_assert(sizeof(sqle_node_struct) == kNodeRecordSize && sizeof(sql_dir_entry) == kDcsRecordSize);
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    const char* text = nullptr;
    std::size_t length = 0;
    bool wellFormed = true;
    if (listOf(da, 0, text, length)) wellFormed = catalogNodes(text, length, ca);
    if (wellFormed && ca.sqlcode >= 0 && listOf(da, 1, text, length)) wellFormed = catalogDatabases(text, length, ca);
    if (!wellFormed) ca.sqlcode = kMalformedList;
    if (callerCa) std::memcpy(callerCa, &ca, sizeof ca);
    return 2;
}
