// The load catalog step and what it runs: the constraint handling, the
// checks of the load's options against its table, the choice of load and
// partitioning nodes, and the node masks and errors it publishes to the
// agent's catalog work area. Diagnostics from `sqluCatalog`.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluint.h"

class LdReqDesc;
class sqluTableInfo;
class sqluMppLoadInput;
class sqluModifierSection;
class sqluLoadParms;
class sqluNodeArray;
struct sqle_agent_privatecb;
struct sqluLoadContext;
struct SQLU_AREA_SECTION;

#define SQLU_CATALOG_SOURCE "sqluCatalog"
// The operation code of a load (request word A).
#define SQLU_OPERATION_LOAD 5

// The engine's load context as the catalog step reads and writes it.
#define SQLU_CONTEXT_FROM_COORDINATOR 0x4  // the catalog information arrives from the coordinator
struct sqluCatalogContext {
    uint8_t targetNodes[125];  // the target-node mask
    int32_t engineTable;       // the engine named the table by its ids
    int32_t poolId, objectId;
    uint32_t flags;            // SQLU_CONTEXT_*
    int32_t retry;             // the retry word
    int32_t loadWord;
};

// The catalog sub-agent of a partitioned load (the coordinator's driver):
// 0 or a code; it fills the catalog information, its node lists and its
// failed-node status. A test may stand in for it.
typedef int (*sqluCatalogSubAgent)(int32_t firstAttempt, sqluTableInfo* info, void* context);
int sqlusCoordCatalogSA(int32_t firstAttempt, sqluTableInfo* info, void* context);

// The step: 0 or the first failing code; the sqlca carries the SQLCODE.
int sqluCatalog(sqle_agent_privatecb* agent, LdReqDesc* request, sqluCatalogContext* context,
                sqluCatalogSubAgent subAgent, void* subAgentContext, sqluTableInfo* info,
                struct sqlca* constraintCa, struct sqlca* ca);

// The table into check-pending state when the load must: 0, -3340 or the
// engine's code; `*turnedOff` 1 when it did.
int sqluTurnOffConstraints(sqle_agent_privatecb* agent, const char* table, const sqluTableInfo* info,
                           const sqluLoadParms* parms, int32_t operation, char action, int32_t* turnedOff,
                           struct sqlca* constraintCa, struct sqlca* ca);
// The roles of the load's partitions (this node's, the partitioning and
// the loading lists, the table's name) as the partition work area takes
// them; the lists live in `lists`.
struct sqluPartitionRoleLists {
    int16_t partitioning[SQLU_AREA_PARTITIONS];
    int16_t loads[SQLU_AREA_PARTITIONS];
};
SQLU_PARTITION_ROLES sqluPartitionRolesOf(const LdReqDesc* request, const sqluTableInfo* info,
                                          sqluPartitionRoleLists* lists);
int sqluPublishNodeMasks(sqle_agent_privatecb* agent, LdReqDesc* request, sqluTableInfo* info,
                         sqluCatalogContext* context);
int sqluPublishCatalogResult(sqle_agent_privatecb* agent, LdReqDesc* request, sqluTableInfo* info,
                             const sqluMppLoadInput* input, sqluCatalogContext* context, struct sqlca* ca);
void sqluCopyNodeErrors(SQLU_AREA_SECTION* region, const sqluNodeArray* list);

// The next unit of work of the agent's application, recorded in the agent
// (its flag 0x4 cleared); a number that wraps to 0 ends the engine.
void sqluNextUnitOfWork(sqle_agent_privatecb* agent);

// The option checks: 0 or the SQLCODE of the first rule that fails.
int sqluCheckLoadOptions(sqluTableInfo* info, LdReqDesc* request, struct sqlca* ca);
int sqluCheckGenIdentModifiers(const sqluTableInfo* info, const sqluModifierSection* modifiers,
                               const LdReqDesc* request, struct sqlca* ca);
int sqluCheckGenColIndexes(const sqluTableInfo* info, const sqluModifierSection* modifiers, struct sqlca* ca);
int sqluCheckPartitionedLoad(LdReqDesc* request, struct sqlca* ca);
int sqluCheckPartitionedMode(const sqluTableInfo* info, const LdReqDesc* request, struct sqlca* ca);
// The dimension columns of the table's packed descriptor: their count (0
// for none), or -901 with the probe when the descriptor's list does not
// lie within it; `columns` (may be null) gets at most `room` of them.
int32_t sqluTableDimensions(const sqluTableInfo* info, int32_t* columns, int32_t room, const char* probe,
                            struct sqlca* ca);

// The node selection of a partitioned load (probe "SQLUSVNL").
int sqluSetOutputNodes(int32_t create, sqluTableInfo* info, sqluMppLoadInput* input, struct sqlca* ca);
int sqluSetPartitioningNodes(sqle_agent_privatecb* agent, const sqluLoadParms* parms, sqluTableInfo* info,
                             sqluMppLoadInput* input, const sqluModifierSection* modifiers, int16_t homeNode,
                             struct sqlca* ca);
