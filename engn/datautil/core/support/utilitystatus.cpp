// The table-space latches of a utility's pool list and the end of a
// quiesce or reconcile step.
#include <algorithm>
#include <cstring>

#include "sqlolatch.h"
#include "sqluint.h"

namespace {

// Latches and unlatches the table spaces of a pool list and gives back what a utility's work block
// still holds. Latching and unlatching share one walk, so both stop at the same entry. A pool that
// fails is reported and the walk goes on to the next.
constexpr const char* kModule = "sqluvutl.C";

// Stops at the count or at the end mark, whichever comes first: with a count of 4, the list 3, 7,
// end mark, 9 visits 3 and 7. A null list visits nothing.
template <class Call>
void eachPool(const uint16_t* poolIds, uint32_t count, Call call) {
    for (uint32_t i = 0; poolIds && i < count && poolIds[i] != SQLU_POOL_LIST_END; ++i) call(poolIds[i]);
}

}  // namespace

extern "C" void sqluvLatchPools(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count) {
    eachPool(poolIds, count, [globals](uint16_t id) {
        if (int rc = sqlbLatchPool(globals, id, SQLO_LATCH_EXCLUSIVE))
            (void)sqluReportErrToDiag("sqluvLatchPools: pool not latched", rc, id, __LINE__, kModule);
    });
}

extern "C" void sqluvUnlatchPools(SQLB_GLOBALS* globals, const uint16_t* poolIds, uint32_t count) {
    eachPool(poolIds, count, [globals](uint16_t id) {
        if (int rc = sqlbUnlatchPool(globals, id))
            (void)sqluReportErrToDiag("sqluvUnlatchPools: pool not unlatched", rc, id, __LINE__, kModule);
    });
}

extern "C" void sqluvSetUtilityStatus(sqle_agent_privatecb* agent, SQLB_GLOBALS* globals, SQLU_UTILITY_WORK* work,
                                      int32_t keepStatus) {
    if (!keepStatus) {
        agent->utilityState = SQLE_UTILITY_NONE;
        if (agent->application) agent->application->status = work->savedAppStatus;
        sqluStampUnitOfWork(agent);
    }
    constexpr uint32_t kListRoom = sizeof work->poolIds / sizeof work->poolIds[0];
    if (work->poolsLatched) sqluvUnlatchPools(globals, work->poolIds, std::min(work->poolCount, kListRoom));
    if (work->tcbFixed && work->tcb) (void)sqldUnfixTCB(agent, work->tcb);
    // Comes last because it wipes the list, the TCB pointer and their flags; a second call then
    // finds nothing to release.
    std::memset(work, 0, sizeof *work);
}
