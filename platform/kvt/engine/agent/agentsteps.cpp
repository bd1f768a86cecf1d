// The set-up and end pairs of a database agent: the engine's own steps
// (logging, the buffer pool, the data manager) and those this folder owns
// (the engine user context, the monitor block, the structured-type and
// relational services), counted, and failed on a test's demand.
#include "agentsteps.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlt.h"

namespace kvt::agent {

namespace {

constexpr uint32_t kComponent = 1;
constexpr uint32_t kMonitorClassBufferPool = 3;
constexpr uint32_t kRelationalModeEdu = 2;

// Shared by all agents of the process and indexed by step id: `code` is a failure waiting for the
// next set-up, 0 for none, and `open` is the number of set-ups not yet ended.
struct Injection {
    std::atomic<int32_t> code[kStepCount];
    std::atomic<int> open[kStepCount];
};

Injection& injection() {
    static Injection i{};
    return i;
}

int logging(sqle_agent_privatecb* a) {
    const int rc = sqlpInitAgent(a);
    // The entry is fetched only once sqlpInitAgent has succeeded; after a failure the pointer
    // stays as it was.
    if (rc == 0) a->transaction = sqlpGetTransactionEntry(a);
    return rc;
}
int loggingEnd(sqle_agent_privatecb* a) {
    // Cleared first, so that the agent no longer points at the entry while logging ends.
    a->transaction = nullptr;
    return sqlpTermAgent(a);
}
int bufferPool(sqle_agent_privatecb* a) { return sqlbInitEDU(a->database->globals); }
int bufferPoolEnd(sqle_agent_privatecb*) {
    sqlbTermEDU();
    return 0;
}
int monitor(sqle_agent_privatecb* a) { return sqlm_cre_bpcb(a, kMonitorClassBufferPool); }
int dataManager(sqle_agent_privatecb* a) { return sqldInitAgent(a, a->database->dm); }
int relational(sqle_agent_privatecb* a) {
    // Set before the call; sqlrr_agent_term clears it again.
    a->flags |= SQLE_AGENT_FLAG_RELATIONAL;
    return sqlrr_agent_init(a, kRelationalModeEdu);
}

// Set-up runs from the top and the end from the bottom, so an entry must stand below those it
// relies on. kvtAgentStepUp picks an entry by position while setUpStep counts by id, so the two
// must agree. The texts end where logAgentError appends the code.
constexpr Step kSteps[kStepCount] = {
    {KVT_AGENT_STEP_UC, SQLE_PROGRESS_UC, "Error during UC setup for EDU.", "sqleAgentUCCleanup failed!", sqleAgentUCSetup,
     sqleAgentUCCleanup},
    {KVT_AGENT_STEP_LOGGING, SQLE_PROGRESS_LOGGING, "DPS init error: ", "sqlpTermAgent failed!", logging, loggingEnd},
    {KVT_AGENT_STEP_BUFFERPOOL, SQLE_PROGRESS_BUFFERPOOL, "BPS init error: ", "sqlbTerminateEDU() failed!", bufferPool,
     bufferPoolEnd},
    {KVT_AGENT_STEP_MONITOR, SQLE_PROGRESS_MONITOR, "DB monitor init error: ", "sqlm_del_bpcb() failed!", monitor,
     sqlm_del_bpcb},
    {KVT_AGENT_STEP_DATA_MANAGER, SQLE_PROGRESS_DATA_MANAGER, "DMS init agent error: ",
     "Error during sqld agent termination.", dataManager, sqldTermAgent},
    {KVT_AGENT_STEP_STRUCTURED, SQLE_PROGRESS_STRUCTURED, "SQY init error:", "SQY agent termination:", sqly_agent_init,
     sqly_agent_term},
    {KVT_AGENT_STEP_RELATIONAL, SQLE_PROGRESS_RELATIONAL, "sqlrr_agent_init:", "sqlrr_agent_term:", relational,
     sqlrr_agent_term},
};

// The monitor block: what the agent's requests did, counted.
struct MonitorBlock {
    uint32_t monitorClass = 0;
    std::atomic<uint64_t> requests{0};
};

}  // namespace

const Step* steps() { return kSteps; }

int setUpStep(const Step& step, sqle_agent_privatecb* agent) {
    // The exchange takes the code and clears it in one step, so one demand fails one set-up even
    // with several agents starting. With -5 waiting, the first caller gets -5 without running the
    // step or counting it, and the next one runs it.
    if (const int32_t code = injection().code[step.id].exchange(0)) return code;
    const int rc = step.setUp(agent);
    if (rc == 0) injection().open[step.id].fetch_add(1);
    return rc;
}

int endStep(const Step& step, sqle_agent_privatecb* agent) {
    const int rc = step.end(agent);
    // Counted down even when the end fails, just as the callers then clear the progress bit: a
    // failed end is not tried again.
    injection().open[step.id].fetch_sub(1);
    return rc;
}

void logAgentError(uint32_t function, uint32_t probe, const char* text, int32_t code) {
    char line[160];
    // The code is shown as unsigned hex: "DPS init error: " with -1 gives "DPS init error:
    // 0xFFFFFFFF". A longer line is cut at 159 characters.
    std::snprintf(line, sizeof line, "%s0x%08X", text, uint32_t(code));
    sqlt_logerr_str(kComponent, function, probe, line, nullptr, 0, SQLT_LEVEL_ERROR);
}

}  // namespace kvt::agent

