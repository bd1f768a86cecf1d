// The restore agent's threads: the EDU list with one queue per entry, the
// buffer manipulators ("kvtbm") and media readers ("kvtmed") on EDUs of
// their own, each waited for until it has come up, and the INITIATE of
// every media reader.
#include <cstdio>
#include <cstring>
#include <new>

#include "kvtnumbers.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlumedia.h"

namespace {

// All log and error entries of this file carry this one function number, so the probe number (10
// to 73) is what tells the failing step apart.
constexpr uint32_t kFn = SQLUD_FN_EDUS;
constexpr uint32_t kStackWord = 51200, kSecondWord = 978710, kBmClass = 29, kMcClass = 30;
// The bound goes to each wait anew and is not shared by the threads; waitStarted stops waiting
// after the first thread that misses it.
constexpr int32_t kStartWait = 60000;

// Passes the code through so that a caller can mark the agent failed and return in one expression.
int32_t fail(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = SQLUD_STATE_FAILED;
    return code;
}

// Asked for 4, a restore of type 0 gets 4, while types 5 and 6 and a database being created get 1;
// asked for 0 the answer is 1, so the count is at least one.
uint32_t bufManagers(const SQLU_BAGT_CB* agent, uint32_t asked) {
    const int32_t type = agent->restore.restoreType;
    if (type == 5 || type == 6 || agent->rst.creating) return 1;
    return asked ? asked : 1;
}

// For these two types each reader takes a device name from its own media table entry; the others
// share the library and text of the first entry.
bool localMedia(char type) { return type == 'L' || type == 'S'; }

// The -1 is a marker and no sqlcode: sqludSpawnEDUs turns it into "not spawned" for waitStarted
// and records the sqlcode itself.
int32_t spawnFailed(uint32_t probe, const char* what, int rc) {
    sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, what, &rc, sizeof rc, SQLT_LEVEL_ERROR);
    return -1;
}

// Stops at the first spawn that fails, leaving the threads before it running and the entries after
// it without an id from this call.
int32_t spawnBufMans(SQLU_BAGT_CB* agent, SQLUD_BM_START* starts) {
    for (uint32_t i = 0; i < agent->bufManCount; ++i) {
        SQLU_EDU_ENTRY& e = agent->eduList[sqludFirstBM() + i];
        starts[i].agent = agent;
        starts[i].entry = &e;
        starts[i].number = int32_t(i);
        starts[i].type = kBmClass;
        SQLO_EDU_SPAWN_ATTRS attributes{};
        attributes.stackWord = kStackWord;
        attributes.secondWord = kSecondWord;
        attributes.eduClass = kBmClass;
        std::snprintf(attributes.name, sizeof attributes.name, "kvtbm.%d.%u", agent->rst.run->eduNumber, i);
        uint32_t edu = 0;
        if (int rc = sqloSpawnEDU(sqludBufManMain, &starts[i], sizeof starts[i], &attributes, &edu))
            return spawnFailed(40, "Cannot start a restore buffer manipulator", rc);
        // Written after a successful spawn, so an id in the entry means a thread was made for it;
        // waitStarted decides by it.
        e.eduId = edu;
        e.alive = 1;
    }
    return 0;
}

int32_t spawnReaders(SQLU_BAGT_CB* agent) {
    agent->mcInitiated = 0;
    agent->mcEnded = 0;
    const uint32_t first = sqludFirstMC(agent);
    for (uint32_t j = 0; j < agent->sessions; ++j) {
        SQLU_EDU_ENTRY& e = agent->eduList[first + j];
        sqlumMCStart start;
        start.entry = &e;
        start.parms = agent->mcParms;
        start.childEntry = &e;
        SQLO_EDU_SPAWN_ATTRS attributes{};
        attributes.stackWord = kStackWord;
        attributes.secondWord = kSecondWord;
        attributes.eduClass = kMcClass;
        std::snprintf(attributes.name, sizeof attributes.name, "kvtmed.%d.%u", agent->rst.run->eduNumber, j);
        uint32_t edu = 0;
        if (int rc = sqloSpawnEDU(sqlumMRMain, &start, sizeof start, &attributes, &edu))
            return spawnFailed(50, "Cannot start a restore media reader", rc);
        e.eduId = edu;
        e.alive = 1;
        // The step moves on in sqludSendInitiate, once the reader's INITIATE has been written.
        agent->rst.run->edus[first + j].pendingStep = SQLUD_STEP_SPAWNED;
    }
    return 0;
}

