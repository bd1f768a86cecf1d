// The deletion of a database alias (code 223) with what only that alias
// used: the DCS entry of its database, the node it was catalogued at, and
// the one CLI/ODBC data source set up for it. Each removal is the
// operation that owns that kind of entry, so the deletion follows the
// session's mode as they do.
#include <string>
#include <vector>

#include "cfgacache.h"
#include "cfgatrace.h"

namespace cfga {

namespace {

constexpr const char* kTag = "cfgdAlia";
constexpr const char* kAliasParameter = "DBALIAS";

// Whether a cached database entry other than the one removed names `value`
// in the field that `field` reads (the cache no longer holds the removed
// one).
template <class Field>
bool stillUsed(cfgList<cfgDB>* cache, const char* value, Field field) {
    return cache && cache->find([&](const cfgDB& entry) { return sameName(field(entry), value); }) != nullptr;
}

// The names of the data sources of a cached list whose first "DBALIAS"
// parameter names the alias (without regard to case).
std::vector<std::string> sourcesOf(cfgList<cfgCliDsn>* sources, const char* alias) {
    std::vector<std::string> names;
    for (cfgCliDsn* source = sources ? sources->first() : nullptr; source; source = sources->next()) {
        const cfgINIparam* named = source->params ? findNamed(source->params, kAliasParameter) : nullptr;
        if (named && sameName(named->value, alias)) names.emplace_back(source->name);
    }
    return names;
}

// Removes the data source `name` of the kind: its ODBC registration (its
// result not used), then its CLI settings, whose result is the answer.
int removeSource(cfgSession& session, const std::string& name, int kind, sqlca& ca) {
    cfgDsnName source;
    source.setName(name.c_str());
    sqlca ignored{};
    (void)removeOdbcSource(session, source.name, kind, ignored);
    return removeCliSource(session, source.name, kind, ca);
}

// "Nothing to remove" of a cleanup step: the entry is not there.
bool nothingToRemove(const sqlca& ca, std::initializer_list<int32_t> codes) {
    for (int32_t code : codes)
        if (ca.sqlcode == code) return true;
    return false;
}

}  // namespace

int deleteAlias(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceDeleteAlias);
    const std::string alias = nameText(data, sizeof cfgDB::name);
    cfgList<cfgDB>* cache = session.dbDirList;
    if (!cache) return trace.result(report(ca, CFGICA_RC_INTERNAL, kTag, kNoCache));
    const cfgDB* found = findNamed(cache, alias.c_str());
    if (!found) return trace.result(report(ca, CFGICA_RC_NOT_FOUND, kTag, kNoDiagnostic, alias.c_str()));
    const cfgDB removed = *found;

    char aliasName[sizeof removed.name] = {};
    cfgSetText(aliasName, sizeof aliasName, removed.name);
    if (const int rc = deleteDatabase(session, aliasName, 0, ca)) return trace.result(rc);
    cache = session.dbDirList;

    if (!stillUsed(cache, removed.dbname, [](const cfgDB& e) { return e.dbname; })) {
        cfgDcsName dcs;
        if (const int rc = dcs.setName(removed.dbname)) return trace.result(rc);
        const int rc = deleteDcsEntry(session, dcs.name, 0, ca);
        if (rc != 0 && !nothingToRemove(ca, {CFGICA_RC_NOT_FOUND})) return trace.result(rc);
    }
    if (*removed.nodename && !stillUsed(cache, removed.nodename, [](const cfgDB& e) { return e.nodename; })) {
        cfgNodeName node;
        node.setName(removed.nodename);
        const int rc = deleteNode(session, node.name, CFG_NODE_DIRECTORY, ca);
        if (rc != 0 && !nothingToRemove(ca, {-1021, CFGICA_RC_NOT_FOUND})) return trace.result(rc);
    }
    // The one data source of the alias: a user source first, else a system one.
    const std::vector<std::string> user = sourcesOf(session.userCliList, removed.name);
    const std::vector<std::string> system = sourcesOf(session.systemCliList, removed.name);
    if (user.size() == 1) return trace.result(removeSource(session, user.front(), CFG_CLI_ODBC_USER, ca));
    if (system.size() == 1) return trace.result(removeSource(session, system.front(), CFG_CLI_ODBC_SYSTEM, ca));
    return trace.result(0);
}

}  // namespace cfga
