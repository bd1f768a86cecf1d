// EDU creation and initiation: the queues, the EDUs in their fixed order
// (formatters, media reader, RIDder, buffer manipulators, media writers),
// the transfer buffers, and the initiate messages of the media reader and
// the media writers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlulloop.h"
#include "sqlulpipe.h"
#include "sqlumdc.h"
#include "sqluvld.h"
#include "utilqueues.h"

namespace {

constexpr const char* kModule = "sqlulcrt.C";
constexpr uint32_t kFormatterStack = 153600;
constexpr uint32_t kEduStack = 51200;
constexpr uint32_t kSecondWord = 978710;
constexpr uint32_t kClassFormatter = 32;
constexpr uint32_t kClassMR = 33;
constexpr uint32_t kClassBM = 34;
constexpr uint32_t kClassMW = 35;
// The engine's configured values of the EDU classes.
constexpr uint32_t kValueFormatter = 1, kValueMR = 2, kValueBM = 3, kValueMW = 4;
constexpr uint32_t kBufHeaderSize = 0x11000;

// Fields not set here stay zero. The thread name is among those left open: sqlulInitOneEDU writes
// it before each spawn, so one attribute block can serve a whole series of EDUs of the same class.
SQLO_EDU_SPAWN_ATTRS attributes(uint32_t stack, uint32_t flag, uint32_t value, uint32_t eduClass) {
    SQLO_EDU_SPAWN_ATTRS a{};
    a.stackWord = stack;
    a.secondWord = kSecondWord;
    a.flagWord = flag;
    a.classValue = value;
    a.eduClass = eduClass;
    return a;
}

// Gives callers a record to read even when the load has no options. The static one is all zero, so
// a null pOptions reads as no COPY, file type 0 and media type 0, and the tests below need no null
// check of their own.
const SQLU_LOAD_OPTIONS& opts(const sqlucacb* c) {
    static const SQLU_LOAD_OPTIONS none{};
    return c->pOptions ? *c->pOptions : none;
}

// Leaves queueName null and index 0. sqlulInitOneEDU sets queueName for each spawn and spawnMany
// sets the index. The context starts as the common area; callers that start a media controller or
// a scanner replace it with that EDU's own block.
void fillParms(const sqlucacb* c, SQLU_EDU_PARMS* p) {
    std::memset(p, 0, sizeof *p);
    std::memcpy(p->memSet, c->memSet, sizeof p->memSet);
    std::memcpy(p->memSetSizes, c->memSetSizes, sizeof p->memSetSizes);
    p->context = const_cast<sqlucacb*>(c);
}

// The target must have 17 bytes. At most 16 characters are copied into the cleared field, so the
// name is always terminated and no bytes of an earlier name remain behind it.
void copyName(char* to, const char* from) {
    std::memset(to, 0, SQLU_QNAME_ENTRY);
    std::strncpy(to, from, SQLU_QNAME_ENTRY - 1);
}

// A block of the load pool, cleared, for the parameter blocks the
// agent's set-up did not give.
template <typename T>
T* poolBlock(sqlucacb* c) {
    void* block = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, sizeof(T), SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
}

// Fills the media reader's block from the options, the queue table and the common area. The
// agent's entry, the reader's queue and the formatters' input queues must have their names by now,
// because names are copied and not looked up later. A block that the set-up already supplied is
// reused; otherwise one comes from the load's pool.
int fillMRParms(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    if (acb->pMRParm == nullptr && (acb->pMRParm = poolBlock<SQLU_MR_PARMS>(c)) == nullptr)
        return SQLU_SQLCODE_NO_MEMORY;
    SQLU_MR_PARMS* p = acb->pMRParm;
    const SQLU_LOAD_OPTIONS& o = opts(c);
    copyName(p->agentQName, t->pAgentEDU->queue->name);
    copyName(p->mrQName, t->mrQ->name);
    p->agentId = t->pAgentEDU->eduId;
    p->bufHeaderSize = kBufHeaderSize;
    // The reader reports into an sqlca of its own inside the common area, so its errors do not
    // overwrite the agent's pSqlca.
    p->ca = &c->mrSqlca;
    p->status = acb->pStatus;
    p->fileType = o.fileType;
    p->numFormatters = t->numFormatters;
    p->modifierWord = o.modifierWord;
    // A single formatter's queue name fits in the block itself; several need the separate name
    // table. With one formatter the order flags do not matter, and only IXF ('3') counts as
    // ordered.
    if (t->numFormatters == 1) {
        copyName(p->frmQName, t->frmInQ[0].name);
        p->ordered = o.fileType == '3';
        p->severalFormatters = 0;
    } else {
        // This call stores the table through acb->pMRParm, so it can only come after the block has
        // been set above.
        if (const int rc = sqlulSetupMRQNames(c)) {
            sqluReportErrToDiag("failed to setup q names for MR", rc, 0, __LINE__, kModule);
            return rc;
        }
        p->ordered = (o.orderedFlags || o.fileType == '3') ? 1 : 0;
        // Cursor input ('5') and media 'I' keep this at 0 even with several formatters. For
        // example, four formatters with file type '3' on media 'C' give ordered 1 and
        // severalFormatters 1, while the same load with type '5' and no order flags gives 0 and 0.
        p->severalFormatters = (o.fileType != '5' && o.media.mediaType != 'I') ? 1 : 0;
    }
    p->delimiters[0] = c->recDelim;
    p->delimiters[1] = c->recDelim2;
    p->formatBytes[0] = c->fmtBytes[0];
    p->formatBytes[1] = c->fmtBytes[1];
    p->blank = c->blankChar;
    p->modifierByte = o.modifierByte;
    p->modifierFlags[0] = o.modifierFlags[0];
    // The second flag is handed over inverted: an option of 0 arrives as 1, and any other value as
    // 0.
    p->modifierFlags[1] = !o.modifierFlags[1];
    const bool tableCursor = o.tableTypeCode == 2 || o.tableTypeCode == 3;
    // Set for a remote load of the client-file kind, or for a cursor '5' that is neither on media
    // 'I' nor of table type 2 or 3. For a cursor of type 2 or 3, cursorMode below is set instead,
    // provided the override word is 0.
    p->agentReads = (acb->remoteLoadCB && acb->remoteLoadClientFiles) ||
                    (o.fileType == '5' && o.media.mediaType != 'I' && !tableCursor);
    p->cursorMode = o.fileType == '5' && tableCursor && o.overrideWord == 0;
    // The remote-load block is passed on only when it is not of the client-file kind. That kind is
    // expressed through agentReads alone, so the reader never gets both for the same block.
    p->remoteLoad = acb->remoteLoadCB && !acb->remoteLoadClientFiles ? acb->remoteLoadCB : nullptr;
    p->socketInput = o.media.mediaType == 'I' ? o.socketInput : nullptr;
    // The address of the live word, not its value at this moment, so the reader sees an interrupt
    // raised later. The common area must therefore outlive the reader.
    p->interrupted = &c->interrupted;
    // A partitioned load's files were cut with their header (checked by the
    // load's sub-agent); the reader steps over it.
    const SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    // Static data or a load control block may be absent; the header is then not skipped. It is not
    // skipped for media 'I' either, whatever verifyHeader says.
    const auto* lb = sd ? static_cast<const sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
    p->skipHeader = lb && lb->verifyHeader && o.media.mediaType != 'I' ? 1 : 0;
    // The reader gives the client's data buffer back through the agent's queue.
    if (p->remoteLoad) sqlulRemSetEmptyQueue(static_cast<SQLU_REMLD_CB*>(p->remoteLoad), t->pAgentEDU->queue->name);
    return 0;
}

// The writers' counterpart of fillMRParms. One block is shared by every media writer of the load,
// so nothing in it may depend on a single writer; what differs between them travels in the
// initiate message.
int fillMWParms(sqlucacb* c) {
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    if (acb->pMWParm == nullptr && (acb->pMWParm = poolBlock<SQLU_MW_PARMS>(c)) == nullptr)
        return SQLU_SQLCODE_NO_MEMORY;
    SQLU_MW_PARMS* p = acb->pMWParm;
    copyName(p->agentQName, t->pAgentEDU->queue->name);
    copyName(p->freeQName, t->freeQ->name);
    copyName(p->copyQName, t->copyQ->name);
    p->agentId = t->pAgentEDU->eduId;
    // Only a first value: sqlulInitSetUp settles the buffer size after the writers are started and
    // stores it here again before it sends their initiates.
    p->tbufSize = c->tbufSize;
    p->one = 1;
    // One media counter for all the copy's writers: each medium gets the next number.
    if (p->sequence == nullptr) {
        void* block = nullptr;
        if (sqlogmblk(acb->memPool, sizeof(SQLU_SEQ_SHARED), SQLO_MEM_CLEAR, &block) != 0)
            return SQLU_SQLCODE_NO_MEMORY;
        // The counter is constructed in place in pool memory, so it must not be deleted. It is
        // made once, and a block that already has one keeps it and its numbering.
        auto* shared = new (block) SQLU_SEQ_SHARED;
        sqluInitSeqShared(shared);
        p->sequence = shared;
    }
    return 0;
}

// Writes the queue error with the failing operation as its token, into the caller's sqlca or,
// without one, the agent's, and then dumps the load's blocks. It returns nothing; the caller still
// has to return SQLU_SQLCODE_QUEUE.
void queueFailure(sqlucacb* c, struct sqlca* ca, const char* token, const char* probe) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, ca ? ca : c->pSqlca, 1);
    sqlulDumpLoadBlocks(c, sizeof *c);
}

