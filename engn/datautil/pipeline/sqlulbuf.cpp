// Transfer buffers: the three families made at the load's start, the
// registry through which every buffer is freed, the get that every consumer
// waits in and the put that hands a buffer to the next EDU.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "ctllayout.h"
#include "kvtnumbers.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlt.h"
#include "sqlulpipe.h"
#include "sqlz.h"

namespace {

// Makes, passes around and frees the buffers that carry data between the load's EDUs. Set-up
// computes a minimum number for each of three families, shares what is left of the memory budget,
// registers every buffer and puts them on their starting queues or the agent's free list. From
// then on a buffer travels as an address in a queue message: sqlulGetBuff takes it and
// sqlulPutBuff hands it on, and whoever holds it is its only user. The free queue may add page
// buffers on demand up to a limit. sqlulFreeTbufs releases everything through the registry,
// wherever a buffer happens to be.
constexpr const char* kModule = "sqlulbuf2.C";
constexpr int32_t kDataBlockAccount = 69732;    // a data buffer in the budget (69,736 for 'I')
constexpr int32_t kRecListBlockAccount = 65536; // a record-list buffer in the needed bytes
constexpr int32_t kRecListShare = 65636;        // a record-list buffer bought from the surplus
constexpr int32_t kSmallPageBlock = 34816;      // page buffers below this are made more numerous
// The most buffers in the data and page families; for record lists it counts per formatter.
constexpr int32_t kFamilyCap = 3995;
constexpr int32_t kOnDemandPerFormatter = 10;
constexpr uint32_t kDumpProbe = 646;

// Never 0, because the count is used as a divisor.
int32_t formatters(const sqlucacb* c) { return c->queueTable ? std::max(c->queueTable->numFormatters, 1) : 1; }
const SQLU_LOAD_OPTIONS& opts(const sqlucacb* c) {
    // One shared empty set of options stands in when the load has none, so readers need no null
    // check.
    static const SQLU_LOAD_OPTIONS none{};
    return c->pOptions ? *c->pOptions : none;
}
bool fromApplication(const sqlucacb* c) { return opts(c).sourceMode == 'I'; }
bool copyImage(const sqlucacb* c) { return c->pLoadACB && c->pLoadACB->copyImage; }
bool usable(const SQLU_QUEUE_REC* q) {
    return q && (q->state == SQLU_QSTATE_CREATED || q->state == SQLU_QSTATE_USABLE);
}

// Holds the registry latch for a scope, so that an early return releases it too.
struct RegistryLock {
    explicit RegistryLock(sqlucacb* c) : latch(&c->tbufRegistry.latch) { (void)sqloxltcEx(latch); }
    ~RegistryLock() { (void)sqloxultEx(latch); }
    SQLO_LATCH* latch;
};

// Allocates and prepares a buffer of `dataSize` bytes of data area.
SQLU_TBUF* newBuffer(sqlucacb* c, int32_t dataSize, int32_t sequence) {
    void* block = nullptr;
    // The new buffer is in no registry yet: the caller must register it or free it.
    if (sqlogmblk(c->tbufPool, sqlulTbufBlockSize(dataSize), 0, &block) != 0) return nullptr;
    SQLU_TBUF* buf = static_cast<SQLU_TBUF*>(block);
    // Normally only the header is cleared and the data area keeps old bytes. With copyImage the
    // whole block is zeroed.
    if (copyImage(c))
        std::memset(block, 0, sqlulTbufBlockSize(dataSize));
    else
        std::memset(block, 0, sizeof(SQLU_TBUF));
    buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
    buf->bufferSize = dataSize;
    buf->state = SQLU_TBUF_IN_QUEUE;
    buf->sequence = sequence;
    buf->recordSeqId = -1;
    // Manipulators are numbered from 0, so -1 stands for no choice yet.
    buf->bmIndex = -1;
    buf->ptrBuffer = sqlulTbufAlignedData(buf);
    return buf;
}

// Writes a buffer-address message to a queue with the buffer priority.
int sendBuffer(sqlucacb* c, SQLU_QUEUE_REC* q, SQLU_TBUF* buf) {
    SQLU_TBUF_ADDR_MSG m;
    // Clears the whole message, padding included, before it is filled.
    std::memset(&m, 0, sizeof m);
    sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, sqlulAgentId(c));
    // Only the address travels. Once the message is written the receiver may already be using the
    // buffer, so the sender must not touch it again.
    m.buffer = buf;
    return sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_BUFFER);
}

void queueFailure(sqlucacb* c, struct sqlca* ca, const char* token, const char* probe) {
    const char* t[1] = {token};
    (void)sqlulumw(c, SQLU_SQLCODE_QUEUE, 1, nullptr, t, probe, ca ? ca : c->pSqlca, 1);
}

void unexpected(int32_t rc, int32_t kind) {
    char text[96];
    std::snprintf(text, sizeof text, "unexpected msg. kind %" PRId32, kind);
    sqluReportErrToDiag(text, rc, kind, __LINE__, kModule);
    if (SQLT_WANTS_ERROR(SQLU_COMPONENT)) sqltError(SQLU_COMPONENT, __LINE__, sizeof kind, &kind);
}

