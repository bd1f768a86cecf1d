// The load agent's answer to one message of its EDUs (see loadagentmsgcheck.h).
#include "loadagentmsgcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kvtnumbers.h"
#include "sqlulloop.h"
#include "sqlulpipe.h"
#include "sqluvld.h"

namespace {

// Differs from the ids 0x7F000100 to 0x7F000108 that Load hands out.
constexpr uint32_t kStranger = 0x7FFF0001u;
// The payload is copied in at offset 16, so this bound makes the longest record end exactly at the
// end of the area.
constexpr size_t kPayloadMax = SQLU_MSG_AREA_SIZE - 16;

// A scanner that a start-table-scan message spawns ends at once: the
// stand-in body would read the load's blocks after the check freed them.
void scannerEndsAtOnce(void*, uint32_t) {}

// The check's thread has an EDU id for the whole process: the agent's.
uint32_t agentThread() {
    // The adoption and the replaced scanner entries happen once, on the first input, and hold for
    // every later one. The check calls this before it builds a Load, so no scanner can start with
    // its real body.
    static const uint32_t id = [] {
        uint32_t self = 0;
        (void)kvtEduAdoptThread("fuzzagent", &self);
        for (const int kind : {SQLU_ENTRY_TSCAN, SQLU_ENTRY_LFSCAN, SQLU_ENTRY_LBSCAN})
            sqlulSetEduEntry(kind, scannerEndsAtOnce);
        return self;
    }();
    return id;
}

// One load of two formatters, a RIDder, a buffer manipulator and a media
// writer whose EDUs carry ids of threads that do not run.
struct Load {
    // Wires the blocks to each other first, because the set-up calls reach the pool, the table and
    // the options through cacb. ok stays false when a step fails, and the check then leaves the
    // input without a verdict.
    Load() {
        ok = sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) == 0;
        if (!ok) return;
        cacb.pLoadACB = &acb;
        cacb.queueTable = &table;
        cacb.pOptions = &options;
        cacb.pReqState = &req;
        cacb.pSqlca = &ca;
        cacb.tbufPool = pool;
        cacb.tbufSize = 4096;
        acb.memPool = pool;
        acb.loadMode = 'I';
        options.fileType = '1';
        options.media.mediaType = 'S';
        options.media.count = 2;
        options.media.entries = paths;
        std::snprintf(paths, 256, "/data/one.del");
        std::snprintf(paths + 260, 256, "/data/two.del");
        table.numFormatters = 2;
        table.numBMs = 1;
        table.numMediaWriters = 1;
        sqloinca(&ca);
        // The order matters: the entries and queues allocated here are what the lines below fill
        // in, so a failure at any step must return before they are touched.
        ok = sqluAllocQAndEduInfo(&cacb) == 0 && sqlulCreateQueues(&cacb) == 0 && sqluSetupAgentInfo(&cacb) == 0;
        if (!ok) return;
        // Sets the counts as if every EDU had been started. properties() later looks for counts
        // that fell below zero from here.
        table.numMR = table.numRidder = 1;
        table.activeFormatters = 2;
        table.activeBMs = table.activeMediaWriters = 1;
        table.tscActive = table.lfsActive = table.lbsActive = 1;
        SQLU_LOAD_EDU_ENTRY* edus[] = {table.pMREDU,  &table.pFrmEDU[0], &table.pFrmEDU[1], table.pRidderEDU,
                                       table.pBMEDU,  table.pMWEDU,      table.pTscEDU,     table.pFsEDU,
                                       table.pBsEDU};
        const int32_t types[] = {SQLU_EDU_MR,     SQLU_EDU_FORMATTER, SQLU_EDU_FORMATTER,
                                 SQLU_EDU_RIDDER, SQLU_EDU_BM,        SQLU_EDU_MW,
                                 SQLU_EDU_TSCAN,  SQLU_EDU_LFSCAN,    SQLU_EDU_LBSCAN};
        // Each entry gets its own id by its place in the list, so the buffer manipulator at index
        // 4 is 0x7F000104. The queue's type must match the entry, because it later selects the
        // response routine.
        for (size_t i = 0; i < std::size(edus); ++i) {
            edus[i]->eduId = 0x7F000100u + uint32_t(i);
            edus[i]->queue->type = types[i];
            edus[i]->queue->state = SQLU_QSTATE_USABLE;
        }
    }
    // Also runs after a set-up that failed halfway; without a pool nothing was allocated. The
    // queues are drained before they are deleted, since messages still on them can own memory, and
    // the pool goes last because the other blocks are released before it.
    ~Load() {
        if (!pool) return;
        sqlulFreeEarlyMsgs(&acb);
        sqlulFreeConfirmed(&cacb);
        drainAll();
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlulFreeTbufs(&cacb);
        if (table.queues) (void)sqlofmblkEx(table.queues);
        (void)sqlofpol(pool);
    }
    // What the answer left on the load's queues; a full initiate or new
    // device carries a path copy that its receiver would have freed.
    void drainAll() {
        auto drain = [](SQLU_QUEUE_REC* q) {
            if (q == nullptr || q->desc.generation == 0) return;
            SQLU_MSG_AREA a;
            for (;;) {
                // The same area serves every read, so its capacity is set anew each time.
                a.capacity = SQLU_MSG_AREA_SIZE;
                if (sqlorque2(&q->desc, &a, SQLU_MSG_READ_OPTION, 0) != 0) return;
                if ((a.head.kind == sqluKind::SQLU_INITIATE_MSG || a.head.kind == sqluKind::SQLU_NEW_DEVICE_MSG) &&
                    a.head.length == SQLU_INIT_TOTAL - 4 && a.init.dbPathCopy)
                    (void)sqlofmblkEx(a.init.dbPathCopy);
            }
        };
        // Covers both the shared queue array and the queues of the single EDU entries. Both counts
        // start at zero, so a load whose set-up never filled them drains nothing.
        for (int32_t i = 0; i < table.numQueues; ++i) drain(&table.queues[i]);
        for (int32_t i = 0; i < table.numAll; ++i) drain(table.entries[i].queue);
    }
    bool ok = false;
    SQLO_MEM_POOL pool = nullptr;
    // Holds the addresses of acb, table, options, req and ca in this same object, so a Load must
    // stay where it was built. A copy would point into the first one and free its pool a second
    // time.
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo table{};
    SQLU_LOAD_OPTIONS options{};
    SQLU_REQ_STATE req{};
    struct sqlca ca{};
    char paths[520] = {};
};

