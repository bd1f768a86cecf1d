// The conditions on prefix.MAP that the map listings and the map upkeep
// share, so that a removal deletes exactly the maps the listing shows.
#pragma once

#include "ZQSTRING.h"

namespace mapsql {

// The Attribute and Literal maps of a step that read a table: by an input
// column of the table while the table is a source of the step, or, as maps
// of the step, by naming the table in their expression (matched literally
// and case-sensitively). Parameters: the step's name, the table's id, the
// step's id, the table's id, the step's id, the table's name.
ZQSTRING readsTable();

}  // namespace mapsql