// Every EDU up within its bound; after the first that is not, it and the
// rest are abandoned without waiting.
int32_t waitStarted(SQLU_BAGT_CB* agent, bool spawned) {
    int32_t code = 0;
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i) {
        SQLU_EDU_ENTRY& e = agent->eduList[i];
        // With spawned false nothing is waited for, because a list that is incomplete has failed
        // already; spawnFailed has logged the cause by then.
        if (spawned && !code && sqluEduWaitStarted(&e.signals, kStartWait) == 0) continue;
        if (spawned && !code)
            sqlt_logerr_str(SQLU_COMPONENT, kFn, 60, "A thread of the restore did not come up", &i, sizeof i,
                            SQLT_LEVEL_ERROR);
        code = SQLUD_SQLCODE_SPAWN;
        // An entry without an id has no thread that could post its signals.
        if (!e.eduId) sqluEduAbandon(&e.signals);
    }
    return code;
}

}  // namespace

// The list holds the agent at 0, the empty and full queues at 1 and 2, then the buffer
// manipulators, then the readers. With 4 buffer manipulators and 2 sessions that is 9 entries:
// buffer manipulators at 3 to 6, readers at 7 and 8.
uint32_t sqludFirstMC(const SQLU_BAGT_CB* agent) { return sqludFirstBM() + agent->bufManCount; }

