// The database utility program group: the six programs that run the
// database's own utilities from a warehouse step (load replace, load
// insert, the load from source tables "zqpldpr", export, statistics,
// reorganisation), all of program type 2. A stored definition is found by
// its program name or by the name an earlier release gave it ("zqldpr",
// or the name with ".exe"), and refreshed in place; two parameters are
// repaired on the definitions and on the step program instances made from
// them.
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// Writes the six programs in order. A program found under its program name
// gets the current texts, bean class "" and maker-defined flag 1 (written
// also when nothing differs), then its repairs: "zqpldpr" the name and
// description of parameter 10, "zqpexpt1" the empty default of parameter 5
// and, on its instances, a stored "&STMT" in parameter 5 replaced by the
// quoted SELECT statement of the instance's step. Found under its earlier
// name it also gets the current program name; only "zqpexpt1" is then
// repaired. A program not found is created with site and group (by the
// rules of createProgFuncs); a definition of the display name stored under
// another program name leaves it uncreated and counts as success. The
// type of number 2 must be stored (else 3142 and nothing is read or
// written). Code 0, or the first failure unchanged. Neither commits nor
// rolls back.
ZQRC createKVTProgGroupZQPS(AgentSite* site, UDPGrouping* group);
