// The load agent's message loop beside raw queue calls: a scripted media
// reader sends the agent's queue short messages, by turns a returned
// buffer's address (parked by the loop) and a 172-byte end-of-load-sized
// record, and ends with its end of load, while sqlulPollMsg reads and
// dispatches them; beside a plain loop of sqlowque and sqlorque2 pairs
// between two EDUs on the same queue, with the same records, in
// alternating rounds. One million messages on each side.
// Usage: bench_loadagentloop [benchmark flags]
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlulpipe.h"
#include "sqluvld.h"

namespace {

// A round is ten slices of 10,000 messages a side, alternating which side
// goes first: the machine's speed swings for tens of milliseconds under
// its neighbours, and each round meets a swing on both sides. Ten rounds:
// one million messages a side.
constexpr int kMessages = 10000;   // per slice
constexpr int kSlices = 10;
constexpr int kParked = 64;        // the buffers the reader hands back in turn

// One load's blocks with the agent's queue, for the benchmark's life.
struct Load {
    Load() {
        if (kvtEduAdoptThread("benchagent", &id) != 0) std::abort();
        if (sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) std::abort();
        cacb.pLoadACB = &acb;
        cacb.queueTable = &table;
        cacb.pOptions = &options;
        cacb.pSqlca = &ca;
        cacb.pReqState = &req;
        cacb.tbufPool = pool;
        cacb.tbufSize = 4096;
        acb.memPool = pool;
        acb.loadMode = 'I';
        options.fileType = '1';
        table.numFormatters = 1;
        table.numBMs = 1;
        sqloinca(&ca);
        if (sqluAllocQAndEduInfo(&cacb) || sqlulCreateQueues(&cacb) || sqluSetupAgentInfo(&cacb)) std::abort();
        table.pMREDU->queue->type = SQLU_EDU_MR;
    }
    ~Load() {
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlofpol(pool);
        (void)kvtEduReleaseThread();
    }
    // Back to a running load whose only EDU is the reader `reader`.
    void reset(uint32_t reader) {
        req.action = 0;
        acb.freeBufList = nullptr;
        table.numMR = 1;
        table.activeBMs = 0;
        table.activeMediaWriters = 0;
        table.pMREDU->eduId = reader;
        table.pMREDU->endedId = 0;
        table.pMREDU->queue->state = SQLU_QSTATE_USABLE;
        SQLU_MSG_AREA a;
        for (;;) {  // the end of data of the last round
            a.capacity = SQLU_MSG_AREA_SIZE;
            if (sqlorque2(&table.frmInQ[0].desc, &a, SQLU_MSG_READ_OPTION, 0) != 0) break;
        }
    }
    uint32_t id = 0;
    SQLO_MEM_POOL pool = nullptr;
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo table{};
    SQLU_LOAD_OPTIONS options{};
    SQLU_REQ_STATE req{};
    struct sqlca ca{};
};

// The two records the reader sends by turns, and its end.
struct Records {
    explicit Records(uint32_t sender) {
        sqlulMsgHeader(&buffer.head, sizeof buffer, sqluKind::SQLU_BUFADDR_MSG, sender);
        std::memset(&shortEnd, 0, sizeof shortEnd);
        sqlulMsgHeader(&shortEnd.head, sizeof shortEnd, sqluKind::SQLU_SEQUENCE_NO_MSG, sender);
        std::memset(&end, 0, sizeof end);
        sqlulMsgHeader(&end.head, sizeof end, sqluKind::SQLU_END_OF_LOAD_MSG, sender);
    }
    SQLU_TBUF_ADDR_MSG buffer{};
    SQLU_EDU_END_MSG shortEnd;
    SQLU_EDU_END_MSG end;
};

void send(SQLO_QUE_DESC* q, const void* m, uint32_t priority) {
    for (;;) {
        const int rc = sqlowque(q, m, priority);
        if (rc == 0) return;
        if (rc != SQLO_QUEUE_FULL && rc != SQLO_QUEUE_NO_BUFFER && rc != SQLO_QUEUE_BUSY) std::abort();
        std::this_thread::yield();
    }
}

// The reader's side: an EDU of its own that sends `kMessages` records (and,
// for the loop, its end); `id` is published before the first send and the
// sends wait for `go`.
template <class Before>
void reader(SQLO_QUE_DESC* agentQ, SQLU_TBUF* buffers, bool withEnd, Before before) {
    std::atomic<uint32_t> id{0};
    std::atomic<bool> go{false};
    std::thread t([&] {
        uint32_t self = 0;
        if (kvtEduAdoptThread("benchmr", &self) != 0) std::abort();
        id.store(self);
        while (!go.load()) std::this_thread::yield();
        Records r(self);
        for (int i = 0; i < kMessages; ++i) {
            if (i % 2 == 0) {
                r.buffer.buffer = &buffers[(i / 2) % kParked];
                send(agentQ, &r.buffer, SQLU_MSG_PRIORITY_BUFFER);
            } else {
                send(agentQ, &r.shortEnd, SQLU_MSG_PRIORITY_CONTROL);
            }
        }
        // The lowest priority: the end is read after every record before it.
        if (withEnd) send(agentQ, &r.end, 0);
        (void)kvtEduReleaseThread();
    });
    while (id.load() == 0) std::this_thread::yield();
    before(id.load());
    go.store(true);
    t.join();
}

void BM_AgentLoop(benchmark::State& state) {
    Load load;
    SQLO_QUE_DESC* agentQ = &load.table.pAgentEDU->queue->desc;
    static SQLU_TBUF buffers[kParked];
    auto system = [&] {
        std::thread agent;
        reader(agentQ, buffers, true, [&](uint32_t id) {
            load.reset(id);
            agent = std::thread([&] {
                // The loop runs on an EDU of the load, as the agent does.
                uint32_t self = 0;
                (void)kvtEduAdoptThread("benchloop", &self);
                if (sqlulPollMsg(&load.cacb, &load.req) != 0) std::abort();
                (void)kvtEduReleaseThread();
            });
        });
        agent.join();
    };
    auto baseline = [&] {
        std::thread agent;
        reader(agentQ, buffers, false, [&](uint32_t) {
            agent = std::thread([&] {
                uint32_t self = 0;
                (void)kvtEduAdoptThread("benchraw", &self);
                SQLU_MSG_AREA a;
                for (int i = 0; i < kMessages; ++i) {
                    a.capacity = SQLU_MSG_AREA_SIZE;
                    if (sqlorque2(agentQ, &a, 0x15, 3) != 0) std::abort();
                }
                (void)kvtEduReleaseThread();
            });
        });
        agent.join();
    };
    zqtest::warmUp(std::chrono::milliseconds(100), system, baseline);
    zqtest::slicedRounds(state, kMessages, kSlices, system, baseline, [] {});
}

BENCHMARK(BM_AgentLoop)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"The agent's message loop beside raw queue reads of the same records",
                                   {"BM_AgentLoop/iterations:10/real_time", "class_per_s"},
                                   {"BM_AgentLoop/iterations:10/real_time", "raw_per_s"},
                                   0.7}});
}
