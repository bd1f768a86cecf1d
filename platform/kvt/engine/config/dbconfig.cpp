// The configuration calls of the engine: a database's db.cfg by its alias
// (a parameter, or the block whole for a backup image), the instance's
// dbm.cfg, the engine's own updates, and a restore's write of an image's
// block. Blocks are written whole through the safe writer.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "cfgfile.h"
#include "dirstore.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlzkrcb.h"

namespace {

using namespace kvt::inst;

constexpr size_t kBackupTimeDigits = 14;  // yyyymmddhhmmss

// The db.cfg of a database of the local database directory of this node.
int32_t dbCfgOfAlias(const char* alias, std::string& path) {
    if (!alias) return SQLO_CALL_FAILED;
    std::string key(alias);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::optional<InstanceLayout> layout;
    if (int32_t rc = InstanceLayout::named("", layout)) return rc;
    const int node = kvtKrcbOfProcess()->nodeNumber;
    DirEntry entry;
    if (int32_t rc = findEntry(layout->localDatabaseDirectoryFile(node), DirectoryKind::LocalDatabase, key, entry))
        return rc;
    // The internal name "DB00001": the database's number on the node.
    const std::string internal = entry.get("internalName");
    if (internal.size() < 3 || internal.find_first_not_of("0123456789", 2) != std::string::npos) return SQLO_CALL_FAILED;
    path = layout->dbCfg(node, std::stoi(internal.substr(2)));
    return 0;
}

int32_t readBlock(const std::string& path, ConfigScope scope, ConfigBlock& block) { return readConfig(path, scope, block); }

// The database's flags as the engine reads them: the stored word with the
// recoverable bits of its LOGRETAIN and USEREXIT (a backup's image records
// them, and the restore of the image decides on them).
int32_t statusFlags(const ConfigBlock& block, void* value, uint32_t size) {
    uint16_t flags = 0, retain = 0, exit = 0;
    if (int32_t rc = block.getBinary(SQLF_DBTN_DB_STATUS_FLAGS, &flags, sizeof flags)) return rc;
    (void)block.getBinary(SQLF_DBTN_LOGRETAIN, &retain, sizeof retain);
    (void)block.getBinary(SQLF_DBTN_USEREXIT, &exit, sizeof exit);
    flags = uint16_t(flags & ~SQLF_DB_STATUS_RECOVERABLE);
    if (retain) flags |= SQLF_DB_STATUS_LOGRETAIN;
    if (exit) flags |= SQLF_DB_STATUS_USEREXIT;
    if (size < sizeof flags) return SQLO_AREA_TOO_SMALL;
    std::memcpy(value, &flags, sizeof flags);
    return 0;
}

std::string dbCfgOfFolder(const char* folder) { return std::string(folder) + "/" + kDbCfgFile; }

}  // namespace

extern "C" KVT_EXPORT int sqlfGetDbCfg(const char* name, uint32_t token, void* value, uint32_t size) {
    if (!name || !value) return SQLO_CALL_FAILED;
    std::string path;
    if (int32_t rc = dbCfgOfAlias(name, path)) return rc;
    ConfigBlock block(ConfigScope::Database);
    if (int32_t rc = readBlock(path, ConfigScope::Database, block)) return rc;
    if (token == uint32_t(SQLF_DBTN_DB_STATUS_FLAGS)) return statusFlags(block, value, size);
    return block.getBinary(int(token), value, size);
}

extern "C" KVT_EXPORT int sqlfgdbc(const char* alias, void* block, uint32_t size) {
    if (!block || size < SQLF_CFG_BLOCK_SIZE) return SQLO_AREA_TOO_SMALL;
    std::string path;
    if (int32_t rc = dbCfgOfAlias(alias, path)) return rc;
    ConfigBlock b(ConfigScope::Database);
    if (int32_t rc = readBlock(path, ConfigScope::Database, b)) return rc;
    const auto bytes = b.bytes();
    std::memcpy(block, bytes.data(), SQLF_CFG_BLOCK_SIZE);
    return 0;
}

