// The readers of client data that travel with a client-file load.
#include <cstring>

#include "sqleagent.h"
#include "sqluint.h"

extern "C" void sqlulRemConsume(SQLU_REMLD_CB* cb, uint32_t n) {
    cb->cursor += n;
    cb->remaining -= n;
}

extern "C" uint16_t sqlulRemGetShort(const SQLU_REMLD_CB* cb, const void* at) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return cb->swap ? __builtin_bswap16(value) : value;
}

extern "C" uint32_t sqlulRemGetLong(const SQLU_REMLD_CB* cb, const void* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return cb->swap ? __builtin_bswap32(value) : value;
}

// Outside a partitioned load the load's own flag answers. Inside one the
// engine is asked about the remembered agent (or the caller's), but only
// when an interrupt can reach it (it serves an application), and, while
// the agent runs a utility, only on the agent's own thread: another
// thread must not take the agent's interrupt for its own.
extern "C" int sqlulRemInterrupted(const SQLU_REMLD_CB* cb) {
    if (!cb->partitioned) return cb->loadState ? __atomic_load_n(&cb->loadState->interrupted, __ATOMIC_SEQ_CST) : 0;
    sqle_agent_privatecb* agent = cb->agent ? cb->agent : kvtAgentOfThread();
    if (!agent || !agent->application) return 0;
    if ((agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING) && agent->eduId != kvtEduCurrentId()) return 0;
    return sqleqint2(agent);
}
