// The driver's delete phase: after the load phase (and the index build) of
// a table whose unique indexes may have refused rows, the load agent runs
// its action 6 in the load's unit of work, before load end makes the load
// permanent with the commit. The agent's end removed the table's load-list
// element, which the phase counts in: it is made for the phase and
// removed after it.
#include <cstring>

#include "sqluvld.h"
#include "sqluvtld.h"

namespace {

constexpr const char* kModule = "sqluldel.C";

bool needsPhase(const SQLD_TCB* t) {
    if (!t) return false;
    if (t->datalinkColumnCount) return true;
    for (uint32_t i = 0; i < t->indexCount; ++i)
        if (t->indexDefs[i].flags & SQLD_IDEF_UNIQUE) return true;
    return false;
}

SQLU_LOAD_LIST_ELEM* element(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    (void)sqlullstFind(agent->database, pool, table, 0, &e);
    sqlullstRelease(agent->database);
    return e;
}

}  // namespace

SQLU_DELETE_PHASE_STEP sqluDeletePhaseStep = sqluRunDeletePhase;

int sqluRunDeletePhase(SQLU_LOAD_DRIVER_REQ* request, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    SQLU_LOAD_DRIVER_REQ& r = *request;
    if (!needsPhase(lb->tcb) || !agent->database) return 0;
    const bool made = element(agent, r.poolId, r.tableId) == nullptr;
    if (made) {
        const int rc = sqluCreateLoadListElement(agent, r.schema, uint16_t(std::strlen(r.schema)), r.table,
                                                 uint16_t(std::strlen(r.table)), r.poolId, r.tableId);
        if (rc) {
            sqluReportErrToDiag("delete phase: load list element", rc, 0, __LINE__, kModule);
            sqluv_update_sqlca(rc, "SQLULDEL", 0, nullptr, r.ca);
            return rc;
        }
    }
    lb->deleteParms = SQLU_DELETE_PARMS{};
    lb->deleteParms.exceptionPoolId = r.options.exceptionPoolId;
    lb->deleteParms.exceptionTableId = r.options.exceptionTableId;
    const int32_t loadRc = sqluLoadAgentCall(&r, agent, lb, SQLU_ACTION_DELETE);
    if (made)
        if (SQLU_LOAD_LIST_ELEM* e = element(agent, r.poolId, r.tableId)) (void)sqlullstRemove(agent, e);
    if (loadRc == SQLU_LOADRC_DONE && r.ca->sqlcode >= 0) return 0;
    if (r.ca->sqlcode >= 0) sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLULDEL", 0, nullptr, r.ca);
    return r.ca->sqlcode;
}
