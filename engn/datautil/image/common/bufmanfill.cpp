// A buffer manipulator's set-up from its agent.
#include <cstring>

#include "sqlca.h"
#include "sqloedu.h"
#include "sqlubufman.h"

namespace {

// The copy takes the whole fixed field and looks for no terminator, so both sides must hold
// SQLO_QUEUE_NAME_SIZE bytes.
void copyName(char* to, const char* from) { std::memcpy(to, from, SQLO_QUEUE_NAME_SIZE); }

}  // namespace

void sqlubFillBufManCB(SQLU_BUFMAN_CB* bm) {
    SQLU_BAGT_CB* agent = bm->agent;
    sqloinca(&bm->errorRecord.ca);
    bm->eduId = kvtEduCurrentId();
    bm->requestCopy = agent->requestCopy;
    if (bm->action == 0) {
        // The latch joins reading and advancing the counter into one step; without it two
        // manipulators starting together could take the same number and so the same EDU list
        // entry.
        sqloxltcEx(&agent->latch);
        bm->number = agent->bufManCounter++;
        sqloxultEx(&agent->latch);
        // Entries 0-2 are the agent's and the buffer queues'; the buffer
        // manipulators' follow.
        bm->eduEntry = &agent->eduList[3 + bm->number];
        bm->eduEntry->eduId = bm->eduId;
        bm->eduEntry->alive = 1;
        bm->tablespaceList = agent->tablespaceList;
    } else {
        bm->tablespaceList = nullptr;
    }
    // From here on both modes use eduEntry, so a restore must have set it before the call.
    sqluEduPostStarted(&bm->eduEntry->signals);
    copyName(bm->listenQueue, bm->eduEntry->queue.name);
    copyName(bm->agentQueue, agent->eduList[0].queue.name);
    copyName(bm->emptyQueue, agent->eduList[1].queue.name);
    copyName(bm->fullQueue, agent->eduList[2].queue.name);
    bm->mediaListWord = agent->mediaListWord;
    bm->agentWord = agent->furtherWord;
    // This points into the agent's block instead of copying, so the agent must outlive its use.
    bm->mediaHeader = &agent->mediaHeader;
    bm->buffer = nullptr;
}
