// The load agent's reading of client files in file-access mode: each
// input file is opened on the client through the application's remote
// file services, read 32768 bytes at a time into the agent's data
// buffers, and each filled buffer goes to the media reader, which cuts it
// into whole records for the formatters. The end of each file, and a file
// the client could not open or read, go to the reader as warnings on the
// same queue, so that they arrive behind the file's data.
#include <cstring>

#include "kvtnumbers.h"
#include "sqleclientfiles.h"
#include "sqloedu.h"
#include "sqlulloop.h"
#include "sqlulpipe.h"
#include "sqlulremcb.h"
#include "sqluvld.h"

namespace {

constexpr const char* kModule = "sqlulrem";
constexpr int32_t kOpenMode = 2, kOpenFlags = 916;  // as the services take a load's input
constexpr int32_t kSqlBadDevice = -2036;
constexpr int32_t kSqlReadFailed = -2025;
constexpr int32_t kEndOfFile = 98;

SQLU_REMLD_CB* remoteOf(const sqlucacb* c) {
    return static_cast<SQLU_REMLD_CB*>(c && c->pLoadACB ? c->pLoadACB->remoteLoadCB : nullptr);
}
uint32_t handleOf(const SQLU_REMLD_CB* cb) { return uint32_t(reinterpret_cast<uintptr_t>(cb->remoteFile)); }

// A warning to the media reader behind the data already queued to it.
int warnReader(sqlucacb* c, int32_t code, const char* text) {
    squeduinfo* t = c->queueTable;
    const int rc = sqlulSndWarnMsg(t->mrQ, t->pAgentEDU, c, code, text, SQLU_MSG_PRIORITY_BUFFER);
    if (rc != 0) sqluReportErrToDiag("write send end to q", rc, code, __LINE__, kModule);
    return rc;
}

void closeFile(sqlucacb* c, SQLU_REMLD_CB* cb) {
    if (cb->fileOpen) {
        sqlca ca{};
        if (const int rc = sqle_kvtra_as_close_file(handleOf(cb), &ca); rc != 0)
            sqluReportErrToDiag("closing the client file", rc, ca.sqlcode, __LINE__, kModule);
    }
    cb->fileOpen = 0;
    c->pLoadACB->clientFileOpen = 0;
}

void parkBuffer(sqlulacb* acb, SQLU_TBUF* b) {
    b->usedSize = 0;
    b->ptrNext = acb->freeBufList;
    acb->freeBufList = b;
}

}  // namespace

extern "C" int sqlulOpenClientFile(sqlucacb* c, int32_t index) {
    SQLU_REMLD_CB* cb = remoteOf(c);
    if (!cb || !cb->fileAccess) return 0;  // push mode: the reader takes each file's flags itself
    cb->fileOpen = 1;
    cb->dataSent = 0;
    // This build's agent block has no setting that holds the warning back:
    // every file's end is reported.
    cb->endOnEof = 1;
    __atomic_store_n(&cb->fileIndex, index, __ATOMIC_RELAXED);
    char name[SQLU_INIT_MEDIA_NAME_SIZE + 1] = {};
    if (c->pOptions && index >= 0 && index < c->pOptions->media.count) sqlulGetMediaName(&c->pOptions->media, index, name);
    uint32_t handle = 0, size = 0, lobInfo[4] = {};
    void* buffer = nullptr;
    sqlca ca{};
    const int rc = sqle_kvtra_as_open_file(name, kOpenMode, kOpenFlags, &handle, lobInfo, &size, &buffer, &ca);
    if (rc != 0) {
        sqluReportErrToDiag("opening the client file", rc, ca.sqlcode, __LINE__, kModule);
        cb->fileOpen = 0;
        c->pLoadACB->clientFileOpen = 0;
        return warnReader(c, kSqlBadDevice, name);
    }
    cb->remoteFile = reinterpret_cast<void*>(uintptr_t(handle));
    cb->remoteBuffer = buffer;
    cb->remoteBufferSize = size < SQLE_CLIENT_FILE_READ_MAX ? size : SQLE_CLIENT_FILE_READ_MAX;
    c->pLoadACB->clientFileOpen = 1;
    squeduinfo* t = c->queueTable;
    if (const int sent = sqlulSndConMsg(t->mrQ, t->pAgentEDU, c); sent != 0) {
        sqluReportErrToDiag("write continue msg to mr", sent, 0, __LINE__, kModule);
        return sent;
    }
    return 0;
}

extern "C" int sqlulReadClientFile(sqlucacb* c, SQLU_TBUF* b, int32_t* queued) {
    *queued = 0;
    SQLU_REMLD_CB* cb = remoteOf(c);
    sqlulacb* acb = c->pLoadACB;
    if (!cb || !b) return 0;
    if (!cb->fileOpen) {
        parkBuffer(acb, b);
        return 0;
    }
    uint8_t* data = b->ptrBuffer ? b->ptrBuffer : sqlulTbufPlainData(b);
    const uint32_t room = uint32_t(b->bufferSize) < SQLE_CLIENT_FILE_READ_MAX ? uint32_t(b->bufferSize)
                                                                               : SQLE_CLIENT_FILE_READ_MAX;
    uint32_t filled = 0;
    int rc = 0;
    sqlca ca{};
    while (filled < room) {
        const uint32_t want = room - filled < cb->remoteBufferSize ? room - filled : cb->remoteBufferSize;
        uint32_t n = 0;
        rc = sqle_kvtra_as_read_file(handleOf(cb), want, &n, &ca);
        // Never more than asked, whatever the services say.
        if (n > want) n = want;
        if (n) std::memcpy(data + filled, cb->remoteBuffer, n);
        filled += n;
        if (rc != 0) break;
    }
    const bool end = rc == SQLE_CLIENT_FILE_EOF;
    if (rc != 0 && !end) {
        sqluReportErrToDiag("reading client file!", rc, ca.sqlcode, __LINE__, kModule);
        closeFile(c, cb);
        parkBuffer(acb, b);
        // An interrupt that came during the read ends the load as one.
        if (sqleqint2(c->pAgentCB) || sqleqfrc(c->pAgentCB)) return SQLU_SQLCODE_INTERRUPTED;
        return warnReader(c, kSqlReadFailed, nullptr);
    }
    if (end) closeFile(c, cb);
    if (filled > 0) {
        cb->dataSent = 1;
        b->usedSize = int32_t(filled);
        b->writeToDatabase = 1;
        b->sequence = SQLU_TBUF_SEQ_PLAIN;
        b->bmIndex = -1;
        SQLU_TBUF_ADDR_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, kvtEduCurrentId());
        m.buffer = b;
        if (const int sent = sqlowque(&c->queueTable->mrQ->desc, &m, SQLU_MSG_PRIORITY_BUFFER); sent != 0) {
            sqluReportErrToDiag("sqlowque", sent, 0, __LINE__, kModule);
            parkBuffer(acb, b);
            return SQLU_SQLCODE_QUEUE;
        }
        *queued = int32_t(filled);
    } else {
        parkBuffer(acb, b);
    }
    if (end && (cb->endOnEof || !cb->dataSent)) return warnReader(c, kEndOfFile, nullptr);
    return 0;
}

extern "C" int sqlulCloseClientFile(sqlucacb* c) {
    SQLU_REMLD_CB* cb = remoteOf(c);
    if (cb && cb->fileAccess) closeFile(c, cb);
    return 0;
}
