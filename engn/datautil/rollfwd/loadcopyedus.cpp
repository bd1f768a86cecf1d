// The load-copy restore's block and threads: the restore agent block
// built from the LCCB, the EDU list's queues, the restore buffer
// manipulator ("kvtbm<agent>") and the media readers ("kvtmed<agent>.<i>")
// with their start waits, the messages that start them, the transfer
// buffers, the end of the threads and the clean-up, and the flush and
// purge of the loaded objects once the copy is back.
#include <cstdio>
#include <cstring>
#include <new>

#include "loadcopyrun.h"
#include "sqlb.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloinst.h"
#include "sqlp.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"
#include "sqlumedia.h"

namespace {

// Restores a load copy with one buffer manipulator thread and one or more media reader threads,
// which exchange buffers and messages through a set of queues. The calls build on each other:
// sqludCpyBuildAgent, sqludCpySetUp, sqludCpyStartOthers once the buffer size is known, then
// sqludCpyEndEDUs and sqludCpyCleanUp. Their shared state is the run object hung on the
// SQLP_LRSCB; its edus and children arrays use the same entry numbers. The run owns the queues,
// buffers and start blocks that the threads use, so the threads must be joined before any of these
// go. sqludCpyFlushObjects needs no threads and works from the LCCB alone.
constexpr uint32_t kFn = 2472;
constexpr uint32_t kStackWord = 51200, kSecondWord = 978710, kBmClass = 29, kMcClass = 30;
constexpr int32_t kStartWait = 60000;
// Time-outs of 10 ms (the agent queue looked at while no reader is active)
// before the save areas of a thread that does not end are traced: 10 s.
constexpr uint32_t kEndTimeouts = 1000;
constexpr int32_t kEndGraceMs = 30000;  // engine time a thread has to end on its terminate
// Rounding an address up to a 4096-byte boundary moves it by at most 4095 bytes, so the full
// buffer size still fits behind the aligned start.
constexpr uint32_t kBufferSlack = 4103;  // the restore's alignment room per buffer
constexpr uint32_t kFixOption = 32, kFlushOption = 1, kPurgeOption = 18;
constexpr uint32_t kObjectFixUp = 0x20, kNoReloadAssert = 0x40, kObjectFlagsAt = 40;

void logLine(uint32_t probe, const char* text, int level = SQLT_LEVEL_ERROR) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// Copied byte by byte because fields in the LCCB need not be aligned for their type.
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Frees the block and its pool list. The EDU list it points to belongs to the run and is left
// alone.
void freeAgentBlock(SQLU_BAGT_CB* cb) {
    if (!cb) return;
    delete[] cb->rst.pools;
    delete cb;
}

// Stored as a plain function pointer next to the run, hence the void pointer. Deleting the run
// also ends threads that are still there, through its destructor.
void freeRun(void* p) {
    auto* run = static_cast<SQLUD_CPY_RUN*>(p);
    delete run;
}

SQLU_MEDIA_HEADER templateOf(const SQLP_LRSCB* s) {
    SQLU_MEDIA_HEADER h{};
    std::memcpy(h.bytes, s->lccb + SQLUD_LCCB_HEADER_AT, SQLUD_LCCB_HEADER_SIZE);
    return h;
}

// For these types each reader gets a media entry of its own; for the others the readers share one
// entry and differ by session number.
bool localMedia(char type) { return type == 'L' || type == 'S'; }

// Queues and entries: 0 agent, 1 empty buffers, 2 full buffers, 3 the
// buffer manipulator, 4 on the readers.
int32_t makeList(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, SQLU_BAGT_CB* cb) {
    // Three sessions give 7 entries, with the readers at 4 to 6.
    run->eduCount = s->sessions + 4;
    run->edus.reset(new (std::nothrow) SQLU_EDU_ENTRY[run->eduCount]);
    if (!run->edus) return SQLUD_CPY_RC_NO_BLOCK;
    run->children.assign(run->eduCount, SQLUD_CPY_CHILD{});
    // Slot 0 is the buffer manipulator's and slot i is reader i's, so this array is not indexed by
    // entry number.
    run->saves.assign(s->sessions + 1, SQLUD_CPY_SAVE_AREA{});
    if (int rc = sqluCreateQueueSet(run->edus.get(), 1, s->sessions, kvtEduCurrentId())) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 10, "Load copy restore: queues not created", &rc, sizeof rc,
                              SQLT_LEVEL_ERROR);
        return SQLUD_CPY_RC_QUEUE;
    }
    // Set only after the queues exist, because the end and the destructor destroy the queue set on
    // this flag.
    run->queuesMade = 1;
    run->edus[0].eduId = kvtEduCurrentId();
    // Borrowed from the run; sqludCpyEndEDUs clears the pointer before the list is freed.
    cb->eduList = run->edus.get();
    cb->eduCount = run->eduCount;
    cb->bufManCount = 1;
    cb->sessions = s->sessions;
    return 0;
}