bool isReaderQueue(const sqlucacb* c, const SQLU_QUEUE_REC* q) {
    const squeduinfo* t = c->queueTable;
    const SQLU_QUEUE_REC* reader = sqlulAgentReads(c) ? (t->pAgentEDU ? t->pAgentEDU->queue : nullptr) : t->mrQ;
    if (reader == nullptr || q == nullptr) return false;
    // The name is compared as well, so another record that describes the same queue is recognised.
    return q == reader || std::strncmp(q->name, reader->name, SQLO_QUEUE_NAME_SIZE) == 0;
}

SQLU_QUEUE_REC* readerQueue(sqlucacb* c) {
    squeduinfo* t = c->queueTable;
    return sqlulAgentReads(c) ? (t->pAgentEDU ? t->pAgentEDU->queue : nullptr) : t->mrQ;
}

// A data buffer on a formatter's input queue: the generated values and the file header.
int examineDataBuffer(sqlucacb* c, SQLU_TBUF* buf, int32_t formatter, struct sqlca* ca);

}  // namespace

// --------------------------------------------------------------- layout

extern "C" size_t sqlulTbufBlockSize(int32_t dataSize) {
    // The extra SQLU_TBUF_ALIGN bytes leave room for moving the data area up to a page boundary. A
    // negative size counts as 0.
    return sizeof(SQLU_TBUF) + size_t(std::max(dataSize, 0)) + SQLU_TBUF_ALIGN;
}

extern "C" uint8_t* sqlulTbufAlignedData(SQLU_TBUF* buf) {
    // The first page behind the 512-byte object header lies on a 4 KB boundary.
    const uintptr_t plain = reinterpret_cast<uintptr_t>(buf) + sizeof(SQLU_TBUF);
    // Rounds the first page up, then steps back over the object header. If the plain area starts
    // at 0x10070, adding 512 gives 0x10270, the page goes to 0x11000 and the data starts at
    // 0x10E00. That is 3,472 bytes further on, within the extra space; the result never lies
    // before the plain start.
    const uintptr_t firstPage = (plain + SQLU_TBUF_OBJ_HEADER + SQLU_TBUF_ALIGN - 1) & ~uintptr_t(SQLU_TBUF_ALIGN - 1);
    return reinterpret_cast<uint8_t*>(firstPage - SQLU_TBUF_OBJ_HEADER);
}

// The start of the data area without alignment; sqlulPutBuff returns to it for certain sources.
extern "C" uint8_t* sqlulTbufPlainData(SQLU_TBUF* buf) { return reinterpret_cast<uint8_t*>(buf) + sizeof(SQLU_TBUF); }

// The control file's image decides when there is a manager, else the 64-bit word does. For the
// word, the range test is needed because a shift by 64 or more is undefined; such a bit reads as
// 0.
extern "C" int sqlulCtlBit(const sqlulacb* acb, int n) {
    if (acb->ctlFileMgr) return sqlulCtlTestBit(acb->ctlFileMgr->image(), n);
    return n >= 0 && n < 64 ? int((acb->ctlBits >> n) & 1) : 0;
}

// Decides whose queue gets the empty data buffers, so set-up and the put must both go by this
// answer. When a remote load block is present, it settles the matter alone.
extern "C" int sqlulAgentReads(const sqlucacb* c) {
    const sqlulacb* acb = c->pLoadACB;
    // Client files the agent reads itself (file access); a client's stream
    // (push mode) is the media reader's to read.
    if (acb && acb->remoteLoadCB) return acb->remoteLoadClientFiles ? 1 : 0;
    const SQLU_LOAD_OPTIONS& o = opts(c);
    // A partitioned load's node takes a cursor's rows from its data socket
    // (media 'I'): its media reader reads them.
    return o.fileType == '5' && o.sourceMode != 'I' && o.sourceKind != 2 && o.sourceKind != 3 &&
           o.media.mediaType != 'I';
}

// --------------------------------------------------------------- counts

extern "C" int sqlulComputeTbufCounts(sqlucacb* c, int32_t a, int32_t* cd, int32_t* cp, int32_t* cr,
                                      int64_t* needed) {
    // With 4 formatters, a page count option of 2 and a block of 4,196 bytes there are 12 data
    // buffers, 2 + 16 = 18 page buffers and 20 record lists. The block is below 34,816, so the 18
    // grow to 18 * 34816 / 4196 = 149. The need is 625,204 + 836,784 + 1,310,720 = 2,772,708
    // bytes.
    const int64_t n = formatters(c);
    const int64_t u = std::max<int32_t>(opts(c).pageBufCount, 0);
    double count = double(u + 4 * n);
    // An MDC table gets at least six page buffers beyond the option, which matters for a single
    // formatter, whose share is four.
    if (c->mdcTable) count = std::max(double(u + 6), double(u + 4 * n));
    int64_t pages = int64_t(count);
    if (a < kSmallPageBlock) pages = int64_t(double(pages) * double(kSmallPageBlock) / double(a));
    int64_t bytes = int64_t(a) * pages + 3 * n * kDataBlockAccount + 5 * n * kRecListBlockAccount;
    // Four more bytes for each of the 3 * n data buffers.
    if (fromApplication(c)) bytes += 12 * n;
    *cd = int32_t(3 * n);
    *cp = int32_t(pages);
    *cr = int32_t(5 * n);
    *needed = bytes;
    return 0;
}

// The page buffer size plus 100 bytes of overhead; makeFamilies takes the same 100 off again, so
// the two must agree. With no size known the result is 100, which keeps it usable as a divisor.
extern "C" int64_t sqlulTbufBlockAccount(const sqlucacb* c) {
    const int32_t size = c->pLoadACB && c->pLoadACB->pageBufSize > 0 ? c->pLoadACB->pageBufSize : c->tbufSize;
    return int64_t(size > 0 ? size : 0) + 100;
}

