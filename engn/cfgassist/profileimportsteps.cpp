// The steps that the two profile imports share.
#include "profileimport.h"

#include <string>

#include "cfgacache.h"
#include "cfgaops.h"
#include "cfgica.h"
#include "profilesections.h"
#include "sqlo.h"

namespace cfga {

namespace {

constexpr uint32_t kStartProbe = 1;
constexpr uint32_t kNameProbe = 2;
constexpr uint32_t kEndProbe = 253;
constexpr int32_t kSwitchToken = 804;
constexpr int kAdminNodeDirectory = 1;

void logHeader(TraceFunction function, uint32_t probe, const char* text) {
    sqlt_logerr_string(kLogComponent, function, probe, "Header:\n", text, SQLT_LEVEL_WARNING);
}

// One database-manager parameter of a profile, under its key as written,
// through code 93's operation; a refused one is skipped.
void changeParameter(ImportSteps& steps, const cfgINIparam& entry, uint32_t probe) {
    const std::string named = std::string("parameter ") + entry.name;
    if (const std::string reason = refusedParameter(entry.name, entry.value); !reason.empty()) {
        steps.skipped(probe, named, reason);
        return;
    }
    cfgDBMCFG parameter;
    parameter.setName(entry.name);
    parameter.setValue(parameter.getToken() == kSwitchToken ? switchValue(entry.value) : entry.value);
    steps.held(changeDbmParameter(steps.session, &parameter, 0, steps.ca), probe, "cfgUpdateDbmParm", named);
}

}  // namespace

std::string NameIndex::folded(const char* name) {
    std::string text = name;
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

ImportSteps::ImportSteps(cfgSession& s, TraceFunction function, const char* tag, sqlca& c)
    : session(s),
      ca(c),
      nodes(s.nodeDirList),
      adminNodes(s.adminNodeDirList),
      databases(s.dbDirList),
      m_function(function),
      m_tag(tag) {
    logHeader(m_function, kStartProbe, "**** IMPORT *****     START    *");
    if (session.profile)
        sqlt_logerr_string(kLogComponent, m_function, kNameProbe, "ProfileName", session.profile->name,
                           SQLT_LEVEL_WARNING);
}

bool ImportSteps::held(int rc, uint32_t probe, const char* what, const std::string& entry) {
    if (rc == 0) return true;
    const uint32_t id = kTraceComponent << 16 | m_function;
    if (SQLT_WANTS_ERROR(kTraceWord)) {
        const int32_t result = rc;
        sqltError(id, probe, sizeof result, &result);
        sqltError(id, probe, sizeof ca.sqlcode, &ca.sqlcode);
    }
    const std::string line = std::string(what) + " (" + entry + "): rc = " + std::to_string(rc) +
                             ", sqlcode = " + std::to_string(ca.sqlcode);
    sqlt_logerr_string(kLogComponent, m_function, probe, "Profile import step failed:\n", line.c_str(),
                       SQLT_LEVEL_WARNING);
    sqloinca(&ca);
    ++failed;
    return false;
}

void ImportSteps::skipped(uint32_t probe, const std::string& entry, const std::string& reason) const {
    const std::string line = entry + " " + reason + ": not applied";
    sqlt_logerr_string(kLogComponent, m_function, probe, "Profile import skipped:\n", line.c_str(),
                       SQLT_LEVEL_WARNING);
}

int ImportSteps::finish() {
    logHeader(m_function, kEndProbe, "*     END      ***** IMPORT ****");
    if (failed == 0) return 0;
    const std::string count = std::to_string(failed);
    return report(ca, CFGICA_RC_IMPORT_INCOMPLETE, m_tag, kNoDiagnostic, count.c_str());
}

std::string nodeEntry(const cfgNode& node) { return std::string("node ") + node.name; }

std::string sectionEntry(const cfgGroup& section, const char* what, int part) {
    char name[kSectionWidth] = {};
    if (part == 3) section.getPart3(name, sizeof name);
    else section.getPart2(name, sizeof name);
    return std::string(what) + " " + name;
}

const char* switchValue(const char* value) {
    if (sameName(value, "ON") || sameName(value, "OFF")) return value;
    if (std::string(value) == "1") return "ON";
    if (std::string(value) == "0") return "OFF";
    return "";
}

void importRegistry(ImportSteps& steps, const cfgGroup& section, int32_t scope, uint32_t probe) {
    if (!section.params) return;
    for (const cfgINIparam* entry = section.params->first(); entry; entry = section.params->next()) {
        const std::string named = std::string("variable ") + entry->name;
        if (const std::string reason = refusedVariable(entry->name); !reason.empty()) {
            steps.skipped(probe, named, reason);
            continue;
        }
        cfgRegVarRequest request{};
        cfgSetText(request.name, sizeof request.name, entry->name);
        cfgSetText(request.value, sizeof request.value, entry->value);
        request.scope = scope;
        steps.held(setRegistryVariable(steps.session, &request, 0, steps.ca), probe, "cfgaRegV", named);
    }
}

void importDbmConfig(ImportSteps& steps, const cfgGroup& section, uint32_t probe) {
    if (!section.params) return;
    for (const cfgINIparam* entry = section.params->first(); entry; entry = section.params->next()) {
        changeParameter(steps, *entry, probe);
    }
}

void importNetbiosName(ImportSteps& steps, const cfgGroup& section, uint32_t probe) {
    const cfgINIparam* entry =
        section.params ? section.params->find([](const cfgINIparam& p) { return sameName(p.name, "Nname"); })
                       : nullptr;
    if (entry) changeParameter(steps, *entry, probe);
}

int cfgReadCommonOdbc(const cfgGroup* section, cfgCliDsn& record) {
    Trace trace(kTraceReadCommonOdbc);
    if (!section || !section->params) return trace.result(0);
    record.setName("COMMON");
    record.kind = CFG_CLI_ODBC_SYSTEM;
    for (const cfgINIparam* entry = section->params->first(); entry; entry = section->params->next())
        record.addParm(entry->name, entry->value);
    return trace.result(0);
}

void replaceNode(ImportSteps& steps, cfgNode& node, int kind, uint32_t deleteProbe, uint32_t addProbe) {
    const bool admin = kind == kAdminNodeDirectory;
    cfgList<cfgNode>* cache = admin ? steps.session.adminNodeDirList : steps.session.nodeDirList;
    NameIndex& index = admin ? steps.adminNodes : steps.nodes;
    const cfgNode* cached = index.mayHold(node.name) ? findNamed(cache, node.name) : nullptr;
    cfgNode old;
    bool deleted = false;
    if (cached) {
        old = *cached;
        char name[sizeof cfgNode::name] = {};
        cfgSetText(name, sizeof name, node.name);
        deleted = steps.held(deleteNode(steps.session, name, kind, steps.ca), deleteProbe,
                             admin ? "cfgdANod" : "cfgdNode", nodeEntry(node));
        if (deleted) index.remove(old.name);
    }
    if (steps.held(addNode(steps.session, &node, kind, steps.ca), addProbe, admin ? "cfgaANod" : "cfgaNode",
                   nodeEntry(node))) {
        index.add(node.name);
        return;
    }
    if (!deleted) return;
    // The replacement was refused: the old entry comes back, on a status
    // of its own so that the caller's stays clear.
    sqlca scratch{};
    if (addNode(steps.session, &old, kind, scratch) == 0) index.add(old.name);
}

}  // namespace cfga