int32_t spawnOne(SQLUD_CPY_RUN* run, uint32_t entry, SQLO_EDU_ENTRY body, const void* start, uint32_t size,
                 const char* name, uint32_t eduClass) {
    SQLU_EDU_ENTRY& e = run->edus[entry];
    // The signals must be ready before the spawn, since the new thread's start is waited for on
    // them.
    if (int rc = sqluEduSignalsInit(&e.signals)) {
        run->spawnCode = rc;
        return SQLUD_CPY_RC_SPAWN;
    }
    SQLO_EDU_SPAWN_ATTRS attributes{};
    attributes.stackWord = kStackWord;
    attributes.secondWord = kSecondWord;
    attributes.eduClass = eduClass;
    std::snprintf(attributes.name, sizeof attributes.name, "%s", name);
    uint32_t edu = 0;
    if (int rc = sqloSpawnEDU(body, start, size, &attributes, &edu)) {
        logLine(20, "EDU create problem.");
        run->spawnCode = rc;
        // The entry's eduId stays 0 here, so the end of the threads passes over it.
        sqluEduAbandon(&e.signals);
        return SQLUD_CPY_RC_SPAWN;
    }
    // The thread is recorded before its start is waited for. If that wait fails, the clean-up
    // still finds the thread, tells it to end and joins it.
    e.eduId = edu;
    e.alive = 1;
    run->spawned = 1;
    SQLUD_CPY_CHILD& c = run->children[entry];
    c.eduId = edu;
    c.state = SQLUD_CHILD_SPAWNED;
    if (int rc = sqluEduWaitStarted(&e.signals, kStartWait)) {
        logLine(21, "EDU create problem.");
        run->spawnCode = rc;
        return SQLUD_CPY_RC_SPAWN;
    }
    return 0;
}

int32_t spawnAll(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, SQLU_BAGT_CB* cb) {
    const long agentId = long(kvtEduCurrentId());
    std::memcpy(run->parms.agentQueue, run->edus[0].queue.name, sizeof run->parms.agentQueue);
    std::memcpy(run->parms.emptyQueue, run->edus[1].queue.name, sizeof run->parms.emptyQueue);
    std::memcpy(run->parms.fullQueue, run->edus[2].queue.name, sizeof run->parms.fullQueue);
    run->parms.agentEduId = kvtEduCurrentId();
    // The one parms block goes to every reader, so it and the shared slots are filled before the
    // first thread is spawned.
    sqluInitSeqShared(&run->seq);
    run->parms.seq = &run->seq;
    run->parms.databaseFolder = cb->dbPath[0] ? cb->dbPath : nullptr;
    cb->mcParms = nullptr;
    cb->mediaSeq = nullptr;
    run->bmStart = SQLUD_BM_START{};
    run->bmStart.agent = cb;
    run->bmStart.entry = &run->edus[3];
    run->bmStart.type = kBmClass;
    char name[36];
    std::snprintf(name, sizeof name, "kvtbm%ld", agentId);
    SQLUD_CPY_CHILD& bm = run->children[3];
    bm.kind = SQLUD_CHILD_BUFMAN;
    run->saves[0].kind = SQLUD_CHILD_BUFMAN;
    // The manipulator's entry is started before any reader; a failure returns at once and leaves
    // the threads made so far to the clean-up.
    if (int32_t rc = spawnOne(run, 3, sqludBufManMain, &run->bmStart, sizeof run->bmStart, name, kBmClass)) return rc;
    run->saves[0].eduId = bm.eduId;
    // Sized once for all sessions, because each reader is handed the address of its element and a
    // later growth would move them.
    run->readerStarts.assign(s->sessions, sqlumMCStart{});
    for (uint32_t i = 1; i <= s->sessions; ++i) {
        // Session 1 is entry 4 and session 2 is entry 5, whose thread name ends in ".2".
        const uint32_t entry = 3 + i;
        sqlumMCStart& start = run->readerStarts[i - 1];
        start.entry = &run->edus[entry];
        start.childEntry = &run->edus[entry];
        start.parms = &run->parms;
        SQLUD_CPY_CHILD& c = run->children[entry];
        c.kind = SQLUD_CHILD_READER;
        c.session = int32_t(i);
        c.mediaType = run->choice.media.type;
        std::snprintf(name, sizeof name, "kvtmed%ld.%d", agentId, int(i));
        if (int32_t rc = spawnOne(run, entry, sqlumMRMain, &start, sizeof start, name, kMcClass)) return rc;
        run->saves[i].eduId = c.eduId;
        run->saves[i].kind = SQLUD_CHILD_READER;
        run->saves[i].session = int32_t(i);
    }
    return 0;
}

