// The agent's side of a load whose input comes from the client: the
// remote-load block's set-up and end, the chunk that each call of the load
// entry point brings (push mode), the fill of the one data buffer that
// alternates between the agent and the media reader, and the continuation
// reply that asks the client for its next chunk. The client's numbers are
// outside input: a transfer size, a chunk or flags the stream cannot have
// are refused with -3012 before anything is copied.
#include <cstdio>
#include <cstring>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlulcb.h"
#include "sqlulpipe.h"
#include "sqlulremcb.h"
#include "sqluLoadParms.h"
#include "sqlz.h"

using namespace sqlulrem;

namespace {

int broken(SQLU_REMLD_CB* cb, const char* what, intptr_t value, int line) {
    sqluReportErrToDiag(what, SQLU_SQLCODE_REMOTE_BROKEN, value, line, kModule);
    // The reader thread reads the flag while it waits.
    if (cb && !cb->partitioned && cb->loadState) __atomic_store_n(&cb->loadState->interrupted, 1, __ATOMIC_SEQ_CST);
    return SQLU_SQLCODE_REMOTE_BROKEN;
}

void freeBlock(void* p) {
    if (p) (void)sqlofmblkEx(p);
}

// One data buffer of buffer size + 100 bytes with its header words.
int allocBuffers(SQLU_REMLD_CB* cb, SQLO_MEM_POOL pool) {
    void* array = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(void*), SQLO_MEM_CLEAR, &array); rc != 0) return rc;
    cb->buffers = static_cast<void**>(array);
    void* b = nullptr;
    if (int rc = sqlogmblk(pool, size_t(cb->bufferSize) + kHeader, SQLO_MEM_CLEAR, &b); rc != 0) return rc;
    std::memset(b, 0, kHeader);
    setWord(b, 0, kEyeCatcher);
    setWord(b, 1, cb->bufferSize);
    setWord(b, 10, 0xFFFFFFFFu);
    uint8_t* data = dataOf(b);
    std::memcpy(static_cast<uint8_t*>(b) + 4 * 23, &data, sizeof data);
    cb->buffers[0] = b;
    cb->bufferCount = 1;
    return 0;
}

void initMessage(uint8_t* area) {
    BufAddrMsg m{};
    m.length = sizeof(BufAddrMsg) - sizeof(uint32_t);
    m.kind = kBufAddrKind;
    m.senderKind = kSenderKind;
    m.sender = kvtEduCurrentId();
    keepMsg(area, m);
}

// Step 4 of the set-up: the transfer size, the staging area, the first
// chunk's header.
int pushModeStart(SQLU_REMLD_CB* cb, SQLO_MEM_POOL pool, const SQLU_REMLD_INPUT* in) {
    cb->swap = in->swap ? 1 : 0;
    cb->received = cb->cursor = in->data;
    cb->remaining = in->data ? in->length : 0;
    if (cb->remaining < sizeof(uint32_t)) return broken(cb, "no transfer size", cb->remaining, __LINE__);
    cb->transferSize = sqlulRemGetLong(cb, cb->cursor);
    sqlulRemConsume(cb, sizeof(uint32_t));
    if (cb->transferSize == 0 || cb->transferSize > SQLU_REMLD_CLI_TRANSFER)
        return broken(cb, "transfer size refused", cb->transferSize, __LINE__);
    cb->stagingCapacity += (cb->stagingCapacity / cb->transferSize) * 6 + 6;
    if (int rc = sqlogmblk(pool, cb->stagingCapacity, SQLO_MEM_CLEAR, &cb->staging); rc != 0) {
        sqluReportErrToDiag("staging area", rc, cb->stagingCapacity, __LINE__, kModule);
        return rc;
    }
    return sqlulRemParseChunkHeader(cb);
}

sqlu_loadapi_load_cb* loadApiBlock() {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
}

