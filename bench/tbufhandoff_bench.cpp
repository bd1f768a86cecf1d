// Transfer buffers handed between two EDUs: a producer takes an empty page
// buffer from the free-buffer queue and puts it to the buffer manipulators'
// queue, a consumer takes it there and gives it back, through sqlulGetBuff
// and sqlulPutBuff; beside a raw sqlowque/sqlorque2 ping-pong of the same
// buffer-address records on the same queues, in alternating rounds.
// Usage: bench_tbufhandoff [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "benchratio.h"
#include "kvtnumbers.h"
#include "sqlulpipe.h"

namespace {

constexpr int kHandoffs = 50000;

// One load's blocks with its queues and its buffers, for the benchmark's life.
struct Load {
    Load() {
        if (kvtEduAdoptThread("benchagent", &id) != 0) std::abort();
        if (sqlogmpol2(nullptr, 59, SQLO_POOL_NO_LIMIT, 0, 0, 0, &pool) != 0) std::abort();
        cacb.pLoadACB = &acb;
        cacb.queueTable = &table;
        cacb.pOptions = &options;
        cacb.pSqlca = &ca;
        cacb.tbufPool = pool;
        acb.memPool = pool;
        table.numFormatters = 1;
        table.numBMs = 1;
        options.dataBufferPages = 1;
        sqloinca(&ca);
        int32_t made = 0;
        if (sqluAllocQAndEduInfo(&cacb) || sqlulCreateQueues(&cacb) || sqluSetupAgentInfo(&cacb) ||
            sqlulInitTbufs(&cacb, &made, 34816))
            std::abort();
    }
    ~Load() {
        sqlulDeleteQueues(&cacb, nullptr);
        (void)sqlulFreeTbufs(&cacb);
        (void)sqlofpol(pool);
        (void)kvtEduReleaseThread();
    }
    uint32_t id = 0;
    SQLO_MEM_POOL pool = nullptr;
    sqlucacb cacb{};
    sqlulacb acb{};
    squeduinfo table{};
    SQLU_LOAD_OPTIONS options{};
    struct sqlca ca{};
};

// The producer on this thread, the consumer on an EDU-like thread of its own.
template <class Produce, class Consume>
void round(Produce produce, Consume consume) {
    std::thread consumer([&] {
        uint32_t id = 0;
        (void)kvtEduAdoptThread("benchbm", &id);
        for (int i = 0; i < kHandoffs; ++i) consume();
        (void)kvtEduReleaseThread();
    });
    for (int i = 0; i < kHandoffs; ++i) produce();
    consumer.join();
}

void BM_Handoff(benchmark::State& state) {
    Load load;
    sqlucacb* c = &load.cacb;
    SQLU_QUEUE_REC* freeQ = load.table.freeQ;
    SQLU_QUEUE_REC* bmQ = load.table.bmQ;
    struct sqlca ca;
    sqloinca(&ca);
    auto rawMove = [](SQLU_QUEUE_REC* from, SQLU_QUEUE_REC* to) {
        SQLU_MSG_AREA area;
        area.capacity = SQLU_MSG_AREA_SIZE;
        if (sqlorque2(&from->desc, &area, SQLU_MSG_READ_OPTION, -1) != 0) std::abort();
        if (sqlowque(&to->desc, &area, SQLU_MSG_PRIORITY_BUFFER) != 0) std::abort();
    };
    zqtest::alternateRounds(
        state, kHandoffs,
        [&] {
            round(
                [&] {
                    SQLU_TBUF* b = nullptr;
                    if (sqlulGetBuff(c, &b, freeQ, &ca) != 0 || !b) std::abort();
                    b->usedSize = 4096;
                    if (sqlulPutBuff(c, b, bmQ, nullptr) != 0) std::abort();
                },
                [&] {
                    struct sqlca own;
                    sqloinca(&own);
                    SQLU_TBUF* b = nullptr;
                    if (sqlulGetBuff(c, &b, bmQ, &own) != 0 || !b) std::abort();
                    if (sqlulPutBuff(c, b, freeQ, nullptr) != 0) std::abort();
                });
        },
        [&] { round([&] { rawMove(freeQ, bmQ); }, [&] { rawMove(bmQ, freeQ); }); });
}

BENCHMARK(BM_Handoff)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"Transfer buffers between two EDUs, get and put beside raw queue calls",
                                   {"BM_Handoff/iterations:10/real_time", "class_per_s"},
                                   {"BM_Handoff/iterations:10/real_time", "raw_per_s"},
                                   0.8}});
}
