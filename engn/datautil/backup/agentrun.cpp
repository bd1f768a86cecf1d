// The backup agent (sqlubcka): one backup from its first call to its final
// report. A start call sets the backup up, starts its threads and runs the
// message loop; a pause (status 4) leaves the control block in the
// application's utility slot, and the next call continues, drops a device
// or ends the backup. Every call that does not pause ends the backup:
// clean-up, table-space finish, history, removal of a failed image.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlomem.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqlubrun.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_AGENT_RUN;
constexpr uint32_t kSettingCompress = 450;
constexpr uint64_t kMaxBuffers = 42949672;
constexpr uint32_t kMaxBufferPages = 0xFFFFF;
constexpr uint32_t kBufferSlack = 4103;
constexpr uint32_t kAuditCategory = 0x18;
constexpr size_t kJobDescription = 100;

bool isStart(int32_t a) {
    return a == SQLUB_ACTION_START || a == SQLUB_ACTION_NO_INTERRUPT || a == SQLUB_ACTION_PARM_PAUSE ||
           a == SQLUB_ACTION_PARM_CHECK;
}
bool vendorMedia(char t) { return t == 'A' || t == 'O' || t == 'X'; }

// The databases being backed up: a second backup of one is refused at once.
struct Held {
    std::mutex mutex;
    std::set<const void*> databases;
};
Held& held() {
    static auto* h = new Held;
    return *h;
}
bool takeBackupLatch(const void* db) {
    std::lock_guard<std::mutex> g(held().mutex);
    return held().databases.insert(db).second;
}
void releaseBackupLatch(const void* db) {
    std::lock_guard<std::mutex> g(held().mutex);
    held().databases.erase(db);
}

void setCode(sqlca* ca, int32_t code, const char* token = nullptr) {
    if (!ca) return;
    sqloinca(ca);
    ca->sqlcode = code;
    if (token) {
        const size_t n = std::min(std::strlen(token), sizeof ca->sqlerrmc);
        std::memcpy(ca->sqlerrmc, token, n);
        ca->sqlerrml = int16_t(n);
    }
    std::memcpy(ca->sqlerrp, "SQLUBACB", 8);
}

int32_t fail(SQLU_BAGT_CB* cb, int32_t code) {
    cb->state = SQLUB_FAILED;
    return code;
}

void logText(uint32_t probe, const char* text, int level = SQLT_LEVEL_INFO) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// What a start request must be before anything is allocated for it.
int32_t checkRequest(const SQLU_BAPP_CB* r, const sqlu_media_list* media, sqlca* ca) {
    if (r->incremental != 0 && r->incremental != 0x10 && r->incremental != 0x30) {
        setCode(ca, SQLUB_BAD_PARAMETER, "options");
        return SQLUB_BAD_PARAMETER;
    }
    if (r->backupType != 0 && r->backupType != 3) {
        setCode(ca, SQLUB_BAD_PARAMETER, "options");
        return SQLUB_BAD_PARAMETER;
    }
    if (!media) {
        setCode(ca, SQLUB_BAD_PARAMETER, "media_type");
        return SQLUB_BAD_PARAMETER;
    }
    return 0;
}

void jobDescription(SQLU_BAGT_CB* cb, const sqlu_tablespace_bkrst_list* list) {
    const SQLU_BAPP_CB& r = cb->request;
    const bool named = list && list->num_entry && list->tablespace;
    char text[400];
    std::snprintf(text, sizeof text, "%s%s%s%s%s%s", r.online ? "online " : "", r.incremental ? "incremental " : "",
                  r.incremental == 0x30 ? "delta " : "", r.backupType == 0 ? "db " : "tablespace ",
                  named ? list->tablespace[0].tablespace_entry : "", named ? "..." : "");
    cb->run->jobDescription.assign(text, std::min(std::strlen(text), kJobDescription));
}

