// What the creators of the catalogue's program groups share when a built-in
// definition is stored already: its refresh from the current values, the
// success of a creation refused as a duplicate display name, and the group
// that a stored definition joins.
#pragma once

#include <cstdint>
#include <optional>

#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "ZQRC.h"
#include "programdefinition.h"

namespace qmd {

// The program type (by number) of the group creators' programs.
inline constexpr std::int32_t kGroupProgramType = 2;

// Sets the definition's name, description, bean class name, maker-defined
// flag 1 and program name from values and writes it, also when nothing
// differs. The setters' codes are not examined: a text over its limit
// leaves that field as loaded. Code of the update (3119 when the row
// changed since it was loaded).
ZQRC rewriteDefinition(ProgFunc& stored, const BuiltinDefinition& values);

// A creation refused because a definition of the display name is stored
// (secondary code -803) counts as success; any other result is kept.
ZQRC successWhenStored(const ZQRC& created);

// Links the definition to group when it belongs to no group or, when
// keptType is given, to a group of another type. Code 0, or the failure to
// read or link the group (3106 for a group not stored).
ZQRC joinGroup(ProgFunc& stored, UDPGrouping* group, std::optional<gType> keptType = {});

}  // namespace qmd
