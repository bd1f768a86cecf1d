// The stand-in bodies of the pipeline's EDUs: each waits on its queue for
// its initiate and a terminate and reports its end to the agent, so that a
// load's plumbing runs whole before the real bodies replace them in the
// entry table.
#include <cstring>

#include "kvtnumbers.h"
#include "sqlulpipe.h"

namespace {

constexpr const char* kModule = "sqlulstandin.C";

bool opened(int rc) { return rc == 0 || rc == SQLO_QUEUE_OPEN; }

// A media EDU without its body tells the agent at its initiate, so that
// the load ends with an error instead of waiting for data that never comes.
void reportNoBody(const char* agentQueue, int32_t code = SQLU_SQLCODE_SYSTEM_ERROR) {
    SQLO_QUE_DESC q{};
    if (!opened(sqloOpenQue(0, &q, agentQueue, SQLO_QUE_OPEN_WRITE))) return;
    SQLU_ERROR_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(reinterpret_cast<SQLU_MSG_HEAD*>(&m), sizeof m, sqluKind::SQLU_ERROR_MSG, kvtEduCurrentId());
    sqloinca(&m.ca);
    m.ca.sqlcode = code;
    std::memcpy(m.ca.sqlerrp, "SQLULSTD", 8);
    (void)sqlowque(&q, &m, SQLU_MSG_PRIORITY_CONTROL);
    (void)sqlocque(&q);
}

// Reads the queue until a terminate (or, for a media EDU, the agent's end of load).
void waitForTerminate(SQLO_QUE_DESC* q, bool media, const char* agentQueue = nullptr) {
    SQLU_MSG_AREA area;
    for (;;) {
        area.capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(q, &area, SQLU_MSG_READ_OPTION, -1) != 0) return;
        if (area.head.kind == sqluKind::SQLU_INITIATE_MSG) {
            if (area.init.dbPathCopy) (void)sqlofmblkEx(area.init.dbPathCopy);  // the receiver frees the path copy
            if (media && agentQueue) reportNoBody(agentQueue);
            continue;
        }
        if (area.head.kind == sqluKind::SQLU_TERMINATE_MSG) return;
        if (media && area.head.kind == sqluKind::SQLU_END_OF_LOAD_MSG) return;
    }
}

void reportEnd(const char* agentQueue, uint32_t kind) {
    SQLO_QUE_DESC q{};
    if (!opened(sqloOpenQue(0, &q, agentQueue, SQLO_QUE_OPEN_WRITE))) return;
    SQLU_EDU_END_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, kind, kvtEduCurrentId());
    (void)sqlowque(&q, &m, SQLU_MSG_PRIORITY_CONTROL);
    (void)sqlocque(&q);
}

// The sets each kind is a member of.
void leaveSets(sqlucacb* c, int32_t type) {
    int32_t left[SQLU_SYNC_COUNT] = {};
    static const int32_t kFormatter[] = {SQLU_SYNC_FRM_START, SQLU_SYNC_FRM_HANDOVER, SQLU_SYNC_FRM_END, -1};
    static const int32_t kRidder[] = {SQLU_SYNC_FRM_START, SQLU_SYNC_CP, SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH, -1};
    static const int32_t kBm[] = {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE, -1};
    const int32_t* sets = type == SQLU_EDU_FORMATTER ? kFormatter : type == SQLU_EDU_RIDDER ? kRidder
                          : type == SQLU_EDU_BM      ? kBm
                                                     : nullptr;
    for (; sets && *sets >= 0; ++sets) {
        SQLO_SYNC_OBJ** set = sqlulSyncSet(c->pLoadACB, *sets);
        (void)sqlulLeaveEDUSync(left, set ? *set : nullptr, *sets);
    }
}

}  // namespace

namespace {

// The body of a load EDU of `type`; it reads only what the agent set
// before the spawns.
void standIn(void* block, uint32_t size, int32_t type, int32_t code = SQLU_SQLCODE_SYSTEM_ERROR) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* p = static_cast<const SQLU_EDU_PARMS*>(block);
    sqlucacb* c = static_cast<sqlucacb*>(p->context);
    sqle_agent_privatecb* agent = nullptr;
    if (c->pAgentCB) {
        const uint32_t options = c->pLoadACB->engineAgentMode ? SQLU_AGENT_OPTS_ENGINE : SQLU_AGENT_OPTS_LOAD;
        const int rc = sqluEDUAgentInit(c->pAgentCB, &agent, nullptr, nullptr, c, c->pLoadACB->memPool, options);
        if (rc != 0) sqluReportErrToDiag("stand-in EDU agent", rc, type, __LINE__, kModule);
    }
    // Without its body the EDU cannot take part: it says so at once.
    reportNoBody(c->queueTable->pAgentEDU->queue->name, code);
    SQLO_QUE_DESC own{};
    if (opened(sqloOpenQue(0, &own, p->queueName, SQLO_QUE_OPEN_READ))) {
        waitForTerminate(&own, false);
        (void)sqlocque(&own);
    }
    leaveSets(c, type);
    if (agent) (void)sqluTermLoadEDU(agent);
    reportEnd(c->queueTable->pAgentEDU->queue->name, sqluKind::SQLU_END_OF_LOAD_MSG);
}

}  // namespace

extern "C" void sqlulStandInFormatter(void* block, uint32_t size) { standIn(block, size, SQLU_EDU_FORMATTER); }
extern "C" void sqlulStandInRidder(void* block, uint32_t size) { standIn(block, size, SQLU_EDU_RIDDER); }
extern "C" void sqlulStandInBM(void* block, uint32_t size) { standIn(block, size, SQLU_EDU_BM); }
// The long-field and LOB scanners of a RESTART with a copy: not built yet,
// so such a restart ends with -2038 rather than make a copy without the
// long values its killed attempt wrote.
extern "C" void sqlulStandInScanner(void* block, uint32_t size) {
    standIn(block, size, SQLU_EDU_TSCAN, SQLU_SQLCODE_INTERNAL);
}
extern "C" void sqlulStandInTableScanner(void* block, uint32_t size) {
    // The table scanner's block leads back to the common area.
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    SQLU_EDU_PARMS p = *static_cast<const SQLU_EDU_PARMS*>(block);
    const auto* scan = static_cast<const SQLU_TSC_PARMS*>(p.context);
    if (scan == nullptr || scan->common == nullptr) return;
    p.context = scan->common;
    standIn(&p, sizeof p, SQLU_EDU_TSCAN);
}

extern "C" void sqlulStandInMediaEntry(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* p = static_cast<const SQLU_EDU_PARMS*>(block);
    // Both media parameter blocks begin with the agent queue's name.
    const char* agentQueue = static_cast<const char*>(p->context);
    char agentName[SQLU_QNAME_ENTRY];
    std::memcpy(agentName, agentQueue, sizeof agentName);
    SQLO_QUE_DESC own{};
    if (opened(sqloOpenQue(0, &own, p->queueName, SQLO_QUE_OPEN_READ))) {
        waitForTerminate(&own, true, agentName);
        (void)sqlocque(&own);
    }
    reportEnd(agentName, sqluKind::SQLU_END_OF_LOAD_MSG);
}
