// The profile reader: a profile's sections, its type and section flags, and
// the names of its sections by kind; the profile record of a request.
#include <cstring>
#include <string_view>

#include "cfgprofile.h"
#include "inigroups.h"
#include "kvtexport.h"

namespace kvt::cfg {

namespace {

struct SectionKind {
    const char* kind;
    int flag;
};

// The section kinds and the flag each sets; node sections also tell that
// the databases' nodes are written.
constexpr SectionKind kKinds[] = {
    {.kind = "FILE_DESCRIPTION", .flag = CFG_SECTION_EXTRA},
    {.kind = "DBM_CONFIG", .flag = CFG_SECTION_DBM_CONFIG},
    {.kind = "CLI_ODBC", .flag = CFG_SECTION_CLI_ODBC},
    {.kind = "LOCAL_APPC", .flag = CFG_SECTION_LOCAL_APPC},
    {.kind = "LOCAL_NETBIOS", .flag = CFG_SECTION_LOCAL_NETBIOS},
    {.kind = "DB", .flag = CFG_SECTION_DB},
    {.kind = "NODE", .flag = CFG_SECTION_DB_NODE},
    {.kind = "NODE", .flag = CFG_SECTION_NODE},
    {.kind = "ADMINNODE", .flag = CFG_SECTION_ADMINNODE},
    {.kind = "ADMINST", .flag = CFG_SECTION_ADMINST},
    {.kind = "REGISTRY_LOCAL", .flag = CFG_SECTION_REGISTRY_LOCAL},
    {.kind = "REGISTRY_GLOBAL", .flag = CFG_SECTION_REGISTRY_GLOBAL},
    {.kind = "INST", .flag = CFG_SECTION_INST},
    {.kind = "COMMON_ODBC", .flag = CFG_SECTION_COMMON_ODBC},
};

bool ofKind(const cfgGroup& group, const char* kind) {
    char part[256] = {};
    group.getPart1(part, sizeof part);
    return sameName(part, kind);
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT cfgProfile::~cfgProfile() {
    cfgList<cfgString>::release(aliasList);
    cfgList<cfgDBMCFG>::release(dbmParms);
}

KVT_EXPORT cfgIProfile::~cfgIProfile() {
    cfgList<cfgString>::release(m_dbNames);
    cfgList<cfgString>::release(m_instNames);
    cfgList<cfgString>::release(m_otherNames);
}

KVT_EXPORT int cfgIProfile::setName(const char* text) {
    if (!text || !*text || std::strlen(text) >= sizeof name) return -1;
    return cfgSetText(name, sizeof name, text);
}

KVT_EXPORT void cfgIProfile::fillItems() {
    std::memset(flags, 0, sizeof flags);
    type = 2;
    if (!ini.groups) return;
    for (cfgGroup* group = ini.groups->first(); group; group = ini.groups->next())
        for (const SectionKind& kind : kKinds)
            if (ofKind(*group, kind.kind)) flags[kind.flag] = 1;
    const cfgGroup* description = ini.findGroup("FILE_DESCRIPTION");
    const char* content = description ? description->value("FILE_CONTENT") : nullptr;
    if (content && std::strcmp(content, CFG_EXPORT_CONTENT) == 0) type = 1;
}

KVT_EXPORT cfgList<cfgString>* cfgIProfile::getShortGroupNameList(const char* kind) {
    if (!kind || !ini.groups) return nullptr;
    // The lists of "DB" and "INST" stay with the profile; another kind's
    // list replaces the last one asked for.
    cfgList<cfgString>*& held = sameName(kind, "DB") ? m_dbNames : sameName(kind, "INST") ? m_instNames : m_otherNames;
    cfgList<cfgString>* names = cfgList<cfgString>::create();
    if (!names) return nullptr;
    for (cfgGroup* group = ini.groups->first(); group; group = ini.groups->next()) {
        if (!ofKind(*group, kind)) continue;
        cfgString* name = names->append();
        if (!name || !name->assign(group->name)) {
            cfgList<cfgString>::release(names);
            return nullptr;
        }
    }
    cfgList<cfgString>::release(held);
    held = names;
    if (names->count == 0) return nullptr;
    return names;
}
