// The relational control block of an agent: made on its first use, freed
// with the agent; the release calls count themselves into the block.
#include <cstring>

#include "agentsteps.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlomem.h"
#include "sqlrr.h"

namespace {

// The log keeps the first SQLRR_CALL_LOG_SIZE calls; later ones are only counted, so callCount can
// exceed the entries held.
void record(sqlrr_cb* cb, uint8_t call) {
    if (cb->callCount < SQLRR_CALL_LOG_SIZE) cb->calls[cb->callCount] = call;
    ++cb->callCount;
}

// Takes the pointer by reference and nulls it, so a second release of the same field does nothing.
void freeBlock(void*& block) {
    if (block) (void)sqlofmblkEx(block);
    block = nullptr;
}

}  // namespace

// Returns null without an agent or when the allocation fails, so callers must test it. The block
// is requested cleared because record and freeBlock read its fields before anything here sets
// them.
extern "C" KVT_EXPORT sqlrr_cb* sqlrrAgentCb(sqle_agent_privatecb* agent) {
    if (!agent) return nullptr;
    if (!agent->relationalCb) {
        void* block = nullptr;
        if (sqlogmblk(nullptr, sizeof(sqlrr_cb), SQLO_MEM_CLEAR, &block) != 0) return nullptr;
        agent->relationalCb = static_cast<sqlrr_cb*>(block);
    }
    return agent->relationalCb;
}

void kvt::agent::kvtRelationalCbEnd(sqle_agent_privatecb* agent) {
    if (!agent->relationalCb) return;
    sqlrr_cb* cb = agent->relationalCb;
    // The held blocks go first, as their pointers live in the control block. Nulling relationalCb
    // afterwards makes a repeated end harmless and lets sqlrrAgentCb make a new block.
    freeBlock(cb->procedureBlock);
    freeBlock(cb->heldBlocks[0]);
    freeBlock(cb->heldBlocks[1]);
    (void)sqlofmblkEx(cb);
    agent->relationalCb = nullptr;
}

extern "C" KVT_EXPORT int sqlrr_dealloc_sp_ptrs(sqlrr_cb* cb) {
    if (!cb) return SQLO_CALL_FAILED;
    record(cb, SQLRR_CALL_DEALLOC_SP_PTRS);
    // Only the entries are zeroed; nothing they refer to is freed here.
    std::memset(cb->procedures, 0, sizeof cb->procedures);
    return 0;
}

extern "C" KVT_EXPORT void sqlri_seqCleanUp(sqlrr_cb* cb) {
    if (!cb) return;
    record(cb, SQLRR_CALL_SEQ_CLEANUP);
    freeBlock(cb->sequenceState);
}

extern "C" KVT_EXPORT void sqlrr_release_authinfo(sqlrr_cb* cb) {
    if (!cb) return;
    record(cb, SQLRR_CALL_RELEASE_AUTHINFO);
    freeBlock(cb->authInfo);
}

extern "C" KVT_EXPORT int sqlnn_globals_refresh(void*, void* invocation, sqlrr_cb* cb, int32_t) {
    if (!cb) return SQLO_CALL_FAILED;
    record(cb, SQLRR_CALL_NN_GLOBALS_REFRESH);
    // Keeps the caller's pointer itself, not a copy of what it points to.
    cb->invocation = invocation;
    return 0;
}