// Spawns `count` EDUs of one kind named prefix + index.
int spawnMany(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms, SQLO_EDU_SPAWN_ATTRS* attrs,
              int32_t* count, struct sqlca* ca, const char* prefix, int32_t type, int entryKind, bool indexed) {
    // The count goes both ways: the number wanted comes in, and after a failure the number that
    // did start goes out. If four are wanted and the third spawn fails, i is 2 and the caller
    // reads 2, with entries 0 and 1 running. On success it is unchanged.
    const int32_t wanted = *count;
    for (int32_t i = 0; i < wanted; ++i) {
        char name[36];
        std::snprintf(name, sizeof name, "%s%d", prefix, int(i));
        if (indexed) parms->index = i;
        const int rc = sqlulInitOneEDU(c, &first[i], parms, name, attrs, type, sqlulEduEntry(entryKind), ca);
        if (rc != 0) {
            *count = i;
            return rc;
        }
    }
    return 0;
}

}  // namespace

// ----------------------------------------------------------- the entries

namespace {
// The position in this list is the entry index, so the order has to follow the SQLU_ENTRY numbers.
// The list is constant and keeps the defaults available for sqlulResetEduEntries after entries
// were replaced.
const SQLO_EDU_ENTRY kStandIns[SQLU_ENTRY_COUNT] = {
    sqlulStandInFormatter,  sqlulStandInMediaEntry, sqlulStandInRidder,  sqlulStandInBM,
    sqlulStandInMediaEntry, sqlulStandInTableScanner, sqlulStandInScanner, sqlulStandInScanner,
};
}  // namespace

