/*
 * Creates the three tables before their indexes, which need them, and the allocator last; nothing
 * created before a failure is undone here, so that is the caller's decision.
 */
#include "basetables.h"

#include "controlddl.h"
#include "controlindexes.h"
#include "objectids.h"

ZQRC createBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQRC rc = createRelationshipTable(connection, prefix);
    if (rc == 0) rc = createRZTSTRINGSTable(connection, prefix, "RZTSTRINGS");
    if (rc == 0) rc = createBINARYDATATable(connection, prefix, "BINARYDATA");
    if (rc == 0) rc = createPersistenceIndexes(connection, prefix);
    if (rc == 0) rc = createObjectIdAllocator(connection, prefix);
    return rc;
}
