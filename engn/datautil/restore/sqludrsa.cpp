// The restore driver: one call of the caller's conversation. The first
// call builds and initialises the agent block, takes the database's
// restore latch and starts the threads; every call runs the agent's loop
// until the restore ends or needs the caller; the last frees everything,
// hands the outcome back and logs "Restore Complete." or "Restore
// Terminated.". Between calls the block lives in the application's
// utility slot.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "restoreinit.h"
#include "restorefiles.h"
#include "restorerun.h"
#include "sqlubrun.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqlo.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "restoredatastart.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_DRIVER;
constexpr uint32_t kStatusRestore = 18;

// The restore latch of each database: two restores of one database never
// run at once, for the whole conversation.
std::mutex g_latchMutex;
std::set<std::string>& latched() {
    static std::set<std::string> s;
    return s;
}
bool takeLatch(const char* path) {
    std::lock_guard<std::mutex> g(g_latchMutex);
    return latched().insert(path).second;
}
void releaseLatch(const char* path) {
    std::lock_guard<std::mutex> g(g_latchMutex);
    latched().erase(path);
}

bool startLike(int32_t a) {
    return a == SQLUD_ACTION_START || a == SQLUD_ACTION_NOPROMPT || a == SQLUD_ACTION_PARM_CHECK ||
           a == SQLUD_ACTION_PARM_CHECK_ONLY || a == SQLUD_ACTION_ABORT_INCREMENTAL || a == SQLUD_ACTION_REDIRECT ||
           a == SQLUD_ACTION_REDIRECT_NOPROMPT;
}

bool checkAction(int32_t a) { return a == SQLUD_ACTION_PARM_CHECK || a == SQLUD_ACTION_PARM_CHECK_ONLY; }

void** slotOf(sqle_agent_privatecb* engine) {
    return engine && engine->application ? &engine->application->utilityBlock : nullptr;
}

void logLine(const char* text, int level) { (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 99, text, nullptr, 0, level); }

// Frees what the run made apart from the block.
void freeRun(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    if (run) {
        if (run->ownStorage) (void)kvtStorageClose(run->ownStorage);
        if (agent->rst.storage == run->ownStorage) agent->rst.storage = nullptr;
        delete[] run->edus;
        delete[] run->linkRecord;
        for (SQLUD_LINK_BLOCK* b = run->linkChain; b;) {
            SQLUD_LINK_BLOCK* next = b->next;
            delete b;
            b = next;
        }
        delete run;
        agent->rst.run = nullptr;
    }
    delete[] agent->compression.imageSavedBlock;
    agent->compression.imageSavedBlock = nullptr;
    delete[] agent->rst.restoredConfig;
    agent->rst.restoredConfig = nullptr;
    delete[] agent->rst.pools;
    agent->rst.pools = nullptr;
    delete[] agent->rst.savedPools;
    agent->rst.savedPools = nullptr;
    sqludFreeBRI(agent);
}

sqludInitRequest initRequest(const SQLU_BAGT_CB* agent, std::vector<const char*>& names) {
    const SQLU_BAPP_CB& q = agent->request;
    sqludInitRequest r;
    r.dbAlias = q.dbAlias;
    r.targetAlias = q.targetAlias;
    r.sourceAlias = q.sourceAlias[0] ? q.sourceAlias : q.targetAlias;
    r.timestamp = q.imageTimestamp;
    r.restoreFlags = agent->rst.restoreFlags;
    r.bufferPages = q.bufferPages;
    r.restoreType = int32_t(q.backupType);
    r.incrementalBits = q.incremental;
    r.callerAction = q.callerAction;
    if (q.tablespaceList && q.tablespaceList->tablespace)
        for (uint32_t i = 0; i < q.tablespaceList->num_entry; ++i)
            names.push_back(q.tablespaceList->tablespace[i].tablespace_entry);
    r.tablespaces = names.data();
    r.tablespaceCount = uint32_t(names.size());
    return r;
}