// The last of the eleven places is null and stands for a sender the load does not know: a byte of
// 21 gives 21 % 11 = 10, and the caller then uses kStranger.
SQLU_LOAD_EDU_ENTRY* senderOf(Load& l, uint8_t pick) {
    squeduinfo& t = l.table;
    SQLU_LOAD_EDU_ENTRY* table[] = {t.pAgentEDU,    t.pMREDU, &t.pFrmEDU[0], &t.pFrmEDU[1], t.pRidderEDU, t.pBMEDU,
                                    t.pMWEDU,       t.pTscEDU, t.pFsEDU,     t.pBsEDU,      nullptr};
    return table[pick % std::size(table)];
}

// Looks at the load after the answer and names the first property that does not hold, or returns
// an empty string. The state words accepted here include 10, which no input starts with.
std::string properties(Load& l) {
    const int32_t state = l.req.action;
    if (state != 0 && state != 2 && state != 3 && state != 4 && state != 5 && state != 10 && state != 11)
        return "the state word became " + std::to_string(state);
    squeduinfo& t = l.table;
    for (int32_t i = 0; i < t.numQueues; ++i)
        if (t.queues[i].state < 0 || t.queues[i].state > 5) return "a queue's state is out of range";
    for (int32_t i = 0; i < t.numAll; ++i)
        if (t.entries[i].queue->state < 0 || t.entries[i].queue->state > 5) return "an EDU queue's state is out of range";
    if (l.acb.tailInfo < 0 || l.acb.tailInfo > 1000) return "the number of media left its range";
    // Starts at 1, so the first place of the string is not judged.
    for (int32_t i = 1; i < SQLU_STATUS_SIZE; ++i)
        if (l.acb.mediaCheckIn[i] != 0 && l.acb.mediaCheckIn[i] != '3') return "the check-in string holds a stranger";
    // Two formatters and one of each other kind were running, so an answer that takes one media
    // writer off twice would leave -1 here.
    if (t.activeFormatters < 0 || t.activeBMs < 0 || t.activeMediaWriters < 0 || t.numRidder < 0 || t.numMR < 0)
        return "a count of running EDUs went below zero";
    return {};
}

}  // namespace

