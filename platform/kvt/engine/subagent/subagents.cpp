// The subagents of an agent: EDUs made agents of the same database and
// application, each running the coordinator's entry, counted so that
// Cleanup waits for the last one.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqloedu.h"

struct SQLE_SCOORD_CB {
    sqle_agent_privatecb* agent = nullptr;
    SQLE_SUBAGENT_ENTRY entry = nullptr;
    void* context = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    uint32_t running = 0;
    uint32_t started = 0;
    int firstFailure = 0;
    std::vector<uint32_t> edus;  // to join at the clean-up
};

namespace {

struct Start {
    SQLE_SCOORD_CB* cb;
    uint32_t index;
};

void subagentBody(void* block, uint32_t) {
    Start start;
    std::memcpy(&start, block, sizeof start);
    SQLE_SCOORD_CB* cb = start.cb;
    sqle_agent_privatecb* sub = nullptr;
    int rc = kvtAgentCreate(cb->agent->database, cb->agent->application, &sub);
    if (rc == 0) {
        cb->entry(sub, start.index, cb->context);
        rc = kvtAgentDestroy(sub);
    }
    std::lock_guard<std::mutex> lock(cb->mutex);
    if (rc && !cb->firstFailure) cb->firstFailure = rc;
    --cb->running;
    cb->ended.notify_all();
}

}  // namespace

extern "C" KVT_EXPORT int sqleInitScoordCB(sqle_agent_privatecb* agent, SQLE_SUBAGENT_ENTRY entry, void* context,
                                           SQLE_SCOORD_CB** coordinator) {
    if (!agent || !agent->database || !agent->application || !entry || !coordinator) return SQLO_CALL_FAILED;
    auto* cb = new SQLE_SCOORD_CB;
    cb->agent = agent;
    cb->entry = entry;
    cb->context = context;
    *coordinator = cb;
    return 0;
}

extern "C" KVT_EXPORT int sqleAsyncGetScoords(SQLE_SCOORD_CB* cb, uint32_t count, uint32_t request) {
    if (!cb || request != uint32_t(SQLE_SCOORD_REQUEST_BACKUP)) return SQLO_CALL_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        Start start{cb, 0};
        {
            std::lock_guard<std::mutex> lock(cb->mutex);
            start.index = cb->started++;
            ++cb->running;
        }
        SQLO_EDU_SPAWN_ATTRS attributes{};
        attributes.stackWord = 51200;
        attributes.secondWord = 978710;
        std::snprintf(attributes.name, sizeof attributes.name, "kvtsubagt.%u", start.index);
        uint32_t edu = 0;
        if (int rc = sqloSpawnEDU(subagentBody, &start, sizeof start, &attributes, &edu)) {
            std::lock_guard<std::mutex> lock(cb->mutex);
            --cb->running;
            cb->ended.notify_all();
            return rc;
        }
        std::lock_guard<std::mutex> lock(cb->mutex);
        cb->edus.push_back(edu);
    }
    return 0;
}

extern "C" KVT_EXPORT int sqleScoordCleanup(SQLE_SCOORD_CB* cb) {
    if (!cb) return SQLO_CALL_FAILED;
    std::vector<uint32_t> edus;
    {
        std::unique_lock<std::mutex> lock(cb->mutex);
        cb->ended.wait(lock, [cb] { return cb->running == 0; });
        edus.swap(cb->edus);
    }
    // Their bodies have returned: the threads are joined before the caller goes on.
    for (uint32_t edu : edus) kvtEduJoin(edu);
    std::lock_guard<std::mutex> lock(cb->mutex);
    return cb->firstFailure;
}

extern "C" KVT_EXPORT int sqleTermScoordCB(SQLE_SCOORD_CB* cb) {
    if (!cb) return SQLO_CALL_FAILED;
    {
        std::lock_guard<std::mutex> lock(cb->mutex);
        if (cb->running) return SQLO_CALL_FAILED;  // its subagents still use it
    }
    delete cb;
    return 0;
}