// The start path's steps 1.2 to 1.8: 0, or the state is 2.
int32_t start(SQLU_BAGT_CB** out, sqle_agent_privatecb* engine, int32_t action, int32_t parallelism,
              int32_t* restoreFlags, SQLU_BAPP_CB* request, sqlu_tablespace_bkrst_list* tablespaces,
              sqlu_media_list* media, sqlca* ca, bool* built) {
    request->tablespaceList = tablespaces;
    request->mediaList = media;
    request->callerAction = action;
    const uint32_t n = parallelism > 0 ? uint32_t(parallelism) : 1;
    if (sqlubAllocAgentCB(out, request, n, engine, true, ca) != 0) return -1;
    *built = true;
    SQLU_BAGT_CB* agent = *out;
    agent->callerAction = action;
    // The run mode the threads read: written once, before any starts.
    agent->firstAction = action;
    agent->state = SQLUD_STATE_RUNNING;
    agent->rst.restoreFlags = restoreFlags ? uint32_t(*restoreFlags) : 0;
    // What the request asks of the whole run: online, and whether a roll
    // forward follows.
    agent->rst.online = request->online ? 1 : 0;
    agent->rst.rollForward = request->withoutRollforward ? 0 : 1;
    agent->rst.bufferCount = request->bufferCount ? request->bufferCount : 2;
    agent->rst.run = new (std::nothrow) SQLUD_RUN();
    if (!agent->rst.run) {
        agent->state = SQLUD_STATE_FAILED;
        return sqluSetErr(kFn, 10, 11, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY);
    }
    if (sqlubCheckMediaList(agent) != 0) return -1;
    std::vector<const char*> names;
    if (sqludaInit(agent, initRequest(agent, names)) != 0) {
        agent->state = SQLUD_STATE_FAILED;
        return -1;
    }
    if (!agent->rst.storage && agent->dbPath[0]) {
        // Not open for connections (a restore left it pending): its page store alone.
        if (int rc = kvtStorageOpen(agent->dbPath, &agent->rst.run->ownStorage)) {
            agent->state = SQLUD_STATE_FAILED;
            return sqluSetErrZrc(kFn, 12, 13, &agent->errorRecord, rc);
        }
        agent->rst.storage = agent->rst.run->ownStorage;
    }
    if (action == SQLUD_ACTION_ABORT_INCREMENTAL) return sqludAbortIncremental(agent);
    if (!takeLatch(agent->dbPath)) {
        agent->state = SQLUD_STATE_FAILED;
        return sqluSetErr(kFn, 20, 21, &agent->errorRecord, SQLUD_SQLCODE_LATCH);
    }
    agent->rst.run->latchHeld = 1;
    if (engine) engine->flags |= 4;
    if (void** slot = slotOf(engine)) *slot = agent;
    if (sqludStartEDUs(agent, n) != 0) {
        agent->state = SQLUD_STATE_FAILED;
        if (engine) engine->flags &= ~uint32_t(4);
        return -1;
    }
    return 0;
}

