// The database-manager configuration of the current instance (dbm.cfg) and
// the configuration of a database (its db.cfg), as texts by name, over the
// parameter table; every change goes through the configuration file's
// update under the safe writer's lock.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cfgcalls.h"
#include "cfgfile.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "listbuilder.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace kvt::cfg {

namespace {

using inst::ConfigBlock;
using inst::ConfigScope;
using inst::ParamInfo;

int32_t managerConfig(sqlca* ca, std::string& path) {
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(ca, layout)) return rc;
    path = layout->dbmCfg();
    return 0;
}

// The folder number of an internal database name ("DB00001").
std::optional<int> databaseNumber(const std::string& internalName) {
    int number = 0, used = 0;
    if (internalName.size() != 7 || std::sscanf(internalName.c_str(), "DB%5d%n", &number, &used) != 1 || used != 7)
        return std::nullopt;
    return number;
}

// The db.cfg of the database that the alias names: the system directory's
// entry of a database of this instance leads to the local database
// directory on its path, whose entry names the database's folder.
int32_t databaseConfig(sqlca* ca, const char* alias, std::string& path) {
    if (!alias || !*alias) return badParameter(ca, "alias");
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(ca, layout)) return rc;
    inst::DirEntry entry;
    if (int32_t rc = findEntry(ca, systemDatabaseDirectory(*layout), alias, entry)) return rc;
    // A database at another node keeps its configuration there.
    if (entry.get("type") != std::string(1, SQLE_INDIRECT)) return badParameter(ca, "alias");
    const std::string root = entry.get("path").empty() ? layout->root() : entry.get("path");
    const std::optional<Directory> local = localDatabaseDirectory(*layout, root);
    const std::optional<inst::InstanceLayout> there = inst::InstanceLayout::make(root, layout->name());
    if (!local || !there) return badParameter(ca, "path");
    inst::DirEntry database;
    if (int32_t rc = findEntry(ca, *local, entry.get("database"), database)) return rc;
    const std::optional<int> number = databaseNumber(database.get("internalName"));
    if (!number) return reasonFailure(ca, SQLE_DIR_FILE_NOT_VALID);
    path = there->dbCfg(currentNode(), *number);
    return 0;
}

template <class Parm>
int32_t readParameters(sqlca* ca, ConfigScope scope, const std::string& path, int kind, cfgList<Parm>** list) {
    ConfigBlock block(scope);
    if (kind == CFG_READ_VALUES || kind == CFG_READ_ATTACHED) {
        if (int32_t rc = inst::readConfig(path, scope, block)) return reasonFailure(ca, rc);
    } else if (kind != CFG_READ_DEFAULTS) {
        return badParameter(ca, "kind");
    }
    return buildList(ca, block.values(), list, [](const auto& value, Parm& parm) {
        return parm.setName(value.first.c_str()) == 0 && parm.setValue(value.second.c_str()) == 0;
    });
}

// Writes one parameter: a name without a row, a value of more than one
// line or one that the table refuses leaves the file as it was.
int32_t writeParameter(sqlca* ca, ConfigScope scope, const std::string& path, const cfgParm* parm) {
    if (!parm) return badParameter(ca, "parameter");
    if (!inst::findParam(scope, parm->name.text())) return reasonFailure(ca, SQLF_PARM_UNKNOWN);
    if (std::string_view(parm->value.text()).find_first_of("\r\n") != std::string_view::npos)
        return badParameter(ca, "value");
    const int32_t rc = inst::updateConfig(path, scope, [&](ConfigBlock& block) {
        return block.set(parm->name.text(), parm->value.text());
    });
    return rc ? reasonFailure(ca, rc) : 0;
}

// Every updatable parameter back to its default; the engine's own keep
// their values.
int32_t resetToDefaults(ConfigBlock& block) {
    ConfigBlock fresh(block.scope());
    for (const ParamInfo* info : inst::paramsOf(block.scope())) {
        std::string value;
        if (info->access == inst::ParamAccess::READONLY && block.get(info->name, value) == 0)
            if (int32_t rc = fresh.set(info->name, value, true)) return rc;
    }
    block = fresh;
    return 0;
}

const char* typeName(inst::ParamType type) {
    static constexpr std::array<const char*, 7> kNames = {"U16", "S16", "S32", "S64", "FLOAT", "TEXT", "LIST"};
    return kNames.at(static_cast<size_t>(type));
}

