// One request to one sub-agent of another node and its one reply, as a
// load query sends them to the read-file, clean-up and restart-state
// sub-agents.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlomem.h"

struct sqle_agent_privatecb;
class sqluCSection;

// Opens a channel to `node`'s sub-agent `subRequest`, sends `request`,
// receives `reply`: 0 or the channel's code; the reply's sqlca in `ca`.
int sqlusAskSubAgent(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, int32_t node, uint32_t subRequest,
                     sqluCSection* request, sqluCSection* reply, sqlca* ca);