// "%s%s%d%s": the header's name prefix, instance, node and time stamp.
void vendorObjectName(const SQLP_LRSCB* s, uint8_t* entry) {
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(templateOf(s), f);
    // Nine zeroed bytes for eight copied ones, so the prefix is terminated even when it fills its
    // field.
    char prefix[9] = {};
    std::memcpy(prefix, s->lccb + SQLUD_LCCB_HEADER_AT + 0x1e2, 8);
    // The name is written into the media entry itself, from where sqludCpyStartReader reads it
    // back to build the device name.
    char* name = reinterpret_cast<char*>(entry + SQLU_MEDIA_TEXT_AT);
    std::snprintf(name, SQLUD_CPY_ENTRY - SQLU_MEDIA_TEXT_AT, "%s%s%d%s", prefix, f.instance, int(f.node), f.timestamp);
}

// Frees the transfer buffers once no thread holds one.
void freeBuffers(SQLUD_CPY_RUN* run) {
    run->buffers.clear();
    run->bufferAreas.clear();
}

// Step 1 of the end: each live thread told, then read until it reports
// its end (or its state says it ended), then waited for and joined.
void endChild(SQLP_LRSCB* s, SQLUD_CPY_RUN* run, uint32_t entry, uint32_t* kind, sqle_agent_privatecb* agent) {
    SQLUD_CPY_CHILD& c = run->children[entry];
    SQLU_EDU_ENTRY& e = run->edus[entry];
    // An entry never spawned, or already joined, has no id and needs nothing.
    if (!e.eduId) return;
    // A child in state 3, 5 or 6 is not told anything and goes straight to the wait and the join.
    const bool live = c.state <= 2 || c.state == 4 || c.state >= 7;
    if (live && c.state != SQLUD_CHILD_ENDED) {
        if (c.state != SQLUD_CHILD_TERMINATED && c.state != SQLUD_CHILD_TOLD_END) {
            // The kind is shared by the whole ending loop: once a send fails, the threads that
            // follow are told to terminate instead of to end the copy.
            if (sqludCpySendControl(s, entry, *kind, *kind == sqluKind::SQLU_END_OF_COPY_MSG ? 7 : 15) != 0)
                *kind = sqluKind::SQLU_TERMINATE_MSG;
            // The manipulator also reads the full-buffer queue, so it is told there too, with the
            // kind as it stands after the first send.
            if (entry == 3) (void)sqludCpySendControl(s, 2, *kind, 15);
        }
        uint32_t timeouts = 0;
        // The agent's queue is read on while the thread runs, so that its messages, its end report
        // among them, are taken in. The running check covers a thread that ends without a report.
        while (c.state != SQLUD_CHILD_ENDED && c.state != SQLUD_CHILD_TERMINATED && sqluEduIsRunning(&e.signals)) {
            const int32_t rc = sqludCpyReadOne(s, agent, nullptr);
            // Time-outs are counted over the whole wait, not just in a row. At 1000 the save areas
            // are traced and the count starts again; the wait itself goes on.
            if (run->lastTimedOut && ++timeouts >= kEndTimeouts) {
                (void)sqlt_logerr_data("ChildSaveAreas", run->saves.data(), run->saves.size() * sizeof run->saves[0],
                                       SQLT_LEVEL_WARNING);
                timeouts = 0;
            }
            // A time-out is no reason to stop, but any other read error is; the thread is still
            // waited for below.
            if (rc < 0 && !run->lastTimedOut) break;
        }
    }
    const int waited = sqluEduWaitEnded(&e.signals, -1);
    if (waited != 0 && waited != int(0x870f0035)) logLine(40, "Load copy restore: a thread did not end");
    (void)kvtEduJoin(e.eduId);
    sqluEduSignalsTerm(&e.signals);
    // Cleared so that a later pass or the destructor does not join the same thread twice.
    e.eduId = 0;
    e.alive = 0;
}

}  // namespace

