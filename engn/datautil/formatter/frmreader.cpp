// The formatter's reader by the input's file type: its set-up, the next
// record, the skip of a record, the end and the release of its input
// buffer. Delimited input, IXF (ixfreader.cpp) and the transfer rows of a
// cursor or CLI load (sqlulxrb, sqluixrr, sqluixre) are read here; the
// other file types answer -2038 with the reader's name until their
// formatter readers come, so that such a load ends with a clear error.
#include "sqluDelState.h"
#include "sqlulfrm.h"
#include "sqlulxrd.h"

namespace {

constexpr const char* kModule = "sqluldat.C";

int notServed(sqlucacb* c, sqlulFRMCB* frm, const char* name) {
    sqluReportErrToDiag("file type not served by this build", SQLU_SQLCODE_INTERNAL, frm->fileType, __LINE__, kModule);
    (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &name, "SQLULDAT", &frm->ca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

sqluDelState* del(sqlulFRMCB* frm) { return static_cast<sqluDelState*>(frm->readerBlock); }
sqluXrdState* rows(sqlulFRMCB* frm) { return static_cast<sqluXrdState*>(frm->readerBlock); }
bool transferRows(const sqlulFRMCB* frm) {
    return frm->fileType == SQLU_FILETYPE_CURSOR || frm->fileType == SQLU_FILETYPE_CURSOR2;
}
bool ixfInput(const sqlulFRMCB* frm) { return frm->fileType == SQLU_FILETYPE_IXF; }

}  // namespace

extern "C" int sqlulFRMInitReader(sqlucacb* c, sqlulFRMCB* frm) {
    if (transferRows(frm)) {
        // The parser's row ids name this formatter when there are several.
        frm->readers.inputFileNumber = frm->number;
        sqluXrdState* s = nullptr;
        const int rc = sqlulxrb(c->tableTCB, frm->values, &frm->readers, &s, c->pLoadACB->memPool, c, &frm->ca);
        frm->readerBlock = s;
        return rc;
    }
    if (ixfInput(frm)) return sqlulIxfReaderInit(c, frm);
    if (frm->fileType != SQLU_FILETYPE_DEL) return notServed(c, frm, "sqlulFRMInitReader");
    sqluDelState* s = nullptr;
    const SQLO_FHANDLE messages = c->pLoadACB->msgFileOpen ? c->pLoadACB->msgFileHandle : SQLO_FHANDLE(-1);
    const int rc = sqluicrb(c->tableTCB, frm->values, c->columnSelection, nullptr, nullptr, nullptr, messages, &s,
                            c->pLoadACB->memPool, nullptr, c, &frm->readers, frm->arraySize, &frm->ca);
    frm->readerBlock = s;
    return rc;
}

extern "C" int sqlulReaderNext(sqlucacb* c, sqlulFRMCB* frm) {
    if (transferRows(frm) && frm->readerBlock) {
        const int rc = sqluixrr(c->tableTCB, frm->values, rows(frm));
        frm->rowNumber = rows(frm)->rowsBegun;
        return rc;
    }
    if (ixfInput(frm) && frm->readerBlock) return sqlulIxfReaderRow(c, frm, 0);
    if (frm->fileType != SQLU_FILETYPE_DEL || !frm->readerBlock) return notServed(c, frm, "sqlulReaderNext");
    const int rc = sqluicrr(c->tableTCB, frm->values, del(frm), 0);
    frm->rowNumber = uint64_t(del(frm)->common.rowNumber);
    return rc;
}

extern "C" int sqlulReaderSkip(sqlucacb* c, sqlulFRMCB* frm) {
    if (transferRows(frm) && frm->readerBlock) {
        // A row skipped is a row read and passed over.
        const int rc = sqluixrr(c->tableTCB, frm->values, rows(frm));
        frm->rowNumber = rows(frm)->rowsBegun;
        return rc == SQLU_RC_ROW_REJECTED ? 0 : rc;
    }
    if (ixfInput(frm) && frm->readerBlock) return sqlulIxfReaderRow(c, frm, 1);
    if (frm->fileType != SQLU_FILETYPE_DEL || !frm->readerBlock) return notServed(c, frm, "sqlulReaderSkip");
    sqluDelState* s = del(frm);
    if (s->inputEnded) return SQLU_RC_END_OF_INPUT;
    const int32_t before = s->common.rowNumber;
    const int rc = sqluicgr(s);
    frm->rowNumber = uint64_t(s->common.rowNumber);
    if (rc < 0) return rc;
    // The end of the last buffer counts as the end of the input.
    return s->common.rowNumber == before ? SQLU_RC_END_OF_INPUT : 0;
}

extern "C" int sqlulReaderEnd(sqlucacb* c, sqlulFRMCB* frm) {
    if (transferRows(frm)) return frm->readerBlock ? sqluixre(rows(frm)) : 0;
    if (ixfInput(frm)) return sqlulIxfReaderEnd(frm);
    if (frm->fileType != SQLU_FILETYPE_DEL) return notServed(c, frm, "sqlulFRMEndReader");
    return frm->readerBlock ? sqluicre(&del(frm)->common) : 0;
}

extern "C" void sqlulReaderFree(sqlulFRMCB* frm) {
    if (transferRows(frm)) sqluXrdFree(rows(frm));
    if (ixfInput(frm)) sqlulIxfReaderFree(frm);
    if (frm->fileType == SQLU_FILETYPE_DEL && frm->readerBlock) sqluicrFree(del(frm));
    frm->readerBlock = nullptr;
}

extern "C" int sqlulGiveBackReaderBuffer(sqlucacb* c, sqlulFRMCB* frm, SQLU_TBUF** buffer) {
    if (*buffer == nullptr) return 0;
    const int rc = sqlulPutBuff(c, *buffer, frm->readers.returnQueue, nullptr);
    if (rc != 0) {
        sqluReportErrToDiag("Unable to release transfer buffer", rc, 0, __LINE__, kModule);
        return rc;
    }
    *buffer = nullptr;
    return 0;
}

extern "C" int sqlulReleaseReaderBuffer(sqlulFRMCB* frm) {
    if (transferRows(frm)) {
        sqluXrdState* s = rows(frm);
        if (s == nullptr || s->buffer == nullptr) return 0;
        if (const int rc = sqlulGiveBackReaderBuffer(s->cacb, frm, &s->buffer)) return rc;
        s->bytesLeft = 0;
        s->endOfData = 1;
        return 0;
    }
    if (ixfInput(frm)) return sqlulIxfReaderRelease(frm);
    if (frm->fileType != SQLU_FILETYPE_DEL) {
        sqluReportErrToDiag("Unknown File Type", SQLU_SQLCODE_INTERNAL, frm->fileType, __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    sqluDelState* s = del(frm);
    if (s == nullptr || s->buffer == nullptr) return 0;
    if (const int rc = sqlulGiveBackReaderBuffer(s->common.loadCommon, frm, &s->buffer)) return rc;
    s->inputEnded = 1;
    return 0;
}