// Continue: the space re-check after a container warning, then the
// waiting controller's answer.
int32_t resume(SQLU_BAGT_CB* agent, SQLU_BAPP_CB* request) {
    SQLUD_RUN* run = agent->rst.run;
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if ((request->backupType == 0 || request->backupType == 4) && run->checkSpace) {
        for (uint32_t i = 0; i < r.poolCount; ++i) {
            const SQLU_POOL_LIST_ENTRY& e = r.pools[i];
            if (e.notRestored) continue;
            if (sqlbStartPoolRestore(r.storage, uint16_t(e.poolId), 1) != 0) {
                sqloinca(&agent->errorRecord.ca);
                agent->state = SQLUD_STATE_WAITING;
                agent->errorRecord.ca.sqlcode = SQLUD_WARNING_CONTAINERS;
                return 1;
            }
            SQLB_POOL_INFO info{};
            if (e.value1 == 2 && sqlbQryPool(r.storage, uint16_t(e.poolId), &info) == 0 &&
                info.totalPages < e.pagesInImage) {
                sqloinca(&agent->errorRecord.ca);
                agent->state = SQLUD_STATE_WAITING;
                agent->errorRecord.warningAllowed = 1;
                (void)sqluSetErrName(kFn, 30, 0, &agent->errorRecord, SQLUD_WARNING_SPACE, e.name);
                char text[160];
                std::snprintf(text, sizeof text, "Insufficient space in tablespace %s, you must have atleast %d pages",
                              e.name, int(e.pagesInImage));
                logLine(text, SQLT_LEVEL_WARNING);
                return 1;
            }
        }
        run->checkSpace = 0;
    }
    SQLUD_EDU_STATE& s = run->edus[run->current];
    if (run->current >= sqludFirstMC(agent) && s.waiting == 1) {
        if (s.lastKind == sqluKind::SQLU_MEDIA_HEADER_MSG) {
            agent->state = SQLUD_STATE_RUNNING;
            r.acceptedMedia = int32_t(run->current - sqludFirstMC(agent));
            if (sqludBeginDataRestore(agent, nullptr) != 0) return -1;
            s.waiting = 2;
            s.lastKind = sqluKind::SQLU_CONTINUE_MSG;
            run->edus[sqludFirstBM()].pendingStep = SQLUD_STEP_INITIATED;
            run->dataStarted = 1;
            s.pendingStep = SQLUD_STEP_ACCEPTED;
        } else if (sqludSendTo(agent, run->current, sqluKind::SQLU_CONTINUE_MSG, 1) != 0) {
            agent->callerAction = SQLUD_ACTION_INTERNAL_TERMINATE;
            agent->state = SQLUD_STATE_FAILED;
            (void)sqluSetErrName(kFn, 40, 41, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
            return -1;
        }
    }
    agent->state = SQLUD_STATE_RUNNING;
    return 0;
}

// Device terminate: drop the controller that asks for a new device.
int32_t deviceTerminate(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    SQLUD_EDU_STATE& s = run->edus[run->current];
    if (run->current < sqludFirstMC(agent) || s.lastKind != sqluKind::SQLU_WARNING_MSG) {
        agent->state = SQLUD_STATE_FAILED;
        return sqluSetErr(kFn, 50, 51, &agent->errorRecord, SQLUD_SQLCODE_NO_RESTORE);
    }
    if (sqludCountActiveMCs(agent) > 1) {
        if (sqludSendTo(agent, run->current, sqluKind::SQLU_TERMINATE_MSG, 1) != 0) {
            agent->callerAction = SQLUD_ACTION_INTERNAL_TERMINATE;
            agent->state = SQLUD_STATE_FAILED;
            return sqluSetErrName(kFn, 52, 53, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE);
        }
        s.finished = 2;
        if (agent->mcInitiated) --agent->mcInitiated;
        agent->state = SQLUD_STATE_RUNNING;
        return 0;
    }
    // The action, then the device as a further token (the separator 0xFF
    // is the tokens' own, so the action is not followed by a second one).
    char token[40];
    std::snprintf(token, sizeof token, "%lu", (unsigned long)agent->callerAction);
    const uint32_t index = s.mediaIndex ? s.mediaIndex - 1 : 0;
    const char* device = agent->mediaTable ? reinterpret_cast<const char*>(agent->mediaTable +
                                                                           uint64_t(index) * agent->mediaEntrySize +
                                                                           SQLU_MEDIA_NAME_AT)
                                           : "";
    agent->errorRecord.warningAllowed = 1;
    (void)sqluSetErr2Text(kFn, 54, 0, &agent->errorRecord, SQLUD_WARNING_DEVICE, token, device);
    agent->state = SQLUD_STATE_WAITING;
    return 1;
}

// The history of a restore that ran to its end: the restored image's
// backup entries (unless the image is the middle of a chain) and the
// restore's own entries (unless a chain goes on). A failing writer fails
// the restore.
void recordHistory(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const int32_t action = agent->callerAction;
    if (action == SQLUD_ACTION_PARM_CHECK || action == SQLUD_ACTION_PARM_CHECK_ONLY) return;
    if (agent->state != SQLUD_STATE_COMPLETE && agent->state != SQLUD_STATE_FAILED) return;
    if (!agent->dbPath[0]) return;
    const int32_t code = agent->errorRecord.ca.sqlcode;
    if (code >= 0 && code != SQLUD_WARNING_TYPE_CHAIN && (r.creating || r.complete || !r.found)) {
        if (const int32_t rc = sqluRecordImageBackupEntries(agent); rc < 0) {
            agent->state = SQLUD_STATE_FAILED;
            (void)sqluSetErrInt(kFn, 57, 57, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, rc);
        }
    }
    if (agent->restore.restoreType != 5 && ((!r.found && !r.creating) || r.complete)) {
        if (const int rc = sqludupHistoryFile(agent); rc < 0) {
            agent->state = SQLUD_STATE_FAILED;
            (void)sqluSetErrInt(kFn, 58, 58, &agent->errorRecord, SQLUD_SQLCODE_INTERNAL, rc);
        }
    }
}

// The end of the restore (every path that does not return to the caller).
void endRestore(SQLU_BAGT_CB* agent, sqle_agent_privatecb* engine, int32_t* restoreFlags, SQLU_BAPP_CB* request) {
    (void)sqludFinishRestore(agent, nullptr);
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(agent->mediaHeader, f);
    std::memcpy(request->imageTimestamp, f.timestamp, sizeof request->imageTimestamp);
    SQLUD_RUN* run = agent->rst.run;
    if (run && run->latchHeld) releaseLatch(agent->dbPath), run->latchHeld = 0;
    recordHistory(agent);
    (void)sqluFreeHistFileList(reinterpret_cast<SQLU_SEQ_INFO**>(&agent->seqInfo), nullptr);
    if (restoreFlags) *restoreFlags = int32_t(agent->rst.restoreFlags);
    if (engine) engine->flags &= ~uint32_t(4);
    if (void** slot = slotOf(engine); slot && *slot == agent) *slot = nullptr;
}

}  // namespace

