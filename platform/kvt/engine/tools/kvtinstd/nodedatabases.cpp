/*
 * Keeps one open control block per database folder in a map and shares it among the connections of
 * a node. An alias is resolved in two steps, from the instance's directory to the local directory
 * on the entry's path and from there to a DB folder, so aliases that lead to the same folder share
 * one block. Connecting, activating and restarting go through one opening routine, and one closing
 * routine ends a block once it has neither connections nor an activation. Making and dropping
 * databases works on folders and directory entries, and a drop must get the open block closed
 * first.
 */
#include "nodedatabases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "cfgfile.h"
#include "dirstore.h"
#include "kvtcatalog.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlk.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlz.h"

namespace kvtinstd {

namespace {

// Written by addLocalEntry and demanded by folderOfName: a local entry with another dbType is
// treated as no database.
constexpr const char* kPageStoreType = "PAGE STORE";
constexpr uint32_t kComponent = 1, kDatabasesFunction = 11;

// The number of an internal name DB<number>; 0 when it is not one.
int numberOf(const std::string& internalName) {
    int number = 0;
    char end = 0;
    // The %c must stay unmatched, so a result of exactly 1 means that nothing follows the digits.
    // "DB00012" gives 12, while "DB123x7" converts two fields and gives 0.
    if (internalName.size() != 7 || std::sscanf(internalName.c_str(), "DB%5d%c", &number, &end) != 1) return 0;
    return number >= 1 && number <= kvt::inst::kMaxDatabase ? number : 0;
}

// The SQL code of a reason code of the engine (an SQL code passes as it is).
int32_t sqlcodeOfReason(int rc) {
    // Zero and codes of up to six digits pass unchanged, so -1034 stays -1034. Larger values are
    // reason codes and go through the sqlca; one that yields no negative sqlcode still becomes an
    // error, the generic one, so a failure cannot turn into 0.
    if (rc >= -999999 && rc <= 999999) return rc;
    sqlca ca{};
    sqlzRcToSqlca(rc, &ca);
    return ca.sqlcode < 0 ? ca.sqlcode : SQLZ_GENERIC_SQLCODE;
}

bool isWritableFolder(const std::string& path) {
    struct stat st {};
    // Making an entry in a folder takes both write and search permission on it.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

NodeDatabases::~NodeDatabases() {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    // Closes each block whatever its connection count or activation, so pointers handed out by
    // connect or openAt must no longer be in use.
    for (auto& [folder, open] : m_open) kvtDatabaseClose(&open->db);
}

// An entry whose type is not SQLE_INDIRECT gives an empty folder, just as an unknown alias does;
// callers report both as kSqlAliasNotFound.
std::string NodeDatabases::folderOf(const std::string& alias) const {
    std::optional<kvt::inst::InstanceLayout> current;
    kvt::inst::DirEntry entry;
    if (kvt::inst::InstanceLayout::named(m_instance, current) != 0 || !current ||
        kvt::inst::findEntry(current->databaseDirectory(), kvt::inst::DirectoryKind::Database, alias, entry) != 0 ||
        entry.get("type") != std::string(1, SQLE_INDIRECT))
        return {};
    // The local directory on the entry's path (none: the instance root).
    return folderOfName(entry.get("database"), entry.get("path"));
}

// A non-empty path takes the place of the instance root, with the same instance name under it.
std::optional<kvt::inst::InstanceLayout> NodeDatabases::layoutOn(const std::string& path) const {
    std::optional<kvt::inst::InstanceLayout> current;
    if (kvt::inst::InstanceLayout::named(m_instance, current) != 0 || !current) return std::nullopt;
    return path.empty() ? current : kvt::inst::InstanceLayout::make(path, m_instance);
}

std::string NodeDatabases::folderOfName(const std::string& name, const std::string& path) const {
    std::optional<kvt::inst::InstanceLayout> there = layoutOn(path);
    kvt::inst::DirEntry local;
    if (!there || kvt::inst::findEntry(there->localDatabaseDirectory(m_node) + "/databases.dir",
                                       kvt::inst::DirectoryKind::LocalDatabase, name, local) != 0 ||
        local.get("dbType") != kPageStoreType)
        return {};
    // An internal name that is not of the DB form gives 0 and so an empty folder.
    const int number = numberOf(local.get("internalName"));
    return number ? there->databaseFolder(m_node, number) : std::string();
}

// The caller holds m_mutex. The connection count is left alone here; connect raises it only after
// success, so a refused open needs no undoing.
int32_t NodeDatabases::open(const std::string& folder, const std::string& alias, Open*& open) {
    std::unique_ptr<Open>& slot = m_open[folder];
    if (!slot) {
        auto made = std::make_unique<Open>();
        if (const int rc = kvtDatabaseOpen(folder.c_str(), alias.c_str(), nullptr, &made->db)) {
            // The lookup above has already inserted an empty slot. It must go, because the other
            // methods dereference the entries they find without a null check.
            m_open.erase(folder);
            sqlt_logerr_str(kComponent, kDatabasesFunction, 1, ("Database " + alias + " cannot be opened").c_str(),
                            &rc, sizeof rc, SQLT_LEVEL_ERROR);
            return sqlcodeOfReason(rc);
        }
        // A node of a database over several nodes applies the DDL it
        // missed before it serves the database; a catalog node that cannot
        // be reached leaves that to the next open (the node serves what it has).
        if (const int rc = kvtCatalogCatchUp(&made->db))
            sqlt_logerr_str(kComponent, kDatabasesFunction, 3,
                            ("Database " + alias + " opened without the catalog node's latest DDL").c_str(), &rc,
                            sizeof rc, SQLT_LEVEL_WARNING);
        // Only the pointer moves; the control block keeps its heap address, which connect hands
        // out and disconnect later searches for.
        slot = std::move(made);
    }
    // A database a failed undo marked bad is refused until a restart succeeds.
    if (kvtLogDatabaseBad(slot->db.dm)) {
        // A block opened just now has no connections and is closed at once. One that still has
        // connections stays open for them while newcomers are refused.
        closeWhenUnused(folder);
        return kSqlDatabaseDamaged;
    }
    open = slot.get();
    return 0;
}

// Expects m_mutex to be held and accepts a folder that is not open, so callers need not check
// first.
void NodeDatabases::closeWhenUnused(const std::string& folder) {
    const auto it = m_open.find(folder);
    if (it == m_open.end() || it->second->connections > 0 || it->second->active) return;
    // A database whose close is refused (an agent still runs on it) stays
    // until the node's end.
    if (kvtDatabaseClose(&it->second->db) == 0) m_open.erase(it);
}

int32_t NodeDatabases::connect(const std::string& alias, sqle_dbcb*& db) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const std::string folder = folderOf(alias);
    if (folder.empty()) return kSqlAliasNotFound;
    Open* open = nullptr;
    if (const int32_t rc = this->open(folder, alias, open)) return rc;
    // From here the count keeps the block, and so the returned pointer, alive until the matching
    // disconnect.
    ++open->connections;
    db = &open->db;
    return 0;
}

void NodeDatabases::disconnect(sqle_dbcb* db) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const std::string folder = folderOf(db);
    // A pointer that belongs to no open block is ignored, so no count changes.
    if (folder.empty()) return;
    --m_open[folder]->connections;
    closeWhenUnused(folder);
}

// Compares addresses only and never reads through db. The mutex is recursive, which lets
// disconnect call this while holding it.
std::string NodeDatabases::folderOf(const sqle_dbcb* db) const {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    for (const auto& [folder, open] : m_open)
        if (&open->db == db) return folder;
    return {};
}

int32_t NodeDatabases::activate(const std::string& alias) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const std::string folder = folderOf(alias);
    if (folder.empty()) return kSqlAliasNotFound;
    Open* open = nullptr;
    if (const int32_t rc = this->open(folder, alias, open)) return rc;
    // A flag and not a count: one deactivation undoes any number of activations.
    open->active = true;
    return 0;
}

