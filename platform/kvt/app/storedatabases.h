// The databases of the instance as its directories record them: an alias
// of the system database directory leads to the database's entry in the
// local database directory on its path, and that entry to its folder
// (internal name DB<number>) and its SQL store (type "SQL STORE <store>").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "directories.h"
#include "storesettings.h"

namespace kvt::app {

struct LocalDatabase {
    std::string name;             // the database's name
    std::string path;             // the root it was created on
    inst::InstanceLayout layout;  // the instance's tree on that root
    int number = 0;               // its folder's number on node 0
    std::optional<StoreKind> store;

    std::string folder() const { return layout.databaseFolder(0, number); }
    std::string dbCfg() const { return layout.dbCfg(0, number); }
};

// The internal name and the type that a store database's local entry holds.
std::string internalNameOf(int number);
std::string storeTypeOf(StoreKind kind);

// The PostgreSQL database of a store database: kvt_<instance>_<name>.
std::string postgresDatabaseOf(const inst::InstanceLayout& current, const std::string& name);

// The database that `alias` names: an entry of type '0', or of type '1'
// whose node is none or a LOCAL node of this instance. SQLE_RC_ALIAS_NOT_FOUND
// for an alias that names none.
Outcome findLocalDatabase(const inst::InstanceLayout& current, const std::string& alias,
                          std::optional<LocalDatabase>& database);
// The same for a system directory entry at hand.
Outcome localDatabaseOf(const inst::InstanceLayout& current, const inst::DirEntry& entry,
                        std::optional<LocalDatabase>& database);

// The aliases of the system directory that name the database.
std::vector<std::string> aliasesOf(const inst::InstanceLayout& current, const LocalDatabase& database);

}  // namespace kvt::app
