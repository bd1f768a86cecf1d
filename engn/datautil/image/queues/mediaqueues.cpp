// The queues of a media controller, opened and closed as a set.
#include <new>

#include "kvtnumbers.h"
#include "utilqueues.h"

namespace {
constexpr int kNoMemory = -2009;
}

// Opens agent, listen, full and empty queues in turn and returns at the first failure without
// undoing anything. The caller then calls sqluCloseMediaQueues to release what was opened. q must
// not hold an open set, as it is reset first.
int sqluOpenMediaQueues(SQLU_MEDIA_QUEUES* q, const char* agentName, const char* listenName,
                        const char (*fullNames)[SQLO_QUEUE_NAME_SIZE], uint32_t fullCount, const char* emptyName) {
    *q = SQLU_MEDIA_QUEUES{};
    // A count of 0 still opens one full queue, named by fullNames[0], so at least one name is
    // needed.
    q->fullCount = fullCount ? fullCount : 1;
    q->full = new (std::nothrow) SQLO_QUE_DESC[q->fullCount]();
    if (!q->full) return kNoMemory;
    if (int rc = sqluOpenQueue(&q->agent, agentName, SQLO_QUE_OPEN_WRITE)) return rc;
    q->agentOpen = 1;
    if (int rc = sqluOpenQueue(&q->listen, listenName, SQLO_QUE_OPEN_READ)) return rc;
    q->listenOpen = 1;
    // fullOpen is both index and count: when the third open fails it is 2, and the close loop
    // handles just those two.
    for (; q->fullOpen < q->fullCount; ++q->fullOpen)
        if (int rc = sqluOpenQueue(&q->full[q->fullOpen], fullNames[fullCount ? q->fullOpen : 0], SQLO_QUE_OPEN_READ_WRITE))
            return rc;
    if (int rc = sqluOpenQueue(&q->empty, emptyName, SQLO_QUE_OPEN_READ_WRITE)) return rc;
    q->emptyOpen = 1;
    return 0;
}

// Works on a partly opened set too. The full queues are closed before their array is freed, and
// the reset at the end lets a second call find nothing to do.
void sqluCloseMediaQueues(SQLU_MEDIA_QUEUES* q) {
    if (q->agentOpen) (void)sqluCloseQueue(&q->agent);
    if (q->listenOpen) (void)sqluCloseQueue(&q->listen);
    for (uint32_t i = 0; i < q->fullOpen; ++i) (void)sqluCloseQueue(&q->full[i]);
    if (q->emptyOpen) (void)sqluCloseQueue(&q->empty);
    delete[] q->full;
    *q = SQLU_MEDIA_QUEUES{};
}
