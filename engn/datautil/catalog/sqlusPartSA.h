// The argument blocks of the partitioned load's sub-agents, as far as the
// request descriptor fills them, and the partitioned load's calls they
// need.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"

class LdReqDesc;
class sqluTableInfo;
class sqluLoadParms;
class sqluModifierSection;
class sqluCrossSection;
class sqluCodePageSection;
class sqluMediaSection;
class sqluMppLoadInput;
class sqluNodeArray;
struct sqle_agent_privatecb;

#define SQLUS_PART_MAP_ENTRIES 4096
// The partitioning flags of the file types and the modifier switches.
#define SQLUS_PART_DELIMITED 2
#define SQLUS_PART_POSITIONAL 1
#define SQLUS_PART_CURSOR 460
#define SQLUS_PART_LOBSINFILE 0x4
#define SQLUS_PART_RECLEN 0x8
#define SQLUS_PART_USEDEFAULTS 0x10
#define SQLUS_PART_ANYORDER 0x20

// The partitioning sub-agent's block.
struct sqlusPartSAArgs {
    SQLO_MEM_POOL pool;
    uint32_t partitioningFlags;
    void* callerSection;
    void* coordinatorSection;
    sqluMppLoadInput* mppInput;
    sqluCrossSection* cross;
    sqluTableInfo* tableInfo;
    sqluLoadParms* loadParms;
    sqluModifierSection* modifiers;
    sqluCodePageSection* codePages;
    int16_t node;
    uint16_t rangeLow, rangeHigh;
    int32_t statementWord;
    void* cache;
    int32_t numPartKeyColumns;
    int16_t map[SQLUS_PART_MAP_ENTRIES];
};

// The load sub-agent's block.
struct sqlusLoadSAArgs {
    sqluModifierSection* modifiers;
    sqluNodeArray* nodes;
    sqluMediaSection* media;
    void* coordinatorSection;
    sqluMppLoadInput* mppInput;
    char tempPath[256];
    int32_t loadWord;
};

// The partitioning map into the block's map part: the catalog's, or the
// named map file's (then also over the catalog's): 0, -2705 or -2729 with
// the request's sqlca set.
int sqlusReadPartMapFile(int16_t* map, const void* mapFileArgument, LdReqDesc* desc);
// The partition cache array of the partitioning sub-agent (`*cache`, a
// pointer array of its entries; sqluInitializePartCacheArray under its
// other name): 0 or the first failure.
int sqlusPartSAGetDefaults(struct sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, void** cache, sqluTableInfo* info,
                           uint32_t flags, int32_t codePageSwitch, sqluLoadParms* parms, struct sqlca* ca);