// The rollforward's control ended while threads of a restore that waits
// for its caller still run: each is told to terminate (its own queue, and
// the full-buffer queue the manipulator reads), waited for, and joined
// before the queues and the block go.
SQLUD_CPY_RUN::~SQLUD_CPY_RUN() {
    // After sqludCpyEndEDUs the list is gone, and this part and the queue destruction are skipped.
    if (edus && spawned) {
        // Counts down to 3: with 7 entries it visits 6, 5, 4 and then the manipulator at 3.
        for (uint32_t entry = eduCount; entry-- > 3;) {
            if (!edus[entry].eduId) continue;
            SQLU_END_MSG m{};
            (void)sqluSendCtlMsg(&edus[entry].queue.handle, &m.head, sqluKind::SQLU_TERMINATE_MSG, 12,
                                 kvtEduCurrentId(), nullptr);
            if (entry == 3)
                (void)sqluSendCtlMsg(&edus[2].queue.handle, &m.head, sqluKind::SQLU_TERMINATE_MSG, 12,
                                     kvtEduCurrentId(), nullptr);
        }
        bool ended = true;
        for (uint32_t entry = 3; entry < eduCount; ++entry)
            if (edus[entry].eduId && sqluEduWaitEnded(&edus[entry].signals, kEndGraceMs) != 0) ended = false;
        // When a thread outlasts its grace time, the queues go before the join, so that it is not
        // joined while it can still wait on them. Clearing the flag keeps the line after the joins
        // from destroying them again.
        if (!ended && queuesMade) {
            logLine(70, "Load copy restore: a thread did not end on its terminate; its queues are closed");
            sqluDestroyQueueSet(edus.get(), eduCount);
            queuesMade = 0;
        }
        for (uint32_t entry = 3; entry < eduCount; ++entry) {
            if (!edus[entry].eduId) continue;
            (void)kvtEduJoin(edus[entry].eduId);
            sqluEduSignalsTerm(&edus[entry].signals);
        }
    }
    if (edus && queuesMade) sqluDestroyQueueSet(edus.get(), eduCount);
    // Null after sqludCpyCleanUp, which has then already freed the block.
    freeAgentBlock(agentBlock);
}

// Makes the run on first use and returns null when memory fails. The free function is set only
// together with a run.
SQLUD_CPY_RUN* sqludCpyRunOf(SQLP_LRSCB* s) {
    if (!s->copyRun) {
        s->copyRun = new (std::nothrow) SQLUD_CPY_RUN();
        s->copyRunFree = s->copyRun ? &freeRun : nullptr;
    }
    return static_cast<SQLUD_CPY_RUN*>(s->copyRun);
}

// Null before sqludCpyBuildAgent and again after sqludCpyCleanUp.
SQLU_BAGT_CB* sqludCpyAgentOf(SQLP_LRSCB* s) { return static_cast<SQLU_BAGT_CB*>(s->restoreAgent); }