// The name of media entry `index` of the running load ("" when none).
void mediaEntryName(const SQLU_REMLD_CB* cb, int32_t index, char* out, size_t room) {
    out[0] = '\0';
    const auto* lb = static_cast<const sqlu_loadapi_load_cb*>(cb->loadApi);
    const sqlucacb* c = lb ? lb->commonArea : nullptr;
    const SQLU_LOAD_OPTIONS* o = c ? c->pOptions : nullptr;
    if (!o || index < 0 || index >= o->media.count || room < SQLU_INIT_MEDIA_NAME_SIZE) return;
    sqlulGetMediaName(&o->media, index, out);
}

}  // namespace

extern "C" int32_t* sqlulRemReplyPending(SQLU_REMLD_CB* cb) { return reinterpret_cast<int32_t*>(cb + 1); }

extern "C" int sqlulRemInit(sqle_agent_privatecb* agent, SQLU_LOAD_STATE* loadState, SQLO_MEM_POOL pool,
                            LdReqDesc* request, sqlca* ca, uint32_t capacity, SQLU_REMLD_CB** out) {
    *out = nullptr;
    void* block = nullptr;
    if (int rc = sqlogmblk(pool, sizeof(SQLU_REMLD_CB) + sizeof(int32_t), SQLO_MEM_CLEAR, &block); rc != 0) {
        sqluReportErrToDiag("remote-load block", rc, 0, __LINE__, kModule);
        return rc;
    }
    std::memset(block, 0, sizeof(SQLU_REMLD_CB) + sizeof(int32_t));
    auto* cb = static_cast<SQLU_REMLD_CB*>(block);
    sqlu_loadapi_load_cb* lb = loadApiBlock();
    static const SQLU_REMLD_INPUT kNone{};
    const SQLU_REMLD_INPUT* in = lb && lb->clientInput ? lb->clientInput : &kNone;
    cb->request = request;
    cb->ca = ca;
    cb->loadApi = lb;
    cb->stagingCapacity = capacity;
    cb->partitioned = in->headerFlags & 0x1;
    cb->agent = cb->partitioned ? agent : nullptr;
    if (!cb->partitioned) cb->loadState = loadState;
    cb->fileIndex = -1;
    *out = cb;
    // A CLI load's rows are made on this side: it has no client files to
    // open, whatever client level its request carries.
    const bool cli = in->fileType == '6';
    cb->fileAccess = !cb->partitioned && !cli && in->clientLevel <= SQLU_REMLD_FILE_ACCESS_LEVEL;
    if (cb->fileAccess) return 0;
    int rc = 0;
    if (cli) {
        cb->transferSize = SQLU_REMLD_CLI_TRANSFER;
        cb->moreData = 1;
    } else if ((rc = pushModeStart(cb, pool, in)) != 0) {
        return rc;
    }
    cb->bufferSize = cb->transferSize < capacity ? cb->transferSize + capacity : cb->transferSize;
    if (cli && (rc = sqluCliInit(pool, lb, agent, request, cb)) != 0) return rc;
    cb->readAcrossSegments = cli ? 0 : 1;
    initMessage(cb->sendMessage);
    initMessage(cb->receiveMessage);
    if ((rc = sqloique(&cb->fullQueue, cb->fullQueueName, 0)) != 0) {
        sqluReportErrToDiag("sqloique", rc, 0, __LINE__, kModule);
        return rc;
    }
    cb->fullQueueCreated = 1;
    if ((rc = allocBuffers(cb, pool)) != 0) sqluReportErrToDiag("data buffer", rc, cb->bufferSize, __LINE__, kModule);
    return rc;
}