// The bytes all transfer buffers may take together: the number of 4 KB pages asked for, or else a
// quarter of what is free in the pool.
extern "C" int64_t sqlulGetTbufBudget(sqlucacb* c) {
    const SQLU_LOAD_OPTIONS& o = opts(c);
    if (o.dataBufferPages > 0) return int64_t(o.dataBufferPages) * 4096;
    uint64_t size = 0, used = 0;
    SQLO_MEM_POOL pool = c->pLoadACB ? c->pLoadACB->memPool : nullptr;
    // A budget of 0 is not an error to the callers: the parallelism falls to 1 and the families
    // stay at their minimum.
    if (sqloGetPoolInfo(pool, &size, &used) != 0) {
        sqluReportErrToDiag("sqloGetPoolInfo() failed", 0, 0, __LINE__, kModule);
        return 0;
    }
    // The sizes are unsigned, so a used figure above the size would wrap round to a huge number
    // without this test.
    const uint64_t free = size > used ? size - used : 0;
    const uint64_t pages[2] = {size / 4096, free / 4096};
    sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 1, "Util heap size/free in pages:", pages, sizeof pages,
                    SQLT_LEVEL_INFO);
    return int64_t((free / 100) * 25);
}

// ------------------------------------------------------------- registry

extern "C" int sqlulRegisterTbuf(sqlucacb* c, SQLU_TBUF* buf, int32_t option) {
    // Held to the end, because the slot and the count must change together while several EDUs add
    // buffers on demand.
    RegistryLock lock(c);
    SQLU_TBUF_REGISTRY& r = c->tbufRegistry;
    if (option != SQLU_TBUF_REG_START && option != SQLU_TBUF_REG_ON_DEMAND && option != SQLU_TBUF_REG_OTHER)
        sqluReportErrToDiag("Unexpected option!", option, 0, __LINE__, kModule);
    // The registry has room for the buffers of the set-up and the on-demand
    // limit; past it a buffer is refused rather than written past the array.
    if (r.array == nullptr || r.count >= r.capacity) {
        sqluReportErrToDiag("tbuf registry full", r.count, r.capacity, __LINE__, kModule);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    r.array[r.count++] = buf;
    // Raised only after the buffer is stored, so a refused one does not count towards the
    // on-demand limit. getBuf2 reads the number without the latch, hence the atomic add.
    if (option == SQLU_TBUF_REG_ON_DEMAND && c->pLoadACB)
        __atomic_add_fetch(&c->pLoadACB->tbufOnDemandCount, 1, __ATOMIC_RELEASE);
    return 0;
}

// Frees registered buffers whether they are queued, held or on the free list. It takes no latch,
// so no EDU may still use or register one. The cleared array pointer makes a second call return at
// once.
extern "C" int sqlulFreeTbufs(sqlucacb* c) {
    SQLU_TBUF_REGISTRY& r = c->tbufRegistry;
    if (r.array == nullptr) return 0;
    for (int32_t i = r.count - 1; i >= 0; --i) {
        if (r.array[i] == nullptr) continue;
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, 1, sizeof(void*), &r.array[i]);  // "freeing TBUFS"
        (void)sqlofmblkEx(r.array[i]);
        r.array[i] = nullptr;
        --r.count;
    }
    r.count = 0;
    (void)sqlofmblkEx(r.array);
    r.array = nullptr;
    r.capacity = 0;
    return 0;
}

// --------------------------------------------------------------- set-up