int32_t sqludAbortIncremental(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    agent->state = SQLUD_STATE_FAILED;
    if (!r.found) return sqluSetErr(kFn, 200, 200, &agent->errorRecord, SQLUD_SQLCODE_NO_RESTORE);
    if (r.briHeader.restoreType != 0) {
        std::vector<SQLB_STATE_ENTRY> items(r.briCount);
        for (uint32_t i = 0; i < r.briCount; ++i) {
            items[i] = SQLB_STATE_ENTRY{};
            items[i].poolId = r.briEntries[i].poolId;
            items[i].setStates = SQLB_POOL_RESTORE_PENDING;
            items[i].operation = SQLB_STATE_FORCE;
        }
        if (int rc = sqlbTestSetDatapoolState(r.storage, items.data(), uint32_t(items.size())))
            return sqluSetErrZrc(kFn, 100, 100, &agent->errorRecord, rc);
    } else if (int rc = sqlpSetDbState(agent->dbPath, 4)) {
        return sqluSetErrInt(kFn, 210, 210, &agent->errorRecord, -2023, rc);
    }
    return sqluSetErr(kFn, 220, 0, &agent->errorRecord, SQLUD_SQLCODE_TERMINATED);
}

int32_t sqludDatalinkSqlca(uint32_t function, uint32_t probe1, uint32_t probe2, void* record, void*, int32_t sqlcode,
                           int32_t value, int32_t) {
    auto* rec = static_cast<SQLU_ERR_REC*>(record);
    // No linked-file server list exists here: the server's name is empty.
    if (sqlcode == -357) return sqluSetErr2Text(function, probe1, probe2, rec, sqlcode, "", std::to_string(value).c_str());
    return sqluSetErrInt(function, probe1, probe2, rec, sqlcode, value);
}