// Settles both thread counts before anything is sized by them; the spawn and send steps index the
// list with the values stored here.
int32_t sqludCreateEDUList(SQLU_BAGT_CB* agent) {
    agent->bufManCount = bufManagers(agent, agent->bufManCount);
    const uint32_t sessions = agent->sessions ? agent->sessions : 1;
    agent->sessions = sessions;
    agent->eduCount = sessions + agent->bufManCount + 3;
    // A reference into the agent, so whatever is allocated belongs to the agent even when a later
    // step fails.
    SQLUD_RUN*& run = agent->rst.run;
    if (!run) run = new (std::nothrow) SQLUD_RUN();
    if (run && !run->edus) run->edus = new (std::nothrow) SQLUD_EDU_STATE[agent->eduCount]();
    if (!run || !run->edus) return fail(agent, sqluSetErr(kFn, 10, 11, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
    if (int rc = sqluCreateQueueSet(agent->eduList, agent->bufManCount, sessions, kvtEduCurrentId())) {
        sqlt_logerr_str(SQLU_COMPONENT, kFn, 20, "Cannot create the restore's queues", &rc, sizeof rc, SQLT_LEVEL_ERROR);
        for (uint32_t i = 0; i < agent->eduCount; ++i) run->edus[i].finished = 5;
        return fail(agent, sqluSetErrName(kFn, 21, 22, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_CREATE));
    }
    // Set after the queue set exists, so a failed creation leaves it as it was.
    agent->queuesMade = 1;
    // The state array may be left from an earlier call, as it is allocated just once, and its old
    // steps must not leak into this start.
    for (uint32_t i = 0; i < agent->eduCount; ++i) run->edus[i] = SQLUD_EDU_STATE{};
    // Entry 0 is the calling thread itself; the spawn and wait loops therefore begin at the first
    // buffer manipulator.
    agent->eduList[0].eduId = kvtEduCurrentId();
    return 0;
}

// Needs the list, queues and run state of sqludCreateEDUList. The order matters: shared
// parameters, then signals, then threads, because a thread may use the first two as soon as it
// runs.
int32_t sqludSpawnEDUs(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    if (agent->engineAgent) agent->engineAgent->flags |= 0x8000;
    // Becomes part of the thread names: under agent EDU 17 the second buffer manipulator is
    // "kvtbm.17.1".
    run->eduNumber = int32_t(kvtEduCurrentId());
    if (!agent->mcParms) agent->mcParms = new (std::nothrow) sqlumMCParms();
    if (!agent->mediaSeq) agent->mediaSeq = new (std::nothrow) SQLU_SEQ_SHARED();
    if (!agent->mcParms || !agent->mediaSeq)
        return fail(agent, sqluSetErr(kFn, 30, 31, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
    sqluInitSeqShared(agent->mediaSeq);
    // One parameter block serves every reader by pointer, so it has to be complete before the
    // first spawn and outlive the readers.
    sqlumMCParms& p = *agent->mcParms;
    std::memcpy(p.agentQueue, agent->eduList[0].queue.name, sizeof p.agentQueue);
    std::memcpy(p.emptyQueue, agent->eduList[1].queue.name, sizeof p.emptyQueue);
    std::memcpy(p.fullQueue, agent->eduList[2].queue.name, sizeof p.fullQueue);
    p.agentEduId = kvtEduCurrentId();
    p.seq = agent->mediaSeq;
    p.databaseFolder = agent->dbPath[0] ? agent->dbPath : nullptr;
    if (agent->engineAgent) (void)sqlbCloseAllFiles(agent->engineAgent);
    // All signals are prepared before the first spawn, since waitStarted also touches those of
    // entries whose thread was not made.
    for (uint32_t i = sqludFirstBM(); i < agent->eduCount; ++i)
        if (int rc = sqluEduSignalsInit(&agent->eduList[i].signals)) {
            sqlt_logerr_str(SQLU_COMPONENT, kFn, 32, "Cannot prepare a thread's signals", &rc, sizeof rc,
                            SQLT_LEVEL_ERROR);
            return fail(agent, sqluSetErr(kFn, 33, 34, &agent->errorRecord, SQLUD_SQLCODE_SPAWN));
        }
    // Set ahead of the spawns, so it stays 1 after a start that fails halfway and does not prove
    // that every thread exists.
    run->spawned = 1;
    // The start records live as long as the threads read them: each thread
    // copies its record before it posts its start.
    static_assert(sizeof(SQLUD_BM_START) <= 64);
    SQLUD_BM_START starts[64];
    // Bounds the array above: 64 buffer manipulators fit, 65 are refused before a record is
    // written.
    if (agent->bufManCount > 64) return fail(agent, sqluSetErr(kFn, 35, 36, &agent->errorRecord, SQLUD_SQLCODE_SPAWN));
    // When a buffer manipulator fails to spawn, no reader is tried.
    const bool spawned = spawnBufMans(agent, starts) == 0 && spawnReaders(agent) == 0;
    if (waitStarted(agent, spawned) != 0)
        return fail(agent, sqluSetErr(kFn, 37, 38, &agent->errorRecord, SQLUD_SQLCODE_SPAWN));
    return 0;
}

// One message block is refilled for each reader and deleted at the end, which relies on
// sqluWriteMsg being done with it when it returns.
int32_t sqludSendInitiate(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    auto* m = new (std::nothrow) SQLU_INITIATE_MSG();
    if (!m) return fail(agent, sqluSetErr(kFn, 70, 71, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
    m->head = {sizeof *m, sqluKind::SQLU_INITIATE_MSG, SQLU_ACTION_RESTORE, kvtEduCurrentId()};
    std::memcpy(m->mediaHeader, agent->rst.expectedHeader.bytes, sizeof m->mediaHeader);
    m->tailDetection = 1;
    m->bufferSize = agent->rst.transferSize;
    m->deviceClass = agent->mediaType;
    m->database = agent->rst.dbCodepage;
    m->vendorSessions = agent->sessions;
    // A pointer and not a copy: the agent's options must stay in place while readers use them.
    m->vendorOptions = reinterpret_cast<const char*>(agent->vendorOptions);
    m->node = agent->restore.currentNode;
    m->catalogNode = agent->restore.catalogNode;
    if (!localMedia(agent->mediaType)) {
        const uint8_t* entry = agent->mediaTable;
        std::snprintf(m->vendorLibrary, sizeof m->vendorLibrary, "%s",
                      reinterpret_cast<const char*>(entry + SQLU_MEDIA_NAME_AT));
        std::snprintf(m->vendorText, sizeof m->vendorText, "%s",
                      reinterpret_cast<const char*>(entry + SQLU_MEDIA_TEXT_AT));
    }
    int32_t code = 0;
    const uint32_t first = sqludFirstMC(agent);
    for (uint32_t j = 0; j < agent->sessions && code == 0; ++j) {
        SQLUD_EDU_STATE& s = run->edus[first + j];
        // Numbers the readers from 1, as the count was reset to 0: session 0 gets 1, session 1
        // gets 2.
        s.mediaIndex = ++agent->mcInitiated;
        if (localMedia(agent->mediaType))
            std::snprintf(m->deviceName, sizeof m->deviceName, "%s",
                          reinterpret_cast<const char*>(agent->mediaTable + j * agent->mediaEntrySize +
                                                        SQLU_MEDIA_NAME_AT));
        if (sqluWriteMsg(&agent->eduList[first + j].queue.handle, &m->head, nullptr) != 0) {
            code = fail(agent, sqluSetErrName(kFn, 72, 73, &agent->errorRecord, SQLUD_SQLCODE_QUEUE, SQLU_QTOKEN_WRITE));
            break;
        }
        s.waiting = 2;
        s.lastKind = sqluKind::SQLU_INITIATE_MSG;
        // The first reader is tracked with a step of its own, the rest as accepted.
        s.pendingStep = j == 0 ? SQLUD_STEP_FIRST : SQLUD_STEP_ACCEPTED;
    }
    delete m;
    return code;
}

// Runs list, threads and INITIATE in that order and stops at the first failure. Nothing is torn
// down here, so the agent keeps whatever queues and threads were made by then.
int32_t sqludStartEDUs(SQLU_BAGT_CB* agent, uint32_t bufferManipulators) {
    agent->bufManCount = bufferManipulators;
    if (const int32_t rc = sqludCreateEDUList(agent)) return rc;
    if (const int32_t rc = sqludSpawnEDUs(agent)) return rc;
    agent->mcInitiated = 0;
    return sqludSendInitiate(agent);
}