// Starts with the same routines as kStandIns, so no reset is needed before first use. A new kind
// of EDU needs its place in both lists.
SQLO_EDU_ENTRY sqluEduEntries[SQLU_ENTRY_COUNT] = {
    sqlulStandInFormatter,  sqlulStandInMediaEntry, sqlulStandInRidder,  sqlulStandInBM,
    sqlulStandInMediaEntry, sqlulStandInTableScanner, sqlulStandInScanner, sqlulStandInScanner,
};

// Undoes every replacement of an entry routine. It affects later spawns only; an EDU that is
// already running keeps the routine it was started with.
extern "C" void sqlulResetEduEntries(void) {
    for (int i = 0; i < SQLU_ENTRY_COUNT; ++i) sqlulSetEduEntry(i, kStandIns[i]);
}

// -------------------------------------------------------------- one EDU

extern "C" int sqlulInitOneEDU(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* entry, SQLU_EDU_PARMS* parms, const char* name,
                               SQLO_EDU_SPAWN_ATTRS* attrs, int32_t type, SQLO_EDU_ENTRY routine, struct sqlca* ca) {
    // Prepares the entry's queue record and then spawns the thread. Buffer manipulators and the
    // RIDder listen on a shared queue that must already exist; every other kind gets a new queue
    // here. The result is 0, SQLU_SQLCODE_QUEUE or SQLU_SQLCODE_SPAWN, and the message for a
    // failure has already been written.
    squeduinfo* t = c->queueTable;
    SQLU_QUEUE_REC* q = entry->queue;
    if (type == SQLU_EDU_BM || type == SQLU_EDU_RIDDER) {
        const SQLU_QUEUE_REC* shared = type == SQLU_EDU_BM ? t->bmQ : t->ridQ;
        // Descriptor and name are copied, so all entries reach the same queue, but each record has
        // its own state. Changing the state of bmQ does not change that of a manipulator's entry,
        // and the other way round.
        q->desc = shared->desc;
        std::memcpy(q->name, shared->name, sizeof q->name);
        entry->ownsQueue = 0;
    } else {
        std::memset(q->name, 0, sizeof q->name);
        const int rc = sqloique(&q->desc, q->name, SQLO_QUE_CREATE_DEFAULT);
        if (rc != 0) {
            sqluReportErrToDiag("sqloique failed", rc, type, __LINE__, kModule);
            queueFailure(c, ca, SQLU_QTOKEN_CREATE, "sqlulInitOneEDU");
            return SQLU_SQLCODE_QUEUE;
        }
        entry->ownsQueue = 1;
    }
    // Everything from here to the thread name is set before the spawn, because the new thread may
    // run before sqloSpawnEDU returns.
    q->state = SQLU_QSTATE_CREATED;
    q->type = type;
    entry->lastMsg = 255;
    entry->deviceIndex = 0;
    // Points into the entry's queue record. Only the parameter block is handed over by value, so
    // the record must stay in place for as long as the EDU may read its name.
    parms->queueName = q->name;
    std::memset(attrs->name, 0, sizeof attrs->name);
    std::strncpy(attrs->name, name, sizeof attrs->name - 1);
    const int rc = sqloSpawnEDU(routine, parms, sizeof *parms, attrs, &entry->eduId);
    if (rc != 0) {
        sqluReportErrToDiag("sqloSpawnEDU failed", rc, type, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_SPAWN, 0, nullptr, nullptr, "sqlulInitOneEDU", ca ? ca : c->pSqlca, 1);
        // An id of 0 means that no EDU belongs to the entry. ownsQueue keeps the value set above,
        // so a queue made for this EDU remains marked as the entry's own although no thread serves
        // it.
        entry->eduId = 0;
        return SQLU_SQLCODE_SPAWN;
    }
    // Counts successful spawns of every kind together, unlike the active counts, which are kept
    // for each kind.
    ++t->numEDUsSpawned;
    return 0;
}

extern "C" int sqlulInitNFormatters(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms,
                                    SQLO_EDU_SPAWN_ATTRS* attrs, int32_t* count, struct sqlca* ca) {
    return spawnMany(c, first, parms, attrs, count, ca, "kvtlfrm", SQLU_EDU_FORMATTER, SQLU_ENTRY_FORMATTER, true);
}

extern "C" int sqlulInitNBM(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms,
                            SQLO_EDU_SPAWN_ATTRS* attrs, int32_t* count, struct sqlca* ca) {
    return spawnMany(c, first, parms, attrs, count, ca, "kvtlbm", SQLU_EDU_BM, SQLU_ENTRY_BM, true);
}

extern "C" int sqlulInitNMW(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* first, SQLU_EDU_PARMS* parms,
                            SQLO_EDU_SPAWN_ATTRS* attrs, int32_t* count, struct sqlca* ca) {
    // The same in-and-out count as in spawnMany. The writers get no index of their own in the
    // parameter block; each learns its target from its initiate message.
    const int32_t wanted = *count;
    for (int32_t i = 0; i < wanted; ++i) {
        char name[36];
        std::snprintf(name, sizeof name, "kvtlmw%d", int(i));
        const int rc = sqlulInitOneEDU(c, &first[i], parms, name, attrs, SQLU_EDU_MW, sqlulEduEntry(SQLU_ENTRY_MW), ca);
        if (rc != 0) {
            *count = i;
            return rc;
        }
        // Raised one by one so that it is right after a partial start too. sqlulInitSetUp compares
        // it with numMWConfirmed to decide whether the media reader may begin.
        ++c->numMWSpawned;
    }
    return 0;
}

// ------------------------------------------------------ the media reader

