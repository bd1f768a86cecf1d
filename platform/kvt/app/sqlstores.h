// The SQL store of a database: made when the database is created, removed
// when it is dropped. SQLite: the database's folder holds main.db (the
// unqualified names) and a <SCHEMA>.db per schema. PostgreSQL: a database
// kvt_<instance>_<name> of the store user, made and dropped on a
// maintenance connection of that user.
#pragma once

#include "storedatabases.h"

namespace kvt::app {

Outcome createStore(const inst::InstanceLayout& current, const LocalDatabase& database,
                    const StoreSettings& settings);
// Removes the store; a store that is gone already is no failure. Open
// connections to a PostgreSQL store are ended, as a forced drop does.
Outcome dropStore(const inst::InstanceLayout& current, const LocalDatabase& database, const StoreSettings& settings);

}  // namespace kvt::app
