// The unload's message records and the scanners' messages to their agent:
// one sqlca record per message (into the message file and, as the caller
// asks, the caller's sqlca), and the status, end and error messages, each
// built field by field behind the shared head.
#include <algorithm>
#include <cstring>

#include "sqlo.h"
#include "sqlofile.h"
#include "sqluint.h"
#include "sqluunload.h"
#include "sqlz.h"

namespace {

constexpr int32_t kQueueFailed = SQLU_SQLCODE_QUEUE;

void put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The head: bytes after the length word, kind, scanner id, thread id.
void head(uint8_t* m, uint32_t bytes, uint32_t kind, const SQLU_UNLOAD_STATUS& s) {
    put32(m, bytes);
    put32(m + 4, kind);
    put32(m + 8, s.scannerId);
    put32(m + 12, s.threadId);
}

void fromContext(const sqluUnloadMsgCtx& c, sqlca* record) {
    uint16_t lengths[SQLU_UNLOAD_MAX_TOKENS] = {};
    const int count = std::clamp(c.tokenCount, 0, SQLU_UNLOAD_MAX_TOKENS);
    for (int i = 0; i < count; ++i) lengths[i] = uint16_t(std::clamp(c.tokenLengths[i], 0, 70));
    sqlegsca(c.sqlcode, count, lengths, c.tokens, record);
    std::memcpy(record->sqlerrp, c.sqlerrp, sizeof record->sqlerrp);
    record->sqlerrd[1] = c.errd;
}

}  // namespace

extern "C" int sqluUnloadWriteMessage(sqluUnloadMsgCtx* c, const sqlca* ready) {
    if (!c) return SQLU_UNLOAD_NO_CONTEXT;
    sqlca local;
    sqloinca(&local);
    std::memset(local.sqlstate, ' ', sizeof local.sqlstate);
    sqlca* record = c->copyToCaller && c->callerSqlca ? c->callerSqlca : &local;
    if (ready) {
        if (c->copyToCaller && c->callerSqlca) *c->callerSqlca = *ready;
        else local = *ready;
    } else {
        fromContext(*c, record);
    }
    if (!c->fileOpen || c->lastError == SQLU_UNLOAD_WRITE_FAILED) return 0;
    size_t written = 0;
    const int rc = sqlowrite(c->file, record, sizeof *record, &written);
    if (rc == 0 && written == sizeof *record) return 0;
    if (c->callerSqlca && c->callerSqlca->sqlcode >= 0) {
        sqlegsca(SQLU_UNLOAD_WRITE_FAILED, 0, nullptr, nullptr, c->callerSqlca);
        std::memcpy(c->callerSqlca->sqlerrp, c->sqlerrp, sizeof c->sqlerrp);
        c->callerSqlca->sqlerrd[1] = c->errd;
    }
    return SQLU_UNLOAD_WRITE_FAILED;
}

extern "C" void sqluUnloadStatusInit(SQLU_UNLOAD_STATUS* s, const char* probe, uint32_t scannerId, uint32_t threadId,
                                     SQLO_QUE_DESC* agentQueue) {
    *s = SQLU_UNLOAD_STATUS{};
    sqloinca(&s->ca);
    std::memcpy(s->ca.sqlerrp, probe, std::min<size_t>(std::strlen(probe), sizeof s->ca.sqlerrp));
    std::memcpy(s->msg.sqlerrp, s->ca.sqlerrp, sizeof s->msg.sqlerrp);
    s->msg.file = -1;
    s->msg.callerSqlca = &s->ca;
    s->msg.copyToCaller = 1;
    s->scannerId = scannerId;
    s->threadId = threadId;
    s->agentQueue = agentQueue;
}

extern "C" void sqluUnloadRecord(SQLU_UNLOAD_STATUS* s, int32_t sqlcode, const char* token) {
    if (s->ca.sqlcode < 0) return;  // the first error is the scanner's
    s->msg.sqlcode = sqlcode;
    s->msg.tokenCount = token ? 1 : 0;
    s->msg.tokens[0] = token;
    s->msg.tokenLengths[0] = token ? int32_t(std::strlen(token)) : 0;
    (void)sqluUnloadWriteMessage(&s->msg, nullptr);
}

extern "C" int sqluUnloadQueueMsg(SQLU_UNLOAD_STATUS* s, const void* message) {
    const int rc = s->agentQueue ? sqlowque(s->agentQueue, message, SQLU_UNLOAD_QUEUE_PRIORITY) : SQLO_CALL_FAILED;
    if (rc != 0) {
        sqluUnloadRecord(s, kQueueFailed, "3");
        s->result = rc;
    }
    return rc;
}

extern "C" int sqluUnloadSendMsg(SQLU_UNLOAD_STATUS* s, int32_t value1, int32_t value2, int32_t value3,
                                 int32_t value4) {
    uint8_t m[4 + SQLU_UNLOAD_STATUS_BYTES] = {};
    head(m, SQLU_UNLOAD_STATUS_BYTES, SQLU_UNLOAD_STATUS_KIND, *s);
    put32(m + 16, uint32_t(value4));
    put32(m + 20, uint32_t(value1));
    put32(m + 24, uint32_t(value2));
    put32(m + 28, uint32_t(value3));
    return sqluUnloadQueueMsg(s, m);
}

extern "C" int sqluUnloadSendStatus(SQLU_UNLOAD_STATUS* s, int32_t value) {
    uint8_t m[4 + SQLU_UNLOAD_END_BYTES] = {};
    head(m, SQLU_UNLOAD_END_BYTES, SQLU_UNLOAD_END_KIND, *s);
    put32(m + 16, uint32_t(value));
    return sqluUnloadQueueMsg(s, m);
}

extern "C" int sqluUnloadSendError(SQLU_UNLOAD_STATUS* s, int32_t reason) {
    uint8_t* m = s->errorMessage;
    std::memset(m, 0, SQLU_UNLOAD_ERROR_MSG_SIZE);
    head(m, SQLU_UNLOAD_ERROR_BYTES, SQLU_UNLOAD_ERROR_KIND, *s);
    put32(m + 24, uint32_t(reason));
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(reason, 0, nullptr, nullptr, &ca);
    static_assert(sizeof ca == 136, "the message carries the 136-byte sqlca");
    std::memcpy(m + 156, &ca, sizeof ca);
    return sqluUnloadQueueMsg(s, m);
}
