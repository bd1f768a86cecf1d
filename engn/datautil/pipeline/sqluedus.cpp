// The load's EDUs as agents of the database, the choice of parallelism
// and the six synchronisation sets the EDUs meet at.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlulpipe.h"

namespace {

// Prepares the threads of a load: it settles how many formatters and buffer manipulators run,
// makes the sets they synchronise on, and gives each EDU an agent of its own. sqlulSetParallelism
// picks the formatter count, shrinks it to the buffer budget and then derives the manipulator
// count. sqlulInitEDUSync builds the sets from these counts, sqlulInterruptEDUSync wakes waiters
// and sqlulTermEDUSync frees the sets. The counts live in the load control block and the queue
// table, and must not change while arrays sized by them exist.
constexpr const char* kModule = "sqluedus.C";

// Indexed by set number, so the order here must follow the SQLU_SYNC_ index constants.
const uint32_t kSyncKinds[SQLU_SYNC_COUNT] = {SQLU_SYNC_KIND_FRM_START, SQLU_SYNC_KIND_FRM_HANDOVER,
                                              SQLU_SYNC_KIND_CP,        SQLU_SYNC_KIND_BM_BALANCE,
                                              SQLU_SYNC_KIND_FRM_END,   SQLU_SYNC_KIND_RIDDER_FLUSH};

// Only allocates. The slot is filled on success alone, so a null slot means that there is no set;
// the interrupt and the termination skip such slots.
int makeSet(sqlucacb* c, int32_t index) {
    SQLO_SYNC_OBJ** slot = sqlulSyncSet(c->pLoadACB, index);
    void* block = nullptr;
    const int rc = sqlogmblk(c->pLoadACB->memPool, SQLO_SYNC_OBJ_SIZE, SQLO_MEM_CLEAR, &block);
    if (rc != 0) {
        sqluReportErrToDiag("sync set alloc", rc, index, __LINE__, kModule);
        return rc;
    }
    std::memset(block, 0, SQLO_SYNC_OBJ_SIZE);
    *slot = static_cast<SQLO_SYNC_OBJ*>(block);
    return 0;
}

// The number of members is asked for at this moment, so the formatter or manipulator count must be
// settled before the call.
int initSet(sqlucacb* c, int32_t index) {
    SQLO_SYNC_OBJ* set = *sqlulSyncSet(c->pLoadACB, index);
    const int rc = sqloInitSyncObj(set, sqlulSyncMembers(c, index), kSyncKinds[index]);
    if (rc != 0) sqluReportErrToDiag("sqloInitSyncObj", rc, index, __LINE__, kModule);
    return rc;
}

int makeWaitPosts(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t n = c->queueTable->numFormatters;
    void* block = nullptr;
    int rc = sqlogmblk(acb->memPool, sizeof(SQLO_WAITPOST_AREA) * size_t(n), SQLO_MEM_CLEAR, &block);
    if (rc != 0) return rc;
    // Stored before the loop, so that sqlulTermEDUSync can find the array if an entry fails to
    // initialise.
    acb->frmWaitPost = static_cast<SQLO_WAITPOST_AREA*>(block);
    for (int32_t i = 0; i < n && rc == 0; ++i) {
        rc = sqloInitEDUWaitPost(&acb->frmWaitPost[i], 0);
        if (rc == 0) rc = sqloResetIPCWaitPost(&acb->frmWaitPost[i]);
    }
    if (rc != 0) sqluReportErrToDiag("wait/post set-up", rc, 0, __LINE__, kModule);
    return rc;
}

}  // namespace

// -------------------------------------------------- synchronisation sets

extern "C" int sqlulInitEDUSync(sqlucacb* c) {
    // All blocks are made before any set is initialised. A failure returns at once without undoing
    // anything; what was made stays in the control block, where sqlulTermEDUSync looks for it.
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        const int rc = makeSet(c, i);
        if (rc != 0) return rc;
    }
    // The formatter count sizes the wait/post array and must be stored before that array is made.
    int32_t n = 0;
    (void)sqlulSetNumFormatters(c, &n);
    if (c->pLoadACB->cursorHasLocators) {
        const int rc = makeWaitPosts(c);
        if (rc != 0) return rc;
    }
    for (int32_t i : {SQLU_SYNC_FRM_START, SQLU_SYNC_FRM_HANDOVER, SQLU_SYNC_FRM_END, SQLU_SYNC_RIDDER_FLUSH}) {
        const int rc = initSet(c, i);
        if (rc != 0) return rc;
    }
    // These two sets wait until the manipulator count has been computed.
    int32_t bms = 0;
    (void)sqlulSetNumBMs(c, &bms);
    for (int32_t i : {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE}) {
        const int rc = initSet(c, i);
        if (rc != 0) return rc;
    }
    return 0;
}

