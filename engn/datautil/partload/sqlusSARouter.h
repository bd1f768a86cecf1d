// The sub-agent router of a partitioned load: the table of the sub-agent
// kinds by request code and sub-request type, and what builds each. A
// kind's factory comes with the issue that builds the kind; until then its
// pair is accepted and answered with an error reply naming the kind.
#pragma once

#include <stdint.h>

#include <new>

#include "kvtnumbers.h"
#include "sqlomem.h"

struct sqle_agent_privatecb;
struct sqlu_loadapi_load_cb;
class sqlusSubAgent;
struct sqlusSubAgentKind;

// Builds the kind's sub-agent in `pool` and starts it (its commonInit):
// 0 with *subAgent, or a code (with *subAgent set when an object exists).
using sqlusSubAgentFactory = int (*)(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                                     sqlusSubAgent** subAgent);

struct sqlusSubAgentKind {
    uint32_t requestCode;
    uint32_t subRequest;
    const char* threadName;
    sqlusSubAgentFactory factory;  // null: the kind is not built yet
};

#define SQLUS_SUBAGENT_KINDS 12
#define SQLUS_SUBAGENT_POOL_KIND 59
// The answer of a kind not built yet (its name as the token).
#define SQLUS_RC_KIND_NOT_BUILT (-901)

// The kind of a pair, or null for a pair the table does not hold.
const sqlusSubAgentKind* sqlusFindSubAgentKind(uint32_t requestCode, uint32_t subRequest);
// The thread name of the kind the calling thread's last dispatch chose, or
// null when it chose none.
const char* sqlusDispatchedKindName();
// Whether the request code is one of the three the coordinator sends.
bool sqlusKnownRequestCode(uint32_t requestCode);

// Test hooks (not exported): a factory for a pair of the table (null puts
// the kind back to not built), and a look at the thread's load API block
// when the router is done with it.
void sqlusSetSubAgentFactory(uint32_t requestCode, uint32_t subRequest, sqlusSubAgentFactory factory);
void sqlusSetRouterObserver(void (*observer)(const sqlu_loadapi_load_cb* area));

// Frees a sub-agent the factory built in its pool.
void sqlusFreeSubAgent(sqlusSubAgent* subAgent);

// Places an object of a sub-agent kind in the pool: the object, or null.
template <class Kind>
Kind* sqlusNewSubAgent(SQLO_MEM_POOL pool) {
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(Kind), SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    return new (block) Kind;
}
