// The micro task's sections, its sub-agent and its requester.
#include "sqlusMicroTaskSA.h"

#include <string.h>

#include <new>

#include "kvtnumbers.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusSARouter.h"
#include "sqluint.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusMicroTaskSA";
const char* const kThreadName = "kvtlmctk";
constexpr uint32_t kReceiveOne = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16 | SQLUS_RECEIVE_NO_FAILED_LIST;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

SQLU_ROW_LOCK_NAME rowNameOf(const SQLP_LOCKNAME& lock) { return {lock.poolId, lock.objectId, lock.rowId}; }

}  // namespace

// ------------------------------------------------------------ sections

int sqlusMicroTaskReq::construct(SQLO_MEM_POOL pool) {
    if (int rc = init(pool)) return report("Error initializing serializable base class.", rc, __LINE__);
    return unpack();
}

int sqlusMicroTaskReq::unpack() {
    if (int rc = sqluCSection::reset(nullptr, 0))
        return report("Error resetting micro task SA request descriptor.", rc, __LINE__);
    return 0;
}

void sqlusMicroTaskReq::iResetMembers() {
    taskType = 0;
    memset(&lock, 0, sizeof lock);
}

int sqlusMicroTaskReq::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &taskType)) return rc;
    return addEntry(list, sizeof lock, &lock);
}

int sqlusMicroTaskReply::construct(SQLO_MEM_POOL pool) {
    if (int rc = init(pool)) return report("Error initializing serializable base class.", rc, __LINE__);
    return unpack();
}

int sqlusMicroTaskReply::unpack() {
    if (int rc = sqluCSection::reset(nullptr, 0))
        return report("Error resetting micro task SA reply descriptor.", rc, __LINE__);
    return 0;
}

// ------------------------------------------------------------ sub-agent

namespace {

// A failed lock call into the sub-agent's sqlca, unless it holds an error.
void intoSqlca(sqlusSubAgent* sa, int rc, const char* probe) { sqluMapReasonCode(sa->agent, &sa->ca, probe, rc); }

int holdLock(sqlusMicroTaskSA* sa) {
    const SQLU_ROW_LOCK_NAME name = rowNameOf(sa->request.lock);
    int32_t held = 0;
    const int rc = sqluLockSysTablesRow(sa->agent, &name, &held);
    sa->reply.lockState = held;
    if (rc >= 0) return 0;
    intoSqlca(sa, rc, "SQLUMTHD");
    (void)report("Problems holding systables lock", rc, __LINE__);
    return report("Erorr holding systables lock.", rc, __LINE__);
}

int unholdLock(sqlusMicroTaskSA* sa) {
    int32_t released = 0, downgraded = 0;
    int rc = sqluReleaseSysTablesRow(sa->agent, &released);
    if (rc < 0) {
        (void)report("Problems unholding systables lock.", rc, __LINE__);
    } else if (released) {
        // The lock stays after its hold: lowered, it keeps the table from
        // being dropped.
        rc = sqluDowngradeSysTablesRow(sa->agent, SQLP_MODE_IN, &downgraded);
        if (rc < 0) (void)report("Problems downgrading systables lock.", rc, __LINE__);
    }
    sa->reply.lockState = downgraded;
    if (rc >= 0) return 0;
    intoSqlca(sa, rc, "SQLUMTUH");
    return report("Error unholding/downgrading systables lock.", rc, __LINE__);
}

}  // namespace

int sqlusMicroTaskSA::run() {
    sqlusTraceScope trace(sqlusTracePoint(3130));
    (void)sqluReportErrToDiag("MicroTaskSA is running!", request.taskType, 0, __LINE__, kModule);
    switch (request.taskType) {
    case SQLUS_MICRO_TASK_HOLD:
        return trace.exit(holdLock(this));
    case SQLUS_MICRO_TASK_UNHOLD:
        return trace.exit(unholdLock(this));
    case SQLUS_MICRO_TASK_NONE:
        return trace.exit(0);
    default:
        (void)sqluReportErrToDiag("Invalid micro task SA task type", request.taskType, 0, __LINE__, kModule);
        return trace.exit(0);
    }
}

int sqlusMicroTaskSA::finish() {
    int first = 0;
    if (int rc = request.term()) first = report("Error de-allocating micro task SA request descriptor.", rc, __LINE__);
    if (int rc = reply.term(); rc && !first) first = report("Error de-allocating micro task SA reply descriptor.", rc,
                                                            __LINE__);
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = report("Error cleaning up micro task subagent.", rc,
                                                                     __LINE__);
    return first;
}

int sqlusMicroTaskSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                            sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusMicroTaskSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : kThreadName, pool, agent, nullptr, nullptr))
        return report("Error initializing subagent base class.", rc, __LINE__);
    if (int rc = sa->request.construct(pool))
        return report("Error initializing micro task SA request descriptor.", rc, __LINE__);
    if (int rc = sa->request.transfer(sa->channel, SQLUS_MODE_RECEIVE_DATA))
        return report("Failed to receive micro task SA request descriptor.", rc, __LINE__);
    if (int rc = sa->reply.construct(pool))
        return report("Error initializing micro task SA reply descriptor.", rc, __LINE__);
    sa->replySection = &sa->reply;
    return 0;
}

// ------------------------------------------------------------ requester

int sqlusRunMicroTask(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, sqlusMicroTaskReq* request,
                      sqlusMicroTaskReply* reply, uint16_t node, sqlca* target) {
    sqlusTraceScope trace(sqlusTracePoint(3131));
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqlusBDSChannel), 0, &block) != 0 || !block)
        return trace.exit(report("Error allocating micro task channel.", SQLUS_RC_NO_MEMORY, __LINE__));
    auto* channel = new (block) sqlusBDSChannel;
    int rc = channel->init(pool, agent, nullptr);
    if (rc) (void)report("Error initializing micro task channel.", rc, __LINE__);
    if (rc == 0 && (rc = channel->create(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MICRO_TASK, 1, node, nullptr, nullptr)))
        (void)report("Error preparing request.", rc, __LINE__);
    if (rc == 0 && (rc = request->transfer(channel, SQLUS_MODE_SEND_DATA)))
        (void)report("Error serializing request descriptor.", rc, __LINE__);
    if (rc == 0 && (rc = channel->sendRequest())) (void)report("Error dispatching micro task request.", rc, __LINE__);
    if (rc == 0) {
        sqluCSection* slots[1] = {reply};
        if ((rc = channel->receive(slots, kReceiveOne, nullptr, target, nullptr, nullptr)))
            (void)report("Micro task SA: problem receiving reply.", rc, __LINE__);
    }
    if (int ended = channel->term()) {
        (void)report("Error cleaning up micro task channel.", ended, __LINE__);
        if (rc == 0) rc = ended;
    }
    channel->~sqlusBDSChannel();
    (void)sqlofmblkEx(channel);
    return trace.exit(rc);
}
