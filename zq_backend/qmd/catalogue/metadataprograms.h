// The metadata program group: the program that publishes warehouse
// definitions to the Wyncombe metadata catalogue and the three that
// synchronise metadata (OLAP outlines "BXWNXOLN", static "BXWNXZQU",
// dynamic "BXWNXZQD"), all of program type 2. The publishing program is
// only ever created; a stored synchronisation program is refreshed and
// its parameters, and those of the step program instances made from it,
// are brought to the current layout.
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// Writes the publishing program, then "BXWNXOLN", "BXWNXZQU" and
// "BXWNXZQD". A program not found is created with site and group (by the
// rules of createProgFuncs); a definition of the display name that is
// stored already counts as written. A synchronisation program found by its
// program name ("BXWNXOLN" by its former one, "BXWNXOLU") gets the current
// texts, bean class, maker-defined flag 1 and program name (written also
// when nothing differs), joins group when it has none, and its parameters
// and its instances' get the current names and PASSWORD data types where
// they differ. Then the definition of the display name and each of its
// instances get the program's added parameters whose order numbers they
// lack. A definition found under "BXWNXOLU" whose parameter 3 is not
// "OLAP_OUTLINES" is given the outline layout: its parameters, and those
// of each instance still in the earlier layout, are renumbered
// (3..9 to 4, 5, 6, 8, 9, 10, 11) and "OLAP_OUTLINES" (3) and "WYK_SCHEMA"
// (7) are added. The type of number 2 must be stored (else 3142 and
// nothing is written). Code 0, or the first failure unchanged. Neither
// commits nor rolls back.
ZQRC createMetaGroupZQPS(AgentSite* site, UDPGrouping* group);
