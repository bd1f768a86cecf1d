// Code 143: the profile that code 4 read, applied to this machine as a
// server, the kinds that the caller selected and the profile holds, in a
// fixed order: the node sections that no database section names, the
// administration nodes, the administration servers under generated names,
// the common CLI settings merged into "COMMON", the registry at the
// global and the local level, the database-manager parameters, the
// NetBIOS name and the local APPC values. A failed step is recorded and
// the import goes on (profileimport.h).
#include <string>
#include <vector>

#include "cfgacache.h"
#include "cfgaentries.h"
#include "cfgaops.h"
#include "cfgcalls.h"
#include "cfgica.h"
#include "profileimport.h"
#include "profilesections.h"
#include "sqlo.h"

namespace cfga {

namespace {

constexpr const char* kTag = "cfgImpS";
constexpr const char* kCommonEntry = "data source COMMON";
constexpr int kNodeDirectory = 0;
constexpr int kAdminNodeDirectory = 1;

enum : uint32_t {
    kCollectProbe = 20,
    kNodeBuild = 22,
    kNodeDelete = 24,
    kNodeAdd = 26,
    kAdminNodeBuild = 30,
    kAdminNodeDelete = 32,
    kAdminNodeAdd = 34,
    kAdminInstBuild = 40,
    kAdminInstAdd = 44,
    kCommonRead = 50,
    kCommonRemove = 51,
    kCommonAdd = 52,
    kGlobalProbe = 60,
    kLocalProbe = 62,
    kDbmProbe = 70,
    kNetbiosProbe = 80,
    kAppcProbe = 90,
};

std::string upper(const char* text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool startsWith(const cfgGroup& section, const char* prefix) { return upper(section.name).rfind(prefix, 0) == 0; }

std::vector<const cfgGroup*> sectionsOf(const cfgSession& session) {
    std::vector<const cfgGroup*> sections;
    cfgList<cfgGroup>* groups = session.profile->ini.groups;
    for (const cfgGroup* g = groups->first(); g; g = groups->next()) sections.push_back(g);
    return sections;
}

// The local APPC values of a "LOCAL_APPC" section.
void fillLocalAppc(const cfgGroup& section, cfgbAPPC& appc) {
    auto v = [&](const char* key) { return valueOf(&section, key); };
    if (v("LU_Name")) appc.setLocalLUName(v("LU_Name"));
    if (v("LU_NetID")) appc.setLocalLUNetId(v("LU_NetID"));
    if (v("CP_Name")) appc.setLocalCPName(v("CP_Name"));
    appc.setLocalCPNetId(v("CP_NetID") ? v("CP_NetID") : appc.localLUNetId);
    if (v("XIDBlk")) appc.setLocalXIDBLK(v("XIDBlk"));
    if (v("XIDNum")) appc.setLocalXIDNUM(v("XIDNum"));
    appc.setDefaultLLU(v("DefaultLLU") && sameName(v("DefaultLLU"), "Yes") ? 1 : 0);
    appc.setRunAPPCInQuietMode(v("QuietMode") && sameName(v("QuietMode"), "Yes") ? 1 : 0);
}

class ServerImport {
public:
    ServerImport(cfgSession& session, const cfgProfiled* selection, sqlca& ca)
        : m_steps(session, kTraceImportServer, kTag, ca), m_selection(selection) {}

    int run() {
        cfgSession& s = m_steps.session;
        if (s.profile && s.profile->ini.groups) {
            if (wanted(CFG_SECTION_NODE, CFG_SECTION_NODE)) nodes();
            if (wanted(CFG_SECTION_ADMINNODE, CFG_SECTION_ADMINNODE)) adminNodes();
            if (wanted(CFG_SECTION_ADMINNODE, CFG_SECTION_ADMINST)) adminServers();
            if (wanted(CFG_SECTION_COMMON_ODBC, CFG_SECTION_COMMON_ODBC)) commonSettings();
            if (wanted(CFG_SECTION_REGISTRY_GLOBAL, CFG_SECTION_REGISTRY_GLOBAL))
                if (const cfgGroup* g = sectionOf(s, "REGISTRY_GLOBAL"))
                    importRegistry(m_steps, *g, CFG_REG_GLOBAL, kGlobalProbe);
            if (wanted(CFG_SECTION_REGISTRY_LOCAL, CFG_SECTION_REGISTRY_LOCAL))
                if (const cfgGroup* g = sectionOf(s, "REGISTRY_LOCAL"))
                    importRegistry(m_steps, *g, CFG_REG_INSTANCE, kLocalProbe);
            if (wanted(CFG_SECTION_DBM_CONFIG, CFG_SECTION_DBM_CONFIG))
                if (const cfgGroup* g = sectionOf(s, "DBM_CONFIG")) importDbmConfig(m_steps, *g, kDbmProbe);
            if (wanted(CFG_SECTION_LOCAL_NETBIOS, CFG_SECTION_LOCAL_NETBIOS))
                if (const cfgGroup* g = sectionOf(s, "LOCAL_NETBIOS")) importNetbiosName(m_steps, *g, kNetbiosProbe);
            if (wanted(CFG_SECTION_LOCAL_APPC, CFG_SECTION_LOCAL_APPC)) localAppc();
        }
        return m_steps.finish();
    }

private:
    // A kind is applied when the caller selected it and the profile holds
    // it (the administration servers go with the administration nodes'
    // selection); a missing selection selects nothing.
    bool wanted(int selected, int presence) const {
        return m_selection && m_selection->flags[selected] != 0 && flagSet(m_steps.session, presence);
    }
    void nodes();
    void adminNodes();
    void adminServers();
    void commonSettings();
    void localAppc();

    ImportSteps m_steps;
    const cfgProfiled* m_selection;
};

void ServerImport::nodes() {
    cfgList<cfgGroup>* collected = nullptr;
    if (!m_steps.held(cfgCollectNodeSections(m_steps.session, &collected), kCollectProbe, "cfgCollectNodeSections",
                      "the node sections") ||
        !collected)
        return;
    for (const cfgGroup* g = collected->first(); g; g = collected->next()) {
        cfgNode node;
        if (!m_steps.held(cfgfpNode(m_steps.session, g, node, m_steps.ca), kNodeBuild, "cfgfpNode",
                          sectionEntry(*g, "node")))
            continue;
        replaceNode(m_steps, node, kNodeDirectory, kNodeDelete, kNodeAdd);
    }
    cfgList<cfgGroup>::release(collected);
}

void ServerImport::adminNodes() {
    for (const cfgGroup* g : sectionsOf(m_steps.session)) {
        if (!startsWith(*g, "ADMINNODE>")) continue;
        cfgNode node;
        if (!m_steps.held(cfgfpNode(m_steps.session, g, node, m_steps.ca), kAdminNodeBuild, "cfgfpNode",
                          sectionEntry(*g, "node")))
            continue;
        replaceNode(m_steps, node, kAdminNodeDirectory, kAdminNodeDelete, kAdminNodeAdd);
    }
}

void ServerImport::adminServers() {
    for (const cfgGroup* g : sectionsOf(m_steps.session)) {
        if (!startsWith(*g, "ADMINST>")) continue;
        cfgNode node;
        const std::string server = sectionEntry(*g, "administration server");
        if (!m_steps.held(cfgfpii(m_steps.session, g, node, m_steps.ca), kAdminInstBuild, "cfgfpii", server)) continue;
        std::string name;
        if (!m_steps.held(generateName(m_steps.session.adminNodeDirList, "DAS", kTag, name, m_steps.ca),
                          kAdminInstAdd, "cfgUniqueName", server))
            continue;
        node.setName(name.c_str());
        node.setWkstnName("");
        node.setPlatform(uint16_t{0});
        if (m_steps.held(addNode(m_steps.session, &node, kAdminNodeDirectory, m_steps.ca), kAdminInstAdd, "cfgaANod",
                         server + ", " + nodeEntry(node)))
            m_steps.adminNodes.add(name.c_str());
    }
}

// The profile's common settings over the cached "COMMON" data source: its
// parameters keep their order, those the profile holds take the profile's
// value, and the profile's others follow.
void ServerImport::commonSettings() {
    const cfgGroup* section = sectionOf(m_steps.session, "COMMON_ODBC");
    if (!section) return;
    cfgCliDsn profiled;
    if (!m_steps.held(cfgReadCommonOdbc(section, profiled), kCommonRead, "cfgReadCommonOdbc", kCommonEntry)) return;
    cfgCliDsn merged;
    merged.setName("COMMON");
    merged.kind = profiled.kind;
    const cfgCliDsn* existing = findNamed(m_steps.session.systemCliList, "COMMON");
    std::vector<std::pair<std::string, std::string>> theirs, ours;
    if (existing && existing->params)
        for (const cfgINIparam* p = existing->params->first(); p; p = existing->params->next())
            theirs.emplace_back(p->name, p->value);
    if (profiled.params)
        for (const cfgINIparam* p = profiled.params->first(); p; p = profiled.params->next())
            ours.emplace_back(p->name, p->value);
    auto find = [](const std::vector<std::pair<std::string, std::string>>& in, const std::string& key) {
        for (const auto& entry : in)
            if (sameName(entry.first.c_str(), key.c_str())) return &entry;
        return static_cast<const std::pair<std::string, std::string>*>(nullptr);
    };
    for (const auto& entry : theirs) {
        const auto* replaced = find(ours, entry.first);
        const auto& taken = replaced ? *replaced : entry;
        merged.addParm(taken.first.c_str(), taken.second.c_str());
    }
    for (const auto& entry : ours)
        if (!find(theirs, entry.first)) merged.addParm(entry.first.c_str(), entry.second.c_str());
    // Only a "COMMON" that is there is removed: removing none would only
    // count a failure.
    if (existing) {
        cfgDsnName name;
        name.setName("COMMON");
        m_steps.held(removeCliSource(m_steps.session, &name, CFG_CLI_ODBC_SYSTEM, m_steps.ca), kCommonRemove,
                     "cfguCli", kCommonEntry);
    }
    m_steps.held(addCliSource(m_steps.session, &merged, CFG_CLI_ODBC_SYSTEM, m_steps.ca), kCommonAdd, "cfgCaCli",
                 kCommonEntry);
}

// Stored as the section gives them, without the check of code 39, in
// every mode.
void ServerImport::localAppc() {
    const cfgGroup* section = sectionOf(m_steps.session, "LOCAL_APPC");
    if (!section || !section->params) return;
    cfgbAPPC appc;
    fillLocalAppc(*section, appc);
    char scratchText[2] = {};
    m_steps.held(appc.saveLocalAppc(m_steps.session.instanceName, m_steps.session.binDirectory, scratchText),
                 kAppcProbe, "saveLocalAppc", "the local APPC values");
}

}  // namespace

int cfgCollectNodeSections(cfgSession& session, cfgList<cfgGroup>** result) {
    Trace trace(kTraceCollectNodeSections);
    if (!result) return trace.result(0);
    *result = nullptr;
    if (!session.profile || !session.profile->ini.groups) return trace.result(0);
    const std::vector<const cfgGroup*> sections = sectionsOf(session);
    std::vector<std::string> dbNodes;
    for (const cfgGroup* g : sections) {
        if (upper(g->name).find("DB>") == std::string::npos) continue;
        char part2[kSectionWidth] = {};
        g->getPart2(part2, sizeof part2);
        dbNodes.emplace_back(part2);
    }
    if (dbNodes.empty()) return trace.result(0);  // no database section: no node section
    for (const cfgGroup* g : sections) {
        if (!startsWith(*g, "NODE>")) continue;
        char part2[kSectionWidth] = {};
        g->getPart2(part2, sizeof part2);
        bool named = false;
        for (const std::string& node : dbNodes) named = named || sameName(node.c_str(), part2);
        if (named) continue;
        if (!*result && !(*result = cfgList<cfgGroup>::create())) return trace.result(CFGICA_RC_NO_MEMORY);
        if (!(*result)->append(*g)) return trace.result(CFGICA_RC_NO_MEMORY);
    }
    return trace.result(0);
}

int cfgImportServerProfile(cfgSession& session, const cfgProfiled* selection, sqlca& ca) {
    Trace trace(kTraceImportServer);
    ServerImport run(session, selection, ca);
    return trace.result(run.run());
}

int importServerProfile(cfgSession& session, void* data, int, sqlca& ca) {
    return cfgImportServerProfile(session, static_cast<const cfgProfiled*>(data), ca);
}

}  // namespace cfga