using namespace kvt::agent;

// A negative step withdraws every waiting failure, a step past the last is ignored, and code 0
// withdraws that of one step.
extern "C" KVT_EXPORT void kvtAgentFailStep(int step, int32_t code) {
    if (step < 0) {
        for (auto& c : injection().code) c = 0;
        return;
    }
    if (step < kStepCount) injection().code[step] = code;
}

// A step out of range answers 0, the same as one with nothing open.
extern "C" KVT_EXPORT int kvtAgentStepCount(int step) {
    return step >= 0 && step < kStepCount ? injection().open[step].load() : 0;
}

extern "C" KVT_EXPORT int sqleAgentUCSetup(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    // Wipes the whole context, so this step has to come before the relational one, which stores
    // its pointer in `uc`.
    agent->uc = SQLE_UC_INTERFACE{};
    agent->uc.ca = &agent->ca;
    // This is the calling thread's static data, so the step must run on the agent's own thread.
    agent->uc.staticData = sqlo_get_static_data();
    agent->ucFunctions = SQLE_UC_FUNCTIONS{};
    return 0;
}

extern "C" KVT_EXPORT int sqleAgentUCCleanup(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    // Drops the pointers to the static data and the SQLCA; neither is freed here.
    agent->uc = SQLE_UC_INTERFACE{};
    return 0;
}

extern "C" KVT_EXPORT int sqlm_cre_bpcb(sqle_agent_privatecb* agent, uint32_t monitorClass) {
    // An agent has at most one block: a second call fails rather than lose the first.
    if (!agent || agent->monitor) return SQLO_CALL_FAILED;
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, sizeof(MonitorBlock), 0, &block)) return rc;
    // sqlogmblk gives raw memory, so the block is constructed in place, and the agent sees it only
    // when it is filled in.
    auto* m = new (block) MonitorBlock;
    m->monitorClass = monitorClass;
    agent->monitor = m;
    return 0;
}

extern "C" KVT_EXPORT int sqlm_del_bpcb(sqle_agent_privatecb* agent) {
    if (!agent || !agent->monitor) return SQLO_CALL_FAILED;
    auto* m = static_cast<MonitorBlock*>(agent->monitor);
    // The counterpart of the placement new: destroy by hand, take the pointer off the agent, then
    // free. The result is that of the free, and the agent has no block even if it fails.
    m->~MonitorBlock();
    agent->monitor = nullptr;
    return sqlofmblkEx(m);
}

// The structured-type pair keeps no state and only refuses a null agent; as a step it is still
// counted and can be made to fail.
extern "C" KVT_EXPORT int sqly_agent_init(sqle_agent_privatecb* agent) { return agent ? 0 : SQLO_CALL_FAILED; }
extern "C" KVT_EXPORT int sqly_agent_term(sqle_agent_privatecb* agent) { return agent ? 0 : SQLO_CALL_FAILED; }

extern "C" KVT_EXPORT int sqlrr_agent_init(sqle_agent_privatecb* agent, uint32_t mode) {
    if (!agent || mode != kRelationalModeEdu) return SQLO_CALL_FAILED;
    // Borrowed from the agent, not owned: the end only clears the pointer.
    agent->uc.relational = agent->database;
    return 0;
}

extern "C" KVT_EXPORT int sqlrr_agent_term(sqle_agent_privatecb* agent) {
    if (!agent) return SQLO_CALL_FAILED;
    agent->uc.relational = nullptr;
    // Takes back the flag that `relational` set and leaves the agent's other flags alone.
    agent->flags &= ~uint32_t(SQLE_AGENT_FLAG_RELATIONAL);
    return 0;
}
