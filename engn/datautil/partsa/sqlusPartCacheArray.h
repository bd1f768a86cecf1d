// The partition cache array of a partitioned load: one entry per column the
// partitioning sub-agent reads, the partitioning key's columns first, in key
// order, then the columns the key's generated columns read that are not key
// columns themselves. Built on the coordinator's side from the catalog
// information and sent to the sub-agents with their request.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"

class sqlusPartCacheEntry;
class sqluTableInfo;
class sqluLoadParms;
struct sqle_agent_privatecb;

// Replaces `*array` (a pointer array of entries made from `pool`; an
// earlier array is ended and freed) by one entry per column read, each set
// up for the input kind of `fileTypeFlags` (bit 0x1 positional, 0x2
// delimited, 0x40 cursor) with its input position from the key records and
// the load's column locations; the count goes to the table description's
// numPartColumnsTotal. 0 or the first failure (sqlca set): -3011 "sqlogblk
// failed." for memory.
int sqluInitializePartCacheArray(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqlusPartCacheEntry*** array,
                                 sqluTableInfo* info, uint32_t fileTypeFlags, int32_t textConversion,
                                 const sqluLoadParms* parms, struct sqlca* ca);
// Ends and frees an array the routine above built (`count` entries).
void sqluFreePartCacheArray(sqlusPartCacheEntry** array, int32_t count);
