// A buffer manipulator's control block: the first slice, with the fields
// that its set-up from the agent fills (sqlubFillBufManCB). The backup and
// restore buffer manipulators add the rest of their fields.
#pragma once

#include <cstdint>

#include "sqlubagt.h"
#include "sqluint.h"
#include "utilqueues.h"

struct SQLU_BUFMAN_CB {
    SQLU_ERR_REC errorRecord = {};
    int32_t action = 0;               // 0 backup, 1 restore
    uint32_t eduId = 0;               // the buffer manipulator's own thread id
    SQLU_BAGT_CB* agent = nullptr;    // its agent
    void* requestCopy = nullptr;      // the agent's copy of the request's application block
    int32_t number = 0;               // the buffer manipulator's number (restore: from its start parameters)
    SQLU_EDU_ENTRY* eduEntry = nullptr;  // its entry of the agent's EDU list (restore: from its start parameters)
    void* tablespaceList = nullptr;   // backup: the agent's table-space list
    char listenQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char agentQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char emptyQueue[SQLO_QUEUE_NAME_SIZE] = {};
    char fullQueue[SQLO_QUEUE_NAME_SIZE] = {};
    uint32_t mediaListWord = 0;       // the first word of the request's media list
    uint32_t agentWord = 0;           // the agent's further word
    SQLU_MEDIA_HEADER* mediaHeader = nullptr;  // the agent's copy of the media header
    SQLU_XFER_BUFFER* buffer = nullptr;        // the buffer held: none at the start
};

// Fills the block from its agent before the buffer manipulator starts its
// work: the error record reset, its own thread id; for a backup its number
// taken from the agent's counter under the agent's latch, its EDU list
// entry (the number-th buffer manipulator's) marked alive with its thread
// id, and the agent's table-space list; the restore's number and entry come
// from its start parameters. Either way it posts the entry's started signal
// and copies the queue names.
void sqlubFillBufManCB(SQLU_BUFMAN_CB* bm);
