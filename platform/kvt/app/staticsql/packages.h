// A module's package as the database's catalog holds it: the row of
// SYSCAT.PACKAGES (its consistency token) and the section texts of
// SYSCAT.STATEMENTS (pieces joined in SEQNO order), read through the CLI on
// the statement's own connection.
#pragma once

#include <sql.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "modulerecord.h"
#include "outcome.h"

namespace kvt::app::staticsql {

struct BoundPackage {
    std::string token;                      // UNIQUE_ID, blanks cut
    std::map<uint16_t, std::string> texts;  // by section; a dynamic section has none
};

// The package of the module; nothing in `package` when it is not bound.
Outcome readPackage(SQLHDBC dbc, const ModuleId& module, std::optional<BoundPackage>& package);

}  // namespace kvt::app::staticsql