// Wakes whoever waits on a set or a wait/post area. Results 0 and 1 post code 0, and any other
// result posts the interrupt code. A failure does not end the round, since the remaining waiters
// would then stay asleep; the first failing code is returned.
extern "C" int sqlulInterruptEDUSync(sqlucacb* c, int32_t result) {
    const int32_t code = (result == 0 || result == 1) ? 0 : SQLU_SYNC_INTERRUPT_CODE;
    int first = 0;
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        SQLO_SYNC_OBJ* set = *sqlulSyncSet(c->pLoadACB, i);
        if (set == nullptr) continue;
        const int rc = sqloInterruptSyncSet(set, code);
        if (rc != 0 && first == 0) {
            sqluReportErrToDiag("sqloInterruptSyncSet", rc, i, __LINE__, kModule);
            first = rc;
        }
    }
    if (c->identityWaitPost) {
        const int rc = sqloPostIPCWaitPost(static_cast<SQLO_WAITPOST_AREA*>(c->identityWaitPost), code);
        if (rc != 0 && first == 0) first = rc;
    }
    sqlulacb* acb = c->pLoadACB;
    // Formatters waiting for identity values are woken with the same reason.
    if (acb->identityMgr) {
        const int rc = sqluIdentityPost(acb->identityMgr, code);
        if (rc != 0 && first == 0) first = rc;
    }
    // The array exists only when the cursor has locators. Its entries are posted 123 instead of
    // the interrupt code, and 0 stays 0.
    for (int32_t i = 0; acb->frmWaitPost && i < c->queueTable->numFormatters; ++i) {
        const int rc = sqloPostIPCWaitPost(&acb->frmWaitPost[i], code != 0 ? 123 : 0);
        if (rc != 0 && first == 0) first = rc;
    }
    return first;
}

// Frees a set only after it has been terminated. One that fails keeps its memory and its slot,
// while the loop goes on with the others. Cleared slots make a repeated call skip what is already
// gone.
extern "C" int sqlulTermEDUSync(sqlucacb* c) {
    int first = 0;
    for (int32_t i = 0; i < SQLU_SYNC_COUNT; ++i) {
        SQLO_SYNC_OBJ** slot = sqlulSyncSet(c->pLoadACB, i);
        if (*slot == nullptr) continue;
        const int rc = sqloTermSyncObj(*slot);
        if (rc == 0) {
            (void)sqlofmblkEx(*slot);
            *slot = nullptr;
        } else if (first == 0) {
            sqluReportErrToDiag("sqloTermSyncObj", rc, i, __LINE__, kModule);
            first = rc;
        }
    }
    sqlulacb* acb = c->pLoadACB;
    if (acb->frmWaitPost) {
        // The loop trusts numFormatters to be the count the array was allocated with.
        for (int32_t i = 0; i < c->queueTable->numFormatters; ++i) (void)sqloTermEDUWaitPost(&acb->frmWaitPost[i]);
        (void)sqlofmblkEx(acb->frmWaitPost);
        acb->frmWaitPost = nullptr;
    }
    return first;
}

// `left` is the caller's own array with one flag per set. The flag makes leaving count once: a
// second call for the same index returns 0 without decrementing, so a clean-up path may repeat it.
extern "C" int sqlulLeaveEDUSync(int32_t* left, SQLO_SYNC_OBJ* set, int32_t index) {
    if (index < 0 || index >= SQLU_SYNC_COUNT) {
        sqluReportErrToDiag("Unexpected SyncObj id", index, 0, __LINE__, kModule);
        return SQLO_CALL_FAILED;
    }
    if (left[index]) return 0;
    left[index] = 1;
    if (set == nullptr) return 0;
    return sqloDecrementSyncObjSet(set);
}

