// The entries that one section of a profile describes: a database entry
// and a DCS entry from a "DB" section, a CLI data source and an ODBC data
// source from a "CLI_ODBC" section. The caller makes the entry, owns it and
// catalogues or registers it.
#include "cfgacache.h"
#include "cfgaentries.h"
#include "cfgatrace.h"
#include "cfgprofile.h"
#include "profilesections.h"

namespace cfga {

namespace {

// The buffer that takes a part of a section name.
constexpr size_t kPartWidth = 80;
// The authentication of a database section that names none.
constexpr uint16_t kAuthenticationNotSet = 255;
// The profile types: an export of this library, any other profile.
constexpr int32_t kExportedProfile = 1;
constexpr int32_t kOtherProfile = 2;

bool hasItems(const cfgGroup* group) { return group && group->params; }

// Calls `set` with the value of `key` when the section has the key.
template <class Set>
void withValue(const cfgGroup& group, const char* key, Set set) {
    if (const char* value = group.value(key)) set(value);
}

// The kind that "DataSourceType" names: 1 for "User", 2 for any other.
int32_t kindNamed(const char* value) { return sameName(value, "User") ? CFG_CLI_ODBC_USER : CFG_CLI_ODBC_SYSTEM; }

}  // namespace

int cfgfpDb(cfgSession& session, const cfgGroup* group, cfgDB& entry, sqlca&) {
    Trace trace(kTraceProfileDb);
    if (!session.profile || !hasItems(group)) return trace.result(0);
    char part[kPartWidth] = {};
    if (group->howManyParts() == 3) {
        group->getPart3(part, sizeof part);
        entry.setName(part);
    }
    // A profile of another origin names the node in "NodeName" where a
    // server can read it; elsewhere the section's name does.
    const int32_t type = session.profile->type;
    if (type == kOtherProfile && session.serverInstalled) {
        take(*group, "NodeName", entry.nodename, kTraceProfileDb);
    } else if (type == kOtherProfile || type == kExportedProfile) {
        group->getPart2(part, sizeof part);
        entry.setNodename(part);
    }
    take(*group, "DBName", entry.dbname, kTraceProfileDb);
    withValue(*group, "Dir_entry_type", [&](const char* v) { entry.setType(v); });
    take(*group, "Drive", entry.path, kTraceProfileDb);
    take(*group, "TargetDatabase", entry.tdb, kTraceProfileDb);
    take(*group, "Comment", entry.comment, kTraceProfileDb);
    if (const char* authentication = group->value("Authentication")) entry.setAuthentication(authentication);
    else entry.setAuthentication(kAuthenticationNotSet);
    take(*group, "PrincipalName", entry.principalname, kTraceProfileDb);
    return trace.result(0);
}

int cfgfpDcs(cfgSession&, const cfgGroup* group, cfgDCS& entry, sqlca&) {
    Trace trace(kTraceProfileDcs);
    if (!hasItems(group)) return trace.result(0);
    take(*group, "TargetDatabase", entry.tdb, kTraceProfileDcs);
    take(*group, "DBName", entry.name, kTraceProfileDcs);
    take(*group, "ApplicationRequestor", entry.ar, kTraceProfileDcs);
    take(*group, "ARParameters", entry.parm, kTraceProfileDcs);
    return trace.result(0);
}

int cfgfpCli(cfgSession&, const cfgGroup* group, cfgCliDsn& entry, sqlca&) {
    Trace trace(kTraceProfileCli);
    if (!hasItems(group)) return trace.result(0);
    withValue(*group, "DataSourceName", [&](const char* v) { entry.setName(v); });
    withValue(*group, "DataSourceType", [&](const char* v) { entry.kind = kindNamed(v); });
    // Every key is a CLI keyword but the section's own three ("ODBCParameters"
    // only marks the section), also one the class library may not know.
    for (const cfgINIparam* item = group->params->first(); item; item = group->params->next()) {
        if (sameName(item->name, "DataSourceName") || sameName(item->name, "DataSourceType") ||
            sameName(item->name, "ODBCParameters"))
            continue;
        entry.addParm(item->name, item->value);
    }
    char alias[sizeof cfgGroup::name] = {};
    group->getPart2(alias, sizeof alias);
    entry.addParm("DBALIAS", alias);
    return trace.result(0);
}

int cfgfpOdbc(cfgSession&, const cfgGroup* group, cfgODBC& entry, int32_t& kind, sqlca&) {
    Trace trace(kTraceProfileOdbc);
    if (!hasItems(group)) return trace.result(0);
    withValue(*group, "DataSourceName", [&](const char* v) { entry.setName(v); });
    withValue(*group, "DataSourceType", [&](const char* v) { kind = kindNamed(v); });
    return trace.result(0);
}

int cfgfpDb(cfgSession& session, const char* section, cfgDB& entry, sqlca& ca) {
    return cfgfpDb(session, sectionOf(session, section), entry, ca);
}

int cfgfpDcs(cfgSession& session, const char* section, cfgDCS& entry, sqlca& ca) {
    return cfgfpDcs(session, sectionOf(session, section), entry, ca);
}

int cfgfpCli(cfgSession& session, const char* section, cfgCliDsn& entry, sqlca& ca) {
    return cfgfpCli(session, sectionOf(session, section), entry, ca);
}

int cfgfpOdbc(cfgSession& session, const char* section, cfgODBC& entry, int32_t& kind, sqlca& ca) {
    return cfgfpOdbc(session, sectionOf(session, section), entry, kind, ca);
}

}  // namespace cfga