// Step 13: the transfer buffers, each of (pages x 4096) + 4103 bytes with
// its data start on a 4096-byte boundary.
int32_t allocateBuffers(SQLU_BAGT_CB* cb) {
    const uint32_t pages = cb->request.bufferPages;
    const uint64_t count = cb->request.bufferCount ? cb->request.bufferCount : 2;
    if (count > kMaxBuffers || pages > kMaxBufferPages || pages == 0)
        return fail(cb, sqluSetErr(kFn, 130, 130, &cb->errorRecord, SQLUB_NO_MEMORY_RUN));
    sqlubRunState& run = *cb->run;
    try {
        run.buffers.resize(count);
        run.memory.reserve(count);
    } catch (const std::bad_alloc&) {
        return fail(cb, sqluSetErr(kFn, 131, 131, &cb->errorRecord, SQLUB_NO_MEMORY_RUN));
    }
    for (uint64_t i = 0; i < count; ++i) {
        void* block = nullptr;
        if (sqlogmblk(nullptr, uint64_t(pages) * 4096 + kBufferSlack, 0, &block))
            return fail(cb, sqluSetErr(kFn, 132, 132, &cb->errorRecord, SQLUB_NO_MEMORY_RUN));
        run.memory.push_back(block);
        const uintptr_t data = (reinterpret_cast<uintptr_t>(block) + 4095) / 4096 * 4096;
        run.buffers[i].data = reinterpret_cast<uint8_t*>(data);
        run.buffers[i].size = pages * 4096;
    }
    return 0;
}

// The start path's steps 5 to 14.
int32_t setUp(SQLU_BAGT_CB* cb, sqle_agent_privatecb* agent, int32_t action, int32_t* status, char* timestamp,
              uint32_t* sizeMB, const sqlu_tablespace_bkrst_list* list) {
    if (!agent || !takeBackupLatch(agent->database))
        return fail(cb, sqluSetErr(kFn, 60, 60, &cb->errorRecord, SQLUB_LATCH_BUSY));
    cb->latchHeld = 1;
    if (int32_t rc = sqlubInitAgentCB(cb, status, timestamp, sizeMB)) return rc;
    cb->dbcb = agent->database;
    // The running backup's alias and type, as the history's locations name them.
    std::memcpy(cb->requestAlias, cb->identity.alias, sizeof cb->requestAlias);
    cb->requestBackupType = cb->identity.backupType;
    uint32_t chain = 0;
    if (sqlpGetCId(agent, &chain) != 0)
        return fail(cb, sqluSetErrInt(kFn, 80, 80, &cb->errorRecord, SQLUB_SYSTEM_ERROR, SQLUB_SYSTEM_TOKEN));
    if (action != SQLUB_ACTION_PARM_CHECK) {
        sqlca commit{};
        uint32_t out = 0;
        const int rc = sqluv_commit(agent, &out, &commit, 0);
        if (rc || commit.sqlcode != 0)
            return fail(cb, sqluSetErrInt(kFn, 90, 90, &cb->errorRecord, SQLUB_SYSTEM_ERROR, SQLUB_SYSTEM_TOKEN));
    }
    if (int32_t rc = sqlubPrepareTablespaces(cb)) return rc;
    if (int32_t rc = sqlubEstimateSize(cb)) return rc;
    jobDescription(cb, list);
    if (int32_t rc = sqlubBuildEDUList(cb)) return rc;
    cb->run->edus.assign(cb->eduCount, sqlubEduRun{});
    cb->interrupt = &cb->run->interrupt;
    if (int32_t rc = sqlubStartMediaControllers(cb)) return rc;
    if (int32_t rc = allocateBuffers(cb)) return rc;
    (void)sqlp_get_log_filepath_for_lsn(agent, 1, cb->run->firstLog);
    return 0;
}

