// The Quillmarsh program group: the load ("qxtmuload", bean class
// "QXLoad") and the SQL export ("qxsqlexpt", bean class "QXExport") of the
// Quillmarsh database, both of program type 2. The group is only created
// into: a stored definition of either is left exactly as it is.
#pragma once

#include "AgentSite.h"
#include "UDPGrouping.h"
#include "ZQRC.h"

// Creates the two programs in that order with site and group (by the rules
// of createProgFuncs); a definition of the display name that is stored
// already counts as written. The type of number 2 must be stored (else 3142
// and nothing is written). Code 0, or the first failure unchanged. Neither
// commits nor rolls back.
ZQRC createQuillmoorZQPS(AgentSite* site, UDPGrouping* group);