// ------------------------------------------------------------ parallelism

extern "C" int sqlulSetNumFormatters(sqlucacb* c, int32_t* count) {
    sqlulacb* acb = c->pLoadACB;
    // At least one formatter, also when the parallelism is still 0.
    const int32_t n = std::max(acb->cpuParallelism, 1);
    acb->formatterCount = n;
    // The count is kept in two places, which have to agree; the queue table's copy is the one the
    // buffer code reads.
    c->queueTable->numFormatters = n;
    *count = n;
    return 0;
}

extern "C" int sqlulSetNumBMs(sqlucacb* c, int32_t* count) {
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    // Computed once per load: later calls return the stored number even if cpuParallelism has
    // changed, so the parallelism must be final before the first call.
    if (acb->numBMsComputed) {
        *count = t->numBMs;
        return 0;
    }
    const int32_t cpu = std::max(acb->cpuParallelism, 1);
    const int16_t requested = c->pOptions ? c->pOptions->diskParallelism : 0;
    int32_t bms = 0;
    // A requested number replaces the derived one. Above 500 it is logged, but only the cap
    // further down limits it.
    if (requested > 0) {
        bms = requested;
        if (bms > 500) {
            char text[160];
            const char* id = sqluCurrentLoadId();
            if (id)
                std::snprintf(text, sizeof text, "LOADID: %.60s Num requested IO subagents very high", id);
            else
                std::snprintf(text, sizeof text, "Num requested IO subagents very high");
            sqluReportErrToDiag(text, bms, 0, __LINE__, kModule);
        }
    } else {
        // With 8 for the parallelism this gives 8 / 4 + 1 = 3; a table spread over 6 containers
        // raises it to 6. If counting fails, the 3 stays.
        bms = std::max(cpu / 4 + 1, 1);
        int32_t containers = 0;
        if (sqlulCountContainers(&containers, c) == 0) bms = std::max(bms, containers);
    }
    // The cap is 50 or four times the parallelism, whichever is larger. With 8 a request for 600
    // becomes 50; with 30 it becomes 120.
    bms = std::min(bms, std::max(4 * cpu, 50));
    // An MDC load sends a block again when it resumes it after the cache
    // wrote it out: all of a block's buffers go to one manipulator's own
    // queue (the placing stage's choice), which writes them in the order sent.
    t->numBMs = bms;
    acb->numBMsComputed = 1;
    *count = bms;
    return 0;
}

extern "C" int sqlulCountContainers(int32_t* count, sqlucacb* c) {
    *count = 0;
    sqlulacb* acb = c->pLoadACB;
    // A hook, when set, replaces the whole count, including its return code.
    if (acb->countContainers) return acb->countContainers(c, count);
    const SQLD_TCB* tcb = c->tableTCB;
    // Without a table or database block the answer is 0 containers and success, so the caller
    // keeps its own figure.
    if (tcb == nullptr || c->pDbCB == nullptr || c->pDbCB->globals == nullptr) return 0;
    // The table's table spaces: its data pool and those of its other objects.
    uint16_t pools[4] = {uint16_t(tcb->poolId), 0, 0, 0};
    int32_t n = 1;
    for (const SQLB_OBJECT_DESC* o : {tcb->indexObject, tcb->longObject, tcb->lobAllocObject}) {
        if (o == nullptr) continue;
        const uint16_t id = o->poolId;
        // Objects often share a table space, and each space may count once only. Data in pool 3,
        // indexes in 3 and LOBs in 5 give two pools to query. Four entries are enough for the data
        // pool and three objects.
        if (std::find(pools, pools + n, id) == pools + n) pools[n++] = id;
    }
    int32_t containers = 0;
    for (int32_t i = 0; i < n; ++i) {
        SQLB_POOL_INFO info{};
        const int rc = sqlbQryPool(c->pDbCB->globals, pools[i], &info);
        if (rc != 0) {
            sqluReportErrToDiag("sqlbQryPool failed!", rc, pools[i], __LINE__, kModule);
            return rc;
        }
        containers += int32_t(info.containerCount);
    }
    *count = containers;
    return 0;
}

// ------------------------------------------------------ EDUs as agents

