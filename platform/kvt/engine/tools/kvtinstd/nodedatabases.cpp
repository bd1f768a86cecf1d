#include "nodedatabases.h"

#include <cstdio>
#include <optional>

#include "dirstore.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlz.h"

namespace kvtinstd {

namespace {

constexpr const char* kPageStoreType = "PAGE STORE";
constexpr uint32_t kComponent = 1, kDatabasesFunction = 11;

// The number of an internal name DB<number>; 0 when it is not one.
int numberOf(const std::string& internalName) {
    int number = 0;
    char end = 0;
    if (internalName.size() != 7 || std::sscanf(internalName.c_str(), "DB%5d%c", &number, &end) != 1) return 0;
    return number >= 1 && number <= kvt::inst::kMaxDatabase ? number : 0;
}

}  // namespace

NodeDatabases::~NodeDatabases() {
    for (auto& [folder, open] : m_open) kvtDatabaseClose(&open->db);
}

std::string NodeDatabases::folderOf(const std::string& alias) const {
    std::optional<kvt::inst::InstanceLayout> current;
    kvt::inst::DirEntry entry;
    if (kvt::inst::InstanceLayout::named(m_instance, current) != 0 || !current ||
        kvt::inst::findEntry(current->databaseDirectory(), kvt::inst::DirectoryKind::Database, alias, entry) != 0 ||
        entry.get("type") != std::string(1, SQLE_INDIRECT))
        return {};
    // The local directory on the entry's path (none: the instance root).
    const std::string path = entry.get("path").empty() ? current->root() : entry.get("path");
    std::optional<kvt::inst::InstanceLayout> there = kvt::inst::InstanceLayout::make(path, m_instance);
    kvt::inst::DirEntry local;
    if (!there || kvt::inst::findEntry(there->localDatabaseDirectory(m_node) + "/databases.dir",
                                       kvt::inst::DirectoryKind::LocalDatabase, entry.get("database"), local) != 0 ||
        local.get("dbType") != kPageStoreType)
        return {};
    const int number = numberOf(local.get("internalName"));
    return number ? there->databaseFolder(m_node, number) : std::string();
}

int32_t NodeDatabases::connect(const std::string& alias, sqle_dbcb*& db) {
    const std::string folder = folderOf(alias);
    if (folder.empty()) return kSqlAliasNotFound;
    std::unique_ptr<Open>& open = m_open[folder];
    if (!open) {
        auto made = std::make_unique<Open>();
        if (const int rc = kvtDatabaseOpen(folder.c_str(), alias.c_str(), nullptr, &made->db)) {
            m_open.erase(folder);
            sqlt_logerr_str(kComponent, kDatabasesFunction, 1, ("Database " + alias + " cannot be opened").c_str(),
                            &rc, sizeof rc, SQLT_LEVEL_ERROR);
            sqlca ca{};
            sqlzRcToSqlca(rc, &ca);
            return ca.sqlcode < 0 ? ca.sqlcode : SQLZ_GENERIC_SQLCODE;
        }
        open = std::move(made);
    }
    // A database a failed undo marked bad is refused until a restart succeeds.
    if (kvtLogDatabaseBad(open->db.dm)) {
        if (open->connections == 0) {
            kvtDatabaseClose(&open->db);
            m_open.erase(folder);
        }
        return kSqlDatabaseDamaged;
    }
    ++open->connections;
    db = &open->db;
    return 0;
}

void NodeDatabases::disconnect(sqle_dbcb* db) {
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (&it->second->db != db) continue;
        // A database whose close is refused (an agent still runs on it) stays
        // until the node's end.
        if (--it->second->connections == 0 && kvtDatabaseClose(db) == 0) m_open.erase(it);
        return;
    }
}

}  // namespace kvtinstd
