// Where a utility call goes: the database of an alias (or of the thread's
// current CLI connection) and its store. A page-store database's request
// runs in node 0; an SQL store answers for itself or refuses what only the
// page store can do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sql.h>

#include "instlayout.h"
#include "outcome.h"
#include "sqlu.h"
#include "storedatabases.h"

namespace kvt::app {

struct UtilityTarget {
    inst::InstanceLayout current;
    LocalDatabase database;
    std::string alias;  // as the directory spells it
    StoreKind store() const { return database.store.value_or(StoreKind::SQLite); }
};

// The database `alias` names: SQLE_RC_ALIAS_NOT_FOUND for none, a remote
// entry SQLE_RC_COMM_ERROR (the utilities run only where the database is).
Outcome utilityTarget(const char* alias, std::optional<UtilityTarget>& target);
// The database of the thread's current CLI connection (its data source is
// named as the alias): SQLU_RC_NO_CONNECTION without one.
Outcome connectionTarget(SQLHDBC& dbc, std::optional<UtilityTarget>& target);

// The store's refusal of a call it cannot do: SQLU_RC_STORE_REFUSES naming
// the call and the store.
Outcome storeRefusal(const char* call, StoreKind store);

// The media of a backup, a restore or a load's copy: type 'L' folders
// travel as their 220-byte entries (4 zero bytes, then the whole path,
// which the node opens without following links); other types pass their
// type and sessions for the node to judge.
Outcome mediaBytes(const sqlu_media_list* media, char& type, uint32_t& sessions,
                   std::vector<unsigned char>& bytes);
// A vendor library's media ('O'): each session's 520-byte entry travels as
// given (4 reserved bytes, the library's name in 256, the object name in
// 260), each text terminated within its field and the name not empty; the
// node loads the library by its own rules.
Outcome vendorBytes(const sqlu_media_list* media, uint32_t& sessions, std::vector<unsigned char>& bytes);

}  // namespace kvt::app
