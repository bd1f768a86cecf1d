// The part of the control database that the persistence base reads and
// writes itself: RELATIONSHIP (relation collections), RZTSTRINGS (long
// texts), BINARYDATA (binary values), the unique indexes of the first two
// (RZTSTRINGSI1, RELATIONSHIPI1, RELATIONSHIPI2) and the object-id allocator
// (objectids.h), with the definitions of the whole schema (controlddl.h,
// controlindexes.h). For tests and tools that need no more; a control
// database is set up by createTables and createIndx, and dropTables drops
// these too. Nothing commits: the caller does.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Stops at the first failure; an existing RELATIONSHIP fails with -601.
ZQRC createBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix);
