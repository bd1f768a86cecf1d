// The load agent's message loop and the routines it hands messages to:
// the queue read, the responses to each EDU type, the media conversation,
// termination and warnings. Every routine runs on the agent's thread.
#pragma once

#include "sqlt.h"
#include "sqlulpipe.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;

// Agent state words the loop and its responses use (the phase request's action).
#define SQLU_AGENT_STATE_RUNNING 0
#define SQLU_AGENT_STATE_TERMINATING 2
#define SQLU_AGENT_STATE_LEAVE 10
#define SQLU_AGENT_STATE_FORMATTED 11
// Codes of the loop.
#define SQLU_SQLCODE_FORCED (-1224)
#define SQLU_SQLCODE_INTERRUPTED (-3005)
#define SQLU_QTOKEN_STATE "7"
#define SQLU_QTOKEN_CLOSE "8"
#define SQLU_WARN_NEXT_INPUT 98            // makes the media reader move to its next input
#define SQLU_RESUME_REASON_WAITING 12      // suspended: new media, a client file, a prompt
#define SQLU_WARN_END 3532                 // the load's end warning
#define SQLU_SQLCODE_NEXT_DEVICE 2535
#define SQLU_WARN_PROMPT 3534              // the load waits for the user (new media)
#define SQLU_WARN_MEDIA_EMPTY 2060
#define SQLU_WARN_MEDIA_CHANGE 2031
#define SQLU_SQLCODE_TEMP_FILE (-3508)
#define SQLU_SQLCODE_DEVICE_ERROR (-2062)
#define SQLU_SQLCODE_MEDIA_ERROR (-2035)
#define SQLU_SQLCODE_BAD_HEADER (-3517)
// The utility flag the agent sets when it suspends the load for new media.
#define SQLE_AGENT_UTILITY_PROMPT 0x1
// The utility flag of an agent that has more client work queued.
#define SQLE_AGENT_UTILITY_MORE_CLIENT 0x2

// A message of the start phase kept for the main call.
typedef struct SQLU_EARLY_MSG {
    struct SQLU_EARLY_MSG* next;
    SQLU_MSG_AREA area;
} SQLU_EARLY_MSG;

// The 28-byte initiate of an EDU that reads the common area.
typedef struct SQLU_INIT_SHORT_MSG {
    SQLU_MSG_HEAD head;
    sqlucacb* commonArea;
    int32_t zero;
    int32_t tbufSize;
    int32_t zero2;
} SQLU_INIT_SHORT_MSG;

// One media controller that confirmed its media.
typedef struct SQLU_CONFIRMED_NODE {
    uint32_t eduId;
    struct SQLU_CONFIRMED_NODE* next;
} SQLU_CONFIRMED_NODE;

// A response routine: (common area, sender's entry, receive area, kind).
typedef int32_t (*SQLU_RESPONSE_FN)(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);

// 1 when the queue record's state is 0 or 1.
int sqlulQueueUsable(const SQLU_QUEUE_REC* queue);
// The EDU table entry of a thread id, or null.
SQLU_LOAD_EDU_ENTRY* sqlulFindEDU(sqlucacb* cacb, uint32_t eduId);
// 1 when the agent block shows an interrupt or force not yet acted on.
int sqlulInterruptPending(const struct sqle_agent_privatecb* agent);
// Reads one message of the agent's queue: 0, the engine's time-out or
// queue-empty code unchanged, or -2044 (reported).
int sqlulReadQ(sqlucacb* cacb, SQLU_QUEUE_REC* queue, SQLU_MSG_AREA* area, uint32_t flags, int32_t timeout,
               SQLU_LOAD_EDU_ENTRY** sender, int32_t* kind, struct sqlca* ca);
// Called by the loop after each waiting read that timed out, with the
// consecutive count (null: none; tests put their own here).
extern void (*sqlulPollTimeoutHook)(sqlucacb* cacb, int32_t timeouts);
// Frees the start phase's kept messages.
void sqlulFreeEarlyMsgs(sqlulacb* acb);

// The response routine of an EDU type, or null for a type that sends none.
SQLU_RESPONSE_FN sqlulResponseFor(int32_t eduType);
int32_t sqlulMRResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulFRMResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulRidderResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulBMResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulMWResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulTSResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulLNSResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
int32_t sqlulLBSResponse(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t* kind);
// The media reader's first media header: 0, or the code it ends with.
int32_t sqlulPrcMedHdrMsg(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area);
// An EDU's end: its queue state 2, its id 0, its status 2.
void sqlulEDUEnded(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* entry);

