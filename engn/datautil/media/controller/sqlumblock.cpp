// A media controller's block: made from the start record (queue names, the
// agent, the shared sequence counter, the load reader's values), its queues
// opened as one set, and everything it holds given back at its end.
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <new>

#include "sqloedu.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlulppState.h"
#include "sqlumedia.h"

// Builds and tears down the block a media controller thread works from. sqlumStartEdu copies the
// start record, reports the thread as started and has the block made here; sqlumOpenQueues then
// opens the queues by the names stored in it, and sqlumFreeMCib gives everything back and reports
// the end. The block keeps the pointer to the parameters, so they have to outlive it. A null
// return means there was no memory.
sqlumciblkh* sqlumNewMCib(const sqlumMCStart* start, int32_t writer) {
    auto* b = new (std::nothrow) sqlumciblkh;
    if (!b) return nullptr;
    const sqlumMCParms* p = start->parms;
    b->parms = start->parms;
    b->bufferSet = start->bufferSet;
    b->childEntry = start->childEntry;
    b->eduId = kvtEduCurrentId();
    std::memcpy(b->listenQueueName, start->entry->queue.name, sizeof b->listenQueueName);
    std::memcpy(b->agentQueueName, p->agentQueue, sizeof b->agentQueueName);
    std::memcpy(b->emptyQueueName, p->emptyQueue, sizeof b->emptyQueueName);
    sqlumSelectFullQueueNames(b, p, writer);
    b->agentEduId = p->agentEduId;
    if (p->seq) b->seq = sqluSeqClientOf(p->seq);
    for (int32_t& slot : b->sequenceSlots) slot = -1;
    b->writer = writer;
    b->state = SQLUM_ST_WAITING;
    b->preparse = p->preparse;
    b->preparseByte = p->preparseByte;
    b->preparseValue = p->preparseValue;
    b->headerOnly = p->headerOnly;
    b->returnToAgent = p->returnToAgent;
    b->socket = p->socket;
    b->socketDevice.connections = p->socketConnections;
    b->socketDevice.lowPort = p->socketLowPort;
    b->socketDevice.highPort = p->socketHighPort;
    b->ioMode = p->ioMode;
    b->localReadSize = p->localReadSize;
    b->remote = p->remote;
    b->keepFlag = p->keepFlag;
    b->keepFlagWord = p->keepFlagWord;
    b->keepCount = p->keepCount;
    return b;
}

sqlumciblkh* sqlumStartEdu(void* start, uint32_t size, int32_t writer, uint32_t function, uint32_t probe) {
    // A null or short record is turned away before it is read, so no signal is posted for it.
    if (!start || size < sizeof(sqlumMCStart)) return nullptr;
    sqlumMCStart record;
    std::memcpy(&record, start, sizeof record);
    if (record.childEntry) sqluEduPostStarted(&record.childEntry->signals);
    sqlumciblkh* b = sqlumNewMCib(&record, writer);
    if (b) return b;
    sqlt_logerr_str(SQLUM_COMPONENT, function, probe, "Media controller -- Failed to get mem for pMCib", nullptr, 0,
                    SQLT_LEVEL_ERROR);
    // With no block there will be no sqlumFreeMCib to report the end, so it is posted here to
    // match the start already posted.
    if (record.childEntry) sqluEduPostEnded(&record.childEntry->signals);
    return nullptr;
}

int32_t sqlumOpenQueues(sqlumciblkh* b) {
    const int32_t rc = sqluOpenMediaQueues(&b->queues, b->agentQueueName, b->listenQueueName, b->fullNames,
                                           b->fullNameCount, b->emptyQueueName);
    b->currentFull = b->queues.full;
    b->rr.queueCount = b->queues.fullCount;
    // Points at a queue inside the block itself, so the block must stay at its address.
    b->returnQueue = b->returnToAgent ? &b->queues.agent : &b->queues.empty;
    return rc;
}

void sqlumFreeMCib(sqlumciblkh* b) {
    if (!b) return;
    sqluCloseMediaQueues(&b->queues);
    sqlumUnloadVendor(b);
    delete b->preparseState;
    b->preparseState = nullptr;
    if (b->remoteOpen) (void)sqlulRemCloseQueue(b->remote);
    b->remoteOpen = 0;
    if (b->devOpen) (void)sqlumCloseLocalDevice(b);
    sqluReleaseSeqLatch(&b->seq);
    // Posted after the queues, devices and latch are released, so whoever waits for the end finds
    // them given back. It reads the block, so it has to come before the delete.
    if (b->childEntry) sqluEduPostEnded(&b->childEntry->signals);
    delete b;
}

// A controller's thread holds SIGPIPE back for its life: a write to a pipe
// whose reader went away is a code, never the end of the process.
void sqlumHoldSigpipe() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // The mask belongs to the calling thread, so this has to run on the controller's own thread. A
    // write to a broken pipe then fails with EPIPE.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
}
