// The formatter EDU "kvtlfrm<n>": its life around the row loop. Every
// formatter opens its queues and builds its work arrays; formatter 0 waits
// for the agent's initiate, does the load's one-time set-up and skips the
// rows of a restart count while the others wait at the start barrier; then
// each formatter sets up its reader, runs the row loop, hands its last list
// on and meets the others at the end barrier, after which formatter 0 asks
// the RIDder to finish and tells it that the data is complete.
#include <cstddef>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqluldat.C";
constexpr const char* kProbe = "SQLULDAT";
constexpr uint32_t kTraceFrm = (uint32_t(SQLU_COMPONENT) << 16) | 1370;

void trace(const std::string& text) {
    if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(kTraceFrm, __LINE__, text.size(), text.data());
}

void queueError(sqlucacb* c, sqlulFRMCB* frm, const char* token) {
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, &token, kProbe, &frm->ca, 1);
}

bool isFirst(const sqlulFRMCB* frm) { return frm->number == 0; }

// The restart at the build phase or a terminate: no data phase.
bool noDataPhase(const sqlucacb* c) {
    const SQLU_REQ_STATE* r = c->pReqState;
    const bool restartOrTerminate = c->pLoadACB->loadMode == ' ' || c->pLoadACB->loadMode == 'T';
    return r && restartOrTerminate && r->restartPhase == 'B';
}

// Decided by the load's mode, which its start fixed ('T' terminate, ' '
// restart): the request state's action word is the agent's loop state,
// which moves on while the formatters start (a load fed by its client or
// the CLI sets it to 10 whenever it waits for the next chunk).
bool loadPhaseRuns(const sqlucacb* c) {
    const SQLU_REQ_STATE* r = c->pReqState;
    if (r == nullptr) return true;
    if (c->pLoadACB->loadMode == 'T') return false;
    if (c->pLoadACB->loadMode == ' ') return r->restartPhase == 'L';
    return true;
}

int syncUp(SQLO_SYNC_OBJ* set) {
    if (set == nullptr) return 0;
    const int rc = sqloSyncUp(set);
    if (rc == 0) return 0;
    if (rc == SQLU_SYNC_INTERRUPT_CODE) return SQLU_RC_ABORTED;
    sqluReportErrToDiag("SyncUp!", rc, 0, __LINE__, kModule);
    return rc;
}

SQLU_QUEUE_REC* tableQueue(squeduinfo* t, int32_t n, int which) {
    switch (which) {
    case SQLU_FRMQ_AGENT: return t->pAgentEDU ? t->pAgentEDU->queue : nullptr;
    case SQLU_FRMQ_INPUT: return t->frmInQ ? &t->frmInQ[n] : nullptr;
    case SQLU_FRMQ_EDU: return t->pFrmEDU ? t->pFrmEDU[n].queue : nullptr;
    case SQLU_FRMQ_MR: return t->mrQ;
    case SQLU_FRMQ_FREE: return t->freeQ;
    case SQLU_FRMQ_BM: return t->bmQ;
    case SQLU_FRMQ_COPY: return t->copyQ;
    case SQLU_FRMQ_RID_SCAN: return t->ridScanQ;
    case SQLU_FRMQ_RID: return t->ridQ;
    case SQLU_FRMQ_RETURN: return t->frmRetQ ? &t->frmRetQ[n] : nullptr;
    default: return nullptr;
    }
}

uint32_t openMode(int which) {
    switch (which) {
    case SQLU_FRMQ_INPUT: case SQLU_FRMQ_EDU: case SQLU_FRMQ_RID_SCAN: return SQLO_QUE_OPEN_READ;
    case SQLU_FRMQ_FREE: case SQLU_FRMQ_RETURN: return SQLO_QUE_OPEN_READ_WRITE;
    default: return SQLO_QUE_OPEN_WRITE;
    }
}

