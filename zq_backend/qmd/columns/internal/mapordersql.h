// The pieces of the control-database conditions that follow a step's
// column maps, shared by the map-order and type-information listings of
// Attribute. rel is the qualified RELATIONSHIP table; the map is mapTab.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

namespace maporder {

// The qualified RELATIONSHIP table, through the dialect.
ZQRC relationshipTable(ZQSTRING& rel);
// " mapTab.rztid in (... the maps of the step (parameter 1)": open, so that
// a caller can restrict them further before closing it with ")".
ZQSTRING mapsOfStep(const ZQSTRING& rel);
// "  and iattr.rztid in (... the input columns of the 'Attribute' maps)".
ZQSTRING inputColumns(const ZQSTRING& rel);
// "  and oattr.rztid in (... the output columns of the maps)".
ZQSTRING outputColumns(const ZQSTRING& rel);

}  // namespace maporder
