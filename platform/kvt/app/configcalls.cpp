// Configuration by token: the items of dbm.cfg (of the attached, else the
// current instance) and of a database's db.cfg, read or updated all at
// once. A value's width is its parameter's in the table.
#include <algorithm>

#include "attachment.h"
#include "cfgfile.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqlf.h"
#include "storedatabases.h"

namespace kvt::app {

namespace {

using inst::ConfigBlock;
using inst::ConfigScope;

// A refusal of the block with the item's token as its token: the
// reason code's SQL code, from the reason table.
Outcome refusal(int32_t reason, uint16_t token) {
    Outcome outcome = fromReason(reason);
    return Outcome(outcome.code, {std::to_string(token)});
}

// A write-only parameter (a password) is written, never read back.
Outcome checkItems(ConfigScope scope, uint16_t count, const sqlfupd* items, bool reading) {
    if (count > 0 && !items) return badParameter("items");
    for (uint16_t i = 0; i < count; ++i) {
        const inst::ParamInfo* info = inst::findParam(scope, items[i].token);
        if (!info || (reading && info->access == inst::ParamAccess::WRITEONLY))
            return refusal(SQLF_PARM_UNKNOWN, items[i].token);
        if (!items[i].ptrvalue) return badParameter("ptrvalue");
    }
    return Outcome();
}

Outcome readItems(const ConfigBlock& block, uint16_t count, sqlfupd* items) {
    for (uint16_t i = 0; i < count; ++i) {
        const inst::ParamInfo* info = inst::findParam(block.scope(), items[i].token);
        if (int32_t rc = block.getBinary(items[i].token, items[i].ptrvalue, info->size))
            return refusal(rc, items[i].token);
    }
    return Outcome();
}

Outcome readFile(const std::string& path, ConfigScope scope, uint16_t count, sqlfupd* items) {
    if (Outcome outcome = checkItems(scope, count, items, true); outcome.failed()) return outcome;
    ConfigBlock block(scope);
    if (int32_t rc = inst::readConfig(path, scope, block)) return fromReason(rc);
    return readItems(block, count, items);
}

// Every item is set on the block in memory before the file is replaced:
// the first refusal leaves the file as it was.
Outcome updateFile(const std::string& path, ConfigScope scope, uint16_t count, const sqlfupd* items) {
    if (Outcome outcome = checkItems(scope, count, items, false); outcome.failed()) return outcome;
    Outcome refused;
    const int32_t rc = inst::updateConfig(path, scope, [&](ConfigBlock& block) -> int32_t {
        for (uint16_t i = 0; i < count; ++i) {
            const inst::ParamInfo* info = inst::findParam(scope, items[i].token);
            if (int32_t set = block.setBinary(items[i].token, items[i].ptrvalue, info->size)) {
                refused = refusal(set, items[i].token);
                return set;
            }
        }
        return 0;
    });
    if (refused.failed()) return refused;
    return rc ? fromReason(rc) : Outcome();
}

// dbm.cfg of the attached instance, else of the current one.
Outcome managerConfig(std::string& path) {
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named(attachedInstance(), layout) != 0) return Outcome(SQLE_RC_NO_INSTANCE);
    path = layout->dbmCfg();
    return Outcome();
}

Outcome databaseConfig(const char* alias, std::string& path) {
    std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? alias : ""});
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    std::optional<LocalDatabase> database;
    if (Outcome outcome = findLocalDatabase(*layout, *name, database); outcome.failed()) return outcome;
    path = database->dbCfg();
    return Outcome();
}

// kvtCfgGet's items: each token known and readable in the scope.
Outcome checkCfgItems(ConfigScope scope, int32_t count, const kvtCfgItem* items) {
    if (count < 0 || count > UINT16_MAX) return badParameter("numItems");
    if (count > 0 && !items) return badParameter("items");
    for (int32_t i = 0; i < count; ++i) {
        const inst::ParamInfo* info = inst::findParam(scope, items[i].token);
        if (!info) return Outcome(fromReason(SQLF_PARM_UNKNOWN).code, {std::to_string(items[i].token)});
        if (info->access == inst::ParamAccess::WRITEONLY)
            return Outcome(SQLF_RC_READ_ONLY, {std::to_string(items[i].token)});
        if (!items[i].ptrvalue) return badParameter("ptrvalue");
    }
    return Outcome();
}

// One read of the block, then every item from it; an item's refusal
// comes before any value is written.
Outcome cfgGet(const kvtCfgRequest& request) {
    const ConfigScope scope = request.dbname ? ConfigScope::Database : ConfigScope::DatabaseManager;
    if (Outcome outcome = checkCfgItems(scope, request.numItems, request.items); outcome.failed()) return outcome;
    std::string path;
    Outcome located = request.dbname ? databaseConfig(request.dbname, path) : managerConfig(path);
    if (located.failed()) return located;
    ConfigBlock block(scope);
    if (int32_t rc = inst::readConfig(path, scope, block)) return fromReason(rc);
    for (int32_t i = 0; i < request.numItems; ++i) {
        const kvtCfgItem& item = request.items[i];
        const inst::ParamInfo* info = inst::findParam(scope, item.token);
        if (int32_t rc = block.getBinary(item.token, item.ptrvalue, info->size)) return refusal(rc, uint16_t(item.token));
    }
    return Outcome();
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqlfxsys(uint16_t count, struct sqlfupd* items, struct sqlca* ca) {
    return report(ca, [&] {
        std::string path;
        Outcome outcome = managerConfig(path);
        return outcome.failed() ? outcome : readFile(path, ConfigScope::DatabaseManager, count, items);
    });
}

extern "C" KVT_EXPORT int sqlfcsys(void* block, uint32_t size, struct sqlca* ca) {
    return report(ca, [&] {
        if (!block || size < kvt::inst::kConfigSize) return fromReason(SQLO_AREA_TOO_SMALL);
        std::string path;
        Outcome outcome = managerConfig(path);
        if (outcome.failed()) return outcome;
        ConfigBlock config(ConfigScope::DatabaseManager);
        if (int32_t rc = kvt::inst::readConfig(path, ConfigScope::DatabaseManager, config)) return fromReason(rc);
        const auto bytes = config.bytes();
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(block));
        return Outcome();
    });
}

extern "C" KVT_EXPORT int sqlfusys(uint16_t count, struct sqlfupd* items, struct sqlca* ca) {
    return report(ca, [&] {
        std::string path;
        Outcome outcome = managerConfig(path);
        return outcome.failed() ? outcome : updateFile(path, ConfigScope::DatabaseManager, count, items);
    });
}

extern "C" KVT_EXPORT int sqlfxdb(const char* alias, uint16_t count, struct sqlfupd* items, struct sqlca* ca) {
    return report(ca, [&] {
        std::string path;
        Outcome outcome = databaseConfig(alias, path);
        return outcome.failed() ? outcome : readFile(path, ConfigScope::Database, count, items);
    });
}

extern "C" KVT_EXPORT int sqlfudb(const char* alias, uint16_t count, struct sqlfupd* items, struct sqlca* ca) {
    return report(ca, [&] {
        std::string path;
        Outcome outcome = databaseConfig(alias, path);
        return outcome.failed() ? outcome : updateFile(path, ConfigScope::Database, count, items);
    });
}

extern "C" KVT_EXPORT int kvtCfgGet(int32_t version, struct kvtCfgRequest* request, struct sqlca* ca) {
    if (version != SQLE_API_VERSION) return -1;
    return report(ca, [&] { return request ? cfgGet(*request) : badParameter("request"); });
}