extern "C" KVT_EXPORT int sqlfGetDbmCfg(uint32_t token, void* value, uint32_t size) {
    if (!value) return SQLO_CALL_FAILED;
    std::optional<InstanceLayout> layout;
    if (int32_t rc = InstanceLayout::named("", layout)) return rc;
    ConfigBlock block(ConfigScope::DatabaseManager);
    if (int32_t rc = readBlock(layout->dbmCfg(), ConfigScope::DatabaseManager, block)) return rc;
    return block.getBinary(int(token), value, size);
}

extern "C" KVT_EXPORT int sqlfIntUpdateDbCfg(const char* databaseFolder, uint32_t token, const void* value,
                                             uint32_t size) {
    if (!databaseFolder || !value) return SQLO_CALL_FAILED;
    return updateConfig(dbCfgOfFolder(databaseFolder), ConfigScope::Database,
                        [&](ConfigBlock& block) { return block.setBinary(int(token), value, size, true); });
}

extern "C" KVT_EXPORT int sqlebutm(sqle_agent_privatecb* agent, const char* timestamp) {
    if (!agent || !agent->database || !timestamp) return SQLO_CALL_FAILED;
    const std::string time(timestamp, strnlen(timestamp, kBackupTimeDigits + 1));
    if (time.size() != kBackupTimeDigits || time.find_first_not_of("0123456789") != std::string::npos)
        return SQLO_CALL_FAILED;
    return sqlfIntUpdateDbCfg(agent->database->path, SQLF_DBTN_LAST_BACKUP, time.c_str(), uint32_t(time.size() + 1));
}

extern "C" KVT_EXPORT int sqlf_restore(const char* databaseFolder, const void* block, uint32_t size) {
    if (!databaseFolder || !block) return SQLO_CALL_FAILED;
    // The image's block is outside input: only one that a database would
    // read (its size, mark, CRC and every value) replaces the file.
    ConfigBlock b(ConfigScope::Database);
    if (int32_t rc = ConfigBlock::fromBytes(ConfigScope::Database, block, size, b)) return rc;
    KVT_KILLPOINT("restore.dbcfg");
    return writeConfig(dbCfgOfFolder(databaseFolder), b);
}

extern "C" KVT_EXPORT int sqlf_encrypt(void*, uint32_t) { return 0; }  // db.cfg holds no enciphered field here

extern "C" KVT_EXPORT int sqlfmigr(const char* databaseFolder, uint32_t level) {
    if (!databaseFolder) return SQLO_CALL_FAILED;
    return level == uint32_t(SQLF_CFG_LEVEL_CURRENT) ? 0 : SQLF_CFG_NOT_VALID;  // the block of this release is current
}

// The storage manager's texts of a database for a vendor library's start:
// the management class, node name and owner of its db.cfg at their places
// in the area, each zero-terminated; the password's place stays empty, as
// db.cfg never gives its password back.
extern "C" KVT_EXPORT int sqlfixdb(const char* databaseFolder, void* area, uint32_t size) {
    if (!databaseFolder || !area || size < SQLF_VENDOR_AREA_SIZE) return SQLO_AREA_TOO_SMALL;
    ConfigBlock block(ConfigScope::Database);
    if (int32_t rc = readBlock(dbCfgOfFolder(databaseFolder), ConfigScope::Database, block)) return rc;
    auto* out = static_cast<char*>(area);
    std::memset(out, 0, SQLF_VENDOR_AREA_SIZE);
    const struct {
        int token;
        uint32_t at;
        uint32_t room;
    } texts[] = {
        {SQLF_DBTN_KWF_MGMTCLASS, SQLF_VENDOR_MGMTCLASS, SQLF_VENDOR_NODENAME - SQLF_VENDOR_MGMTCLASS},
        {SQLF_DBTN_KWF_NODENAME, SQLF_VENDOR_NODENAME, SQLF_VENDOR_OWNER - SQLF_VENDOR_NODENAME},
        {SQLF_DBTN_KWF_OWNER, SQLF_VENDOR_OWNER, SQLF_VENDOR_PASSWORD - SQLF_VENDOR_OWNER},
    };
    for (const auto& t : texts) {
        std::string value;
        if (int32_t rc = block.get(t.token, value)) return rc;
        std::memcpy(out + t.at, value.data(), std::min<size_t>(value.size(), t.room - 1));
    }
    return 0;
}