extern "C" int sqlulNeedMediaReader(const sqlucacb* c, const SQLU_REQ_STATE* req) {
    // A missing request counts as action 0 in phase 'L', which needs a reader. TERMINATE (4) never
    // does and RESTART (5) only in the load phase. With control bit 31 on and bit 32 off the rule
    // is stricter: only a RESTART in phase 'L' gets a reader, so a plain load with action 0 then
    // gets none.
    const sqlulacb* acb = c->pLoadACB;
    const int32_t action = req ? req->action : 0;
    const char phase = req ? req->restartPhase : 'L';
    if (sqlulCtlBit(acb, 31) && !sqlulCtlBit(acb, 32)) return action == 5 && phase == 'L';
    if (action == 4) return 0;
    if (action == 5) return phase == 'L';
    return 1;
}

extern "C" int sqlulSetupMRQNames(sqlucacb* c) {
    // Builds one block of fixed 17-byte slots, with formatter i's name at i * 17. Three formatters
    // take 51 bytes with names at 0, 17 and 34. pMRParm must already exist, as the table is
    // attached to it at the end.
    squeduinfo* t = c->queueTable;
    sqlulacb* acb = c->pLoadACB;
    void* block = nullptr;
    const size_t bytes = size_t(t->numFormatters) * SQLU_QNAME_ENTRY;
    if (sqlogmblk(acb->memPool, bytes, SQLO_MEM_CLEAR, &block) != 0) return SQLU_SQLCODE_NO_MEMORY;
    std::memset(block, 0, bytes);
    char* names = static_cast<char*>(block);
    for (int32_t i = 0; i < t->numFormatters; ++i) copyName(names + size_t(i) * SQLU_QNAME_ENTRY, t->frmInQ[i].name);
    acb->pMRParm->frmQNames = names;
    return 0;
}

// --------------------------------------------------------------- create

extern "C" int sqlulCreateQAndEDU(sqlucacb* c, SQLU_REQ_STATE* req) {
    // Runs in a fixed order: table and queues, descriptors, then the EDUs. The first failure
    // returns at once and stops nothing that was already started, so the caller has to wind down
    // from the counts and entry ids. queueTable itself must exist before the call, since it is
    // read before sqluAllocQAndEduInfo runs.
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    c->pAgentRef = c->pAgentCB;
    c->pSqlcaRef = c->pSqlca;
    int rc = sqluAllocQAndEduInfo(c);
    // Each step needs the one before it and runs only while rc is 0, so one check after the three
    // is enough.
    if (rc == 0) rc = sqlulCreateQueues(c);
    if (rc == 0) rc = sqluSetupAgentInfo(c);
    if (rc != 0) {
        sqluReportErrToDiag("queue set-up", rc, 0, __LINE__, kModule);
        return rc;
    }
    SQLO_QUE_DESC** d = c->queueDesc;
    // These are addresses inside the queue records, not copies. The records must not move or be
    // freed while an EDU may still use a descriptor. For the arrays bmOwnQ and frmRetQ the slot
    // holds the first record only.
    d[SQLU_QDESC_AGENT] = d[SQLU_QDESC_AGENT2] = &t->pAgentEDU->queue->desc;
    d[SQLU_QDESC_MR] = &t->mrQ->desc;
    d[SQLU_QDESC_BM] = &t->bmQ->desc;
    d[SQLU_QDESC_BM_OWN] = t->numBMs > 0 ? &t->bmOwnQ[0].desc : nullptr;
    d[SQLU_QDESC_RID] = &t->ridQ->desc;
    d[SQLU_QDESC_FREE] = &t->freeQ->desc;
    d[SQLU_QDESC_RID_SCAN] = &t->ridScanQ->desc;
    d[SQLU_QDESC_COPY] = &t->copyQ->desc;
    d[SQLU_QDESC_FRM_RET] = &t->frmRetQ[0].desc;

    SQLU_EDU_PARMS parms;
    fillParms(c, &parms);
    // The full number is in place before the first formatter can run. If a spawn fails it drops to
    // those that did start, for example from 4 to 2.
    t->activeFormatters = t->numFormatters;
    SQLO_EDU_SPAWN_ATTRS attrs = attributes(kFormatterStack, 1, kValueFormatter, kClassFormatter);
    int32_t n = t->numFormatters;
    if ((rc = sqlulInitNFormatters(c, t->pFrmEDU, &parms, &attrs, &n, c->pSqlca)) != 0) {
        sqluReportErrToDiag("formatters", rc, n, __LINE__, kModule);
        t->activeFormatters = n;
        return rc;
    }

    // The reader comes after the formatters because its block carries the names of their input
    // queues.
    if (sqlulNeedMediaReader(c, req)) {
        if ((rc = fillMRParms(c)) != 0) return rc;
        SQLU_EDU_PARMS mr;
        fillParms(c, &mr);
        mr.context = acb->pMRParm;
        attrs = attributes(kEduStack, 0, kValueMR, kClassMR);
        if ((rc = sqlulInitOneEDU(c, t->pMREDU, &mr, "kvtlmr", &attrs, SQLU_EDU_MR, sqlulEduEntry(SQLU_ENTRY_MR),
                                  c->pSqlca)) != 0)
            return rc;
        ++c->numMRSpawned;
        t->numMR = 1;
    } else {
        // No reader will run. State 5 keeps the record out of the usable ones, as both 0 and 1
        // would let a sender write to it.
        t->pMREDU->queue->type = SQLU_EDU_MR;
        t->pMREDU->queue->state = SQLU_QSTATE_NOT_CREATED;
    }

    // With a single formatter no RIDder is started, because that formatter places the rows in its
    // own thread.
    if (t->numFormatters >= 2) {
        // The class value is taken over from attrs as the last spawn left it: the reader's 2 if
        // one was started above, otherwise the formatters' 1. Moving this block changes the value.
        attrs = attributes(kEduStack, 1, attrs.classValue, kClassFormatter);
        if ((rc = sqlulInitOneEDU(c, t->pRidderEDU, &parms, "kvtlrid", &attrs, SQLU_EDU_RIDDER,
                                  sqlulEduEntry(SQLU_ENTRY_RIDDER), c->pSqlca)) != 0)
            return rc;
        t->numRidder = 1;
    }

    t->activeBMs = t->numBMs;
    attrs = attributes(kEduStack, 1, kValueBM, kClassBM);
    n = t->numBMs;
    rc = sqlulInitNBM(c, t->pBMEDU, &parms, &attrs, &n, c->pSqlca);
    t->activeBMs = n;
    // Done before rc is looked at, so the manipulators that did start count as usable even when a
    // later spawn failed.
    for (int32_t i = 0; i < n; ++i) t->pBMEDU[i].queue->state = SQLU_QSTATE_USABLE;
    if (rc != 0) {
        sqluReportErrToDiag("buffer manipulators", rc, n, __LINE__, kModule);
        return rc;
    }

    // Stays 0 without COPY, and the loop in sqlulInitSetUp that sends the writers' initiates then
    // has nothing to do.
    t->activeMediaWriters = 0;
    if (opts(c).copy && t->numMediaWriters > 0) {
        if ((rc = fillMWParms(c)) != 0) return rc;
        SQLU_EDU_PARMS mw;
        fillParms(c, &mw);
        mw.context = acb->pMWParm;
        attrs = attributes(kEduStack, 0, kValueMW, kClassMW);
        n = t->numMediaWriters;
        rc = sqlulInitNMW(c, t->pMWEDU, &mw, &attrs, &n, c->pSqlca);
        t->activeMediaWriters = n;
        if (rc != 0) {
            sqluReportErrToDiag("media writers", rc, n, __LINE__, kModule);
            return rc;
        }
    }
    return 0;
}