namespace {

// One optional step of the agent's set-up. It runs when at least one of its option bits is asked
// for.
struct AgentStep {
    int step;
    uint32_t option;    // the option bits that ask for it
    const char* text;   // the diagnostic of its failure
};

// In set-up order; an option's steps run only after those before them succeeded.
const AgentStep kAgentSteps[] = {
    {KVT_AGENT_STEP_LOGGING, SQLU_AGENT_OPT_LOGGING | SQLU_AGENT_OPT_BUFFERPOOL, "DPS init error: "},
    {KVT_AGENT_STEP_BUFFERPOOL, SQLU_AGENT_OPT_LOGGING | SQLU_AGENT_OPT_BUFFERPOOL, "BPS init error: "},
    {KVT_AGENT_STEP_MONITOR, SQLU_AGENT_OPT_LOGGING | SQLU_AGENT_OPT_BUFFERPOOL, "DB monitor init error: "},
    {KVT_AGENT_STEP_DATA_MANAGER, SQLU_AGENT_OPT_DM, "DMS init agent error: "},
    {KVT_AGENT_STEP_STRUCTURED, SQLU_AGENT_OPT_SQY, "SQY init error:"},
    {KVT_AGENT_STEP_RELATIONAL, SQLU_AGENT_OPT_RELATIONAL, "sqlrr_agent_init:"},
};

// The sqlca of a failed step: -3011 for an engine memory code, else the mapped code.
int32_t failedStep(sqle_agent_privatecb* agent, sqlucacb* c, const char* text, int32_t code) {
    char line[96];
    std::snprintf(line, sizeof line, "%s%d", text, code);
    sqluReportErrToDiag(line, code, 0, __LINE__, kModule);
    // The code is mapped into a local sqlca first, so that an error the load already holds is not
    // overwritten.
    struct sqlca ca;
    sqloinca(&ca);
    sqluMapReasonCode(agent, &ca, "SQLUEDUS", code);
    // A second mapping for codes the first one left without an sqlcode.
    if (ca.sqlcode == 0) (void)sqlulers(&ca, "SQLUEDUS", code);
    if (c && c->pSqlca && c->pSqlca->sqlcode >= 0 && ca.sqlcode < 0) *c->pSqlca = ca;
    // Ensures a negative result even if no mapping produced one, because callers take 0 for
    // success.
    return ca.sqlcode < 0 ? ca.sqlcode : SQLU_SQLCODE_INTERNAL;
}

}  // namespace