// The work arrays of the formatter from the load pool.
int allocateArrays(sqlucacb* c, sqlulFRMCB* frm) {
    const int32_t columns = c->tableTCB->columnCount;
    const sqluColumnSelection* s = c->columnSelection;
    const int32_t method = s && s->method != 'D' && s->method != 'd' ? s->count : 0;
    frm->arraySize = columns > method ? columns : method;
    SQLO_MEM_POOL pool = c->pLoadACB->memPool;
    void *values = nullptr, *supplied = nullptr, *supplied2 = nullptr, *saved = nullptr;
    const size_t m = size_t(frm->arraySize);
    if (sqlogmblk(pool, sizeof(sqlz_value) * m, SQLO_MEM_CLEAR, &values) != 0 ||
        sqlogmblk(pool, m, SQLO_MEM_CLEAR, &supplied) != 0 || sqlogmblk(pool, m, SQLO_MEM_CLEAR, &supplied2) != 0 ||
        sqlogmblk(pool, sizeof(sqlz_value) * m, SQLO_MEM_CLEAR, &saved) != 0) {
        for (void* b : {values, supplied, supplied2, saved})
            if (b) (void)sqlofmblkEx(b);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, kProbe, &frm->ca, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    frm->values = static_cast<sqlz_value*>(values);
    frm->supplied = static_cast<uint8_t*>(supplied);
    frm->supplied2 = static_cast<uint8_t*>(supplied2);
    frm->saved = static_cast<sqlz_value*>(saved);
    return 0;
}

void freeArrays(sqlulFRMCB* frm) {
    for (void* b : {static_cast<void*>(frm->values), static_cast<void*>(frm->supplied),
                    static_cast<void*>(frm->supplied2), static_cast<void*>(frm->saved),
                    static_cast<void*>(frm->valueDescs), static_cast<void*>(frm->valuePtrs),
                    static_cast<void*>(frm->map)})
        if (b) (void)sqlofmblkEx(b);
}

// The readers' value words of every column, kept so that a row whose
// missing values took defaults gives the reader its own slots back.
void saveDefaults(sqlucacb* c, sqlulFRMCB* frm) {
    if (!frm->defaultValues) return;
    for (int32_t i = 0; i < c->tableTCB->columnCount; ++i) frm->saved[i] = frm->values[i];
}

// Formatter 0's first message on its EDU queue.
int firstMessage(sqlucacb* c, sqlulFRMCB* frm) {
    SQLU_MSG_AREA a;
    a.capacity = SQLU_MSG_AREA_SIZE;
    const int rc = sqlorque2(&frm->queues[SQLU_FRMQ_EDU].desc, &a, SQLU_MSG_READ_OPTION, -1);
    if (rc != 0) {
        sqluReportErrToDiag("read q.", rc, 0, __LINE__, kModule);
        queueError(c, frm, SQLU_QTOKEN_READ);
        return SQLU_SQLCODE_QUEUE;
    }
    // The agent wrote every EDU id before it sent this.
    frm->tableSeen = 1;
    switch (a.head.kind) {
    case sqluKind::SQLU_INITIATE_MSG: {
        // The receiver frees the path copy of a long initiate; the agent's
        // short initiate to the formatters carries none.
        const bool carriesPath = a.head.length + sizeof a.head.length >= offsetof(SQLU_LOAD_INIT_MSG, dbPathCopy) + sizeof(char*);
        if (carriesPath && a.init.dbPathCopy) (void)sqlofmblkEx(a.init.dbPathCopy);
        int r = sqlulInitFormatPad(c);
        if (r == 0 && loadPhaseRuns(c)) {
            c->pLoadACB->stats.phaseStarted = 1;
            r = sqlulPhaseMessage(c, "LOAD", 1, &frm->ca);
        }
        return r;
    }
    case sqluKind::SQLU_END_OF_LOAD_MSG: case sqluKind::SQLU_END_OF_DATA_MSG: case sqluKind::SQLU_TERMINATE_MSG:
        frm->endFlag = 1;
        return 0;
    default:
        sqluReportErrToDiag("unexpected msg.", SQLU_SQLCODE_QUEUE, a.head.kind, __LINE__, kModule);
        queueError(c, frm, SQLU_QTOKEN_UNEXPECTED);
        return SQLU_SQLCODE_QUEUE;
    }
}

int engineAgent(sqlucacb* c, sqlulFRMCB* frm) {
    const uint32_t kind = c->pLoadACB->engineAgentMode ? SQLU_FRM_AGENT_KIND_ENGINE : SQLU_FRM_AGENT_KIND;
    const int rc = sqluEDUAgentInit(c->pAgentCB, &frm->agent, nullptr, nullptr, c, c->pLoadACB->memPool, kind);
    if (rc == 0) return sqlulLongBindFormatter(c, frm);
    sqluReportErrToDiag("sqluEDUAgentInit", rc, frm->number, __LINE__, kModule);
    (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", &frm->ca, 1);
    return SQLU_SQLCODE_NO_MEMORY;
}

// IXF input with several formatters: formatter 0 reads every row. The
// reader blocks that would let formatters 1 .. N-1 share the file are not
// made, so the input always reverts to one receiver and the others end
// quietly without rows (sqlulFRMTakeIXFInfo). Without a restart count the
// reader is told here; a restart skip tells it after the skipped rows.
int ixfOneReceiver(sqlucacb* c, sqlulFRMCB* frm) {
    const Uiiwa* wa = static_cast<const Uiiwa*>(frm->readerBlock);
    char line[96];
    std::snprintf(line, sizeof line, "IXF info: %d, %d, %d, %d", wa ? wa->lengthFixCount : 0,
                  wa ? wa->graphicFixCount : 0, wa ? wa->dataRecordCount : 0, wa ? int(wa->endOfInput) : 1);
    trace(line);
    trace("reverting to 1 formatter");
    const bool skipping = c->pOptions && c->pOptions->restartCount != 0;
    if (skipping && !(wa && wa->endOfInput)) return 0;
    trace(" mtMsgType = " + std::to_string(sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG));
    const int rc = sqlulSendCtlMsg(c, frm->readers.returnQueue, int32_t(sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG));
    if (rc != 0) sqluReportErrToDiag("IXF, Failed to signal rr.", rc, 0, __LINE__, kModule);
    return rc;
}

// Formatter 0's data-phase set-up after its one-time set-up.
int firstDataPhase(sqlucacb* c, sqlulFRMCB* frm) {
    sqlulacb* acb = c->pLoadACB;
    int rc = sqlulFRMInitReader(c, frm);
    if (rc != 0 && rc != SQLU_RC_ABORTED && rc != SQLU_RC_STOPPED && rc != SQLU_RC_CP_DEFERRED) {
        const int w = sqlulCountWarning(c, frm);
        if (w != 0) return w;
        if (rc < 0) {
            trace("Problem reading first block.");
            if (frm->ca.sqlcode >= 0) (void)sqlulErrToSqlca(c, &frm->ca, kProbe, rc);
            return rc;
        }
    }
    if (rc < 0) return rc;
    saveDefaults(c, frm);
    uint32_t roundRobin = sqluKind::SQLU_SIGNAL_ROUNDROBIN_MSG;
    if (frm->fileType == SQLU_FILETYPE_IXF && c->queueTable->numFormatters > 1) {
        if ((rc = ixfOneReceiver(c, frm)) != 0) return rc;
        roundRobin = sqluKind::SQLU_REVERT_TO_1RECEIVER_MSG;
    }
    rc = sqlulFRMSkipRows(c, frm, roundRobin);
    acb->frmSetupRunning = 0;
    return rc < 0 ? rc : 0;
}

}  // namespace

extern "C" int sqlulFRMOpenQueues(sqlulacb*, sqlucacb* c, sqlulFRMCB* frm) {
    squeduinfo* t = c->queueTable;
    for (int q = 0; q < SQLU_FRMQ_COUNT; ++q) {
        SQLU_QUEUE_REC* rec = tableQueue(t, frm->number, q);
        if (rec == nullptr || rec->name[0] == '\0') continue;
        frm->queues[q] = *rec;
        const int rc = sqloOpenQue(0, &frm->queues[q].desc, rec->name, openMode(q));
        if (rc != 0 && rc != SQLO_QUEUE_OPEN) {
            sqluReportErrToDiag("sqloOpenQue", rc, q, __LINE__, kModule);
            queueError(c, frm, SQLU_QTOKEN_CREATE);
            return SQLU_SQLCODE_QUEUE;
        }
        frm->opened[q] = 1;
    }
    frm->readers.inputQueue = &frm->queues[SQLU_FRMQ_INPUT];
    frm->readers.returnQueue = &frm->queues[sqlulAgentReads(c) ? SQLU_FRMQ_AGENT : SQLU_FRMQ_MR];
    frm->readers.suppliedValues = frm->defaultValues ? frm->supplied : nullptr;
    return 0;
}

extern "C" int sqlulFRMCloseQueues(sqlulFRMCB* frm) {
    int result = 0;
    for (int q = 0; q < SQLU_FRMQ_COUNT; ++q) {
        if (!frm->opened[q]) continue;
        const int rc = sqlocque(&frm->queues[q].desc);
        if (rc != 0) result = rc;
        frm->opened[q] = 0;
    }
    return result;
}

extern "C" int sqlulFRMWaitInit(sqlulacb* acb, sqlucacb* c, sqlulFRMCB* frm) {
    std::memset(frm->opened, 0, sizeof frm->opened);
    const bool useDefaults = c->fileTypeMods && c->fileTypeMods->useDefaults && frm->fileType != SQLU_FILETYPE_IXF;
    frm->defaultValues = useDefaults ? 1 : 0;
    if (useDefaults) std::memset(frm->supplied, 1, size_t(frm->arraySize));
    const int rc = sqlulFRMOpenQueues(acb, c, frm);
    if (rc != 0 || !isFirst(frm)) return rc;
    acb->stopState = 0;
    return firstMessage(c, frm);
}

extern "C" int sqlulFRMInitFirst(sqlucacb* c, sqlulFRMCB* frm) {
    if (!isFirst(frm)) return 0;
    int rc = engineAgent(c, frm);
    if (rc != 0) return rc;
    // The reader keeps each record's text together for the dump file.
    if (c->pLoadACB->dumpFileInUse) c->keepRecordText = 1;
    if (!noDataPhase(c)) {
        SQLD_VALUE* values = nullptr;
        SQLD_VALUE** map = nullptr;
        int32_t count = 0;
        rc = sqlulInitColValues(c, frm, &values, &map, &count);
    }
    if (rc < 0 && frm->ca.sqlcode >= 0) (void)sqlulErrToSqlca(c, &frm->ca, "SQLULINI", rc);
    return rc;
}

extern "C" int sqlulFRMTakeIXFInfo(sqlucacb*, sqlulFRMCB*) {
    // Formatter 0 reverts every IXF input to one receiver (ixfOneReceiver).
    return SQLU_RC_NO_IXF_INFO;
}

extern "C" int sqlulFRMInitOther(sqlucacb* c, sqlulFRMCB* frm) {
    int rc = engineAgent(c, frm);
    if (rc != 0) return rc;
    frm->setupDone = 1;  // formatter 0 wrote the set-up's messages
    if (!noDataPhase(c)) {
        SQLD_VALUE* values = nullptr;
        SQLD_VALUE** map = nullptr;
        int32_t count = 0;
        rc = sqlulInitColValues(c, frm, &values, &map, &count);
        if (rc != 0) return rc;
    }
    rc = frm->fileType == SQLU_FILETYPE_IXF ? sqlulFRMTakeIXFInfo(c, frm) : sqlulFRMInitReader(c, frm);
    if (rc < 0) return rc;
    saveDefaults(c, frm);
    return 0;
}

extern "C" int sqlulFRMSkipRows(sqlucacb* c, sqlulFRMCB* frm, uint32_t roundRobinKind) {
    sqlulacb* acb = c->pLoadACB;
    const uint64_t wanted = c->pOptions ? c->pOptions->restartCount : 0;
    if (wanted == 0) return 0;
    acb->frmSetupRunning = 1;
    uint64_t read = 0;
    int rc = 0;
    while (rc >= 0 && rc != SQLU_RC_END_OF_INPUT && read < wanted) {
        rc = sqlulReaderSkip(c, frm);
        if (rc == SQLU_RC_END_OF_INPUT) break;
        if (rc == SQLU_SQLCODE_QUEUE) {
            queueError(c, frm, SQLU_QTOKEN_READ);
            break;
        }
        if (rc == SQLU_RC_ABORTED || rc == SQLU_RC_STOPPED || rc == SQLU_RC_CP_DEFERRED) break;
        ++read;
        sqlulStatAdd(&acb->stats.rowsRead, 1);
        if (acb->loadMode != ' ') sqlulStatAdd(&acb->stats.rowsSkipped, 1);
        if (rc < 0 || rc == SQLU_RC_ROW_REJECTED) {
            sqlulStatAdd(&acb->stats.rowsRejected, 1);
            rc = 0;
        } else if (rc > 0) {
            const int w = sqlulCountWarning(c, frm);
            if (w != 0) return w;
        }
    }
    acb->frmSetupRunning = 0;
    if (rc < 0 && rc != SQLU_RC_END_OF_INPUT) return rc;
    if (read > 0 && c->queueTable->numFormatters > 1)
        (void)sqlulSendCtlMsg(c, frm->readers.returnQueue, int32_t(roundRobinKind));
    if (read < wanted) {
        (void)sqlulCountWarning(c, frm);
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%" PRIu64, wanted);
        std::snprintf(b, sizeof b, "%ld", long(read));
        const char* tokens[] = {a, b};
        const uint16_t lengths[] = {uint16_t(std::strlen(a)), uint16_t(std::strlen(b))};
        (void)sqlulumw(c, SQLU_SQLCODE_RESTART_PAST_END, 2, lengths, tokens, kProbe, &frm->ca, 1);
        return SQLU_SQLCODE_RESTART_PAST_END;
    }
    return 0;
}

extern "C" int sqlulFRMHandOver(sqlucacb* c, sqlulFRMCB* frm) {
    const int rc = sqluSendRecListToRidder(c, frm, 0);
    (void)sqlulLeaveEDUSync(frm->left, c->pLoadACB->frmHandOverSync, SQLU_SYNC_FRM_HANDOVER);
    return rc;
}

extern "C" int sqlulFRMEndReader(sqlucacb* c, sqlulFRMCB* frm) {
    const int rc = sqlulReaderEnd(c, frm);
    return rc < 0 ? rc : 0;
}

namespace {

// Steps 10 and 11: hand-over, end barrier, and formatter 0's end of the data.
int endOfData(sqlucacb* c, sqlulFRMCB* frm, int result) {
    sqlulacb* acb = c->pLoadACB;
    int rc = sqlulFRMHandOver(c, frm);
    if (rc == 0) rc = syncUp(acb->frmEndSync);
    if (result >= 0 || result == SQLU_RC_STOPPED) result = rc != 0 ? rc : result;
    if (!isFirst(frm)) return result == SQLU_RC_STOPPED ? 0 : result;
    if (result < 0 && result != SQLU_RC_STOPPED) return result;
    rc = sqluFlushRidderData(c, frm);
    if (rc != 0) {
        if (rc != SQLU_RC_ABORTED) sqluReportErrToDiag("sqluFlushRidderData() failed", rc, 0, __LINE__, kModule);
        return rc;
    }
    if ((rc = sqlulFRMEndReader(c, frm)) < 0) return rc;
    if ((rc = sqluTellRidderNoMore(c, frm, 1)) != 0) {
        sqluReportErrToDiag("sqluTellRidderNoMore", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (result == SQLU_RC_STOPPED) {
        trace("Telling RIDDER we're done.");
        result = 0;
        (void)sqluTellRidderNoMore(c, frm, 2);
    }
    return result;
}

// The formatter's work from its queues to its last hand-over: its result.
int formatterBody(sqlucacb* c, sqlulFRMCB* frm) {
    sqlulacb* acb = c->pLoadACB;
    int rc = allocateArrays(c, frm);
    if (rc == 0) rc = sqlulFRMWaitInit(acb, c, frm);
    if (rc != 0 || frm->endFlag) return rc;
    if (isFirst(frm)) {
        acb->frmSetupRunning = 1;
        rc = sqlulFRMInitFirst(c, frm);
        if (rc == 0 && noDataPhase(c)) rc = SQLU_SQLCODE_INTERNAL;  // the index build's, in the sort's module
        if (rc == 0) rc = firstDataPhase(c, frm);
        acb->frmSetupRunning = 0;
        if (rc < 0) return rc;
    } else if (noDataPhase(c)) {
        return 0;
    }
    rc = syncUp(acb->frmStartSync);
    if (rc != 0) return rc;
    frm->tableSeen = 1;  // formatter 0 arrived after its initiate
    (void)sqlulLeaveEDUSync(frm->left, acb->frmStartSync, SQLU_SYNC_FRM_START);
    if (!isFirst(frm)) {
        rc = sqlulFRMInitOther(c, frm);
        if (rc == SQLU_RC_NO_IXF_INFO) return 0;
        if (rc < 0) return rc;
    }
    if ((rc = sqluGenColFrmStart(c, frm)) != 0) return rc;
    int32_t goOn = 0;
    rc = sqlulFRMFormatLoop(acb, c, frm, &goOn);
    if (rc == SQLU_RC_END_OF_INPUT || rc == SQLU_RC_ROWCOUNT_REACHED) rc = 0;
    if (rc < 0 && !goOn && rc != SQLU_RC_STOPPED) return rc;
    return endOfData(c, frm, rc);
}

// A formatter without its block: it leaves its sets (formatter 0 lets the
// others go from the start barrier) and tells the agent, from the stack.
void noBlock(sqlucacb* c, int32_t number) {
    sqluReportErrToDiag("sqlulFRMCB", SQLU_SQLCODE_NO_MEMORY, number, __LINE__, kModule);
    sqlulacb* acb = c->pLoadACB;
    if (number == 0 && acb->frmStartSync) (void)sqloInterruptSyncSet(acb->frmStartSync, SQLU_SYNC_INTERRUPT_CODE);
    int32_t left[SQLU_SYNC_COUNT] = {};
    for (int set : {SQLU_SYNC_FRM_START, SQLU_SYNC_FRM_END, SQLU_SYNC_FRM_HANDOVER})
        (void)sqlulLeaveEDUSync(left, *sqlulSyncSet(acb, set), set);
    if (number == 0) (void)sqlulLeaveEDUSync(left, acb->ridderFlushSync, SQLU_SYNC_RIDDER_FLUSH);
    SQLO_QUE_DESC agent{};
    if (!c->queueTable->pAgentEDU) return;
    const int open = sqloOpenQue(0, &agent, c->queueTable->pAgentEDU->queue->name, SQLO_QUE_OPEN_WRITE);
    if (open != 0 && open != SQLO_QUEUE_OPEN) return;
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof(SQLU_WARNING_MSG), sqluKind::SQLU_WARNING_MSG, kvtEduCurrentId());
    sqloinca(&m.warning.ca);
    m.warning.ca.sqlcode = SQLU_SQLCODE_NO_MEMORY;
    sqluCopyProbe(m.warning.ca.sqlerrp, kProbe);
    (void)sqlowque(&agent, &m, SQLU_MSG_PRIORITY_CONTROL);
    (void)sqlocque(&agent);
}

}  // namespace

extern "C" void sqlulFRMMain(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const SQLU_EDU_PARMS* p = static_cast<const SQLU_EDU_PARMS*>(block);
    const int attach = sqlocshr2(p->memSet, 0);
    if (attach != 0 && attach != SQLO_ALREADY_ATTACHED) {
        // Without the common area no message can be sent.
        sqluReportErrToDiag("sqlocshr2", attach, 0, __LINE__, kModule);
        return;
    }
    sqlucacb* c = static_cast<sqlucacb*>(p->context);
    void* memory = nullptr;
    if (sqlogmblk(c->pLoadACB->memPool, sizeof(sqlulFRMCB), SQLO_MEM_CLEAR, &memory) != 0 || !memory) {
        noBlock(c, p->index);
        (void)sqlodshr(p->memSet);
        return;
    }
    sqlulFRMCB* frm = static_cast<sqlulFRMCB*>(memory);
    frm->number = p->index;
    frm->rowSequence = -2;
    frm->lastSequence = -1;
    frm->fileType = c->pOptions ? char(c->pOptions->fileType) : SQLU_FILETYPE_DEL;
    sqloinca(&frm->ca);
    const int rc = formatterBody(c, frm);
    trace("FRM shutting down " + std::to_string(frm->number));
    sqluGenColFrmEnd(c, frm);
    (void)sqlulFRMTerm(c, frm, rc);
    sqlulReaderFree(frm);
    freeArrays(frm);
    (void)sqlofmblkEx(frm);
    (void)sqlodshr(p->memSet);
}