int32_t NodeDatabases::deactivate(const std::string& alias) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const std::string folder = folderOf(alias);
    if (folder.empty()) return kSqlAliasNotFound;
    // The flag has to fall before closeWhenUnused, which leaves active databases open. A database
    // that is not open also counts as deactivated.
    if (const auto it = m_open.find(folder); it != m_open.end()) it->second->active = false;
    closeWhenUnused(folder);
    return 0;
}

int32_t NodeDatabases::restart(const std::string& alias) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const std::string folder = folderOf(alias);
    if (folder.empty()) return kSqlAliasNotFound;
    if (m_open.count(folder)) return 0;
    Open* open = nullptr;
    const int32_t rc = this->open(folder, alias, open);
    // After a successful open the block has no connections and is not active, so it closes again;
    // after a failed one there is nothing left to close.
    closeWhenUnused(folder);
    return rc;
}

// Picks the number and leaves the rest to createNumbered. The local directory entry is not written
// here; that is addLocalEntry's part.
int32_t NodeDatabases::create(const std::string& path, const std::string& codeSet, const std::string& territory,
                              const std::string& owner, int& number) {
    std::optional<kvt::inst::InstanceLayout> there = layoutOn(path);
    if (!there || !isWritableFolder(path.empty() ? there->root() : path)) return kSqlBadDatabasePath;
    if (int32_t rc = kvt::inst::nextDatabaseNumber(*there, m_node, number)) return sqlcodeOfReason(rc);
    return createNumbered(path, codeSet, territory, owner, number);
}