// Builds one message, sends it through the agent's own queue and lets the matching response
// routine act on it. The load lives only for this call, so no state passes from one input to the
// next through it.
LoadAgentMsgCheck checkLoadAgentMessage(const std::uint8_t* data, std::size_t size) {
    LoadAgentMsgCheck out;
    // Eight bytes are the picks and the kind. An input of exactly eight is valid and gives a
    // record of 16 bytes with no payload.
    if (size < 8) return out;
    (void)agentThread();
    Load l;
    if (!l.ok) return out;
    static const int32_t kStates[] = {0, 2, 3, 4, 5, SQLU_AGENT_STATE_FORMATTED};
    l.req.action = kStates[data[1] % std::size(kStates)];
    const uint8_t flags = data[2];
    if (flags & 1) l.options.fileType = 5;
    if (flags & 2) l.cacb.expectedMR = 1;
    if (flags & 4) l.acb.tailInfo = data[3];
    if (flags & 8) l.acb.rowWarnings = 1;
    if (flags & 16) l.cacb.tbufSize = 0;  // the first media header is still to come
    SQLU_LOAD_EDU_ENTRY* from = senderOf(l, data[0]);
    uint32_t kind = 0;
    std::memcpy(&kind, data + 4, 4);
    kind %= 64;
    // The record: its payload from offset 16, cut to what a receive area holds.
    const size_t payload = std::min(size - 8, kPayloadMax);
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    // The length counts the 16 bytes before the payload: a payload of 20 bytes gives 36. The area
    // was zeroed first, so what the payload does not reach has a fixed value and an input repeats
    // the same way.
    sqlulMsgHeader(&m.head, int32_t(16 + payload), kind, from ? from->eduId : kStranger);
    std::memcpy(m.bytes + 16, data + 8, payload);
    // Addresses in messages stay in the process: a buffer's is the load's own.
    static SQLU_TBUF buffer;
    // Must follow the copy of the payload, which would otherwise put input bytes where the address
    // belongs. The buffer is static, so the address outlives this load.
    if (kind == sqluKind::SQLU_BUFADDR_MSG) m.bufaddr.buffer = &buffer;
    SQLU_QUEUE_REC* agentQ = l.table.pAgentEDU->queue;
    if (sqlowque(&agentQ->desc, &m, SQLU_MSG_PRIORITY_CONTROL) != 0) return out;
    SQLU_MSG_AREA area;
    SQLU_LOAD_EDU_ENTRY* sender = nullptr;
    int32_t readKind = -1;
    // The sender found by the read is tested before its queue type is used. A refused message is
    // no failure; it only leaves answered false.
    if (sqlulReadQ(&l.cacb, agentQ, &area, 0x16, 0, &sender, &readKind, l.cacb.pSqlca) == 0 && sender &&
        sender->queue) {
        if (const SQLU_RESPONSE_FN fn = sqlulResponseFor(sender->queue->type)) {
            (void)fn(&l.cacb, sender, &area, &readKind);
            out.answered = true;
        }
    }
    // Runs for refused messages too, as the read alone may already have changed the load, and
    // before the load's destructor takes the queues away.
    out.failure = properties(l);
    return out;
}
