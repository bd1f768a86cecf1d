// Interrupt and force of an application's agents: a mark the agents test
// (sqleqint2, sqleqfrc), set before their blocked calls are ended through
// the EDU interrupt, so that an agent woken always finds the mark.
#include <atomic>

#include "agentregistry.h"
#include "kvtexport.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqloedu.h"

using namespace kvt::agent;

namespace {

uint8_t loadMark(const uint8_t& mark) {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(mark)).load(std::memory_order_acquire);
}
void setMark(uint8_t& mark) { std::atomic_ref<uint8_t>(mark).store(1, std::memory_order_release); }

}  // namespace

extern "C" KVT_EXPORT int sqleqint2(sqle_agent_privatecb* agent) {
    return agent && agent->application && loadMark(agent->application->interrupted) ? 1 : 0;
}

extern "C" KVT_EXPORT int sqleqfrc(sqle_agent_privatecb* agent) {
    if (!agent) return 0;
    return loadMark(agent->forced) || (agent->application && loadMark(agent->application->forced)) ? 1 : 0;
}

extern "C" KVT_EXPORT int kvtAgentInterrupt(sqle_appcb* application) {
    if (!application) return 0;
    setMark(application->interrupted);
    return forEachAgentOf(application, [](sqle_agent_privatecb* a) { (void)kvtInterruptEDU(a->eduId); });
}

extern "C" KVT_EXPORT int kvtAgentForce(sqle_appcb* application) {
    if (!application) return 0;
    setMark(application->forced);
    return forEachAgentOf(application, [](sqle_agent_privatecb* a) {
        setMark(a->forced);
        (void)kvtInterruptEDU(a->eduId);
    });
}

extern "C" KVT_EXPORT int kvtAgentRunCallbacks(sqle_agent_privatecb* agent) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    if (!agent || !sd || sd->agent != agent || !sd->callbackChainHead) return 0;
    auto* head = static_cast<SQLE_CALLBACK_RECORD*>(sd->callbackChainHead);
    // The chain runs once: its records belong to the request being torn down.
    sd->callbackChainHead = nullptr;
    return head->function ? head->function(head) : 0;
}