extern "C" int sqlulRemTerm(SQLU_REMLD_CB** pcb) {
    SQLU_REMLD_CB* cb = pcb ? *pcb : nullptr;
    if (!cb) return 0;
    int result = 0;
    if (cb->cliState && (result = sqluCliTerm(cb)) != 0)
        sqluReportErrToDiag("ending the CLI transfer", result, 0, __LINE__, kModule);
    freeBlock(cb->staging);
    if (cb->fullQueueCreated) {
        (void)sqlocque(&cb->fullQueue);
        (void)sqlodque(&cb->fullQueue);
    }
    for (uint32_t i = 0; cb->buffers && i < cb->bufferCount; ++i) freeBlock(cb->buffers[i]);
    freeBlock(cb->buffers);
    freeBlock(cb);
    *pcb = nullptr;
    return result;
}

extern "C" void sqlulRemSetEmptyQueue(SQLU_REMLD_CB* cb, const char* name) {
    if (cb && name) std::snprintf(cb->emptyQueueName, sizeof cb->emptyQueueName, "%s", name);
}

extern "C" int sqlulRemSetBuffer(SQLU_REMLD_CB* cb, const SQLU_REMLD_INPUT* in) {
    *sqlulRemReplyPending(cb) = 0;
    if (cb->cliState) {
        // A CLI load's chunk is its transfer buffer, as the CLI side left it.
        cb->cursor = cb->received;
        return 0;
    }
    cb->received = cb->cursor = in ? in->data : nullptr;
    cb->remaining = in && in->data ? in->length : 0;
    // A chunk is its flags and at most the transfer size of stream bytes.
    if (uint64_t(cb->remaining) > uint64_t(cb->transferSize) + sizeof(uint16_t))
        return broken(cb, "chunk larger than the transfer size", cb->remaining, __LINE__);
    return 0;
}

extern "C" int sqlulRemParseChunkHeader(SQLU_REMLD_CB* cb) {
    if (cb->remaining < sizeof(uint16_t)) return broken(cb, "chunk without its flags", cb->remaining, __LINE__);
    if (uint64_t(cb->remaining) > uint64_t(cb->transferSize) + sizeof(uint16_t))
        return broken(cb, "chunk larger than the transfer size", cb->remaining, __LINE__);
    const uint16_t flags = sqlulRemGetShort(cb, cb->cursor);
    sqlulRemConsume(cb, sizeof flags);
    if (!(flags & kChunkHeader)) return broken(cb, "chunk header flag missing", flags, __LINE__);
    if (flags & ~uint16_t(kChunkHeader | kChunkLast)) return broken(cb, "undefined chunk flags", flags, __LINE__);
    if (flags & kChunkLast) cb->lastChunk = 1;
    cb->moreData = 0;
    if (cb->lastChunk || cb->remaining < 6 || cb->cliState) return 0;
    // A chunk of exactly one small segment is collected: the client is
    // asked for more at once.
    if (!(sqlulRemGetShort(cb, cb->cursor) & kFileOpened)) return 0;
    const uint64_t unit = uint64_t(sqlulRemGetLong(cb, cb->cursor + 2)) + 6;
    if (unit != cb->remaining || uint64_t(uint32_t(cb->staged)) + unit > cb->stagingCapacity) return 0;
    std::memcpy(static_cast<uint8_t*>(cb->staging) + cb->staged, cb->cursor, size_t(unit));
    cb->staged += int32_t(unit);
    sqlulRemConsume(cb, uint32_t(unit));
    cb->moreData = 1;
    return 0;
}