// Builds the block from the LCCB and the open database. No threads or queues are made yet, and
// until the block is complete nothing is stored in the SQLP_LRSCB except the run.
int32_t sqludCpyBuildAgent(SQLP_LRSCB* s, sqle_agent_privatecb* agent) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    if (!run) return SQLUD_CPY_RC_NO_BLOCK;
    if (!agent || !agent->database) {
        logLine(50, "unexpected sit.");
        run->errorClass = 11;
        return SQLUD_CPY_RC_NO_BLOCK;
    }
    auto* cb = new (std::nothrow) SQLU_BAGT_CB();
    // The count comes from the LCCB, so it is capped at the number of slots before it sizes the
    // list and steers the loop.
    const uint32_t pools = std::min(get32(s->lccb + SQLUD_LCCB_POOL_COUNT_AT), SQLUD_LCCB_MAX_POOLS);
    auto* list = cb ? new (std::nothrow) SQLU_POOL_LIST_ENTRY[pools ? pools : 1]() : nullptr;
    if (!cb || !list) {
        logLine(51, "gblk failed");
        delete cb;
        run->errorClass = 11;
        return SQLUD_CPY_RC_NO_BLOCK;
    }
    std::memcpy(cb->eyecatcher, "SQLURAGT", 8);
    cb->engineAgent = agent;
    cb->mediaHeader = templateOf(s);
    cb->rst.expectedHeader = cb->mediaHeader;
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(cb->mediaHeader, f);
    std::memcpy(cb->rst.dbName, f.database, sizeof cb->rst.dbName);
    std::snprintf(cb->dbPath, sizeof cb->dbPath, "%s", agent->database->path);
    cb->rst.storage = agent->database->globals;
    cb->restore.restoreType = 4;
    for (uint32_t i = 0; i < pools; ++i) {
        // A slot is a two-byte pool id followed by a 19-byte name.
        const uint8_t* slot = s->lccb + SQLUD_LCCB_POOLS_AT + i * SQLUD_LCCB_POOL_SLOT;
        list[i].poolId = int16_t(get16(slot));
        std::memcpy(list[i].name, slot + 2, 19);
    }
    cb->rst.pools = list;
    cb->rst.poolCount = pools;
    std::memset(run->mediaTable, '0', sizeof run->mediaTable);
    // The table is part of the run, so the run must outlive the block's use of it.
    cb->mediaSlots = run->mediaTable;
    run->sequences.assign(SQLUD_CPY_SEQ_GROWTH, 0);
    run->seqLength = 0;
    run->allSeen = 0;
    s->restoreAgent = cb;
    // The same block is held twice: restoreAgent is for the calls here, agentBlock is for the
    // run's destructor. Both must be cleared when it is freed.
    run->agentBlock = cb;
    if (s->defaultSessions == 0) s->defaultSessions = 1;
    return 0;
}

// Needs the block from sqludCpyBuildAgent. Makes the list and all threads but sets only the first
// reader to work. After a failure the threads and queues made so far stay until sqludCpyEndEDUs or
// sqludCpyCleanUp ends them.
int32_t sqludCpySetUp(SQLP_LRSCB* s, sqle_agent_privatecb* agent) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    SQLU_BAGT_CB* cb = sqludCpyAgentOf(s);
    if (!run || !cb) return SQLUD_CPY_RC_NO_BLOCK;
    (void)agent;
    run->choice = sqludCpyChooseMedia(s->lccb, s->defaultSessions);
    if (run->choice.lookup.result < 0) return run->choice.lookup.result;
    const char type = run->choice.media.type;
    if (type != 'A' && type != 'O' && type != 'L' && type != 'S') return SQLUD_CPY_RC_MEDIA_TYPE;
    if (type == 'A') {
        // The storage manager's library of this installation.
        char* library = reinterpret_cast<char*>(run->choice.media.entries.data() + SQLU_MEDIA_NAME_AT);
        char install[SQLO_PATH_SIZE] = {};
        if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) install[0] = 0;
        std::snprintf(library, SQLU_MEDIA_NAME_SIZE, "%.200s\\%s", install, "bin\\kvtkwf.dll");
    }
    // At least one reader is needed, as entry 4 is started below whatever the choice says.
    s->sessions = std::max<uint32_t>(run->choice.sessions, 1);
    s->buffers = run->choice.buffers;
    s->readersStarted = 0;
    // The first reader is started with size 0. The real size must be in place before
    // sqludCpyStartOthers, which allocates the buffers from it.
    s->bufferSize = 0;
    run->currentEntry = 0;
    // The run is kept between copies, so the progress of an earlier one is wiped; the sequence
    // table keeps its length and loses just its values.
    run->seqLength = 0;
    run->allSeen = 0;
    std::fill(run->sequences.begin(), run->sequences.end(), 0);
    run->errorCode = 0;
    run->lastChild = 0;
    if (int32_t rc = makeList(s, run, cb)) return rc;
    if (int32_t rc = spawnAll(s, run, cb)) return rc;
    // Counted before the start, so that sqludCpyStartOthers goes on with entry 5.
    s->readersStarted = 1;
    return sqludCpyStartReader(s, 4, sqluKind::SQLU_INITIATE_MSG);
}