// Run: the first buffer, the INITIATEs and the loop.
void run(SQLU_BAGT_CB* cb, int32_t* action) {
    SQLU_BUF_ADDR_MSG m{};
    m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, kvtEduCurrentId()};
    m.buffer = &cb->run->buffers[0];
    SQLO_QUE_DESC q{};
    int rc = sqluOpenQueue(&q, cb->eduList[1].queue.name, 1);
    if (rc == 0) rc = sqluWriteBufAddr(&q, &m, nullptr);
    (void)sqluCloseQueue(&q);
    if (rc) {
        (void)fail(cb, sqluSetErrName(kFn, 150, 150, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
        return;
    }
    if (sqlubSendInitiate(cb) != 0) return;
    sqlubRunState& r = *cb->run;
    r.initiated = 1;
    for (uint32_t s = 0; s < cb->sessions; ++s) {
        sqlubEduRun& e = r.edus[3 + cb->bufManCount + s];
        e.running = 1;
        e.waiting = 1;
    }
    r.mcRunning = cb->sessions;
    KVT_KILLPOINT("backup.started");
    sqlubAgentLoop(cb, action);
    if (cb->state == SQLUB_RUNNING) {
        if (*action == SQLUB_ACTION_PARM_PAUSE) cb->state = SQLUB_PAUSED;
        else if (*action == SQLUB_ACTION_PARM_CHECK) cb->state = SQLUB_COMPLETED;
    }
}

// Continue after a pause: the controller that asked is answered.
void continueBackup(SQLU_BAGT_CB* cb, int32_t* action) {
    sqlubRunState& r = *cb->run;
    cb->state = SQLUB_RUNNING;
    if (r.pausedBy >= 0) {
        sqlubEduRun& e = r.edus[size_t(r.pausedBy)];
        if (e.waiting) {
            const bool drain = e.phase == SQLUB_PHASE_MC_END_WAIT;
            if (sqlubSendTo(cb, uint32_t(r.pausedBy),
                            drain ? sqluKind::SQLU_END_BKUP_W_READ_MSG : sqluKind::SQLU_CONTINUE_MSG) != 0) {
                (void)fail(cb, sqluSetErrName(kFn, 160, 160, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
                return;
            }
            e.waiting = 0;
            if (!drain) e.continued = 1;
            if (e.phase == SQLUB_PHASE_MC_WARNED) e.phase = SQLUB_PHASE_MC_CONTINUED;
        }
        r.pausedBy = -1;
    }
    sqlubAgentLoop(cb, action);
}

// Action 9: the device that caused the pause is dropped.
void terminateDevice(SQLU_BAGT_CB* cb, int32_t* action) {
    sqlubRunState& r = *cb->run;
    if (r.pausedBy < 0 || !r.edus[size_t(r.pausedBy)].waiting) {
        (void)fail(cb, sqluSetErr(kFn, 170, 170, &cb->errorRecord, SQLUB_NOT_IN_PROGRESS));
        return;
    }
    if (r.mcRunning < 2 || cb->sessions < 2) {
        char device[16];
        std::snprintf(device, sizeof device, "%d", r.pausedBy - int32_t(3 + cb->bufManCount) + 1);
        char actionText[16];
        std::snprintf(actionText, sizeof actionText, "%d", *action);
        (void)sqluSetErr2Text(kFn, 171, 0, &cb->errorRecord, SQLUB_DEVICE_KEPT, actionText, device);
        cb->state = SQLUB_PAUSED;
        return;
    }
    sqlubEduRun& e = r.edus[size_t(r.pausedBy)];
    cb->state = SQLUB_RUNNING;
    if (sqlubSendTo(cb, uint32_t(r.pausedBy), sqluKind::SQLU_TERMINATE_MSG) != 0) {
        *action = SQLUB_ACTION_ABORT;
        (void)fail(cb, sqluSetErrName(kFn, 172, 172, &cb->errorRecord, SQLU_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
        return;
    }
    e.waiting = 0;
    e.running = 0;
    --r.mcRunning;
    --cb->sessions;
    r.pausedBy = -1;
    sqlubAgentLoop(cb, action);
}

// Clean-up and end of a backup.
void endBackup(SQLU_BAGT_CB* cb, sqle_agent_privatecb* agent, int32_t* status, char* timestamp, sqlca* ca) {
    (void)sqlubAgentCleanup(cb);
    (void)sqlubEndUnit(cb);
    if (cb->latchHeld && agent) releaseBackupLatch(cb->dbcb ? cb->dbcb : agent->database);
    cb->latchHeld = 0;
    bool recorded = false;
    if (cb->state == SQLUB_COMPLETED && cb->dbcb && cb->firstAction != SQLUB_ACTION_PARM_CHECK) {
        KVT_KILLPOINT("backup.history");
        const int32_t rc = sqluRecordBackupHistory(cb);
        if (rc < 0) cb->state = SQLUB_FAILED;
        recorded = rc >= 0;
        if (recorded && cb->trackModifications) {
            for (uint32_t i = 0; i < cb->tbspCount; ++i)
                if (int32_t f = sqlubFinishTablespace(cb, &cb->tbsp[i])) {
                    // The image and its entries stand; the tracking bits stay
                    // as the backup's start left them (the next incremental
                    // backup reads more than it must, never less).
                    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 180, "Cannot finish a table space of the backup", &f,
                                          sizeof f, SQLT_LEVEL_ERROR);
                }
        }
    }
    if (cb->state == SQLUB_FAILED) sqlubResetPoolStates(cb);
    sqlubReleaseTablespaces(cb);
    if (cb->state != SQLUB_FAILED && timestamp) std::memcpy(timestamp, cb->backupTimestamp, 15);
    // A backup that did not complete leaves no part of its image, also one
    // ended by the abort action with nothing recorded.
    if (!recorded && (cb->errorRecord.ca.sqlcode < 0 || cb->state == SQLUB_FAILED) && cb->run && cb->run->initiated)
        (void)sqlubDeletePartialImage(cb);
    *status = cb->state;
    if (ca) *ca = cb->errorRecord.ca;
}

void freeRun(SQLU_BAGT_CB* cb) {
    if (!cb->run) return;
    (void)sqluFreeHistFileList(&cb->run->sessions, nullptr);
    for (void* m : cb->run->memory) (void)sqlofmblkEx(m);
    delete cb->run;
    cb->run = nullptr;
}

void detach(SQLU_BAGT_CB* cb, sqle_appcb* app) {
    if (app && app->utilityBlock == cb) {
        app->utilityBlock = nullptr;
        app->utilityRequest = 0;
    }
    freeRun(cb);
    sqlubFreeAgentCB(cb);
}

void finalLines(int32_t status, bool vendor, const uint64_t sizes[3], bool incremental) {
    if (status != SQLUB_COMPLETED) return logText(200, "Backup Terminated.");
    if (vendor) {
        char text[96];
        if (incremental && sizes[1]) {
            std::snprintf(text, sizeof text, "Non-incremental estimated size of backup in bytes:\n%" PRIu64, sizes[1]);
            logText(201, text);
        }
        std::snprintf(text, sizeof text, "Estimated size of backup in bytes:\n%" PRIu64, sizes[0]);
        logText(202, text);
        std::snprintf(text, sizeof text, "Actual size of backup in bytes:\n%" PRIu64, sizes[2]);
        logText(203, text);
    }
    logText(204, "Backup Complete.");
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqlubcka(int32_t action, char* timestamp, char* agentId, int32_t parallelism,
                                        uint32_t* sizeMB, int32_t* status, SQLU_BAPP_CB* request,
                                        sqlu_tablespace_bkrst_list* tablespaces, sqlu_media_list* media,
                                        int32_t translate, sqlca* ca) {
    (void)translate;
    int32_t scratchStatus = 0;
    if (!status) status = &scratchStatus;
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    sqle_appcb* app = agent ? agent->application : nullptr;
    auto* cb = app ? static_cast<SQLU_BAGT_CB*>(app->utilityBlock) : nullptr;
    if (cb && (std::memcmp(cb->eyecatcher, "SQLUBAGT", 8) != 0 || !cb->run)) cb = nullptr;
    if (cb) {
        sqloinca(&cb->errorRecord.ca);
        cb->errorRecord.callerAction = action;
        cb->request.callerAction = action;
        cb->callerAction = action;
        cb->state = *status;
        cb->engineAgent = agent;
    }
    const bool vendor = cb ? vendorMedia(cb->mediaType) : media && vendorMedia(media->media_type);
    uint64_t sizes[3] = {};
    bool incremental = false;
    if (isStart(action)) {
        if (cb || (app && app->utilityBlock)) {
            // A backup (or restore) is held by this application already.
            setCode(ca, SQLUB_LATCH_BUSY);
            *status = SQLUB_FAILED;
            return SQLUB_REPLY_CONDITION;
        }
        if (!agent || !agent->database) {
            // No database on this thread: nothing to back up, nothing allocated.
            setCode(ca, SQLUB_NO_DATABASE);
            *status = SQLUB_FAILED;
            return SQLUB_REPLY_CONDITION | SQLUB_REPLY_ENDED;
        }
        if (!request || checkRequest(request, media, ca) != 0) {
            if (!request) setCode(ca, SQLUB_BAD_PARAMETER, "request");
            *status = SQLUB_FAILED;
            return SQLUB_REPLY_CONDITION | SQLUB_REPLY_ENDED;
        }
        if (action != SQLUB_ACTION_PARM_CHECK) {
            char text[96];
            std::snprintf(text, sizeof text, "Starting %s%s%s backup.", request->incremental ? "an incremental " : "a full ",
                          request->incremental == 0x30 ? "delta " : "", request->backupType == 0 ? "database" : "tablespace");
            logText(10, text);
        }
        const char* setting = nullptr;
        if (sqloGetEnvInternal(int(kSettingCompress), &setting) == 0 && setting && sqloStr2Flag(setting) == 1)
            request->compress = 1;
        request->mediaList = media;
        if (tablespaces && request->backupType == 3) request->tablespaceList = tablespaces;
        if (sqlubAllocAgentCB(&cb, request, uint32_t(parallelism > 0 ? parallelism : 1), agent, false, ca) != 0) {
            *status = SQLUB_FAILED;
            return SQLUB_REPLY_CONDITION | SQLUB_REPLY_ENDED;
        }
        cb->run = new (std::nothrow) sqlubRunState();
        if (!cb->run) {
            sqlubFreeAgentCB(cb);
            setCode(ca, SQLUB_NO_MEMORY_RUN);
            *status = SQLUB_FAILED;
            return SQLUB_REPLY_CONDITION | SQLUB_REPLY_ENDED;
        }
        std::memcpy(cb->eyecatcher, "SQLUBAGT", 8);
        if (app) {
            app->utilityBlock = cb;
            app->utilityRequest = SQLE_REQUEST_BACKUP;
        }
        cb->errorRecord.callerAction = action;
        if (setUp(cb, agent, action, status, timestamp, sizeMB, tablespaces) == 0) run(cb, &action);
        else cb->state = SQLUB_FAILED;
    } else if (!cb) {
        if (action == SQLUB_ACTION_CONTINUE || action == SQLUB_ACTION_DEVICE_TERMINATE)
            setCode(ca, SQLUB_NOT_IN_PROGRESS);
        *status = SQLUB_FAILED;
        return action == SQLUB_ACTION_ABORT ? 0 : SQLUB_REPLY_CONDITION | SQLUB_REPLY_ENDED;
    } else if (action == SQLUB_ACTION_CONTINUE) {
        continueBackup(cb, &action);
    } else if (action == SQLUB_ACTION_DEVICE_TERMINATE) {
        terminateDevice(cb, &action);
    } else if (action == SQLUB_ACTION_TERMINATE) {
        logText(30, "Backup terminated by the caller.");
        cb->state = SQLUB_FAILED;
        (void)sqluSetErr(kFn, 31, 0, &cb->errorRecord, SQLUB_TERMINATED);
    } else {
        cb->state = SQLUB_FAILED;
    }

    const int32_t firstAction = cb->firstAction;
    if (cb->state == SQLUB_PAUSED) {
        *status = SQLUB_PAUSED;
        if (ca) *ca = cb->errorRecord.ca;
    } else {
        sizes[0] = cb->estimatedSize;
        sizes[1] = cb->fullEstimatedSize;
        sizes[2] = cb->bytesWritten;
        incremental = cb->request.incremental != 0;
        endBackup(cb, agent, status, timestamp, ca);
        detach(cb, app);
        cb = nullptr;
    }

    if (*status != SQLUB_FAILED && agentId)
        std::snprintf(agentId, 33, "%ld", long(agent ? agent->eduId : kvtEduCurrentId()));
    const int32_t sqlcode = ca ? ca->sqlcode : 0;
    uint32_t reply = sqlcode != 0 && sqlcode != 1196 ? SQLUB_REPLY_CONDITION : 0;
    if (firstAction != SQLUB_ACTION_PARM_CHECK && *status != SQLUB_PAUSED) {
        reply |= SQLUB_REPLY_ENDED;
        finalLines(*status, vendor, sizes, incremental);
    }
    uint32_t audit = 0;
    sqlca auditCa = ca ? *ca : sqlca{};
    (void)sqlex_aud_rec_func(int32_t(kAuditCategory), sqlcode, 0, 0, nullptr, &audit, &auditCa);
    if (audit & SQLEX_AUDIT_FAILED) reply |= SQLUB_REPLY_CONDITION;
    return reply;
}

uint32_t sqlubckaForward(int32_t action, char* timestamp, char* agentId, int32_t parallelism, uint32_t* sizeMB,
                         int32_t* status, SQLU_BAPP_CB* request, sqlu_tablespace_bkrst_list* tablespaces,
                         sqlu_media_list* media, int32_t translate, sqlca* ca) {
    return sqlubcka(action, timestamp, agentId, parallelism, sizeMB, status, request, tablespaces, media,
                    translate ? 1 : 0, ca);
}
