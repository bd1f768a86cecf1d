// A page-store database over the nodes of a partitioned instance: the
// catalog node makes its folder DB<n> first (NodeDatabases::create), then
// asks every other node through the transport to make NODE<m>/DB<n> with
// the same number, its catalog and its local directory entry. A node that
// cannot be reached (-1229) or refuses undoes the create on every node that
// made it, so that nothing is left behind. A drop goes to every node the
// same way.
#pragma once

#include <cstdint>
#include <string>

#include "nodedatabases.h"

namespace kvtinstd {

struct DatabaseOnNodes {
    int number = 0;
    std::string name;
    std::string path;  // empty: the instance root
    std::string codeSet;
    std::string territory;
    std::string owner;
};

// On the catalog node, once its own folder is made: 0, or the SQL code of
// the first node that failed (its folders on the other nodes gone again).
int32_t createOnOtherNodes(const DatabaseOnNodes& database);
// Drops the database on every other node: 0, or the first failure's SQL
// code (a node that was reached has dropped it; a drop done again finds
// those gone and goes on).
int32_t dropOnOtherNodes(const DatabaseOnNodes& database);

// A node's side: the transport's instance requests (sqlk.h), CREATEDB and
// DROPDB of partrequests.def, on `databases`.
int instanceRequest(NodeDatabases& databases, void* transport, uint32_t code);

}  // namespace kvtinstd
