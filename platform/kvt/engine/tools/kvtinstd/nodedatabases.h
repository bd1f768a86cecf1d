// The databases a node has open for its connections: a page-store
// database of the instance's directory is opened by its first CONNECT (or
// its activation) and closed after its last DISCONNECT, unless it was
// activated: then it stays open until its deactivation. The node also makes
// the page-store databases of the instance (CREATEDB) and lets them go for
// their drop (DROPDB).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include "instlayout.h"

#include "sqleagent.h"

namespace kvtinstd {

inline constexpr int32_t kSqlAliasNotFound = -1013;
inline constexpr int32_t kSqlDatabaseDamaged = -1034;
inline constexpr int32_t kSqlBadDatabasePath = -1051;
inline constexpr int32_t kSqlDuplicateAlias = -1005;

class NodeDatabases {
public:
    NodeDatabases(std::string instance, int node) : m_instance(std::move(instance)), m_node(node) {}
    ~NodeDatabases();

    // The open database of `alias` (opened now when it is the first
    // connection), counted: 0, or the SQL code of the refusal.
    int32_t connect(const std::string& alias, sqle_dbcb*& db);
    // One connection less; the last closes the database unless it is active.
    void disconnect(sqle_dbcb* db);

    // Opens the database of `alias` and keeps it open without connections;
    // a second activation changes nothing. 0 or the SQL code.
    int32_t activate(const std::string& alias);
    // The database closes once it has no connection (at once when it has none).
    int32_t deactivate(const std::string& alias);
    // Restart of a database that is not open (an open one was restarted by
    // its open): opened and closed again. 0 or the SQL code.
    int32_t restart(const std::string& alias);

    // Makes a page-store database under `path` (empty: the instance root):
    // its folder DB<number>, db.cfg with code set and territory, the page
    // store, table spaces and catalog; the folder goes when a step fails.
    int32_t create(const std::string& path, const std::string& codeSet, const std::string& territory,
                   const std::string& owner, int& number);
    // The same with the number the catalog node gave (a node of a
    // partitioned instance): refused when the node has that folder.
    int32_t createNumbered(const std::string& path, const std::string& codeSet, const std::string& territory,
                           const std::string& owner, int number);
    // The entry of database `name` (folder DB<number>) in the node's local
    // directory under `path`.
    int32_t addLocalEntry(const std::string& name, const std::string& path, int number);
    // Lets database `name` (DB<number>) of this node go: closed, its local
    // entry and folder removed; 0 when it is not there (SQLE_RC_DATABASE_IN_USE
    // while a connection holds it); without `entry` the local entry stays.
    int32_t dropNumbered(const std::string& name, const std::string& path, int number, bool entry = true);
    // The folder of database `name` in the local directory under `path`
    // (empty: the instance root); empty when it is no page-store database.
    std::string folderOfName(const std::string& name, const std::string& path) const;
    // The open database of a folder; null when it is not open.
    sqle_dbcb* openAt(const std::string& folder);
    // Closes the database of a folder for its drop, active or not: false
    // when an agent of it still runs (it stays open).
    bool closeForDrop(const std::string& folder);
    // The folder an open database lives in.
    std::string folderOf(const sqle_dbcb* db) const;

    // The folder of a page-store database that `alias` names in the
    // instance's directory; empty when it names none.
    std::string folderOf(const std::string& alias) const;

private:
    struct Open {
        sqle_dbcb db{};
        int connections = 0;
        bool active = false;
    };
    // The open database of a folder, opened now when it is not: 0 or the SQL code.
    int32_t open(const std::string& folder, const std::string& alias, Open*& open);
    // Closes the database of the folder when nothing keeps it open.
    void closeWhenUnused(const std::string& folder);
    std::optional<kvt::inst::InstanceLayout> layoutOn(const std::string& path) const;

    const std::string m_instance;
    const int m_node;
    // The serving thread and the transport's agents (a request naming a
    // database) share the open databases.
    mutable std::recursive_mutex m_mutex;
    std::map<std::string, std::unique_ptr<Open>> m_open;  // by folder, under m_mutex
};

}  // namespace kvtinstd