extern "C" KVT_EXPORT uint32_t sqludrsa(int32_t action, char* /*timestamp: the request carries it*/, char* agentId, int32_t parallelism, void*,
                                        int32_t* status, int32_t* restoreFlags, SQLU_BAPP_CB* request,
                                        sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media, bool,
                                        sqlca* ca) {
    sqle_agent_privatecb* engine = kvtAgentOfThread();
    void** slot = slotOf(engine);
    auto* agent = slot ? static_cast<SQLU_BAGT_CB*>(*slot) : nullptr;
    if (agent && std::memcmp(agent->eyecatcher, "SQLURAGT", 8) != 0) agent = nullptr;
    if (ca) sqloinca(ca);
    if (agent) {
        sqloinca(&agent->errorRecord.ca);
        agent->errorRecord.callerAction = action;
        agent->request.callerAction = action;
        agent->callerAction = action;
        agent->state = status ? *status : 0;
    }
    uint32_t savedStatus = 0;
    if (engine) savedStatus = engine->utilityState, engine->utilityState = kStatusRestore;
    bool built = false, end = false;
    if (startLike(action)) {
        if (!agent) {
            (void)start(&agent, engine, action, parallelism, restoreFlags, request, tablespaces, media, ca, &built);
            if (!agent) {
                if (status) *status = SQLUD_STATE_FAILED;
                if (engine) engine->utilityState = savedStatus;
                return SQLUD_RESULT_ERROR;
            }
            if (agent->state == SQLUD_STATE_FAILED || action == SQLUD_ACTION_ABORT_INCREMENTAL) end = true;
        } else if (action == SQLUD_ACTION_ABORT_INCREMENTAL) {
            agent->state = SQLUD_STATE_FAILED;
            (void)sqluSetErr(kFn, 60, 61, &agent->errorRecord, SQLUD_SQLCODE_NO_RESTORE);
            end = true;
        }
        if (!end) {
            (void)sqludAgentLoop(agent, request, nullptr);
            if (agent->state == SQLUD_STATE_RUNNING && checkAction(action))
                agent->state = action == SQLUD_ACTION_PARM_CHECK ? SQLUD_STATE_WAITING : SQLUD_STATE_COMPLETE;
            end = agent->state != SQLUD_STATE_WAITING;
        }
    } else if (action == SQLUD_ACTION_CONTINUE || action == SQLUD_ACTION_DEVICE_TERMINATE) {
        if (!agent) {
            if (status) *status = SQLUD_STATE_FAILED;
            if (ca) ca->sqlcode = SQLUD_SQLCODE_NO_RESTORE;
            if (engine) engine->utilityState = savedStatus;
            return SQLUD_RESULT_ERROR;
        }
        const int32_t rc = action == SQLUD_ACTION_CONTINUE ? resume(agent, request) : deviceTerminate(agent);
        if (rc == 0) (void)sqludAgentLoop(agent, request, nullptr);
        end = agent->state != SQLUD_STATE_WAITING;
    } else {
        if (!agent) {
            if (status) *status = SQLUD_STATE_FAILED;
            if (engine) engine->utilityState = savedStatus;
            return 0;
        }
        agent->state = SQLUD_STATE_FAILED;
        (void)sqluSetErr(kFn, 55, 55, &agent->errorRecord, SQLUD_SQLCODE_TERMINATED);
        end = true;
    }
    const int32_t callerAction = action;
    const int32_t state = agent->state;
    uint32_t result = 0;
    if (end) {
        endRestore(agent, engine, restoreFlags, request);
        if (ca) *ca = agent->errorRecord.ca;
        freeRun(agent);
        sqlubFreeAgentCB(agent);
        agent = nullptr;
    } else if (ca) {
        *ca = agent->errorRecord.ca;
    }
    (void)built;
    if (engine) engine->utilityState = savedStatus;
    if (status) *status = state;
    if (state != SQLUD_STATE_FAILED && agentId) std::sprintf(agentId, "%ld", long(engine ? engine->eduId : 0));
    if (ca && ca->sqlcode != 0) result |= SQLUD_RESULT_ERROR;
    if ((state == SQLUD_STATE_COMPLETE || state == SQLUD_STATE_FAILED) && !checkAction(callerAction))
        result |= SQLUD_RESULT_ENDED;
    if (state != SQLUD_STATE_WAITING && !checkAction(callerAction)) {
        if (state == SQLUD_STATE_COMPLETE) logLine("Restore Complete.", SQLT_LEVEL_WARNING);
        else if (callerAction != SQLUD_ACTION_INTERNAL_TERMINATE) logLine("Restore Terminated.", SQLT_LEVEL_SEVERE);
    }
    return result;
}