// ------------------------------------------------------- the table scanners

namespace {

constexpr uint32_t kClassTableScan = 36, kClassLongScan = 39, kClassLobScan = 40;
constexpr uint32_t kValueTableScan = 5, kValueLongScan = 6, kValueLobScan = 7;

// One scanner with its own queue: the record typed, then the spawn with
// its parameter block; the record's state says whether it runs (1) or
// failed (3).
int spawnScanner(sqlucacb* c, SQLU_LOAD_EDU_ENTRY* e, void* block, const char* name, int32_t type, int entryKind,
                 uint32_t value, uint32_t eduClass, int32_t* active) {
    SQLU_EDU_PARMS parms;
    fillParms(c, &parms);
    parms.context = block;
    SQLO_EDU_SPAWN_ATTRS attrs = attributes(kEduStack, 1, value, eduClass);
    e->queue->type = type;
    e->queue->state = SQLU_QSTATE_CREATED;
    const int rc = sqlulInitOneEDU(c, e, &parms, name, &attrs, type, sqlulEduEntry(entryKind), c->pSqlca);
    e->queue->type = type;
    // sqlulInitOneEDU leaves the state at 0 when the spawn itself fails, and 0 counts as usable.
    // The failure therefore has to be recorded here, or senders would write to a queue that nobody
    // reads.
    e->queue->state = rc == 0 ? SQLU_QSTATE_USABLE : SQLU_QSTATE_FAILED;
    if (rc == 0) *active = 1;
    return rc;
}

// The table scanner's block: it reads the data object's pages 1 to the
// limit into the RIDder's second input queue, in the load's buffers.
void fillTableScanParms(sqlucacb* c, uint32_t limit) {
    // The block is cleared and filled anew at each start. The queue names are pointers into the
    // queue records. A given limit is used as it stands; with 0 the last page comes from
    // startPage: a table that had 120 pages is read up to page 119, and one with none gets 0.
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    SQLU_TSC_PARMS& p = acb->tscParm;
    p = SQLU_TSC_PARMS{};
    p.object = c->tableTCB ? &c->tableTCB->dataObject : nullptr;
    p.appContext = c->pAgentCB;
    p.freeQName = t->freeQ ? t->freeQ->name : nullptr;
    p.outputQName = t->ridScanQ ? t->ridScanQ->name : nullptr;
    p.agentQName = t->pAgentEDU ? t->pAgentEDU->queue->name : nullptr;
    p.senderKind = SQLU_EDU_AGENT_SENDER;
    p.status = acb->scannerStatus[0];
    p.bufferSize = c->tbufSize;
    // No limit in the request: every page the table had when the load began.
    p.scanLimit = limit != 0 ? limit : acb->startPage > 0 ? acb->startPage - 1 : 0;
    p.tableWord = c->tableTCB ? c->tableTCB->tableId : 0;
    p.database = c->pDbCB;
    p.memPool = acb->memPool;
    // The application id can be up to 70 bytes long and is cut to 31 characters here; the block
    // was cleared, so the text stays terminated.
    std::strncpy(p.name, c->applicationId, sizeof p.name - 1);
    p.agentId = sqlulAgentId(c);
    p.common = c;
}

}  // namespace

