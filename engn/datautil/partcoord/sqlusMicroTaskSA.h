// The micro task: one small task run on another node (the catalog node
// above all) and answered at once: holding and giving back the catalog-row
// lock of the table being loaded. `sqlusRunMicroTask` is the requester's
// side; `sqlusMicroTaskSA` ("kvtlmctk", request 0x80000039 sub-request 12)
// runs the task there.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"
#include "sqlr.h"
#include "sqluCSection.h"
#include "sqlusSubAgent.h"

struct sqle_agent_privatecb;
struct sqlusSubAgentKind;

#define SQLUS_SUB_MICRO_TASK 12
#define SQLUS_MICRO_TASK_NONE 0
#define SQLUS_MICRO_TASK_HOLD 1
#define SQLUS_MICRO_TASK_UNHOLD 2

// The task's request: its type and a 16-byte lock argument.
class sqlusMicroTaskReq final : public sqluCSection {
public:
    // The section set up for `pool`, zeroed: 0 or a code.
    int construct(SQLO_MEM_POOL pool);
    // The section again, zeroed (a received one read afresh): 0 or a code.
    int unpack();
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int32_t taskType = 0;
    SQLP_LOCKNAME lock{};
};
static_assert(sizeof(SQLP_LOCKNAME) == 16, "the lock argument is 16 bytes");

// The task's reply: the lock state the task left (0: none).
class sqlusMicroTaskReply final : public sqluCSection {
public:
    int construct(SQLO_MEM_POOL pool);
    int unpack();
    void iResetMembers() override { lockState = 0; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &lockState); }
    int32_t lockState = 0;
};

class sqlusMicroTaskSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;
    sqlusMicroTaskReq request;
    sqlusMicroTaskReply reply;
};

// The kind's factory in the router's kind table.
int sqlusMicroTaskSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                            sqlusSubAgent** subAgent);

// Runs the task of `request` on `node` and receives `reply`; the reply's
// sqlca replaces `target` when more severe. 0 or the first failing code.
int sqlusRunMicroTask(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqlusMicroTaskReq* request,
                      sqlusMicroTaskReply* reply, uint16_t node, struct sqlca* target);