// Sends a reader the message that sets it to work on the current media entry. The thread must
// already be spawned, as its queue and its session number are used here.
int32_t sqludCpyStartReader(SQLP_LRSCB* s, uint32_t entry, uint32_t kind) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    if (entry >= run->eduCount) return SQLUD_CPY_RC_FAILED;
    SQLUD_CPY_MEDIA& media = run->choice.media;
    // Held to the last entry: with 2 entries, a current entry of 5 gives index 1. With no entries
    // the index is 0 instead of wrapping.
    const uint32_t index = std::min(run->currentEntry, media.count ? media.count - 1 : 0);
    uint8_t* e = media.entries.data() + size_t(index) * SQLUD_CPY_ENTRY;
    // The message starts out zeroed, so fields that a media type does not fill go out as zero.
    auto m = std::make_unique<SQLU_INITIATE_MSG>();
    sqluMediaHeaderFields f;
    sqluGetMediaHeader(templateOf(s), f);
    m->head = {sizeof *m, kind, SQLU_ACTION_LOAD_COPY_RESTORE, kvtEduCurrentId()};
    std::memcpy(m->mediaHeader, s->lccb + SQLUD_LCCB_HEADER_AT, sizeof m->mediaHeader);
    m->vendorInfo[0] = 4;
    m->tailDetection = 1;
    m->bufferSize = s->bufferSize;
    m->deviceClass = media.type;
    m->node = f.node;
    m->catalogNode = f.catalogNode;
    std::snprintf(run->dbPathCopy, sizeof run->dbPathCopy, "%s", sqludCpyAgentOf(s)->dbPath);
    const char* text = reinterpret_cast<const char*>(e + SQLUD_CPY_ENTRY_TEXT_AT);
    switch (media.type) {
    case 'A': case 'O': case 'X':
        // Must come before the device name is built, which takes the object name from the entry
        // and appends the session number. Readers that share an entry thus ask for different
        // objects: session 2 gets the name ending in "2".
        vendorObjectName(s, e);
        std::snprintf(m->vendorLibrary, sizeof m->vendorLibrary, "%.255s", text);
        std::snprintf(m->deviceName, sizeof m->deviceName, "%.250s%d",
                      reinterpret_cast<const char*>(e + SQLU_MEDIA_TEXT_AT), int(run->children[entry].session));
        std::snprintf(m->vendorText, sizeof m->vendorText, "LOAD_COPY");
        break;
    case 'L':
        std::snprintf(m->deviceName, sizeof m->deviceName, "%.216s", text);
        break;
    case 'S':
        std::snprintf(m->deviceName, sizeof m->deviceName, "%.256s", text);
        break;
    default:
        // Nothing has been sent at this point, and the child keeps its earlier state.
        return SQLUD_CPY_RC_MEDIA_TYPE;
    }
    run->children[entry].mediaEntry = index;
    if (sqluWriteMsg(&run->edus[entry].queue.handle, &m->head, nullptr) != 0) return SQLUD_CPY_RC_QUEUE;
    // Marked active only after the message is in the queue.
    run->children[entry].state = SQLUD_CHILD_ACTIVE;
    return 0;
}

// Sends a message without a body to any queue of the set. Beyond the send it keeps the child's
// state, which the ending loop relies on to avoid telling a thread twice.
int32_t sqludCpySendControl(SQLP_LRSCB* s, uint32_t entry, uint32_t kind, uint32_t priority) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    (void)priority;  // the queues keep their order; the priority is the engine's
    if (!run->queuesMade || entry >= run->eduCount) return SQLUD_CPY_RC_QUEUE;
    SQLU_END_MSG m{};
    const int32_t value = kind == sqluKind::SQLU_END_MEDIA_DEV_MSG || kind == sqluKind::SQLU_TERMINATE_MSG ? 12 : 0;
    if (sqluSendCtlMsg(&run->edus[entry].queue.handle, &m.head, kind, value, kvtEduCurrentId(), nullptr) != 0)
        return SQLUD_CPY_RC_QUEUE;
    // Entries 0 to 2 are plain queues with no thread behind them, so they have no state to change.
    if (entry >= 3) {
        SQLUD_CPY_CHILD& c = run->children[entry];
        if (kind == sqluKind::SQLU_END_OF_COPY_MSG || kind == sqluKind::SQLU_END_MEDIA_DEV_MSG)
            c.state = SQLUD_CHILD_TOLD_END;
        else if (kind == sqluKind::SQLU_TERMINATE_MSG)
            c.state = c.state == SQLUD_CHILD_ENDED ? c.state : SQLUD_CHILD_TOLD_END;
    }
    return 0;
}

