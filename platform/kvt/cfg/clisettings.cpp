// The CLI settings stores and named INI files: read whole into groups,
// changed through the INI writer under the safe writer's lock, the groups
// held kept in step with each change written.
#include <cstdlib>
#include <string>

#include "cfgcodes.h"
#include "cfgsettings.h"
#include "inifile.h"
#include "inigroups.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "listbuilder.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlt.h"

namespace kvt::cfg {

namespace {

// The file of a CLI settings kind: 0, or the code.
int32_t storePath(sqlca* ca, int32_t kind, std::string& path) {
    if (kind != CFG_CLI_ODBC_SYSTEM && kind != CFG_CLI_ODBC_USER) return badParameter(ca, "kind");
    switch (inst::cliSettingsPath(kind == CFG_CLI_ODBC_SYSTEM ? inst::kCliInstanceLevel : inst::kCliUserLevel, path)) {
    case 0: return 0;
    case inst::kCliNoInstance: return sqlFailure(ca, SQLE_RC_NO_INSTANCE);
    default: return badParameter(ca, "HOME");
    }
}

// A named file: a bare name is one of the install folder's cfg/.
int32_t namedPath(sqlca* ca, const char* name, std::string& path) {
    if (!name || !*name) return badParameter(ca, "name");
    if (std::string_view(name).find('/') != std::string_view::npos) {
        path = name;
        return 0;
    }
    char install[SQLO_PATH_SIZE] = {};
    if (int32_t rc = sqloInstallPath(SQLO_THIS_INSTANCE, install)) return reasonFailure(ca, rc);
    path = std::string(install) + "/cfg/" + name;
    return 0;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT cfgINIfile::cfgINIfile() : groups(cfgList<cfgGroup>::create()) {}

KVT_EXPORT cfgINIfile::~cfgINIfile() { cfgList<cfgGroup>::release(groups); }

namespace {

// The diagnostic log's component and probe of the named files' cuts.
constexpr uint32_t kLogComponent = 95;
constexpr uint32_t kReadFunction = 1;
constexpr uint32_t kCutProbe = 10;

// One diagnostic record per value that the read of a named file cut.
void logCuts(const std::string& path, const std::vector<CutValue>& cuts) {
    for (const CutValue& cut : cuts) {
        const std::string text = path + " [" + cut.section + "] " + cut.key + ": " + std::to_string(cut.written) +
                                 " bytes cut to " + std::to_string(cut.kept);
        sqlt_logerr_string(kLogComponent, kReadFunction, kCutProbe, "Profile value cut:\n", text.c_str(),
                           SQLT_LEVEL_WARNING);
    }
}

// Reads `path` into the file's groups. A store (`store`): a missing file
// is an empty store, and an entry too long for its field is passed over,
// as the store's writer never writes one. A named file (a profile, which
// may come from anywhere): such a value is cut to its field, and each cut
// is written to the diagnostic log.
int32_t load(cfgINIfile& file, sqlca* ca, const std::string& path, bool store) {
    if (path.size() >= sizeof file.path) return badParameter(ca, "path");
    kvt::inst::IniFile ini;
    const int32_t rc =
        kvt::inst::readIni(path, ini, store ? kvt::inst::LongEntries::Skip : kvt::inst::LongEntries::Cut);
    const bool missing = rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND;
    if (rc && !(missing && store)) return reasonFailure(ca, rc);
    std::vector<CutValue> cuts;
    cfgList<cfgGroup>* groups = groupsOf(ini, store ? nullptr : &cuts);
    logCuts(path, cuts);
    if (!groups) return sqlFailure(ca, kNoMemory);
    cfgList<cfgGroup>::release(file.groups);
    file.groups = groups;
    cfgSetText(file.path, sizeof file.path, path.c_str());
    return 0;
}

// Writes a change to the store that readFile(kind) opened.
int32_t change(cfgINIfile& file, sqlca* ca, uint16_t kind, const std::function<int32_t(kvt::inst::IniFile&)>& edit) {
    if (file.kind == 0 || kind != file.kind || !*file.path) return badParameter(ca, "kind");
    const int32_t rc = kvt::inst::updateIni(file.path, edit);
    return rc ? reasonFailure(ca, rc) : 0;
}

cfgGroup* addGroup(cfgINIfile& file, const char* name) {
    if (!file.groups) return nullptr;
    cfgGroup* group = file.groups->append();
    if (group) group->setName(name);
    return group;
}

}  // namespace

KVT_EXPORT int cfgINIfile::readFile(CFG_CLI_ODBC_T which, sqlca* ca) {
    return guarded(ca, [&] {
        std::string file;
        if (int32_t rc = storePath(ca, which, file)) return rc;
        if (int32_t rc = load(*this, ca, file, true)) return rc;
        kind = which;
        return 0;
    });
}

KVT_EXPORT int cfgINIfile::readFile(const char* name, sqlca* ca) {
    return guarded(ca, [&] {
        std::string file;
        if (int32_t rc = namedPath(ca, name, file)) return rc;
        if (int32_t rc = load(*this, ca, file, false)) return rc;
        kind = 0;
        return 0;
    });
}

KVT_EXPORT cfgGroup* cfgINIfile::findGroup(const char* name) {
    if (!groups) return nullptr;
    return groups->find([&](const cfgGroup& group) { return sameName(group.name, name); });
}

KVT_EXPORT int cfgINIfile::deleteAllGroups(uint16_t which, sqlca* ca) {
    return guarded(ca, [&] {
        cfgList<cfgGroup>* empty = cfgList<cfgGroup>::create();
        if (!empty) return sqlFailure(ca, kNoMemory);
        if (int32_t rc = change(*this, ca, which, [](kvt::inst::IniFile& ini) {
                ini = kvt::inst::IniFile{};
                return 0;
            })) {
            cfgList<cfgGroup>::release(empty);
            return rc;
        }
        cfgList<cfgGroup>::release(groups);
        groups = empty;
        return 0;
    });
}

KVT_EXPORT int cfgINIfile::deleteGroup(uint16_t which, const char* group, sqlca* ca) {
    return guarded(ca, [&] {
        if (!group || !*group) return badParameter(ca, "group");
        bool found = false;
        if (int32_t rc = change(*this, ca, which, [&](kvt::inst::IniFile& ini) {
                found = ini.removeSection(group);
                return 0;
            }))
            return rc;
        while (findGroup(group)) groups->removeCurrent();
        return found ? 0 : sqlFailure(ca, CFG_RC_DSN_NOT_FOUND, {group});
    });
}

KVT_EXPORT int cfgINIfile::createGroup(const char* group, sqlca* ca) {
    return guarded(ca, [&] {
        if (const char* field = unsafeField(group ? group : "")) return badParameter(ca, field);
        if (int32_t rc = change(*this, ca, static_cast<uint16_t>(kind), [&](kvt::inst::IniFile& ini) {
                if (!ini.section(group)) ini.addSection(group);
                return 0;
            }))
            return rc;
        if (!findGroup(group) && !addGroup(*this, group)) return sqlFailure(ca, kNoMemory);
        return 0;
    });
}

KVT_EXPORT int cfgINIfile::createParameter(uint16_t which, const char* group, const char* name, const char* value,
                                           sqlca* ca) {
    return guarded(ca, [&] {
        if (const char* field = unsafeField(group ? group : "", name ? name : "", value ? value : ""))
            return badParameter(ca, field);
        if (!value) value = "";
        if (int32_t rc = change(*this, ca, which, [&](kvt::inst::IniFile& ini) { return ini.set(group, name, value); }))
            return rc;
        cfgGroup* held = findGroup(group);
        if (!held && !(held = addGroup(*this, group))) return sqlFailure(ca, kNoMemory);
        if (!held->params) return sqlFailure(ca, kNoMemory);
        cfgINIparam* param = held->params->find([&](const cfgINIparam& p) { return sameName(p.name, name); });
        if (!param && !(param = held->params->append())) return sqlFailure(ca, kNoMemory);
        if (!*param->name) param->setName(name);
        param->setValue(value);
        return 0;
    });
}

extern "C" KVT_EXPORT int cfgGetODBCOptimizeList(cfgList<cfgString>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        std::string path;
        if (int32_t rc = namedPath(ca, CFG_OPTIMIZE_FILE, path)) return rc;
        cfgINIfile file;
        if (int32_t rc = load(file, ca, path, true)) return rc;
        std::vector<std::string> names;
        for (cfgGroup* group = file.groups->first(); group; group = file.groups->next()) names.emplace_back(group->name);
        return buildList(ca, names, list, [](const std::string& name, cfgString& text) { return text.assign(name.c_str()); });
    });
}

extern "C" KVT_EXPORT int cfgIsODBCInstalled(void) { return 1; }