// The scanners that read the pages a table already holds into the RIDder's
// second input queue: the table scanner always; the long-field and LOB
// scanners only when the caller does not ask for the table scanner alone,
// for a RESTART that makes a load copy of a table with such columns. The
// first spawn that fails ends the start (-2043, its record in state 3).
// A limit of 0 reads every page the table had when the load began.
extern "C" int sqlulTSC(sqlucacb* c, int32_t limit, int32_t scannerOnly) {
    squeduinfo* t = c->queueTable;
    // The block lies in the agent block, not on the stack, and is complete before the spawn,
    // because the scanner gets only its address and reads it in its own thread.
    fillTableScanParms(c, uint32_t(limit));
    if (int rc = spawnScanner(c, t->pTscEDU, &c->pLoadACB->tscParm, "kvtltsc", SQLU_EDU_TSCAN, SQLU_ENTRY_TSCAN,
                              kValueTableScan, kClassTableScan, &t->tscActive))
        return rc;
    const SQLD_TCB* tcb = c->tableTCB;
    // The table scanner is already running at this point. It keeps running when the start ends
    // here and also when one of the two spawns below fails.
    if (scannerOnly || !tcb || !opts(c).copy || c->pLoadACB->loadMode != ' ') return 0;
    // Their blocks come with their scanners' bodies; they are given the common area until then.
    if (tcb->longColumnCount > 0)
        if (int rc = spawnScanner(c, t->pFsEDU, c, "kvtlfs", SQLU_EDU_LFSCAN, SQLU_ENTRY_LFSCAN, kValueLongScan,
                                  kClassLongScan, &t->lfsActive))
            return rc;
    if (tcb->lobColumnCount > 0)
        if (int rc = spawnScanner(c, t->pBsEDU, c, "kvtlbs", SQLU_EDU_LBSCAN, SQLU_ENTRY_LBSCAN, kValueLobScan,
                                  kClassLobScan, &t->lbsActive))
            return rc;
    return 0;
}

// --------------------------------------------------------------- set-up

namespace {

// Media that carry their own buffer size: the media reader is started at
// once and the message loop waits for its first header, which sets the
// size. The state word is what it was before the loop ran.
int mediaBufferSize(sqlucacb* c, SQLU_REQ_STATE* req) {
    squeduinfo* t = c->queueTable;
    // Without a reader there is no header to wait for. The result is still 0 and tbufSize is left
    // alone, so sqlulInitSetUp falls back to the computed size if none is set.
    if (t->numMR == 0 || t->pMREDU == nullptr) return 0;
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    if (const int rc = sqlulSndInitMMsg(c, sqluKind::SQLU_INITIATE_MSG, 3, 0, t->pMREDU, name); rc != 0) {
        sqluReportErrToDiag("initiate to the media reader for its header", rc, 0, __LINE__, kModule);
        return rc;
    }
    // The saved action is put back only after a good end; on a failure the message loop's own
    // setting stays for the caller to see.
    SQLU_REQ_STATE* state = c->pReqState ? c->pReqState : req;
    const int32_t action = state->action;
    const int32_t rc = sqlulPollMsg(c, req);
    // 1 only says that the header checked in the last medium.
    if ((rc != 0 && rc != SQLU_LOADRC_DONE_WARN) || c->tbufSize == 0) {
        sqluReportErrToDiag("no first media header", rc, c->tbufSize, __LINE__, kModule);
        // A loop that ended with 0 but brought no buffer size is a failure too, since no buffers
        // could be made from it. Any other result of the loop is passed on unchanged.
        return rc != 0 ? rc : SQLU_LOADRC_FAILED;
    }
    state->action = action;
    return 0;
}

}  // namespace