int32_t sqludCpyStartOthers(SQLP_LRSCB* s) {
    SQLUD_CPY_RUN* run = sqludCpyRunOf(s);
    SQLU_BAGT_CB* cb = sqludCpyAgentOf(s);
    const uint32_t count = std::max<uint32_t>(s->buffers, 1);
    // Sized once, because the addresses of these elements travel in the queue messages; the vector
    // must not grow or be cleared while threads run.
    run->buffers.assign(count, SQLU_XFER_BUFFER{});
    run->bufferAreas.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // For an area at 0x10010 the data starts at 0x11000, which uses 4080 of the extra bytes.
        run->bufferAreas.emplace_back(new (std::nothrow) uint8_t[size_t(s->bufferSize) + kBufferSlack]);
        if (!run->bufferAreas.back()) return SQLUD_CPY_RC_NO_BLOCK;
        SQLU_XFER_BUFFER& b = run->buffers[i];
        // The data starts on a page boundary (direct reads of the copy).
        const uintptr_t start = (reinterpret_cast<uintptr_t>(run->bufferAreas.back().get()) + 4095) & ~uintptr_t(4095);
        b.size = s->bufferSize;
        b.data = reinterpret_cast<uint8_t*>(start);
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        record.head.sender = kvtEduCurrentId();
        record.buffer = &b;
        // Each buffer enters circulation through the empty-buffer queue. If a write fails, the
        // buffers already queued stay owned by the run.
        if (sqluWriteBufAddr(&run->edus[1].queue.handle, &record, nullptr) != 0) return SQLUD_CPY_RC_QUEUE;
    }
    // Set before the INITIATE goes out, as the manipulator is given this block by address.
    cb->rst.imageBufferSize = s->bufferSize;
    cb->rst.transferSize = s->bufferSize;
    // The buffer manipulator's INITIATE: action type 4, the block, the size.
    struct {
        // The head comes first so that its address stands for the whole message, whose length
        // covers the fields behind it.
        SQLU_MSG_HEAD head;
        SQLU_BAGT_CB* agent;
        uint32_t bufferSize;
    } init{};
    init.head = {sizeof init, sqluKind::SQLU_INITIATE_MSG, SQLU_ACTION_LOAD_COPY_RESTORE, kvtEduCurrentId()};
    init.agent = cb;
    init.bufferSize = s->bufferSize;
    if (sqluWriteMsg(&run->edus[3].queue.handle, &init.head, nullptr) != 0) return SQLUD_CPY_RC_QUEUE;
    run->children[3].state = SQLUD_CHILD_ACTIVE;
    // With 3 sessions and one reader started, this starts entries 5 and 6. Local media move on to
    // the next path each time; the other types stay on the first entry.
    while (s->readersStarted < s->sessions) {
        ++s->readersStarted;
        if (localMedia(run->choice.media.type)) ++run->currentEntry;
        if (int32_t rc = sqludCpyStartReader(s, 3 + s->readersStarted, sqluKind::SQLU_INITIATE_MSG)) return rc;
    }
    return 0;
}

// Ends the threads, then frees what they used. A second call finds no list and returns 0. The
// agent may be null, as in the clean-up, and then no files are closed.
int32_t sqludCpyEndEDUs(SQLP_LRSCB* s, sqle_agent_privatecb* agent, bool success) {
    SQLUD_CPY_RUN* run = static_cast<SQLUD_CPY_RUN*>(s->copyRun);
    if (!run || !run->edus) return 0;
    uint32_t kind = success ? sqluKind::SQLU_END_OF_COPY_MSG : sqluKind::SQLU_TERMINATE_MSG;
    if (run->spawned)
        for (uint32_t entry = run->eduCount; entry-- > 3;) endChild(s, run, entry, &kind, agent);
    run->spawned = 0;
    if (agent) (void)sqlbCloseAllFiles(agent);
    s->agentState = SQLUD_CPY_EDUS_ENDED;
    int32_t rc = 0;
    if (run->queuesMade) {
        // Safe to order only this way round: the threads are joined, then the queues go, then the
        // buffers their messages pointed to.
        sqluDestroyQueueSet(run->edus.get(), run->eduCount);
        run->queuesMade = 0;
    }
    freeBuffers(run);
    if (SQLU_BAGT_CB* cb = sqludCpyAgentOf(s)) {
        cb->eduList = nullptr;
        cb->eduCount = 0;
    }
    run->edus.reset();
    run->children.clear();
    // With a count of 0, a late call to sqludCpyStartReader or sqludCpySendControl is refused by
    // its range check.
    run->eduCount = 0;
    return rc;
}

