// The OLAP program group: the eight programs that load data into an OLAP
// server's database, update its outline or run its calculations, all of
// program type 2. A stored definition is found by its program name and
// refreshed in place; the data types and names of its parameters, and of
// those of the step program instances made from it, are corrected by
// order number ("essdata4" excepted).
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// Writes the eight programs in order. A program not found is created with
// site and group (by the rules of createProgFuncs); a definition of the
// display name stored under another program name leaves it uncreated and
// counts as success. A program found gets the current texts, bean class,
// maker-defined flag 1 and program name (written also when nothing
// differs); then each parameter of the definition and of each instance
// gets, where they differ, the data types and then the names of the
// program's rules, and is written at once after each change. No parameter
// is added or removed. The type of number 2 must be stored (else 3142 and
// nothing is written). Code 0, or the first failure unchanged. Neither
// commits nor rolls back.
ZQRC createEssBaseZQPS(AgentSite* site, UDPGrouping* group);