int32_t NodeDatabases::createNumbered(const std::string& path, const std::string& codeSet,
                                      const std::string& territory, const std::string& owner, int number) {
    std::optional<kvt::inst::InstanceLayout> there = layoutOn(path);
    if (!there || !isWritableFolder(path.empty() ? there->root() : path)) return kSqlBadDatabasePath;
    // Returns before the cleanup below: when the folder exists already, it may hold another
    // database and must not be removed.
    if (int32_t rc = kvt::inst::createDatabaseFolder(*there, m_node, number)) return sqlcodeOfReason(rc);
    int32_t rc = kvt::inst::updateConfig(there->dbCfg(m_node, number), kvt::inst::ConfigScope::Database,
                                         [&](kvt::inst::ConfigBlock& block) {
                                             // The first failing set decides the result, and the
                                             // catalog is then not attempted.
                                             const int32_t set = block.set("CODESET", codeSet, true);
                                             return set ? set : block.set("TERRITORY", territory, true);
                                         });
    if (rc == 0) rc = kvtCatalogCreateDatabase(there->databaseFolder(m_node, number).c_str(), owner.c_str());
    if (rc == 0) return 0;
    // Nothing of a half-made database stays: its folder holds all of it.
    sqlt_logerr_str(kComponent, kDatabasesFunction, 2, "A new database cannot be made", &rc, sizeof rc,
                    SQLT_LEVEL_ERROR);
    // The result of the removal is dropped, so the caller learns the error that stopped the
    // creation.
    kvt::inst::removeDatabaseFolder(*there, m_node, number);
    return sqlcodeOfReason(rc);
}

int32_t NodeDatabases::addLocalEntry(const std::string& name, const std::string& path, int number) {
    std::optional<kvt::inst::InstanceLayout> there = layoutOn(path);
    if (!there) return kSqlBadDatabasePath;
    char internal[16];
    // Five padded digits give the seven characters numberOf insists on: 12 becomes "DB00012".
    std::snprintf(internal, sizeof internal, "DB%05d", number);
    const kvt::inst::DirEntry local{{"alias", name},
                                    {"database", name},
                                    {"internalName", internal},
                                    {"type", std::string(1, SQLE_INDIRECT)},
                                    {"dbType", kPageStoreType},
                                    {"catalogNode", std::to_string(kvtPartCatalogNode())},
                                    {"nodeNumber", std::to_string(m_node)}};
    std::error_code made;
    // A folder that exists already is no error, and the error code is not looked at; the result
    // comes from addEntry.
    std::filesystem::create_directories(there->localDatabaseDirectory(m_node), made);
    return sqlcodeOfReason(kvt::inst::addEntry(there->localDatabaseDirectoryFile(m_node),
                                               kvt::inst::DirectoryKind::LocalDatabase, local));
}

// Closes first, then removes the entry, then the folder. A database in use is therefore left
// untouched, and a removal that fails halfway can be repeated, since a missing entry or folder
// does not stop the drop.
int32_t NodeDatabases::dropNumbered(const std::string& name, const std::string& path, int number, bool entry) {
    std::optional<kvt::inst::InstanceLayout> there = layoutOn(path);
    if (!there) return kSqlBadDatabasePath;
    const std::string folder = there->databaseFolder(m_node, number);
    if (!closeForDrop(folder)) return SQLE_RC_DATABASE_IN_USE;
    if (entry)
        (void)kvt::inst::removeEntry(there->localDatabaseDirectoryFile(m_node), kvt::inst::DirectoryKind::LocalDatabase,
                                 name);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return 0;  // gone already: a drop that is done again
    return sqlcodeOfReason(kvt::inst::removeDatabaseFolder(*there, m_node, number));
}

// Does not count as a connection: the pointer holds only as long as something else keeps the
// database open.
sqle_dbcb* NodeDatabases::openAt(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const auto it = m_open.find(folder);
    return it == m_open.end() ? nullptr : &it->second->db;
}

bool NodeDatabases::closeForDrop(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> hold(m_mutex);
    const auto it = m_open.find(folder);
    if (it == m_open.end()) return true;
    // Unlike closeWhenUnused this ignores the activation. The block is erased only after its close
    // succeeded, so a refused close leaves it usable.
    if (it->second->connections > 0 || kvtDatabaseClose(&it->second->db) != 0) return false;
    m_open.erase(it);
    return true;
}

}  // namespace kvtinstd