void sqludCpyCleanUp(SQLP_LRSCB* s) {
    auto* run = static_cast<SQLUD_CPY_RUN*>(s->copyRun);
    // Threads still there are terminated, not asked to finish the copy.
    if (run && run->edus) (void)sqludCpyEndEDUs(s, nullptr, false);
    if (run) {
        run->sequences.clear();
        run->choice = SQLUD_CPY_CHOICE{};
    }
    freeAgentBlock(sqludCpyAgentOf(s));
    s->restoreAgent = nullptr;
    // Without this the run's destructor would free the block a second time; the run itself stays
    // and can serve another copy.
    if (run) run->agentBlock = nullptr;
    s->agentState = SQLUD_CPY_CLEANED_UP;
}

int32_t sqludCpyFlushObjects(SQLP_LRSCB* s, sqle_agent_privatecb* agent) {
    const uint32_t pools = std::min(get32(s->lccb + SQLUD_LCCB_POOL_COUNT_AT), SQLUD_LCCB_MAX_POOLS);
    SQLB_GLOBALS* globals = agent && agent->database ? agent->database->globals : nullptr;
    const uint8_t* objects = s->lccb + SQLUD_LCCB_OBJECTS_AT;
    // Goes through every slot up to the maximum and relies on the flag to tell which ones need
    // work, as no count of objects is read.
    for (uint32_t n = 0; n < SQLUD_LCCB_MAX_POOLS; ++n) {
        const uint8_t* d = objects + n * SQLUD_LCCB_OBJECT_SLOT;
        if (!(get32(d + kObjectFlagsAt) & kObjectFixUp)) continue;
        const uint16_t pool = get16(d);
        // The slot's pool id must also be among the pools listed in the LCCB.
        bool ours = false;
        for (uint32_t i = 0; i < pools; ++i)
            ours |= get16(s->lccb + SQLUD_LCCB_POOLS_AT + i * SQLUD_LCCB_POOL_SLOT) == pool;
        if (!ours) continue;  // another table space's object is left alone
        SQLB_OBJECT_DESC object{};
        object.poolId = object.tablePoolId = pool;
        object.objectId = object.tableObjectId = get16(d + 2);
        SQLD_TCB* tcb = nullptr;
        SQLB_OBJECT_DESC* fixed = nullptr;
        int rc = sqldFixTCBObj(agent, &object, &tcb, &fixed, kFixOption);
        // A table the catalog does not know at this point of the replay
        // (dropped later, or not in the restored catalog): its pages are
        // still written and dropped, through the object's own descriptor.
        if (rc == int(SQLD_TCB_NOT_FOUND)) rc = sqlbSetupObjDesc(&object, globals);
        if (rc == 0) {
            // After the fallback no descriptor was fixed, and the local one set up above is used.
            const SQLB_OBJECT_DESC* use = fixed ? fixed : &object;
            // Written before they are purged, because a purge first would drop changed pages from
            // memory; a failed flush therefore skips the purge.
            rc = sqlbFlushObject(use, kFlushOption, globals);
            if (rc == 0) rc = sqlbPurgeObject(use, kPurgeOption, globals);
            // The table is released whether or not the flush and purge worked; after the fallback
            // there is normally none to release.
            if (tcb) (void)sqldUnfixTCB(agent, tcb);
        }
        if (rc != 0) {
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 60, "Load copy restore failed", d, SQLUD_LCCB_OBJECT_SLOT,
                                  SQLT_LEVEL_ERROR);
            // The first failure ends the scan, and the remaining objects are neither flushed nor
            // purged.
            return SQLUD_CPY_RC_FAILED;
        }
    }
    // The table's descriptor is built again from its restored objects.
    if (!(get32(objects + kObjectFlagsAt) & kNoReloadAssert))
        (void)sqldRemoveCachedTableEntry(agent, get16(objects), get16(objects + 2));
    return 0;
}
