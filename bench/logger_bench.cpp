// The logger's throughput: 20,000 log messages from 4 senders through the
// runtime's client to a hublogger process, counted from the first send until
// the last row is in the log table; beside the same rows inserted directly
// through the logger's prepared insert (one statement, re-bound and
// re-executed) in this process, with one commit per row, and again with
// one commit per 100 rows; and, like for like, beside the rows stored as
// the logger stores them, in batches of 100 through LogTable::insertRows
// (multi-row inserts) with one commit a batch. The two run in rounds
// that alternate which goes first, each round on a fresh control database,
// so that a change in the machine's load meets both alike. Prints rows per
// second of both and their ratio, overall and round by round. Every message must be stored exactly once: a round
// that stores fewer or more rows, or a row twice, ends the program. The
// purge limit lies above the messages sent, so that no row is purged
// (neither side purges). SQLite control file unless ZQ_TEST_DB says
// otherwise; there both sides' commits end without a flush of the file's
// write-ahead log, as the logger's do (LogTable::commitsWithoutFlush).
//
//   build/release/bench/bench_logger
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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
constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_logger: %s\n", why.c_str());
    std::abort();
}

ZQLogMessage benchMessage(int sender, int i) {
    ZQLogMessage m = zqtest::filledLogMessage(6);
    m.SetBVName("step " + std::to_string(sender) + "." + std::to_string(i));
    return m;
}

long long tableNumber(LoggerHarness& h, const std::string& expression) {
    return zqtest::queryNumber(h.connection, "SELECT " + ZQSTRING(expression) + " FROM " + h.db.prefix() + ".logmsgs");
}

// Every message once: as many rows as messages, each step name once.
void checkStoredOnce(LoggerHarness& h, const char* side) {
    const long long rows = tableNumber(h, "COUNT(*)");
    const long long steps = tableNumber(h, "COUNT(DISTINCT MsgBVName)");
    if (rows != kMessages || steps != kMessages)
        fail(std::string(side) + " stored " + std::to_string(rows) + " rows of " + std::to_string(steps) +
             " messages, not each of the " + std::to_string(kMessages) + " once");
}

void emptyLogTable(LoggerHarness& h) {
    if (h.connection.executeStmt("DELETE FROM " + h.db.prefix() + ".logmsgs", 1) != 0 || h.connection.commit() != 0)
        fail("cannot empty the table");
}

double loggerSeconds(LoggerHarness& h) {
    emptyLogTable(h);
    if (h.setNumber("LOGPURGELIMIT", 4 * kMessages) != 0 || h.startService() != 0) fail("the logger does not start");
    const auto start = Clock::now();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&h, s] {
            for (int i = 0; i < kMessages / kSenders; ++i) {
                ZQLogMessage m = benchMessage(s, i);
                if (h.send(m) != 0) fail("a send failed");
            }
        });
    for (std::thread& t : senders) t.join();
    std::fprintf(stderr, "sent after %.2f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    // The table is the only witness of the last row.
    while (tableNumber(h, "MAX(MsgRecNum)") < kMessages) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    int status = 0;
    h.stopService(status);
    checkStoredOnce(h, "the logger");
    return seconds;
}

// The rows in batches of commitEvery through insertRows, a commit a batch.
double batchedSeconds(LoggerHarness& h, int commitEvery) {
    emptyLogTable(h);
    ZQResolveMessage resolver{ZQSTRING()};
    LogKinds kinds(resolver);
    LogTable table(h.connection, h.db.prefix());
    table.next = 1;
    // Committed as the logger commits its rows, without a flush each.
    if (table.commitsWithoutFlush() != 0) fail("the commits' setting is refused");
    if (table.prepareInsert() != 0) fail("the insert does not prepare");
    if (table.beginWork() != 0) fail("no unit of work");
    std::vector<LogRow> rows(static_cast<size_t>(commitEvery));
    std::vector<const LogRow*> batch;
    const auto start = Clock::now();
    const auto flush = [&] {
        const char* point = nullptr;
        if (table.insertRows(batch, table.next, point) != 0) fail(std::string("insert failed at ") + (point ? point : "?"));
        if (table.commit() != 0) fail("commit failed");
        table.next += static_cast<std::uint32_t>(batch.size());
        batch.clear();
    };
    for (int i = 0; i < kMessages; ++i) {
        LogRow& row = rows[batch.size()];
        if (kinds.ExtractLogAttrs(benchMessage(i % kSenders, i / kSenders), row) != 0) fail("extract failed");
        batch.push_back(&row);
        if (static_cast<int>(batch.size()) == commitEvery) flush();
    }
    if (!batch.empty()) flush();
    if (table.endWork(true) != 0) fail("commit failed");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    checkStoredOnce(h, "the batched inserts");
    return seconds;
}

