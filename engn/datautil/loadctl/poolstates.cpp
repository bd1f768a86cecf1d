// The table-space states a load leaves behind and clears again.
#include <vector>

#include "sqluint.h"

extern "C" int sqluResetPoolLoadState(sqle_agent_privatecb* agent, uint32_t count, const uint16_t* poolIds,
                                      uint32_t bits) {
    if (!agent || !agent->database || (count && !poolIds)) return SQLO_CALL_FAILED;
    if (count == 0) return 0;
    SQLB_GLOBALS* globals = agent->database->globals;
    std::vector<SQLB_POOL_STATE> states(count);
    sqluvLatchPools(globals, poolIds, count);
    int rc = sqlbGetDatapoolState(globals, poolIds, count, states.data());
    sqluvUnlatchPools(globals, poolIds, count);
    if (rc) return rc;
    std::vector<SQLB_STATE_ENTRY> changes;
    for (uint32_t i = 0; i < count; ++i)
        if (states[i].state & bits) {
            SQLB_STATE_ENTRY e{};
            e.poolId = poolIds[i];
            e.clearStates = bits;
            e.operation = SQLB_STATE_CLEAR;
            changes.push_back(e);
        }
    if (changes.empty()) return 0;
    SQLB_STATE_ENTRY end{};
    end.poolId = SQLB_STATE_END_OF_LIST;
    changes.push_back(end);
    return sqlbTestSetDatapoolState(globals, changes.data(), uint32_t(changes.size()));
}
