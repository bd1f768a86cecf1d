// The EDU entries of the unload's scanners: attach, prepare the status
// block (the scanner's probe, copy to caller), open the agent, full and
// empty queues by name in this order, run the scanner, tell the agent how
// it ended (the end message, or the error message with the scanner's
// SQLCODE), close what was opened, detach. The scan position stays in the
// request, which the agent owns.
#include <cstring>

#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulcb.h"
#include "sqluunload.h"

namespace {

using Scanner = int (*)(SQLU_UNLOAD_STATUS*, SQLU_SCAN_REQUEST*, SQLO_QUE_DESC*, SQLO_QUE_DESC*);

struct Queue {
    const char* label;
    const char* name;
    uint32_t mode;
    SQLO_QUE_DESC desc{};
    bool open = false;
};

void scannerEdu(void* block, uint32_t size, const char* probe, Scanner scan) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const auto* p = static_cast<const SQLU_EDU_PARMS*>(block);
    auto* r = static_cast<SQLU_SCAN_REQUEST*>(p->context);
    if (r == nullptr) return;
    if (const int a = sqlocshr2(p->memSet, 0); a != 0 && a != SQLO_ALREADY_ATTACHED) {
        (void)sqluReportErrToDiag("sqlocshr2", a, 0, __LINE__, probe);
        return;
    }
    Queue queues[] = {{"AGENT_QUE_DESC", r->agentQueueName, SQLO_QUE_OPEN_WRITE},
                      {"FULL_QUE_DESC", r->fullQueueName, SQLO_QUE_OPEN_WRITE},
                      {"EMPTY_QUE_DESC", r->emptyQueueName, SQLO_QUE_OPEN_READ_WRITE}};
    Queue &agent = queues[0], &full = queues[1], &empty = queues[2];
    SQLU_UNLOAD_STATUS status;
    sqluUnloadStatusInit(&status, probe, r->scannerId, kvtEduCurrentId(), &agent.desc);
    bool ready = true;
    for (Queue& q : queues) {
        const int rc = q.name ? sqloOpenQue(0, &q.desc, q.name, q.mode) : SQLO_QUEUE_NOT_FOUND;
        q.open = rc == 0 || rc == SQLO_QUEUE_OPEN;
        if (!q.open) {
            (void)sqluLogErrData(q.label, &q.desc, sizeof q.desc, SQLT_LEVEL_ERROR);
            sqluUnloadRecord(&status, SQLU_SQLCODE_QUEUE, "5");
            ready = false;
            break;
        }
    }
    if (!agent.open) status.agentQueue = nullptr;
    const int rc = ready ? scan(&status, r, &empty.desc, &full.desc) : status.ca.sqlcode;
    if (agent.open) {
        if (status.ca.sqlcode < 0) (void)sqluUnloadSendError(&status, status.ca.sqlcode);
        else (void)sqluUnloadSendStatus(&status, rc);
    }
    for (Queue& q : queues)
        if (q.open && sqlocque(&q.desc) != 0) sqluUnloadRecord(&status, SQLU_SQLCODE_QUEUE, "6");
    (void)sqlodshr(p->memSet);
}

}  // namespace

extern "C" void sqluutscEntry(void* block, uint32_t size) { scannerEdu(block, size, "SQLUUTSC", sqluutsc); }
extern "C" void sqluulngEntry(void* block, uint32_t size) { scannerEdu(block, size, "SQLUULNG", sqluulng); }
extern "C" void sqluulobEntry(void* block, uint32_t size) { scannerEdu(block, size, "SQLUULOB", sqluulob); }