namespace {

// The counts of data (cd), page (cp) and record-list (cr) buffers, with the bytes the minimum set
// needs.
struct Families {
    int32_t cd = 0, cp = 0, cr = 0;
    int64_t needed = 0;
};

// Shares the surplus of the budget between the families.
void shareSurplus(sqlucacb* c, Families& f, int32_t a, int64_t budget) {
    // Without a surplus the minimum counts stand, even when they exceed the budget.
    if (budget <= f.needed) return;
    const int64_t n = formatters(c);
    const int64_t k = fromApplication(c) ? kDataBlockAccount + 4 : kDataBlockAccount;
    const int64_t e = budget - f.needed;
    // Take a surplus of 10,000,000 bytes, 4 formatters, a block of 4,196 and no MDC table. Data
    // buffers are set aside 2,500,000. Of the other 7,500,000, 65 percent buys 1,161 page buffers.
    // The remaining 2,628,444 buys 40 record lists, and the part set aside buys 35 data buffers.
    int64_t r = c->mdcTable ? e / 20 : e / 4;
    const int64_t p = ((e - r) / 100 * (c->mdcTable ? 25 : 65)) / a;
    f.cp = int32_t(std::min<int64_t>(f.cp + p, INT32_MAX));
    const int64_t rest = e - r - p * a;
    int64_t cr = f.cr + rest / kRecListShare;
    // Every formatter must get the same number of record lists. With 62 for 4 formatters, 2 are
    // given up and their 131,272 bytes go to the data buffers.
    r += (cr % n) * kRecListShare;
    cr -= cr % n;
    f.cr = int32_t(std::min<int64_t>(cr, INT32_MAX));
    // The limit is applied in 64 bits before the narrowing, so a huge budget cannot overflow the
    // count.
    f.cd = int32_t(std::min<int64_t>(f.cd + r / k, INT32_MAX));
}

// On failure it returns without clean-up: buffers already registered are left for sqlulInitTbufs
// to free through the registry.
int makeFamilies(sqlucacb* c, const Families& f, int32_t a, int32_t* made) {
    sqlulacb* acb = c->pLoadACB;
    squeduinfo* t = c->queueTable;
    const int32_t n = formatters(c);
    const int32_t pageSize = a - 100;
    // The on-demand path allocates and clears blocks by this size, so it has to match the page
    // buffers made here.
    acb->pageBufSize = pageSize;
    const bool agentReads = sqlulAgentReads(c);
    const int16_t caller = opts(c).callerKind;
    // When the agent reads the data itself, its buffers go to a private list instead of the media
    // reader's queue, except for these callers.
    const bool spare = agentReads && !(caller == 4 || (caller == 5 && opts(c).optionsMode != 'L'));
    const int32_t dataSize = SQLU_TBUF_DATA_SIZE + (fromApplication(c) ? 4 : 0);
    for (int32_t i = 0; i < f.cd; ++i) {
        SQLU_TBUF* b = newBuffer(c, dataSize, SQLU_TBUF_SEQ_PLAIN);
        if (b == nullptr) return SQLU_SQLCODE_NO_MEMORY;
        // The extra four bytes for application sources are allocated but not shown in the buffer's
        // size.
        b->bufferSize = SQLU_TBUF_DATA_SIZE;
        // A refused buffer is unknown to the registry and has to be freed here, or it would leak.
        if (sqlulRegisterTbuf(c, b, SQLU_TBUF_REG_START) != 0) {
            (void)sqlofmblkEx(b);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        if (spare) {
            b->ptrNext = acb->freeBufList;
            acb->freeBufList = b;
        } else if (usable(t->mrQ) && sendBuffer(c, t->mrQ, b) != 0) {
            return SQLU_SQLCODE_QUEUE;
        }
    }
    for (int32_t i = 0; i < f.cp; ++i) {
        SQLU_TBUF* b = newBuffer(c, pageSize, SQLU_TBUF_SEQ_START_PAGE);
        if (b == nullptr) return SQLU_SQLCODE_NO_MEMORY;
        // newBuffer clears only the buffer's own header, so the object header in the data area
        // needs clearing too.
        std::memset(b->ptrBuffer, 0, SQLU_TBUF_OBJ_HEADER);
        if (sqlulRegisterTbuf(c, b, SQLU_TBUF_REG_START) != 0) {
            (void)sqlofmblkEx(b);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        if (sendBuffer(c, t->freeQ, b) != 0) return SQLU_SQLCODE_QUEUE;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Each formatter's return queue gets an equal share, which relies on cr being a multiple
        // of n.
        for (int32_t j = 0; j < f.cr / n; ++j) {
            SQLU_TBUF* b = newBuffer(c, SQLU_TBUF_RECLIST_SIZE, SQLU_TBUF_SEQ_PLAIN);
            if (b == nullptr) return SQLU_SQLCODE_NO_MEMORY;
            if (sqlulRegisterTbuf(c, b, SQLU_TBUF_REG_START) != 0) {
                (void)sqlofmblkEx(b);
                return SQLU_SQLCODE_NO_MEMORY;
            }
            if (sendBuffer(c, &t->frmRetQ[i], b) != 0) return SQLU_SQLCODE_QUEUE;
        }
    }
    *made = c->tbufRegistry.count;
    return 0;
}

void setThresholds(sqlucacb* c, const Families& f) {
    sqlulacb* acb = c->pLoadACB;
    const int32_t n = formatters(c);
    int32_t cpPrime = f.cp;
    // An MDC load holds back 40 percent of its page buffers, and at least 2: 100 leave 60, and 4
    // leave 2.
    if (c->mdcTable) cpPrime = int32_t(f.cp - std::max(0.4 * f.cp, 2.0));
    // LOBs take off 2 and long fields 1 before halving, so 100 page buffers with both give 97 / 2
    // = 48. The limits below never fall under 1.
    const int32_t held = cpPrime - (acb->tableHasLobs ? 2 : 0) - (acb->tableHasLongFields ? 1 : 0);
    acb->pageBufThreshold = std::max(1, held / 2);
    // With 60 record lists and 4 formatters, each has 15 and the mark lies at 80 percent, which is
    // 12.
    acb->recListWatermark = std::max(1, int32_t(f.cr * 0.8 / n));
}

}  // namespace

// Makes all buffers or none. Any failure frees what was made, resets `made` to 0 and returns the
// no-memory code, also when the cause was a queue.
extern "C" int sqlulInitTbufs(sqlucacb* c, int32_t* made, int32_t a) {
    *made = 0;
    Families f;
    (void)sqlulComputeTbufCounts(c, a, &f.cd, &f.cp, &f.cr, &f.needed);
    // The budget is read before the registry array is allocated.
    shareSurplus(c, f, a, sqlulGetTbufBudget(c));
    const int32_t n = formatters(c);
    // The caps come after the sharing. The record-list cap is a multiple of n, so the equal split
    // still works out.
    f.cd = std::min(f.cd, kFamilyCap);
    f.cp = std::min(f.cp, kFamilyCap);
    f.cr = std::min(f.cr, n * kFamilyCap);
    c->pLoadACB->pageBufCount = f.cp;

    SQLU_TBUF_REGISTRY& r = c->tbufRegistry;
    // The latch is reset here, so no other EDU may be using the registry yet.
    std::memset(&r.latch, 0, sizeof r.latch);
    r.count = 0;
    // Room for the families and for the on-demand page buffers (10 per formatter).
    r.capacity = f.cd + f.cp + f.cr + 15 * n + 5;
    void* array = nullptr;
    int rc = 0;
    if (sqlogmblk(c->pLoadACB->memPool, size_t(r.capacity) * sizeof(SQLU_TBUF*), SQLO_MEM_CLEAR, &array) != 0) {
        r.capacity = 0;
        rc = SQLU_SQLCODE_NO_MEMORY;
    } else {
        r.array = static_cast<SQLU_TBUF**>(array);
        rc = makeFamilies(c, f, a, made);
    }
    // A queue failure is reported with its own message and dump first, as the clean-up below then
    // reports it as lack of memory.
    if (rc == SQLU_SQLCODE_QUEUE) {
        queueFailure(c, nullptr, SQLU_QTOKEN_WRITE, "SQLULBUF2");
        sqluReportErrToDiag("sqlulInitTbufs send", rc, 0, __LINE__, kModule);
        sqlulDumpLoadBlocks(c, 25136);
    }
    if (rc < 0) {
        (void)sqlulFreeTbufs(c);
        // The list runs through buffers that have just been freed.
        c->pLoadACB->freeBufList = nullptr;
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULBUF2", c->pSqlca, 1);
        *made = 0;
        return SQLU_SQLCODE_NO_MEMORY;
    }
    setThresholds(c, f);
    return 0;
}

// ----------------------------------------------------------------- get

extern "C" int getBuf2(sqlucacb* c, SQLU_TBUF** out, SQLU_QUEUE_REC* q, void* areaBytes) {
    SQLU_MSG_AREA* area = static_cast<SQLU_MSG_AREA*>(areaBytes);
    *out = nullptr;
    area->capacity = SQLU_MSG_AREA_SIZE;
    // The count changes under the registry latch; an atomic read sees a
    // value the latch's holder wrote, as a read under the latch would.
    const int32_t onDemand = __atomic_load_n(&c->pLoadACB->tbufOnDemandCount, __ATOMIC_ACQUIRE);
    const int32_t pageSize = c->pLoadACB->pageBufSize;
    SQLU_TBUF* buf = nullptr;
    bool wait = true;
    // Below the limit an empty queue leads to a new buffer instead of a wait. With 4 formatters
    // the limit is 40; from there on the caller waits for a buffer to come back.
    if (onDemand < kOnDemandPerFormatter * formatters(c)) {
        const int rc = sqlorque2(&q->desc, area, SQLU_MSG_READ_OPTION, 0);
        if (rc == 0) {
            wait = false;
        } else if (rc == SQLO_QUEUE_EMPTY || rc == SQLO_TIMED_OUT) {
            buf = newBuffer(c, pageSize, SQLU_TBUF_SEQ_PLAIN);
            if (buf && sqlulRegisterTbuf(c, buf, SQLU_TBUF_REG_ON_DEMAND) != 0) {
                (void)sqlofmblkEx(buf);
                buf = nullptr;
            }
            if (buf == nullptr) {
                sqluLogLoadInfo(SQLU_COMPONENT, SQLU_FN_REPLAY_LINE, 2, "Failed to allocate for getBuf2", nullptr, 0,
                                SQLT_LEVEL_INFO);
            } else {
                // Fills the area as if the message had been read from the queue, so both cases
                // share the code below.
                area->head.kind = sqluKind::SQLU_BUFADDR_MSG;
                area->bufaddr.buffer = buf;
                wait = false;
            }
        } else {
            // Any other queue error goes straight to the caller, who reports it.
            return rc;
        }
    } else {
        // "Max buffers already allocated getBuf2"
        if (SQLT_WANTS_DATA(SQLU_COMPONENT)) sqltData(SQLU_COMPONENT, 3, 0, nullptr);
    }
    // Reached when the limit is used up or the allocation failed; the read then blocks until a
    // message comes.
    if (wait) {
        area->capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&q->desc, area, SQLU_MSG_READ_OPTION, -1);
        if (rc != 0) return rc;
    }
    // Another kind of message is not an error: `out` stays null, and sqlulGetBuff examines the
    // message left in the area.
    if (area->head.kind != sqluKind::SQLU_BUFADDR_MSG) return 0;
    buf = area->bufaddr.buffer;
    if (buf == nullptr) return 0;
    // A buffer from the queue still carries the header of its last use. Clearing wipes the data
    // pointer as well, so it must be set again below.
    if (copyImage(c))
        std::memset(buf, 0, sqlulTbufBlockSize(pageSize));
    else
        std::memset(buf, 0, sizeof(SQLU_TBUF));
    buf->eyeCatcher = SQLU_TBUF_EYECATCHER;
    buf->bufferSize = pageSize;
    buf->state = SQLU_TBUF_IN_QUEUE;
    buf->sequence = SQLU_TBUF_SEQ_PLAIN;
    buf->recordSeqId = -1;
    buf->bmIndex = -1;
    buf->ptrBuffer = sqlulTbufAlignedData(buf);
    buf->bufClass = SQLU_TBUF_CLASS_PLAIN;
    *out = buf;
    return 0;
}

namespace {

// What a terminate read by the get gives: -3530, -3531, or 1 when absorbed.
int terminateResult(sqlucacb* c, sqlu_queue_role role, int32_t reason) {
    sqlulacb* acb = c->pLoadACB;
    if (reason == SQLU_TERM_REASON_STOP) {
        // With a consistency point under way, a reader of the free queue gets 1 and carries on,
        // since it still needs buffers to finish; the other roles are told to stop.
        if (acb->cpState != 0) {
            (void)sqloCS(reinterpret_cast<volatile uint32_t*>(&acb->cpState), 1, 2);
            if (role == SQLU_QROLE_FREE) return 1;
        }
        return SQLU_RC_STOPPED;
    }
    return SQLU_RC_ABORTED;
}

// Puts a terminate back on the shared free queue, so that the next EDU reading there sees it too.
int writeBack(SQLU_QUEUE_REC* q, const SQLU_MSG_AREA& area) {
    if (sqlowque(&q->desc, &area, SQLU_MSG_PRIORITY_CONTROL) != 0) {
        sqluReportErrToDiag("sqlowque", 0, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    return 0;
}

bool lengthFits(const SQLU_MSG_AREA& area) {
    // The length in the header leaves out 4 bytes of the record, so they are added before
    // comparing with the area.
    return area.head.length >= 12 && size_t(area.head.length) + 4 <= SQLU_MSG_AREA_SIZE;
}

}  // namespace

// Waits until it has a buffer, an end mark or an error. Warnings, device requests and absorbed
// terminates are dealt with inside the loop and never reach the caller. A result of 0 comes with a
// buffer that the caller now owns.
extern "C" int sqlulGetBuff(sqlucacb* c, SQLU_TBUF** out, SQLU_QUEUE_REC* q, struct sqlca* ca) {
    static const char kProbe[] = "sqlulGetBuff";
    *out = nullptr;
    int32_t index = 0;
    const sqlu_queue_role role = sqlulQueueRole(c, q, &index);
    const SQLU_QUEUE_ROLE* info = sqlulQueueRoleInfo(role);
    SQLU_MSG_AREA area;
    for (;;) {
        SQLU_TBUF* fresh = nullptr;
        int rc = 0;
        if (role == SQLU_QROLE_FREE) {
            rc = getBuf2(c, &fresh, q, &area);
            // A buffer from getBuf2 is already reset, so it skips the message checks. Without one,
            // the message in the area is examined like those of other queues.
            if (rc == 0 && fresh) {
                if (c->mdcTable) fresh->bmIndex = -1;
                fresh->state = SQLU_TBUF_HELD;
                *out = fresh;
                return 0;
            }
        } else {
            area.capacity = SQLU_MSG_AREA_SIZE;
            rc = sqlorque2(&q->desc, &area, SQLU_MSG_READ_OPTION, -1);
        }
        if (rc == SQLO_QUEUE_GONE) {
            // A record longer than the area: refused as unexpected, its body unread.
            unexpected(rc, int32_t(area.head.kind));
            return SQLU_SQLCODE_QUEUE;
        }
        if (rc != 0) {
            unexpected(rc, -1);
            queueFailure(c, ca, SQLU_QTOKEN_READ, kProbe);
            return SQLU_SQLCODE_QUEUE;
        }
        // The range of the kind is tested before it serves as a shift count, since a negative or
        // too large shift is undefined.
        const int32_t kind = int32_t(area.head.kind);
        // A kind this queue does not take, or a record longer than the area,
        // is refused before its body is read.
        if (kind < 0 || kind >= int32_t(SQLU_MSG_KINDS) || !(info->getAccepts & (uint64_t(1) << kind)) ||
            !lengthFits(area)) {
            unexpected(rc, kind);
            return SQLU_SQLCODE_QUEUE;
        }
        switch (kind) {
        case sqluKind::SQLU_BUFADDR_MSG: {
            SQLU_TBUF* buf = area.bufaddr.buffer;
            if (area.head.length < int32_t(sizeof(SQLU_TBUF_ADDR_MSG) - 4) || buf == nullptr ||
                buf->eyeCatcher != SQLU_TBUF_EYECATCHER) {
                // The header is dumped only if there is an address; a null one is just reported.
                if (buf) sqlulDumpTbufHeader(buf);
                unexpected(rc, kind);
                return SQLU_SQLCODE_QUEUE;
            }
            // An empty buffer is accepted only on queues whose role allows it.
            if (buf->usedSize == 0 && !info->emptyBuffers) {
                unexpected(rc, kind);
                return SQLU_SQLCODE_QUEUE;
            }
            buf->state = SQLU_TBUF_HELD;
            if (role == SQLU_QROLE_FRM_IN) {
                const int e = examineDataBuffer(c, buf, index, ca);
                // The buffer is handed out along with the error, so the caller still has to pass
                // it on.
                if (e != 0) {
                    *out = buf;
                    return e;
                }
            }
            *out = buf;
            return 0;
        }
        case sqluKind::SQLU_END_OF_DATA_MSG:
            return SQLU_GET_END_OF_DATA;
        case sqluKind::SQLU_END_OF_BUFFER_MSG:
            return SQLU_GET_END_OF_BUFFERS;
        case sqluKind::SQLU_TERMINATE_MSG: {
            const int r = terminateResult(c, role, area.ctl.reserved);
            if (r == 1) continue;  // absorbed: the consistency point ends the load
            // Only the free queue is read by EDUs that all need to see the one terminate.
            if (role == SQLU_QROLE_FREE) {
                const int w = writeBack(q, area);
                if (w != 0) return w;
            }
            return r;
        }
        case sqluKind::SQLU_WARNING_MSG: {
            sqlulacb* acb = c->pLoadACB;
            // The warning goes to the message file if that is open, and the wait goes on. A failed
            // write ends the get.
            if (acb->msgFileOpen) {
                const int w = sqlulWriteMsgRecord(acb->msgFileHandle, &c->msgFileLatch, &area.warning.ca);
                if (w != 0) return w;
            }
            continue;
        }
        case sqluKind::SQLU_NEW_DEVICE_MSG: {
            char name[SQLU_INIT_MEDIA_NAME_SIZE + 1];
            std::memcpy(name, area.init.names, SQLU_INIT_MEDIA_NAME_SIZE);
            // The name may fill its field in the message completely, so the copy has one more byte
            // for the end mark.
            name[SQLU_INIT_MEDIA_NAME_SIZE] = '\0';
            const char* t[1] = {name};
            (void)sqlulumw(c, 3109, 1, nullptr, t, "SQLULPUT", ca, 1);
            continue;
        }
        default:
            unexpected(rc, kind);
            return SQLU_SQLCODE_QUEUE;
        }
    }
}

// ----------------------------------------------------------------- put

extern "C" int sqlulSendCtlMsg(sqlucacb* c, SQLU_QUEUE_REC* q, int32_t kind) {
    SQLU_CTL_MSG m;
    sqlulMsgHeader(&m.head, sizeof m, kind, sqlulAgentId(c));
    m.reserved = 0;
    if (sqlowque(&q->desc, &m, SQLU_MSG_PRIORITY_CONTROL) != 0) {
        sqluReportErrToDiag("sqlowque", kind, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    return 0;
}

// Hands the buffer to the next EDU. On success the caller must not use it any more; on failure it
// was not sent and is still the caller's.
extern "C" int sqlulPutBuff(sqlucacb* c, SQLU_TBUF* buf, SQLU_QUEUE_REC* q, int32_t* toReader) {
    squeduinfo* t = c->queueTable;
    const SQLU_LOAD_OPTIONS& o = opts(c);
    if (isReaderQueue(c, q)) {
        // With round robin and several formatters, a data request goes to the reader ahead of each
        // returned buffer. If that fails, the buffer is not sent.
        if (c->pLoadACB->roundRobinFlag && formatters(c) > 1 &&
            sqlulSendCtlMsg(c, readerQueue(c), sqluKind::SQLU_DATA_REQUEST_MSG) != 0) {
            sqluReportErrToDiag("failed to signal round robin msg", 0, 0, __LINE__, kModule);
            return SQLU_SQLCODE_QUEUE;
        }
        if (toReader && o.fileType != '3' && !c->mdcTable) *toReader = 1;
        if ((o.fileType == '5' || o.fileType == '6') && (o.sourceMode == 'I' || o.sourceKind == 2 || o.sourceKind == 3)) {
            // The buffer goes back with its full size and unaligned start, undoing what an earlier
            // holder set.
            buf->bufferSize = SQLU_TBUF_DATA_SIZE;
            buf->ptrBuffer = sqlulTbufPlainData(buf);
        }
    }
    // Must come before the send, while this EDU still owns the pages.
    if (buf->writeToCopy) (void)sqlulRaisePageLsns(c, buf);
    SQLU_QUEUE_REC* target = q;
    if (c->mdcTable && q == t->bmQ && !sqlulCtlBit(c->pLoadACB, 18)) {
        // The block's high-water page and the private queue of the
        // buffer manipulator that holds the block.
        const int32_t pages = c->pLoadACB->pageBufSize > 0 ? buf->usedSize / c->pLoadACB->pageBufSize : 0;
        c->pLoadACB->mdcHighWater = std::max(c->pLoadACB->mdcHighWater, buf->mdcFirstIndex + pages);
        // A buffer with no valid manipulator number stays on the shared queue.
        if (buf->bmIndex >= 0 && buf->bmIndex < t->numBMs) target = &t->bmOwnQ[buf->bmIndex];
    }
    // Set before the send, as the receiver may change the state as soon as the message is out.
    buf->state = SQLU_TBUF_IN_QUEUE;
    if (sendBuffer(c, target, buf) != 0) {
        sqluReportErrToDiag("sqlowque", 0, 0, __LINE__, kModule);
        return SQLU_SQLCODE_QUEUE;
    }
    return 0;
}

// ---------------------------------------------------------- page LSNs

extern "C" int sqlulRaisePageLsns(sqlucacb* c, SQLU_TBUF* buf) {
    // Lifts the LSN of every page in the buffer to at least the load's own. Buffers whose object
    // type does not mark them as holding such pages are left alone.
    const uint8_t* hdr = buf->ptrBuffer;
    uint8_t* firstPage = buf->ptrBuffer + SQLU_TBUF_OBJ_HEADER;
    const uint8_t type = hdr[30];
    const uint8_t mark = firstPage[22];
    // For type 12 the first page's mark decides: 0x31 passes, while 0x41 fails on its upper half
    // and 0x32 on its lower.
    const bool pages = type == 0 || type == 1 ||
                       (type == 12 && (mark & 0x0F) <= 1 && (mark >> 4) != 4);
    if (!pages) return 0;
    uint32_t poolWord = 0;
    std::memcpy(&poolWord, firstPage + 32, sizeof poolWord);
    // Remains in use when the pool cannot be queried or reports a page size of 0.
    uint32_t pageSize = 4096;
    SQLB_POOL_INFO pool{};
    if (c->pDbCB && c->pDbCB->globals && sqlbQryPool(c->pDbCB->globals, uint16_t(poolWord), &pool) == 0 &&
        pool.pageSize != 0)
        pageSize = pool.pageSize;
    uint32_t length = 0;
    std::memcpy(&length, hdr + 20, sizeof length);
    // A length of 32,768 is 8 pages of 4 KB or 4 pages of 8 KB.
    const uint32_t count = pageSize == 4096 ? length >> 12 : length / pageSize;
    // The length comes from the buffer's content, so the page count is also limited by the space
    // behind the object header. A size of 33,280 has room for (33,280 - 512) / 4,096 = 8 pages.
    const uint32_t room = buf->bufferSize > SQLU_TBUF_OBJ_HEADER ? uint32_t(buf->bufferSize - SQLU_TBUF_OBJ_HEADER) / pageSize : 0;
    const uint8_t* lsn = c->pLoadACB->loadLSN;
    for (uint32_t i = 0; i < std::min(count, room); ++i) {
        uint8_t* at = firstPage + size_t(i) * pageSize + 10;
        // The six bytes are compared from the first on, as a number with its highest byte in
        // front. A page with a higher LSN keeps it.
        if (std::memcmp(at, lsn, 6) < 0) std::memcpy(at, lsn, 6);
    }
    return 0;
}

// ---------------------------------------------------------------- dump

extern "C" size_t sqlulFormatTbufHeader(const SQLU_TBUF* b, char* out, size_t size) {
    // The values must stay in the order of the format's labels. The latch has a label but no
    // value, so its line takes one argument only.
    int n = std::snprintf(out, size,
                          "Dumping tbuf header...\n"
                          "   %s,  0x%08lX\n"
                          "   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n"
                          "   %s,  \n"
                          "   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n   %s,  %ld\n"
                          "   %s,  0x%p\n   %s,  0x%p\n",
                          "eye catcher", (unsigned long)b->eyeCatcher, "buffer size", (long)b->bufferSize, "used size",
                          (long)b->usedSize, "state", (long)b->state, "brFlags", (long)b->brFlags, "num viewers",
                          (long)b->numViewers, "writeToDatabase", (long)b->writeToDatabase, "writeToCopy",
                          (long)b->writeToCopy, "writeFlagLatch", "sequence", (long)b->sequence, "Edu ID",
                          (long)b->eduId, "Record Seq ID", (long)b->recordSeqId, "Class", (long)b->bufClass,
                          "ptr next", (const void*)b->ptrNext, "ptr buffer", (const void*)b->ptrBuffer);
    if (n < 0) return 0;
    // snprintf returns the length the full text would have. If 620 characters are needed and 500
    // bytes given, the result is 499, the part really written.
    return std::min(size_t(n), size ? size - 1 : 0);
}

extern "C" void sqlulDumpTbufHeader(const SQLU_TBUF* b) {
    // Longer text is cut at 499 characters.
    char text[500];
    const size_t n = sqlulFormatTbufHeader(b, text, sizeof text);
    sqlt_logerr_str(SQLU_COMPONENT, kDumpProbe, 0, text, nullptr, 0, SQLT_LEVEL_ERROR);
    (void)n;
}

// -------------------------------------------------- the data buffer check

namespace {

int verifyFileHeader(sqlucacb* c, SQLU_TBUF* buf, struct sqlca* ca) {
    const SQLU_LOAD_OPTIONS& o = opts(c);
    // A single-partition engine: the data must not begin with a partition-file header.
    const int found = sqlu_header_detect(buf->ptrBuffer, uint32_t(buf->usedSize > 0 ? buf->usedSize : 0));
    // A header that is found stops the load unless the options say to ignore it. The opposite
    // case, ignoring asked for but none found, is only logged.
    if (found == SQLU_SQLCODE_UNEXPECTED_HEADER) {
        if (o.ignoreHeader) return 0;
        sqluReportErrToDiag("Found an unexpected file header", found, 0, __LINE__, kModule);
        (void)sqlulumw(c, SQLU_SQLCODE_UNEXPECTED_HEADER, 0, nullptr, nullptr, "sqlulGetBuff", ca, 1);
        return SQLU_SQLCODE_UNEXPECTED_HEADER;
    }
    if (o.ignoreHeader)
        sqluReportErrToDiag("File header not found. IGNOREHEADER modifier was used incorrectly.", found, 0, __LINE__,
                            kModule);
    return 0;
}

int examineDataBuffer(sqlucacb* c, SQLU_TBUF* buf, int32_t formatter, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    // A buffer that asks for generated values needs the fill hook; without one the internal error
    // is returned. The fill runs before the header check, and its failure skips that check.
    if (buf->genDataCount != 0) {
        const int rc = acb->genDataFill ? acb->genDataFill(acb, formatter, buf->ptrBuffer, buf->usedSize,
                                                           buf->genDataCount, ca)
                                        : SQLU_SQLCODE_INTERNAL;
        if (rc != 0) {
            sqluReportErrToDiag("Error filling gen data cache.", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    // Only the buffer that begins a file can hold a header; all others pass unread.
    if (buf->brFlags & SQLU_TBUF_FILE_START) return verifyFileHeader(c, buf, ca);
    return 0;
}

}  // namespace

