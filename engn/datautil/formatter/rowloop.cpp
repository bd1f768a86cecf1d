// The formatter's row loop: once per input record, read it, complete the
// values the input left out, build the row into the record list, and deal
// with a row that cannot be loaded: counted, reported with its row id,
// kept as an empty entry so that the input order survives, and its raw
// record written to the dump file. The loop ends at the end of the input,
// at the row-count limit, at the warning limit or on an error that is not
// the row's own.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlt.h"
#include "sqluDelState.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"
#include "sqlulxrd.h"

namespace {

constexpr const char* kModule = "sqluldat.C";
constexpr const char* kProbe = "SQLULDAT";
constexpr uint32_t kTraceLoop = (uint32_t(SQLU_COMPONENT) << 16) | 1360;

bool interruptResult(int rc) { return rc == SQLU_RC_STOPPED || rc == SQLU_RC_ABORTED || rc == SQLU_RC_CP_DEFERRED; }

// Reader results that end the loop after a diagnostic entry.
bool endingReaderResult(int rc) { return (rc >= -3092 && rc <= -3090) || rc == -3078 || rc == -3070; }

bool severalFormatters(const sqlucacb* c) { return c->queueTable->numFormatters >= 2; }

bool rowWarningsOn(const sqlucacb* c) { return !c->fileTypeMods || c->fileTypeMods->rowWarnings; }

// The sequence id of the data buffer the record came from: the reader's
// current buffer when the record starts in it; else the reader has moved on
// past the record's end, and the record belongs to the buffer before.
// A cursor's transfer row lies in the parser's current buffer (a split
// row's buffers hold nothing else).
int16_t recordSequence(const sqlucacb* c, sqlulFRMCB* frm) {
    const uint8_t type = c->pOptions ? c->pOptions->fileType : 0;
    if (type == '5' || type == '6') {
        const auto* x = static_cast<const sqluXrdState*>(frm->readerBlock);
        if (x && x->buffer) frm->lastSequence = x->buffer->recordSeqId;
        return int16_t(frm->lastSequence);
    }
    if (type == SQLU_FILETYPE_IXF) {
        // The buffer the reader stands in after the record: a record that
        // ran on into it belongs to its list.
        const auto* wa = static_cast<const Uiiwa*>(frm->readerBlock);
        if (wa && wa->buffer) frm->lastSequence = wa->buffer->recordSeqId;
        return int16_t(frm->lastSequence);
    }
    const sqluDelState* s = static_cast<const sqluDelState*>(frm->readerBlock);
    const SQLU_TBUF* b = s ? s->buffer : nullptr;
    if (b && s->recordStart >= b->ptrBuffer && s->recordStart < b->ptrBuffer + b->usedSize)
        frm->lastSequence = b->recordSeqId;
    return int16_t(frm->lastSequence);
}

// With several formatters a list holds the rows of one data buffer: the
// list of the buffer before is handed on as the end of that turn.
int keepTurns(sqlucacb* c, sqlulFRMCB* frm) {
    if (!severalFormatters(c)) return 0;
    const int16_t seq = recordSequence(c, frm);
    frm->rowSequence = seq;
    if (frm->listHead && frm->listHead->buffer->recordSeqId != seq) return sqluSendRecListToRidder(c, frm, 0);
    return 0;
}

// A rejected row's entry: length 0, never placed.
int rejectedEntry(sqlucacb* c, sqlulFRMCB* frm) {
    SQLU_RECLIST_REC* rec = nullptr;
    const int rc = sqlulRecListGetSlot(frm->listTail, &rec, c, frm);
    if (rc != 0) return rc;
    rec->rejected = 1;
    rec->length = 0;
    sqlulRecListLink(frm, rec);
    return 0;
}

// Missing values: 3116 for a column that needs one, else its default.
int completeRow(sqlucacb* c, sqlulFRMCB* frm, bool* rejected) {
    const SQLD_TCB* t = c->tableTCB;
    for (uint32_t i = 0; i < t->columnCount; ++i) {
        if (frm->supplied[i]) continue;
        if (c->columnFlags && (c->columnFlags[i].flags & SQLU_COLUMN_OMITTABLE)) continue;  // generated
        if (sqlulColumnNeedsValue(t, i)) {
            *rejected = true;
            return sqlulRowWarning(c, frm, int32_t(i), frm->rowNumber, SQLU_WARN_MISSING_NOT_NULL);
        }
        const int rc = sqluSetColumnDefault(t, i, &frm->values[i]);
        if (rc != 0) return rc;
    }
    return 0;
}

// The rejected row's report: 3185 with its row id, one more warning.
int reportRejected(sqlucacb* c, sqlulFRMCB* frm) {
    sqlulStatAdd(&c->pLoadACB->stats.rowsRejected, 1);
    if (rowWarningsOn(c)) {
        char row[48];
        sqlulRowId(c, frm, frm->rowNumber, row, sizeof row);
        const char* t = row;
        const uint16_t length = uint16_t(std::strlen(row));
        const int rc = sqlulumw(c, SQLU_WARN_ROW_REJECTED, 1, &length, &t, kProbe, nullptr, 1);
        if (rc != 0) return rc;
    }
    const int rc = sqlulCountWarning(c, frm);
    const int32_t keep = frm->ca.sqlcode;
    if (keep >= 0 || sqlulRowLevelCode(keep)) frm->ca.sqlcode = 0;
    return rc;
}

// After the row: the joined-record buffer, the reader's value words of the
// generated columns and the saved default values back.
void finishRow(sqlucacb* c, sqlulFRMCB* frm) {
    sqluGenColFrmRowEnd(c, frm);
    if (frm->readers.keptBuffer) {
        if (sqlulPutBuff(c, frm->readers.keptBuffer, frm->readers.returnQueue, nullptr) != 0)
            sqluReportErrToDiag("IPC", SQLU_SQLCODE_QUEUE, 0, __LINE__, kModule);
        frm->readers.keptBuffer = nullptr;
    }
    if (frm->defaultValues)
        for (int32_t i = 0; i < c->tableTCB->columnCount; ++i)
            if (!frm->supplied[i]) frm->values[i] = frm->saved[i];
    frm->rowSequence = -2;
}

// A flush asked for in the middle of a turn goes on as a partial list.
int flush(sqlucacb* c, sqlulFRMCB* frm) {
    frm->flushRequest = 0;
    if (!frm->listHead) return 0;
    if (severalFormatters(c)) frm->listHead->buffer->bufClass = SQLU_TBUF_CLASS_LIST_PART;
    return sqluSendRecListToRidder(c, frm, 1);
}

enum class Step { Next, Stop };

// One record; *rc is the loop's result.
Step oneRow(sqlulacb* acb, sqlucacb* c, sqlulFRMCB* frm, int* rc) {
    if (frm->defaultValues) std::memset(frm->supplied, 1, size_t(frm->arraySize));
    int r = sqlulReaderNext(c, frm);
    if (r == SQLU_RC_END_OF_INPUT) {
        *rc = r;
        return Step::Stop;
    }
    bool rejected = r == SQLU_RC_ROW_REJECTED;
    if (rejected) r = 0;
    if (interruptResult(r)) return *rc = r, Step::Stop;
    if (__atomic_load_n(&c->interrupted, __ATOMIC_ACQUIRE) == 1) {
        sqluReportErrToDiag("Interrupt received in formatter %d.", SQLU_RC_ABORTED, frm->number, __LINE__, kModule);
        return *rc = SQLU_RC_ABORTED, Step::Stop;
    }
    ++frm->rowsReadHeld;
    if (int t = keepTurns(c, frm); t != 0) return *rc = t, Step::Stop;
    if (frm->defaultValues && r >= 0 && !rejected) {
        if (int m = completeRow(c, frm, &rejected); m != 0) return *rc = m, Step::Stop;
    }
    if (r > 0) {
        if (frm->listHead) frm->flushRequest = 1;
        if (int w = sqlulCountWarning(c, frm); w != 0) return *rc = w, Step::Stop;
    } else if (r < 0) {
        if (endingReaderResult(r)) {
            sqluReportErrToDiag("reader", r, 0, __LINE__, kModule);
            return *rc = r, Step::Stop;
        }
        if (r == SQLU_SQLCODE_QUEUE) {
            const char* t = SQLU_QTOKEN_READ;
            (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, &t, kProbe, &frm->ca, 1);
            return *rc = r, Step::Stop;
        }
        rejected = true;
    }
    if (!rejected) {
        // A row of a partitioned table that belongs to another node is not loaded here.
        int32_t elsewhere = 0;
        if (int p = sqlulPlacementCheck(c, frm, frm->values, &elsewhere); p != 0) return *rc = p, Step::Stop;
        rejected = elsewhere != 0;
    }
    if (rejected) {
        if (int e = rejectedEntry(c, frm); e != 0) return *rc = e, Step::Stop;
    } else {
        int32_t ruled = 0;
        if (int g = sqluGenColFrmRow(c, frm, &ruled); g != 0) return *rc = g, Step::Stop;
        if (ruled) {
            rejected = true;
            if (int e = rejectedEntry(c, frm); e != 0) return *rc = e, Step::Stop;
        } else {
            const int f = sqluLoadFormat(c, frm, c->tableTCB->columnCount, frm->values, nullptr, nullptr, acb->formatMode);
            if (f == SQLU_RC_ROW_REJECTED) rejected = true;
            else if (f < 0) return *rc = f, Step::Stop;
            else sqluGenColFrmFormatted(c, frm);
        }
    }
    if (rejected) {
        if (int e = reportRejected(c, frm); e != 0) return *rc = e, Step::Stop;
    }
    if (frm->rowNumberFlag && frm->listTail) {
        frm->listTail->rowNumber = int32_t(frm->rowNumber);
        frm->rowNumberFlag = 0;
    }
    if (rejected && acb->dumpFileInUse) {
        if (int d = sqlulWriteDumpRecord(acb, frm, c); d != 0) return *rc = d, Step::Stop;
    }
    finishRow(c, frm);
    if (acb->datalinkCB) frm->flushRequest = 1;
    if (frm->flushRequest) {
        if (int f = flush(c, frm); f != 0) return *rc = f, Step::Stop;
    }
    if (__atomic_load_n(&acb->stopFlag, __ATOMIC_ACQUIRE)) {
        if (sqlulReleaseReaderBuffer(frm) != 0) sqluReportErrToDiag("Error releasing buffer", 0, 0, __LINE__, kModule);
        return *rc = SQLU_RC_ROWCOUNT_REACHED, Step::Stop;
    }
    *rc = 0;
    return Step::Next;
}

}  // namespace

