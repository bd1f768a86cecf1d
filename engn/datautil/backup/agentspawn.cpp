// The backup agent's threads: the buffer manipulators on subagents of the
// agent, one media controller EDU ("kvtmed") per session, and the wait for
// each to come up. What did start on a failure is stopped by the clean-up.
#include <cstdio>
#include <cstring>
#include <new>

#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlescoord.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "sqlumedia.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_INIT;
// The media controllers' EDU attributes, as the engine's thread service takes them.
constexpr uint32_t kStackWord = 51200, kSecondWord = 978710, kEduClass = 30;

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = 2;
    return code;
}

void bufManEntry(sqle_agent_privatecb* subagent, uint32_t, void* context) {
    sqlubBufManMain(subagent, static_cast<SQLU_BAGT_CB*>(context));
}

// Step 1: the parameter block every media controller is started with.
int32_t fillParameters(SQLU_BAGT_CB* cb) {
    if (!cb->mcParms) {
        cb->mcParms = new (std::nothrow) sqlumMCParms();
        cb->mediaSeq = new (std::nothrow) SQLU_SEQ_SHARED();
        if (!cb->mcParms || !cb->mediaSeq)
            return fail(cb, sqluSetErr(kFn, 110, 110, &cb->errorRecord, SQLUB_NO_MEMORY));
        sqluInitSeqShared(cb->mediaSeq);
    }
    sqlumMCParms& p = *cb->mcParms;
    std::memcpy(p.agentQueue, cb->eduList[0].queue.name, sizeof p.agentQueue);
    std::memcpy(p.emptyQueue, cb->eduList[1].queue.name, sizeof p.emptyQueue);
    std::memcpy(p.fullQueue, cb->eduList[2].queue.name, sizeof p.fullQueue);
    p.agentEduId = kvtEduCurrentId();
    p.seq = cb->mediaSeq;
    p.databaseFolder = cb->dbPath[0] ? cb->dbPath : nullptr;
    return 0;
}

int32_t startSubagents(SQLU_BAGT_CB* cb) {
    SQLE_SCOORD_CB* coordinator = nullptr;
    int rc = sqleInitScoordCB(cb->engineAgent, bufManEntry, cb, &coordinator);
    if (rc == 0) {
        cb->subagents = coordinator;
        rc = sqeScoordCB(coordinator).AsyncGetScoords(cb->bufManCount, SQLE_SCOORD_REQUEST_BACKUP);
    }
    if (rc == 0) return 0;
    sqlt_logerr_str(SQLU_COMPONENT, kFn, 130, "Cannot get the subagents of the buffer manipulators", &rc, sizeof rc,
                    SQLT_LEVEL_ERROR);
    return fail(cb, sqluSetErrZrc(kFn, 130, 130, &cb->errorRecord, rc));
}

int32_t spawnMediaController(SQLU_BAGT_CB* cb, uint32_t index) {
    SQLU_EDU_ENTRY& e = cb->eduList[3 + cb->bufManCount + index];
    sqlumMCStart start;
    start.entry = &e;
    start.parms = cb->mcParms;
    start.childEntry = &e;
    SQLO_EDU_SPAWN_ATTRS attributes{};
    attributes.stackWord = kStackWord;
    attributes.secondWord = kSecondWord;
    attributes.eduClass = kEduClass;
    std::snprintf(attributes.name, sizeof attributes.name, "kvtmed.%u.%u", kvtEduCurrentId(), index);
    uint32_t edu = 0;
    if (int rc = sqloSpawnEDU(sqlumMCMain, &start, sizeof start, &attributes, &edu)) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 140, "Cannot start a media controller", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        return fail(cb, sqluSetErr(kFn, 140, 140, &cb->errorRecord, SQLUB_EDU_START_FAILED));
    }
    e.eduId = edu;
    e.alive = 1;
    return 0;
}

// Step 5: every EDU up within its bound; after the first that is not, the
// rest are not waited for.
int32_t waitStarted(SQLU_BAGT_CB* cb) {
    int32_t code = 0;
    for (uint32_t i = 3; i < cb->eduCount; ++i) {
        SQLU_EDU_ENTRY& e = cb->eduList[i];
        if (code) break;
        if (sqluEduWaitStarted(&e.signals, int32_t(SQLUB_EDU_START_WAIT_MS)) == 0) continue;
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 150, "An EDU of the backup did not come up", &i, sizeof i,
                        SQLT_LEVEL_ERROR);
        code = fail(cb, sqluSetErr(kFn, 150, 150, &cb->errorRecord, SQLUB_EDU_START_FAILED));
    }
    return code;
}

}  // namespace

int32_t sqlubStartMediaControllers(SQLU_BAGT_CB* cb) {
    sqle_agent_privatecb* agent = cb->engineAgent;
    if (agent) agent->flags |= SQLUB_AGENT_RUNS_UTILITY;
    if (int32_t rc = fillParameters(cb)) return rc;
    if (agent) (void)sqlbCloseAllFiles(agent);
    for (uint32_t i = 3; i < cb->eduCount; ++i)
        if (int rc = sqluEduSignalsInit(&cb->eduList[i].signals))
            return fail(cb, sqluSetErrZrc(kFn, 120, 120, &cb->errorRecord, rc));
    if (int32_t rc = startSubagents(cb)) return rc;
    for (uint32_t s = 0; s < cb->sessions; ++s)
        if (int32_t rc = spawnMediaController(cb, s)) return rc;
    return waitStarted(cb);
}
