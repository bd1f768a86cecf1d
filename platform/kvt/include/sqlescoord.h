// Subagents of an agent (libkvteng.so): the engine threads that a backup's
// buffer manipulators run on. sqleInitScoordCB prepares the coordinator of
// an agent's subagents with the entry they run; AsyncGetScoords starts
// `count` EDUs for request SQLE_SCOORD_REQUEST_BACKUP, each made a database
// agent of the agent's database and application (kvtAgentCreate), running
// the entry with its own agent block and the caller's context, its agent
// ended when the entry returns; Cleanup waits until every one has ended.
// Every call answers 0 or a code: SQLO_CALL_FAILED for a request of
// another kind, a coordinator whose subagents still run when it is ended,
// or an agent without a database; a subagent whose agent cannot be made
// does not run the entry, and Cleanup answers the first such code.
#pragma once

#include <stdint.h>

#include "kvtnumbers.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

typedef void (*SQLE_SUBAGENT_ENTRY)(struct sqle_agent_privatecb* subagent, uint32_t index, void* context);
typedef struct SQLE_SCOORD_CB SQLE_SCOORD_CB;

int sqleInitScoordCB(struct sqle_agent_privatecb* agent, SQLE_SUBAGENT_ENTRY entry, void* context,
                     SQLE_SCOORD_CB** coordinator);
int sqleAsyncGetScoords(SQLE_SCOORD_CB* coordinator, uint32_t count, uint32_t request);
int sqleScoordCleanup(SQLE_SCOORD_CB* coordinator);
int sqleTermScoordCB(SQLE_SCOORD_CB* coordinator);

// A utility's exclusive use of its database (engine/subagent/exclusive.cpp):
// mode SQLE_EXCLUSIVE_DATABASE answers 0 when no agent of another
// application is connected to the agent's database, else -1035 (the
// database is in use); another mode SQLO_CALL_FAILED.
int sqleUpgradeToExclusiveMode(struct sqle_agent_privatecb* agent, uint32_t mode);
// Compares two release levels (0x01010106 and the like): negative, 0 or
// positive as the first is older, the same or newer.
int sqleCompareIrelno(uint32_t first, uint32_t second);

#ifdef __cplusplus
}  // extern "C"

// The coordinator as its callers name it.
class sqeScoordCB {
public:
    explicit sqeScoordCB(SQLE_SCOORD_CB* cb) : cb_(cb) {}
    int AsyncGetScoords(uint32_t count, uint32_t request) { return sqleAsyncGetScoords(cb_, count, request); }
    int Cleanup() { return sqleScoordCleanup(cb_); }
    SQLE_SCOORD_CB* handle() const { return cb_; }

private:
    SQLE_SCOORD_CB* cb_;
};
#endif