extern "C" void sqlulStatAdd(volatile int64_t* counter, int64_t n) {
    __atomic_fetch_add(counter, n, __ATOMIC_RELAXED);
}

extern "C" void sqlulPublishRowsRead(sqlucacb* c, sqlulFRMCB* frm) {
    if (frm->rowsReadHeld == 0) return;
    sqlulStatAdd(&c->pLoadACB->stats.rowsRead, frm->rowsReadHeld);
    frm->rowsReadHeld = 0;
}

extern "C" void sqlulRowId(const sqlucacb* c, sqlulFRMCB* frm, uint64_t row, char* out, size_t size) {
    if (severalFormatters(c)) {
        std::snprintf(out, size, "F%ld-%" PRIu64, long(frm->number), row);
        frm->rowNumberFlag = 1;
    } else {
        std::snprintf(out, size, "%" PRIu64, row);
    }
}

extern "C" int sqlulCountWarning(sqlucacb* c, sqlulFRMCB* frm) {
    const int32_t n = __atomic_add_fetch(&c->pLoadACB->rowWarnings, 1, __ATOMIC_RELAXED);
    const int32_t limit = c->pOptions ? c->pOptions->warningLimit : 0;
    if (limit <= 0 || n < limit) return 0;
    sqluReportErrToDiag("Too many LOAD warnings.", SQLU_SQLCODE_TOO_MANY_WARNINGS, limit, __LINE__, kModule);
    const std::string text = std::to_string(limit);
    const char* t = text.c_str();
    const uint16_t length = uint16_t(text.size());
    (void)sqlulumw(c, SQLU_SQLCODE_TOO_MANY_WARNINGS, 1, &length, &t, kProbe, &frm->ca, 1);
    return SQLU_SQLCODE_TOO_MANY_WARNINGS;
}

extern "C" int sqlulRowWarning(sqlucacb* c, sqlulFRMCB* frm, int32_t column, uint64_t row, int32_t sqlcode) {
    char id[48];
    sqlulRowId(c, frm, row, id, sizeof id);
    const std::string number = std::to_string(column + 1);
    const char* tokens[] = {id, number.c_str()};
    const uint16_t lengths[] = {uint16_t(std::strlen(id)), uint16_t(number.size())};
    return sqlulumw(c, sqlcode, 2, lengths, tokens, kProbe, nullptr, 1);
}

extern "C" int sqlulFRMFormatLoop(sqlulacb* acb, sqlucacb* c, sqlulFRMCB* frm, int32_t* continueFlag) {
    *continueFlag = 0;
    int rc = 0;
    while (oneRow(acb, c, frm, &rc) == Step::Next) {
    }
    sqlulPublishRowsRead(c, frm);
    if (frm->flushRequest && !interruptResult(rc)) {
        const int f = flush(c, frm);
        if (rc >= 0 && f != 0) rc = f;
    }
    // An error that is not an interrupt still lets the end steps run.
    if (rc < 0 && !interruptResult(rc)) *continueFlag = 1;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceLoop, rc);
    return rc;
}