// The shared steps of the responses.
int sqlulAnyWarnings(sqlucacb* cacb);
int sqlulEndCheck(sqlucacb* cacb);
int32_t sqlulFormattingDone(sqlucacb* cacb);
int32_t sqlulPutTail(sqlucacb* cacb);
int32_t sqlulMediaCheckIn(sqlucacb* cacb, int32_t medium, int32_t mode);
int32_t sqlulMWEndLoad(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area);
int32_t sqlulMWSequence(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area);

// The media conversation.
int sqlulSndConMsg(SQLU_QUEUE_REC* queue, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* cacb);
int sqlulSndInitMsg(SQLU_QUEUE_REC* queue, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* cacb);
int sqlulSndEndMsg(SQLU_QUEUE_REC* queue, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* cacb, uint32_t kind, uint32_t option);
// Marks a medium (1 .. 1000) checked in unless the mode is 2: 1 when every
// medium is, 0 when not (or the number of media is not known), -1 for a
// medium number outside the string.
int sqlulMChkIn(int32_t mode, int32_t medium, sqlucacb* cacb);
int32_t sqlulPrcMedTypeMsg(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area);
int32_t sqlulReadNextDevice(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* reader, int32_t code);
int32_t squRegisterMCMediaConfirmed(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, int32_t type);
int sqlulAllMCConfirmed(const sqlucacb* cacb);
void sqlulFreeConfirmed(sqlucacb* cacb);
// A media reader's warning written in data order: directly while media
// controllers have still to confirm, else through the first formatter.
int32_t squWriteUserMsgInSequence(sqlucacb* cacb, SQLU_MSG_AREA* area);
// Suspends the load for the user to change the medium of `edu`: the code
// with the device text into the message file, sqlcode 3534 with both as
// tokens, result 3.
int32_t sqlulSuspendForMedia(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* edu, int32_t code, const char* device,
                             const char* probe);

// The load copy's warnings: a media writer's warning, a full or changed
// copy target, and the number of writers whose queue is still usable.
int32_t sqlulPrcMWWarning(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area);
int32_t sqlulDvcFull(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* writer, SQLU_MSG_AREA* area, const char* device);
int32_t sqlulNumUsableMWs(const sqlucacb* cacb);

// Termination and warnings.
void sqlulPrcErrMsg(sqlucacb* cacb, SQLU_LOAD_EDU_ENTRY* sender, SQLU_MSG_AREA* area, int32_t kind, int32_t ended);
int sqlulSndTermMsg(SQLU_QUEUE_REC* queue, sqlucacb* cacb, int32_t reason);
int32_t sqlulTermAll(sqlucacb* cacb, int32_t* state, int32_t reason);
int sqlulCleanupBufs(sqlucacb* cacb, SQLU_QUEUE_REC queue);
// A send with error reporting for the EDUs: 0, or -2044 "3" in `ca` (its
// error location `probe`) with the engine's code in `result`.
int sqluWriteMsgToQueue(int32_t* result, SQLO_QUE_DESC* queue, const void* message, uint32_t option,
                        const char* probe, struct sqlca* ca);
int sqlulSndWarnMsg(SQLU_QUEUE_REC* queue, SQLU_LOAD_EDU_ENTRY* sender, sqlucacb* cacb, int32_t code, const char* text,
                    uint32_t option);

// Client and cursor input (first slices until their owners come; each
// answers -2038 with its name as token).
int sqlulMoreClientWork(const struct sqle_agent_privatecb* agent);
int sqlulClientAsksResume(const sqlulacb* acb);
// File-access mode (client/sqlulremfiles.cpp): one buffer of the open
// client file read and queued to the media reader (`bytes` queued, 0 when
// the buffer went back to the free list), the file of media entry `index`
// opened on the client, the open file closed at the load's end.
int sqlulReadClientFile(sqlucacb* cacb, struct SQLU_TBUF* buf, int32_t* bytes);
int sqlulOpenClientFile(sqlucacb* cacb, int32_t index);
int sqlulCloseClientFile(sqlucacb* cacb);
// A continuation call's client chunk into the remote-load block: DONE to
// go on polling, WAIT when it was collected and the client is asked for
// more at once, FAILED for a broken stream.
int32_t sqlulRemContinue(sqlucacb* cacb);
// The media reader of a client's stream stops waiting for data (the load
// ends): it answers -3005.
void sqlulRemStopReader(sqlucacb* cacb);
int sqlulxldFetchToBuffer(sqlucacb* cacb, struct SQLU_TBUF* buf);
int sqlulxldLobFree(sqlucacb* cacb, int32_t count, int32_t first);
int sqlulxldLobReset(sqlucacb* cacb);
// The engine's kernel flag that turns a failed medium into -6555.
int sqlulKernelFlag(const sqlucacb* cacb);
// The port reply of a partitioned load's media reader.
int32_t sqlulPortReply(sqlucacb* cacb, SQLU_MSG_AREA* area);

#ifdef __cplusplus
}  // extern "C"
#endif
