// The logger's throughput: 20,000 log messages from 4 senders through the
// runtime's client to a hublogger process, counted from the first send until
// the last row is in the log table; beside the same rows inserted directly
// through the logger's prepared insert (one statement, re-bound and
// re-executed, one commit per row) in this process. Prints rows per second
// of both and the ratio of the two. SQLite control file unless ZQ_TEST_DB
// says otherwise.
//
//   build/release/bench/bench_logger
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LogTable.h"
#include "LoggerHarness.h"
#include "ZQResolveMessage.h"
#include "benchratio.h"
#include "filledmessages.h"
#include "logkinds.h"
#include "queries.h"

namespace {

constexpr int kSenders = 4;
constexpr int kMessages = 20000;

using Clock = std::chrono::steady_clock;

ZQLogMessage benchMessage(int sender, int i) {
    ZQLogMessage m = zqtest::filledLogMessage(6);
    m.SetBVName("step " + std::to_string(sender) + "." + std::to_string(i));
    return m;
}

long long highestNumber(LoggerHarness& h) {
    return zqtest::queryNumber(h.connection, "SELECT MAX(MsgRecNum) FROM " + h.db.prefix() + ".logmsgs");
}

double loggerRowsPerSecond(LoggerHarness& h) {
    if (h.startService() != 0) std::abort();
    const auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&h, s] {
            for (int i = 0; i < kMessages / kSenders; ++i) {
                ZQLogMessage m = benchMessage(s, i);
                if (h.send(m) != 0) std::abort();
            }
        });
    for (std::thread& t : senders) t.join();
    // The table is the only witness of the last row.
    while (highestNumber(h) < kMessages) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int status = 0;
    h.stopService(status);
    return kMessages / seconds;
}

double directRowsPerSecond(LoggerHarness& h) {
    if (h.connection.executeStmt("DELETE FROM " + h.db.prefix() + ".logmsgs", 1) != 0) std::abort();
    ZQResolveMessage resolver{ZQSTRING()};
    LogKinds kinds(resolver);
    LogTable table(h.connection, h.db.prefix());
    table.next = 1;
    if (table.prepareInsert() != 0) std::abort();
    const auto start = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
        if (kinds.ExtractLogAttrs(benchMessage(i % kSenders, i / kSenders), table.row) != 0)
            std::abort();
        table.row.MsgRecnum = table.next;
        if (table.BindLogAttrs() != 0 || table.executeInsert() != 0 || table.commit() != 0) std::abort();
        ++table.next;
    }
    return kMessages / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LoggerBesideDirectInserts(benchmark::State& state) {
    for (auto _ : state) {
        LoggerHarness h;
        if (!h.prepare()) std::abort();
        const double logger = loggerRowsPerSecond(h);
        const double direct = directRowsPerSecond(h);
        state.counters["logger_rows_per_s"] = logger;
        state.counters["direct_rows_per_s"] = direct;
    }
}

BENCHMARK(BM_LoggerBesideDirectInserts)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const std::string run = "BM_LoggerBesideDirectInserts/iterations:1/real_time";
    return zqtest::runWithRatios(argc, argv,
                                 {{"logger against direct prepared inserts, rows of " + std::to_string(kMessages) +
                                       " messages from " + std::to_string(kSenders) + " senders",
                                   {run, "logger_rows_per_s"},
                                   {run, "direct_rows_per_s"}}});
}
