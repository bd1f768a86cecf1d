// The engine's agents (libkvteng.so): the hand-off of an accepted
// connection to an agent, and the stop of the TCP/IP listener.
//
// An agent is an EDU named "kvtagent" of one pool per process. A hand-off
// copies the agent request and gives it to an idle agent, or to a new one
// while the pool holds fewer agents than the instance's MAXAGENTS (dbm.cfg;
// 200 without an instance or a readable configuration). The agent runs the
// communication entry registered with kvtAgentSetCommEntry on its copy,
// which owns the request's socket from then on, and goes back to the pool
// when the entry returns. Numbers are those of tables/commresults.def.
#pragma once

#include <stdint.h>

#include "sqlcc.h"

#ifdef __cplusplus
extern "C" {
#endif

// What an agent runs for a connection: the request is the agent's copy.
typedef void (*KVT_AGENT_COMM_ENTRY)(sqlcc_init_struct* request);

// Hands an accepted connection to an agent. `kind` is SQLE_AGENT_COMM_REQUEST
// and `reason` SQLE_AGENT_REASON_CONNECT; `applicationHandle` may be null and
// `reserved` is null. Answers 0 (the agent owns the socket), SQLE_RC_AGENT_LIMIT
// (the pool is full and busy), SQLO_NO_RESOURCES (no agent could be started),
// SQLO_CALL_FAILED (no request, or another kind or reason), or the code a
// test set with kvtAgentFailHandOffs. On failure the caller keeps the socket.
int sqleGetAgent(int32_t kind, const sqlcc_init_struct* request, int32_t reason, void* applicationHandle,
                 void* reserved);

// The entry the agents run (null: an agent closes the socket it is given,
// as an engine without a communication layer must).
void kvtAgentSetCommEntry(KVT_AGENT_COMM_ENTRY entry);

// The next `count` hand-offs fail with `code` and start no agent (0: none).
void kvtAgentFailHandOffs(int32_t code, unsigned count);

// Ends the pool: the idle agents end at once, the busy ones when their entry
// returns; answers once every agent has ended, with their number. The next
// hand-off starts a new pool, whose limit is read again.
int kvtAgentPoolStop(void);

// The agents of the pool, and those of them waiting for a connection.
int kvtAgentCount(void);
int kvtAgentIdleCount(void);
// The limit of the pool: read when the pool starts its first agent (or now).
int kvtAgentLimit(void);

// Stops the listener of `table`: writes `stopValue` into the stop request
// (SQLCC_STOP_CLEAN, or another non-zero value, which ends the managers
// without cleaning up) and interrupts every manager and the responder the
// table names, so that a blocked accept or receive returns. Answers 0, or
// SQLO_CALL_FAILED for no table or a stop value of 0.
int kvtListenerStop(sqlcc_listen_table* table, uint8_t stopValue);

#ifdef __cplusplus
}  // extern "C"
#endif
