// The agent hand-off and the listener's stop: the C calls of sqleagent.h.
#include <atomic>

#include "agentpool.h"
#include "kvtexport.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"

using kvt::engine::AgentPool;

extern "C" KVT_EXPORT int sqleGetAgent(int32_t kind, const sqlcc_init_struct* request, int32_t reason,
                                       void* /*applicationHandle*/, void* /*reserved*/) {
    if (!request || kind != SQLE_AGENT_COMM_REQUEST || reason != SQLE_AGENT_REASON_CONNECT) return SQLO_CALL_FAILED;
    return AgentPool::instance().handOff(*request);
}

extern "C" KVT_EXPORT int kvtAgentRunJob(KVT_AGENT_JOB job, void* argument) {
    return AgentPool::instance().runJob(job, argument);
}

extern "C" KVT_EXPORT void kvtAgentSetCommEntry(KVT_AGENT_COMM_ENTRY entry) { AgentPool::instance().setCommEntry(entry); }

extern "C" KVT_EXPORT void kvtAgentFailHandOffs(int32_t code, unsigned count) {
    AgentPool::instance().failHandOffs(code, count);
}

extern "C" KVT_EXPORT int kvtAgentPoolStop(void) { return AgentPool::instance().stop(); }
extern "C" KVT_EXPORT int kvtAgentCount(void) { return AgentPool::instance().count(); }
extern "C" KVT_EXPORT int kvtAgentIdleCount(void) { return AgentPool::instance().idleCount(); }
extern "C" KVT_EXPORT int kvtAgentLimit(void) { return AgentPool::instance().limit(); }

extern "C" KVT_EXPORT int kvtListenerStop(sqlcc_listen_table* table, uint8_t stopValue) {
    if (!table || stopValue == 0) return SQLO_CALL_FAILED;
    // The managers read the byte at the top of their loops; each holds the
    // interrupt back outside its wait, so an interrupt sent here before it
    // waits ends that wait at once.
    std::atomic_ref<uint8_t>(table->stop).store(stopValue, std::memory_order_release);
    const int count = std::atomic_ref<int16_t>(table->count).load(std::memory_order_acquire);
    for (int i = 0; i < count && i < SQLCC_MANAGER_ENTRIES; ++i) kvtInterruptEDU(table->entries[i].eduId);
    return 0;
}