double directSeconds(LoggerHarness& h, int commitEvery, bool batched) {
    if (batched) return batchedSeconds(h, commitEvery);
    emptyLogTable(h);
    ZQResolveMessage resolver{ZQSTRING()};
    LogKinds kinds(resolver);
    LogTable table(h.connection, h.db.prefix());
    table.next = 1;
    // Committed as the logger commits its rows, without a flush each.
    if (table.commitsWithoutFlush() != 0) fail("the commits' setting is refused");
    if (table.prepareInsert() != 0) fail("the insert does not prepare");
    // The harness's connection commits on its own: its rows are committed
    // here, at the interval given.
    if (table.beginWork() != 0) fail("no unit of work");
    const auto start = Clock::now();
    for (int i = 0; i < kMessages; ++i) {
        if (kinds.ExtractLogAttrs(benchMessage(i % kSenders, i / kSenders), table.row) != 0) fail("extract failed");
        table.row.MsgRecnum = table.next;
        if (table.BindLogAttrs() != 0 || table.executeInsert() != 0) fail("insert failed");
        if ((i + 1) % commitEvery == 0 && table.commit() != 0) fail("commit failed");
        ++table.next;
    }
    if (table.endWork(true) != 0) fail("commit failed");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    checkStoredOnce(h, "the direct inserts");
    return seconds;
}

// Each round's rates and ratio with the machine's load, so that the spread
// between rounds shows beside the totals.
void reportRound(int round, double loggerSeconds, double directSeconds) {
    double load[1] = {0};
    if (getloadavg(load, 1) != 1) load[0] = -1;
    std::fprintf(stderr, "round %d: logger %.0f rows/s, direct %.0f rows/s, %.2f times; load average %.2f\n",
                 round + 1, kMessages / loggerSeconds, kMessages / directSeconds, directSeconds / loggerSeconds,
                 load[0]);
}

// Rounds alternate which side goes first; the argument is the direct
// side's rows per commit.
void BM_LoggerBesideDirectInserts(benchmark::State& state) {
    const int commitEvery = static_cast<int>(state.range(0));
    const bool batched = state.range(1) != 0;
    for (auto _ : state) {
        double logger = 0;
        double direct = 0;
        std::vector<double> shares;
        for (int round = 0; round < kRounds; ++round) {
            LoggerHarness h;
            if (!h.prepare()) fail("the control database cannot be made");
            double loggerRound = 0, directRound = 0;
            if (round % 2 == 0) {
                loggerRound = loggerSeconds(h);
                directRound = directSeconds(h, commitEvery, batched);
            } else {
                directRound = directSeconds(h, commitEvery, batched);
                loggerRound = loggerSeconds(h);
            }
            reportRound(round, loggerRound, directRound);
            logger += loggerRound;
            direct += directRound;
            shares.push_back(directRound / loggerRound);
        }
        state.counters["logger_rows_per_s"] = kRounds * kMessages / logger;
        state.counters["direct_rows_per_s"] = kRounds * kMessages / direct;
        zqtest::recordRatios(state, std::move(shares));
    }
}

BENCHMARK(BM_LoggerBesideDirectInserts)
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({100, 1})
    ->ArgNames({"commit_every", "batched"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const auto comparison = [](int commitEvery, bool batched, const char* commits) {
        const std::string run = "BM_LoggerBesideDirectInserts/commit_every:" + std::to_string(commitEvery) +
                                "/batched:" + (batched ? "1" : "0") + "/iterations:1/real_time";
        return zqtest::Comparison{"logger against direct prepared inserts with " + std::string(commits) +
                                      ", rows of " + std::to_string(kMessages) + " messages from " +
                                      std::to_string(kSenders) + " senders, " + std::to_string(kRounds) +
                                      " alternating rounds",
                                  {run, "logger_rows_per_s"},
                                  {run, "direct_rows_per_s"}};
    };
    return zqtest::runWithRatios(argc, argv,
                                 {comparison(1, false, "one commit per row"),
                                  comparison(100, false, "one commit per 100 rows"),
                                  comparison(100, true, "batches of 100 rows in multi-row inserts, as the logger stores them")});
}
