// The relational control block of an agent (libkvteng.so): what the
// relational layer keeps for the agent between requests, and the calls that
// release what a request left in it. The calls keep a count and an order of
// their own in the block, so that the order in which a utility releases the
// block's parts can be seen.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqle_agent_privatecb;
struct sqle_appcb;

// The agent kinds of the block.
#define SQLRR_AGENT_KIND_NONE 0
#define SQLRR_AGENT_KIND_APPLICATION 1
#define SQLRR_AGENT_KIND_LOAD 2

// The calls the block records, in its call log.
#define SQLRR_CALL_DEALLOC_SP_PTRS 1
#define SQLRR_CALL_SEQ_CLEANUP 2
#define SQLRR_CALL_RELEASE_AUTHINFO 3
#define SQLRR_CALL_NN_GLOBALS_REFRESH 4
#define SQLRR_CALL_LOG_SIZE 32

#define SQLRR_PROCEDURE_SLOTS 3
#define SQLRR_SMALL_FIELDS 5

typedef struct sqlrr_cb {
    uint32_t agentKind;                       // SQLRR_AGENT_KIND_*
    uint32_t keptWord;                        // kept when the block is cleared for a new kind
    // The working part (cleared for a new request's kind).
    void* procedures[SQLRR_PROCEDURE_SLOTS];  // stored-procedure pointers of the last request
    void* procedureBlock;                     // the block the pointers live in
    void* heldBlocks[2];                      // two further blocks the last request held
    void* sequenceState;                      // the sequences' state (sqlri_seqCleanUp)
    void* authInfo;                           // the authorisation information
    void* invocation;                         // the invocation block
    void* list;                               // the list object (made from the block's pool)
    struct sqle_agent_privatecb* agent;
    struct sqlca* ca;
    struct sqle_appcb* application;
    uint32_t mode;                            // 0, or 1, 2, 5 by a registry setting
    uint16_t codepages[3];                    // application, database, section
    uint16_t sourceCodepages[3];
    uint8_t small[SQLRR_SMALL_FIELDS];
    // The calls made on the block: their number and the first ones in order.
    uint32_t callCount;
    uint8_t calls[SQLRR_CALL_LOG_SIZE];
} sqlrr_cb;

// The agent's block, made (zeroed) on its first use; freed with the agent.
sqlrr_cb* sqlrrAgentCb(struct sqle_agent_privatecb* agent);

// Release the stored-procedure pointers: 0, or the failure's reason code.
int sqlrr_dealloc_sp_ptrs(sqlrr_cb* cb);
// The sequences' state ended.
void sqlri_seqCleanUp(sqlrr_cb* cb);
// The authorisation information released.
void sqlrr_release_authinfo(sqlrr_cb* cb);
// The relational globals of the invocation block refreshed for the block.
int sqlnn_globals_refresh(void* reserved, void* invocation, sqlrr_cb* cb, int32_t mode);

#ifdef __cplusplus
}  // extern "C"
#endif