// Builds an agent for the calling thread from its parent's database and application. `out` is set
// only once every requested step is up; on failure it stays null and nothing is left for the
// caller to free. A finished agent is given back with sqluTermLoadEDU.
extern "C" int sqluEDUAgentInit(sqle_agent_privatecb* parent, sqle_agent_privatecb** out, const char* name,
                                void* appHandle, sqlucacb* c, SQLO_MEM_POOL pool, uint32_t options) {
    (void)name;
    (void)appHandle;
    *out = nullptr;
    // The static data belongs to the calling thread, so this must run on the EDU's own thread.
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    if (sd == nullptr || parent == nullptr) return SQLO_CALL_FAILED;
    std::memset(sd->agentWorkArea, 0xED, sizeof sd->agentWorkArea);
    void* block = nullptr;
    if (const int rc = sqlogmblk(pool, sizeof(sqle_agent_privatecb), SQLO_MEM_CLEAR, &block)) {
        char line[80];
        std::snprintf(line, sizeof line, "Cannot allocate SQLE_AGENT_PRIVATECB: %d", rc);
        sqluReportErrToDiag(line, rc, 0, __LINE__, kModule);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // The object is constructed inside a pool block, so it is ended by an explicit destructor call
    // followed by freeing the block, never by delete.
    auto* agent = new (block) sqle_agent_privatecb{};
    // Nothing is attached yet on this failure, so the object is destroyed directly;
    // sqluTermLoadEDU would also step down and detach.
    if (const int rc = kvtAgentAttach(parent->database, parent->application, agent)) {
        agent->~sqle_agent_privatecb();
        (void)sqlofmblkEx(block);
        return failedStep(parent, c, "agent attach: ", rc);
    }
    agent->flags |= SQLE_AGENT_FLAG_EDU;
    agent->nls = parent->nls;
    if (c) std::memcpy(sd->applicationId, c->applicationId, sizeof sd->applicationId);
    int rc = kvtAgentStepUp(agent, KVT_AGENT_STEP_UC);
    // `text` follows the step being run, so that a failure is reported with that step's own words.
    const char* text = "Error during UC setup for EDU.";
    for (const AgentStep& s : kAgentSteps) {
        if (rc != 0) break;
        // With no option bits set, only the first step above runs and the whole table is passed
        // over.
        if ((options & s.option) == 0) continue;
        text = s.text;
        rc = kvtAgentStepUp(agent, s.step);
    }
    if (rc != 0) {
        // The failure is mapped before the clean-up because the mapping still uses the agent,
        // which the next call frees.
        const int32_t sqlcode = failedStep(agent, c, text, rc);
        (void)sqluTermLoadEDU(agent);
        return sqlcode;
    }
    *out = agent;
    return 0;
}

// Ends and frees an agent made by sqluEDUAgentInit, complete or half built; the pointer is dead
// afterwards. Null is accepted. The result is 0 even when a step fails to end.
extern "C" int sqluTermLoadEDU(sqle_agent_privatecb* agent) {
    if (agent == nullptr) return 0;
    // Reverse order by the progress bits; a failure is logged and the undo goes on.
    for (int step = KVT_AGENT_STEP_COUNT - 1; step >= 0; --step) {
        const int rc = kvtAgentStepDown(agent, step);
        if (rc != 0) sqluReportErrToDiag("agent step end failed", rc, step, __LINE__, kModule);
    }
    (void)kvtAgentDetach(agent);
    agent->~sqle_agent_privatecb();
    (void)sqlofmblkEx(agent);
    return 0;
}

// ------------------------------------------------------------ parallelism

extern "C" int sqluGetRowSizes(int32_t* lobs, int32_t* longFields, int32_t* datalinks, const SQLD_TCB* tcb) {
    *lobs = tcb && tcb->lobColumnCount ? 1 : 0;
    *longFields = tcb && tcb->longColumnCount ? 1 : 0;
    *datalinks = tcb && tcb->datalinkColumnCount ? 1 : 0;
    return 0;
}

namespace {

uint32_t processors(const sqlulacb* acb) {
    // A configured count goes first. The standard library may answer 0 when it cannot tell, which
    // is taken as 1.
    if (acb->numProcessors) return acb->numProcessors;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

}  // namespace

// Lowers cpuParallelism until the minimum set of transfer buffers fits the budget. One formatter
// is accepted even if its buffers still exceed it.
extern "C" int sqlulFitParallelism(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t before = acb->cpuParallelism;
    if (before < 2) return 0;
    const int32_t block = int32_t(sqlulTbufBlockAccount(c));
    const int64_t budget = sqlulGetTbufBudget(c);
    // The buffer count reads numFormatters from the queue table, so each trial writes it there.
    // The table holds a trial value until sqlulSetNumFormatters stores the final one below.
    auto need = [&](int32_t p) {
        c->queueTable->numFormatters = p;
        int32_t cd = 0, cp = 0, cr = 0;
        int64_t bytes = 0;
        (void)sqlulComputeTbufCounts(c, block, &cd, &cp, &cr, &bytes);
        return bytes;
    };
    int32_t p = before;
    int64_t bytes = need(p);
    if (budget < bytes) {
        // A first guess in proportion: 8 formatters needing 6,000,000 bytes with a budget of
        // 3,000,000 become 4. Part of the need does not shrink with the formatters, so the guess
        // can still be too high and the loop below steps down one at a time. A budget of 0 gives
        // 1.
        p = std::max<int32_t>(1, int32_t(int64_t(p) * budget / bytes));
        bytes = need(p);
        while (budget < bytes && p > 1) bytes = need(--p);
    }
    acb->cpuParallelism = p;
    int32_t n = 0;
    (void)sqlulSetNumFormatters(c, &n);
    if (p != before) {
        char token[16];
        std::snprintf(token, sizeof token, "%ld", long(p));
        const char* t[1] = {token};
        (void)sqlulumw(c, 3039, 1, nullptr, t, "sqluedus", c->pSqlca, 1);
    }
    return 0;
}

// Chooses the formatter count, fits it to memory and then fixes the manipulator and media writer
// counts. The order matters because each later figure is derived from the earlier ones.
extern "C" int sqlulSetParallelism(sqlucacb* c, int32_t withoutCopy) {
    sqlulacb* acb = c->pLoadACB;
    acb->cpuParallelism = 1;
    if (c->tableTCB)
        (void)sqluGetRowSizes(&acb->tableHasLobs, &acb->tableHasLongFields, &acb->tableHasDatalinks, c->tableTCB);
    const int16_t requested = c->pOptions ? c->pOptions->cpuParallelism : 0;
    const int32_t action = c->pReqState ? c->pReqState->action : 0;
    int32_t p = 1;
    // LOB, long or datalink columns force a single formatter, whatever was requested.
    if (acb->tableHasLobs || acb->tableHasLongFields || acb->tableHasDatalinks) {
        p = 1;
    } else if (action == 13 || acb->loadMode == ' ' || acb->loadMode == 'T') {
        p = 1;
    } else if (requested > 0) {
        p = requested;
    } else {
        const uint32_t cpus = processors(acb);
        // One processor is left free from six upwards: 8 give 7, 6 give 5, and 5 give 5.
        p = int32_t(cpus > 5 ? cpus - 1 : cpus);
    }
    // The limit holds for requests too: 64 becomes 30.
    p = std::min(p, 30);
    acb->cpuParallelism = p;
    // Needed even though the fitting stores the count as well: for a parallelism of 1 the fitting
    // returns before it does so.
    int32_t n = 0;
    (void)sqlulSetNumFormatters(c, &n);
    if (const int rc = sqlulFitParallelism(c)) {
        sqluReportErrToDiag("sqlulFitParallelism", rc, 0, __LINE__, kModule);
        acb->cpuParallelism = 1;
        (void)sqlulSetNumFormatters(c, &n);
    }
    // Logged whatever lowered the request: the column types, the load mode, the limit of 30 or the
    // memory.
    if (requested > 0 && requested != acb->cpuParallelism && action != 13) {
        char text[80];
        std::snprintf(text, sizeof text, "Load parallelism reduced from %d to %d.", int(requested),
                      int(acb->cpuParallelism));
        sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 3, text, nullptr, 0, SQLT_LEVEL_INFO);
    }
    // Comes after the fitting, since the manipulator count is computed once and is based on the
    // final parallelism.
    int32_t bms = 0;
    (void)sqlulSetNumBMs(c, &bms);
    const SQLU_COPY_TARGETS* copy = c->pOptions ? c->pOptions->copy : nullptr;
    if (copy && !withoutCopy) {
        c->queueTable->numMediaWriters = copy->sessions;
        acb->copyRequested = 1;
    }
    return 0;
}

// ------------------------------------------------------------- statistics

extern "C" int sqlulInitStatsOptions(sqle_agent_privatecb* agent, void* reserved, sqlucacb* c) {
    (void)agent;
    (void)reserved;
    SQLU_LOAD_OPTIONS* o = c->pOptions;
    if (o == nullptr) return 0;
    uint8_t mask = 0;
    // Each letter selects a set of bits, and an unknown letter selects none, which turns
    // statistics off.
    switch (o->statsLetter) {
    case 'A': mask = 15; break;
    case 'B': mask = 3; break;
    case 'D': mask = 5; break;
    case 'E': mask = 7; break;
    case 'I': mask = 3; break;
    case 'T': mask = 1; break;
    case 'X': mask = 11; break;
    case 'Y': mask = 11; break;
    default: mask = 0; break;
    }
    // Bits 0x02 and 0x08 concern indexes, which a deferred build does not provide. Letter 'A'
    // drops from 15 to 5 and 'I' from 3 to 1, so table statistics are still gathered.
    if ((mask & (0x02 | 0x08)) && o->indexMode == 3) {
        mask &= uint8_t(~(0x02 | 0x08));
        sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 4,
                        "Indexing mode deferred, index stats will not be colleceted", nullptr, 0, SQLT_LEVEL_INFO);
    }
    o->statsMask = mask;
    return 0;
}
