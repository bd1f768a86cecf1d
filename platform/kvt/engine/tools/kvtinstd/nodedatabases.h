// The databases a node has open for its connections: a page-store
// database of the instance's directory is opened by its first CONNECT and
// closed after its last DISCONNECT.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sqleagent.h"

namespace kvtinstd {

inline constexpr int32_t kSqlAliasNotFound = -1013;
inline constexpr int32_t kSqlDatabaseDamaged = -1034;

class NodeDatabases {
public:
    NodeDatabases(std::string instance, int node) : m_instance(std::move(instance)), m_node(node) {}
    ~NodeDatabases();

    // The open database of `alias` (opened now when it is the first
    // connection), counted: 0, or the SQL code of the refusal.
    int32_t connect(const std::string& alias, sqle_dbcb*& db);
    // One connection less; the last closes the database.
    void disconnect(sqle_dbcb* db);

    // The folder of a page-store database that `alias` names in the
    // instance's directory; empty when it names none.
    std::string folderOf(const std::string& alias) const;

private:
    struct Open {
        sqle_dbcb db{};
        int connections = 0;
    };
    const std::string m_instance;
    const int m_node;
    std::map<std::string, std::unique_ptr<Open>> m_open;  // by folder
};

}  // namespace kvtinstd