int32_t describe(ConfigScope scope, int32_t token, cfgParmInfo& info) {
    const ParamInfo* param = inst::findParam(scope, static_cast<int>(token));
    if (!param) return SQLF_PARM_UNKNOWN;
    cfgSetText(info.name, sizeof info.name, param->name);
    info.token = param->token;
    cfgSetText(info.type, sizeof info.type, typeName(param->type));
    info.minimum = param->min;
    info.maximum = param->max;
    cfgSetText(info.valueNames, sizeof info.valueNames, param->values);
    cfgSetText(info.defaultValue, sizeof info.defaultValue, param->defaultValue);
    cfgSetText(info.description, sizeof info.description, param->usedBy);
    info.updatable = param->access == inst::ParamAccess::UPDATABLE;
    return 0;
}

int32_t tokenOf(ConfigScope scope, const cfgString& name) {
    const ParamInfo* param = inst::findParam(scope, name.text());
    return param ? param->token : -1;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;
using kvt::inst::ConfigScope;

extern "C" KVT_EXPORT int cfgReadDbmDirectory(int kind, cfgList<cfgDBMCFG>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        std::string path;
        if (int32_t rc = managerConfig(ca, path)) return rc;
        return readParameters(ca, ConfigScope::DatabaseManager, path, kind, list);
    });
}

extern "C" KVT_EXPORT int cfgResetDbmDirectory(sqlca* ca) {
    return guarded(ca, [&] {
        std::string path;
        if (int32_t rc = managerConfig(ca, path)) return rc;
        const int32_t rc = kvt::inst::updateConfig(path, ConfigScope::DatabaseManager, &resetToDefaults);
        return rc ? reasonFailure(ca, rc) : 0;
    });
}

extern "C" KVT_EXPORT int cfgWriteDbmParm(const cfgDBMCFG* parm, sqlca* ca) {
    return guarded(ca, [&] {
        std::string path;
        if (int32_t rc = managerConfig(ca, path)) return rc;
        return writeParameter(ca, ConfigScope::DatabaseManager, path, parm);
    });
}

extern "C" KVT_EXPORT int cfgReadDbcDirectory(int kind, const char* alias, cfgList<cfgDBCCFG>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        std::string path;
        if (int32_t rc = databaseConfig(ca, alias, path)) return rc;
        return readParameters(ca, ConfigScope::Database, path, kind, list);
    });
}

extern "C" KVT_EXPORT int cfgWriteDbcParm(const cfgDBCCFG* parm, const char* alias, sqlca* ca) {
    return guarded(ca, [&] {
        std::string path;
        if (int32_t rc = databaseConfig(ca, alias, path)) return rc;
        return writeParameter(ca, ConfigScope::Database, path, parm);
    });
}

extern "C" KVT_EXPORT int cfgReadDbmNodetype(uint16_t* nodeType, sqlca* ca) {
    return guarded(ca, [&] {
        if (!nodeType) return badParameter(ca, "nodeType");
        std::string path;
        if (int32_t rc = managerConfig(ca, path)) return rc;
        ConfigBlock block(ConfigScope::DatabaseManager);
        if (int32_t rc = kvt::inst::readConfig(path, ConfigScope::DatabaseManager, block)) return reasonFailure(ca, rc);
        const int32_t rc = block.getBinary(kvt::inst::SQLF_KTN_NODETYPE, nodeType, sizeof *nodeType);
        return rc ? reasonFailure(ca, rc) : 0;
    });
}

extern "C" KVT_EXPORT int cfgbGetValidParmsList(cfgList<cfgString>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        std::vector<const char*> names;
        for (const kvt::inst::ParamInfo* info : kvt::inst::paramsOf(ConfigScope::DatabaseManager))
            if (info->access == kvt::inst::ParamAccess::UPDATABLE) names.push_back(info->name);
        return buildList(ca, names, list, [](const char* name, cfgString& text) { return text.assign(name); });
    });
}

KVT_EXPORT int32_t cfgDBMCFG::getToken() const { return tokenOf(ConfigScope::DatabaseManager, name); }

KVT_EXPORT int32_t cfgDBCCFG::getToken() const { return tokenOf(ConfigScope::Database, name); }

KVT_EXPORT int cfgDBMinfo::readDBMInfo(int32_t token) { return describe(ConfigScope::DatabaseManager, token, *this); }

KVT_EXPORT int cfgDBCinfo::readDBInfo(int32_t token) { return describe(ConfigScope::Database, token, *this); }