extern "C" int sqlulInitSetUp(sqlucacb* c, SQLU_REQ_STATE* req) {
    // Runs after sqlulCreateQAndEDU, as it relies on the started EDUs and their counts. It settles
    // the buffer size first, then makes the buffers, and only then lets the media controllers
    // begin through their initiates.
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    const SQLU_LOAD_OPTIONS& o = opts(c);
    const bool ownSize = o.fileType == 5;  // the number 5, not the character
    if (ownSize) {
        if (const int rc = mediaBufferSize(c, req); rc != 0) return rc;
    }
    // The size from the first media header wins for media that carry their own. The result is
    // stored in every place that keeps a size, and these must stay equal, because buffers and
    // initiates are made from them.
    const int32_t size = ownSize && c->tbufSize != 0 ? c->tbufSize : sqluuBufferSize(c);
    c->tbufSize = size;
    acb->tbufSizeCopy = acb->tbufSizeCopy2 = size;
    acb->pageBufSize = size;
    int32_t made = 0;
    // An MDC load given neither a page-buffer count nor DATA BUFFER takes
    // the page buffers its partial-extent cache needs.
    if (c->mdcTable && c->pOptions && c->pOptions->pageBufCount == 0 && c->pOptions->dataBufferDefault)
        c->pOptions->pageBufCount = sqluMDCDefaultPageBuffers(size);
    if (sqlulInitTbufs(c, &made, size + 100) != 0) {
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulInitSetUp", c->pSqlca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    // The check writes its own warning; the set-up goes on either way.
    (void)sqluMDCCheckTransferBuffers(c);
    // The reader starts now only if it was not already initiated for its header and every media
    // writer has confirmed. Without COPY both counts are 0, so it starts at once; with two writers
    // and no confirmation yet, 0 >= 2 fails and no initiate is sent here.
    if (t->numMR && !ownSize && c->numMWConfirmed >= c->numMWSpawned) {
        char name[SQLU_INIT_MEDIA_NAME_SIZE];
        const int rc = sqlulSndInitMMsg(c, sqluKind::SQLU_INITIATE_MSG, 2, 0, t->pMREDU, name);
        if (rc != 0) return rc;
    }
    t->bmQ->state = SQLU_QSTATE_USABLE;
    if (acb->pMWParm) acb->pMWParm->tbufSize = size;  // the writers read it after their initiate
    for (int32_t i = 0; i < t->activeMediaWriters; ++i) {
        // Stops at the first write that fails; writers with a lower index have their initiate by
        // then. sqlulSndInitMWMsg writes no message itself, so the queue error is reported here.
        if (sqlulSndInitMWMsg(c, i, &t->pMWEDU[i]) != 0) {
            queueFailure(c, c->pSqlca, SQLU_QTOKEN_WRITE, "sqlulInitSetUp");
            return SQLU_SQLCODE_QUEUE;
        }
        t->pMWEDU[i].queue->state = SQLU_QSTATE_CREATED;
    }
    return 0;
}

// ----------------------------------------------------- initiate messages

namespace {

// The 285-byte copy of the database path that an initiate carries.
char* pathCopy(const sqlucacb* c) {
    // Allocated with a null pool, unlike the parameter blocks, because the receiver of the message
    // frees it. Without memory the result is null and the initiate goes out without a path.
    void* block = nullptr;
    if (sqlogmblk(nullptr, SQLU_DB_PATH_COPY_SIZE, SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    std::memset(block, 0, SQLU_DB_PATH_COPY_SIZE);
    const char* path = c->dbPath ? c->dbPath : (c->pDbCB ? c->pDbCB->path : "");
    std::strncpy(static_cast<char*>(block), path, SQLU_DB_PATH_COPY_SIZE - 1);
    return static_cast<char*>(block);
}

// Queues an initiate; a failed write frees the path copy the receiver would have freed.
int sendInit(SQLU_QUEUE_REC* q, SQLU_LOAD_INIT_MSG* m) {
    // Once the write succeeds the path copy belongs to the receiver and must not be touched here
    // again.
    const int rc = sqlowque(&q->desc, m, SQLU_MSG_PRIORITY_CONTROL);
    if (rc != 0 && m->dbPathCopy) {
        (void)sqlofmblkEx(m->dbPathCopy);
        m->dbPathCopy = nullptr;
    }
    return rc;
}

}  // namespace

extern "C" void sqlulGetMediaName(const SQLU_MEDIA_LIST* media, int32_t index, char* name) {
    // The buffer must hold SQLU_INIT_MEDIA_NAME_SIZE bytes and is always cleared in full, so with
    // no media list the name is empty. The index is not checked here and must be below the list's
    // count.
    std::memset(name, 0, SQLU_INIT_MEDIA_NAME_SIZE);
    if (media == nullptr || media->entries == nullptr) return;
    const char* all = static_cast<const char*>(media->entries);
    switch (media->mediaType) {
    case 'C':
    case 'S':
        // The entries lie 260 bytes apart, while at most 256 characters are taken: index 2 starts
        // at byte 520.
        std::strncpy(name, all + size_t(index) * 260, 256);
        break;
    case 'I':
    case 'L':
        std::strncpy(name, all + size_t(index) * 220, 216);
        break;
    case 'Q': {
        const size_t length = size_t(std::max(media->statementLength, 0));
        // A statement of up to 69 characters is shown whole. A longer one is cut to 66 characters
        // and three dots, again 69: a length of 70 shows the first 66. A negative length was
        // turned into 0 above and gives an empty name.
        if (length > 69) {
            std::memcpy(name, all, 66);
            std::memcpy(name + 66, "...", 3);
        } else {
            std::memcpy(name, all, std::min<size_t>(length, SQLU_INIT_MEDIA_NAME_SIZE - 1));
        }
        break;
    }
    default: {
        // An entry has 520 bytes with its second part at 256. The parts go to 0 and 255 in the
        // name with at most 252 characters each, so zero bytes always separate them.
        const char* entry = all + size_t(index) * 520;
        std::strncpy(name, entry, 252);
        std::strncpy(name + 255, entry + 256, 252);
        break;
    }
    }
}

extern "C" int sqlulLogMediaName(sqlucacb* c, const char* name) {
    const SQLU_LOAD_OPTIONS& o = opts(c);
    int32_t code = 3109;
    // Cursor input is logged with 1193, except for table type 3, or type 2 without an override
    // word, which use 3109 like all other media. Type '5' with table type 2 gives 3109 for
    // override word 0 and 1193 for 1.
    if ((o.fileType == '5' || o.fileType == '6') && !(o.tableTypeCode == 3 || (o.tableTypeCode == 2 && o.overrideWord == 0)))
        code = 1193;
    const char* t[1] = {name};
    return sqlulumw(c, code, 1, nullptr, t, "SQLUVLD", c->pSqlca, 1);
}

extern "C" int sqlulSndInitMMsg(sqlucacb* c, int32_t kind, int32_t value, int32_t deviceIndex,
                                SQLU_LOAD_EDU_ENTRY* entry, char* name) {
    // Builds the message, queues it, then logs the medium and notes it for the statistics. The
    // name buffer is the caller's and is filled here; the log and the statistics record both use
    // it.
    sqlulacb* acb = c->pLoadACB;
    const SQLU_LOAD_OPTIONS& o = opts(c);
    SQLU_LOAD_INIT_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, uint32_t(kind), sqlulAgentId(c));
    std::memcpy(m.mediaArea, acb->mrMediaArea, sizeof m.mediaArea);
    m.targetKind = 0;
    m.startValue = value;
    m.bufferSize = c->tbufSize;
    m.deviceIndex = deviceIndex;
    m.mediaType = o.media.mediaType;
    sqlulGetMediaName(&o.media, deviceIndex, name);
    std::memcpy(m.names, name, SQLU_INIT_MEDIA_NAME_SIZE);
    const char* all = static_cast<const char*>(o.media.entries);
    if (o.media.mediaType == 'I') {
        std::memcpy(m.names + (SQLU_INIT_PART2_AT - SQLU_INIT_MEDIA_NAME_AT), name, 216);
    } else if (all && !std::strchr("CILQS", o.media.mediaType)) {
        // These types send both halves of the entry as raw 256-byte blocks, not the shortened
        // parts in the name. A media type of 0 does not come here either, since strchr finds the
        // string's terminator for it.
        const char* entry = all + size_t(deviceIndex) * 520;
        std::memcpy(m.names + (SQLU_INIT_PART1_AT - SQLU_INIT_MEDIA_NAME_AT), entry, 256);
        std::memcpy(m.names + (SQLU_INIT_PART2_AT - SQLU_INIT_MEDIA_NAME_AT), entry + 256, 256);
    }
    m.dbPathCopy = pathCopy(c);
    m.engineWord = c->engineWord;
    m.dbWord = c->dbWord;
    if (sendInit(entry->queue, &m) != 0) {
        sqluReportErrToDiag("initiate to the media reader", 0, 0, __LINE__, kModule);
        const char* t[1] = {SQLU_QTOKEN_WRITE};
        (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, "sqlulSndInitMMsg", c->pSqlca, 1);
        // Takes the reader's queue out of the usable ones, so nothing more is sent to it.
        entry->queue->state = SQLU_QSTATE_FAILED;
        return SQLU_SQLCODE_QUEUE;
    }
    entry->deviceIndex = deviceIndex;
    entry->queue->state = SQLU_QSTATE_CREATED;
    (void)sqlulLogMediaName(c, name);
    if (acb->pInStats) {
        char record[520];
        std::memset(record, 0, sizeof record);
        std::memcpy(record, name, std::min(sizeof record, size_t(SQLU_INIT_MEDIA_NAME_SIZE)));
        // The list grows by one entry for each initiate, so it ends up in the order in which the
        // media were started.
        const int32_t needed = static_cast<SQLU_MEDIA_LIST_HDR*>(acb->pInStats)->count + 1;
        if (sqluuAddMediaEntry(record, &acb->pInStats, &acb->inStatsCap, needed, c->tbufPool) != 0) {
            sqluLogErrData("pCommCB", c, sizeof *c, SQLT_LEVEL_ERROR);
            (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "sqlulSndInitMMsg", c->pSqlca, 1);
            // The initiate is already queued by now: the caller gets an error although the reader
            // has its medium and may be working on it.
            return SQLU_SQLCODE_NO_MEMORY;
        }
    }
    return 0;
}

extern "C" int sqlulSndInitMWMsg(sqlucacb* c, int32_t target, SQLU_LOAD_EDU_ENTRY* entry) {
    // Differs from the reader's initiate in what it leaves to the caller: a failed write is only
    // returned, with no message and no change to the queue's state.
    sqlulacb* acb = c->pLoadACB;
    const SQLU_COPY_TARGETS* copy = opts(c).copy;
    SQLU_LOAD_INIT_MSG m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_INITIATE_MSG, sqlulAgentId(c));
    std::memcpy(m.mediaArea, acb->callerBlock, sizeof m.mediaArea);
    // A media header in the caller's block says the size of the copy's
    // transfer buffers and its sessions: a reader of the copy reads in that size.
    static_assert(sizeof m.mediaArea == sizeof(SQLU_MEDIA_HEADER), "the media area is a media header");
    // Compared without the terminating zero. If the caller's block does not begin with the
    // eyecatcher, it is sent on exactly as it came.
    if (std::memcmp(m.mediaArea, KVT_IMG_MEDIA_EYECATCHER, sizeof KVT_IMG_MEDIA_EYECATCHER - 1) == 0) {
        SQLU_MEDIA_HEADER header;
        // The two fields are changed in a local copy, so callerBlock stays as the caller gave it
        // and every writer's message starts from the same bytes.
        std::memcpy(header.bytes, m.mediaArea, sizeof header.bytes);
        sqluMediaSetU32(header, KVT_IMG_media_transfer_size, uint32_t(c->tbufSize));
        sqluMediaSetU32(header, KVT_IMG_media_sessions, uint32_t(copy ? copy->sessions : 0));
        std::memcpy(m.mediaArea, header.bytes, sizeof m.mediaArea);
    }
    m.targetKind = 4;
    m.startValue = 1;
    m.bufferSize = c->tbufSize;
    acb->numCopyTargets = copy ? copy->sessions : 0;
    // The message carries the number of sessions here, while the entry gets the target's index at
    // the end. With three sessions and target 1, the message says 3 and the entry 1.
    m.deviceIndex = acb->numCopyTargets;
    m.mediaType = copy ? copy->type : 0;
    if (copy && copy->type == 'L' && copy->libraryEntries) {
        // Target n's entry starts at n * 216, so there must be at least as many sessions as media
        // writers.
        std::memcpy(m.names, copy->libraryEntries + size_t(target) * 216, 216);
    } else if (copy && (copy->type == 'A' || copy->type == 'O')) {
        // A library's session: the media controller loads the library the
        // entry names and hands it "LOAD_COPY" as the object's file name,
        // where the load-copy restore's readers ask for it.
        constexpr size_t kLibrary = SQLU_INIT_PART1_AT - SQLU_INIT_MEDIA_NAME_AT;
        constexpr size_t kFileName = SQLU_INIT_PART2_AT - SQLU_INIT_MEDIA_NAME_AT;
        std::snprintf(m.names, SQLU_INIT_MEDIA_NAME_SIZE, "%.255s", copy->path);
        std::snprintf(m.names + kLibrary, 256, "%.255s", copy->path);
        std::snprintf(m.names + kFileName, 256, "LOAD_COPY");
        m.reserved1[0] = copy->sessions;  // the library's session count
    } else if (copy) {
        // Taken for every other copy type, and also for 'L' without library entries. The file name
        // is appended directly, so the path has to bring its own separator at the end: "/copy/"
        // gives "/copy/LOAD_COPY".
        std::snprintf(m.names, SQLU_INIT_MEDIA_NAME_SIZE, "%.500sLOAD_COPY", copy->path);
    }
    m.dbPathCopy = pathCopy(c);
    m.engineWord = c->engineWord;
    m.dbWord = c->dbWord;
    if (sendInit(entry->queue, &m) != 0) return SQLU_SQLCODE_QUEUE;
    // Set only once the message is queued, so after a failure the entry still shows its earlier
    // index.
    entry->deviceIndex = target;
    return 0;
}