extern "C" int sqlulRemWriteQueue(SQLU_REMLD_CB* cb, void* buffer) {
    BufAddrMsg m = msgOf(cb->sendMessage);
    if (cb->allDelivered) {
        // The reader wants more than the stream held: tell it there is none.
        m.buffer = nullptr;
        return sqlowque(&cb->fullQueue, &m, kPriority);
    }
    if (!buffer || word(buffer, 0) != kEyeCatcher || capacityOf(buffer) != cb->bufferSize)
        return broken(cb, "not a data buffer of this load", reinterpret_cast<intptr_t>(buffer), __LINE__);
    uint8_t* data = dataOf(buffer);
    auto* staging = static_cast<uint8_t*>(cb->staging);
    uint32_t n = uint32_t(cb->staged) < cb->bufferSize ? uint32_t(cb->staged) : cb->bufferSize;
    if (n) std::memcpy(data, staging, n);
    if (uint32_t(cb->staged) > n) std::memmove(staging, staging + n, size_t(cb->staged) - n);
    cb->staged -= int32_t(n);
    const uint32_t take = cb->remaining < cb->bufferSize - n ? cb->remaining : cb->bufferSize - n;
    if (take) std::memcpy(data + n, cb->cursor, take);
    sqlulRemConsume(cb, take);
    n += take;
    if (cb->remaining) {
        if (uint64_t(uint32_t(cb->staged)) + cb->remaining > cb->stagingCapacity)
            return broken(cb, "received bytes beyond the staging area", cb->remaining, __LINE__);
        std::memcpy(staging + cb->staged, cb->cursor, cb->remaining);
        cb->staged += int32_t(cb->remaining);
        sqlulRemConsume(cb, cb->remaining);
    }
    setWord(buffer, 2, n);
    m.buffer = buffer;
    keepMsg(cb->sendMessage, m);
    if (int rc = sqlowque(&cb->fullQueue, &m, kPriority); rc != 0) {
        sqluReportErrToDiag("sqlowque", rc, 0, __LINE__, kModule);
        return rc;
    }
    if (!cb->lastChunk) cb->moreData = 1;
    else if (cb->staged == 0) cb->allDelivered = 1;
    return 0;
}

extern "C" int sqlulRemReportFile(SQLU_REMLD_CB* cb) {
    if (!cb->moreData) return 0;
    char name[SQLU_INIT_MEDIA_NAME_SIZE];
    mediaEntryName(cb, __atomic_load_n(&cb->fileIndex, __ATOMIC_RELAXED), name, sizeof name);
    char number[8];
    std::snprintf(number, sizeof number, "%d", 3109);
    const char* tokens[] = {number, name};
    const uint16_t lengths[] = {uint16_t(std::strlen(number)), uint16_t(std::strlen(name))};
    if (cb->ca) {
        sqlegsca(SQLU_SQLCODE_CONTINUE, 2, lengths, tokens, cb->ca);
        std::memcpy(cb->ca->sqlerrp, "SQLULREM", 8);
    }
    auto* lb = static_cast<sqlu_loadapi_load_cb*>(cb->loadApi);
    // The loop leaves (state 10) and goes on where it was at the next call.
    SQLU_REQ_STATE* rs = lb && lb->commonArea ? lb->commonArea->pReqState : nullptr;
    if (rs && rs->action != 10) {
        rs->previousAction = rs->action;
        rs->action = 10;
    }
    *sqlulRemReplyPending(cb) = 1;
    return 0;
}

extern "C" void sqlulRemRequestInput(const sqle_kvtra* request, SQLU_REMLD_INPUT* in) {
    *in = SQLU_REMLD_INPUT{};
    if (!request) return;
    if (request->count > SQLU_LDREQ_REMOTE_HEADER) {
        const sqle_kvtra_triplet& t = request->triplet[SQLU_LDREQ_REMOTE_HEADER];
        uint32_t w[3] = {};
        if (t.data && t.length >= sizeof w) {
            std::memcpy(w, t.data, sizeof w);
            in->headerFlags = w[0];
            in->clientLevel = w[1];
            // The byte order is the client's: 1 big-endian; this side is little-endian.
            in->swap = w[2] == 1 ? 1 : 0;
        }
    }
    if (request->count > SQLU_LDREQ_CLIENT_DATA) {
        const sqle_kvtra_triplet& t = request->triplet[SQLU_LDREQ_CLIENT_DATA];
        if (t.data && t.length) {
            in->data = static_cast<const uint8_t*>(t.data);
            in->length = t.length;
        }
    }
}
