// The dispatch of a scheduled process end to end, on the edition jobs'
// end-to-end set-up (jobtest::EndToEndDatabase): an SQLite control file
// (ZQ_TEST_DB may choose another back end), hubserver and hublogger as real
// processes, our test agent started by the hub's pool for each step run.
// The process P1 holds 20 root steps in production, each filling a table
// of its own from a source table of three rows. Its process editions, in
// status 1, are written before the server starts in automatic mode, so
// that its scheduler loads them at its start; when one falls due, the
// scheduler's request runs the populate-process job, which requests each
// root step. The latency of each root step runs from the edition's due
// time to the first request that our agent received for the step's run,
// as the agent's journal stamps it. The baseline sends the same 20
// POPULATE_BV requests to the kernel's port itself at a due time of its
// own (the scheduler and the process job left out). The rounds alternate
// which side goes first; each round's time is the span from its due time
// to the last of its 20 first requests. Median, 99th percentile and
// maximum of both sides' latencies, and the ratio.
//
//   build/release/bench/bench_processdispatch          (about 2 minutes)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Process.h"
#include "ZQBusinessEdition.h"
#include "benchfixture.h"
#include "benchlatency.h"
#include "benchratio.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "editiontesting.h"

namespace {

using E = ZQBusinessEdition;
using zqtest::WallClock;

constexpr int kRootSteps = 20;
constexpr int kIterations = 3;  // each a round of either side
// Due times of the rounds are this far apart: each round ends well before.
constexpr long kGapSeconds = 15;
// From the writing of the rows to the first due time: the server's start.
constexpr long kLeadSeconds = 15;

class ProcessDispatch : public zqtest::DrivenFixture<jobtest::EndToEndDatabase> {
public:
    ProcessDispatch() : DrivenFixture("bench_processdispatch") {}

    // The process with its root steps and its editions, one for each of
    // the system's rounds; then the server.
    void up() {
        DrivenFixture::up();
        const std::string seedsTable = scratch.source("SEEDS");
        if (const std::string failed = scratch.run({"CREATE TABLE " + seedsTable + " (ID INTEGER, NAME VARCHAR(40))",
                                                    "INSERT INTO " + seedsTable +
                                                        " VALUES (1, 'one'), (2, 'two'), (3, 'three')"});
            !failed.empty())
            fail("the source table: " + failed);
        seeds = table(*sourceIR, seedsTable, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
        check("the source table's definition");
        std::string names;
        for (int n = 1; n <= kRootSteps; ++n) {
            const std::string name = (n < 10 ? "S0" : "S") + std::to_string(n);
            roots.push_back(name);
            members.push_back(chained(name.c_str(), seedsTable, idOf(*seeds), true));
            names += (names.empty() ? "'" : ", '") + name + "'";
        }
        stepNames = "(" + names + ")";
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name IN " +
             stepNames);
        Process p;
        if (p.retrieve(u"P1") != 0 || p.setScheduleActivated(1) != 0 || p.update() != 0)
            fail("the process could not be activated");
        // Round k of either side falls due at slot 2k or 2k + 1, the system
        // first in even rounds, as the alternation calls them.
        const long first = static_cast<long>(TimeStamp().get_Stamp()) + kLeadSeconds;
        for (int k = 0; k < kIterations; ++k) {
            const long systemSlot = 2 * k + k % 2, baselineSlot = 2 * k + 1 - k % 2;
            (void)servertest::storeEdition(nullptr,
                                           {.status = E::kScheduled,
                                            .scheduledIn = first + systemSlot * kGapSeconds -
                                                           static_cast<long>(TimeStamp().get_Stamp())},
                                           nullptr, &p);
            baselineDue.push_back(WallClock::from_time_t(first + baselineSlot * kGapSeconds));
        }
        if (db.connection().commit() != 0) fail("the process editions could not be committed");
        check("the process editions could not be written");
        ZQLIST<ZQBusinessEdition> scheduled;
        if (ZQBusinessEdition::GetScheduledEditions(scheduled) != 0) fail("the scheduled editions could not be read");
        for (const ZQBusinessEdition& e : scheduled)
            if (e.getBVType() == E::kProcessBVType)
                systemDue.push_back({e.getEditionNumber(),
                                     WallClock::from_time_t(static_cast<std::time_t>(e.getScheduleTS().get_Stamp()))});
        if (systemDue.size() != static_cast<std::size_t>(kIterations)) fail("the process editions are not all there");
        // Each root step's run holds a tree job's, an edition job's and an
        // agent's queue at once, beside the process job's and the clients'.
        queuePorts = 4 * kRootSteps + 20;
        startServer("AUTOMATIC");
        check("the server did not start: " + dump());
    }

    // The next process edition of the scheduler: the span to its last root
    // step's first request, in seconds.
    double scheduledRound() {
        const auto [edition, due] = systemDue.at(systemRounds++);
        return round(due, scheduledLatencies, [] {}, [&] {
            return fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                         " WHERE status = 4 AND editionnumber = " + std::to_string(edition)) == 1;
        });
    }
    // The same requests sent directly at the next due time of the baseline.
    double directRound() {
        return round(baselineDue.at(baselineRounds++), directLatencies, [&] {
            for (const std::string& step : roots)
                if (hub->client().send(POPULATE_BV, false, [&](ZQKernelMessage& m) {
                        m.SetBVName(ZQSTRING(step));
                        m.SetBENumber(0);
                    }) != 0)
                    fail("the baseline's request for " + step + " could not be sent");
        }, [] { return true; });
    }

    zqtest::Latencies scheduledLatencies, directLatencies;

private:
    // Waits for the due time and does what falls due then, takes each root
    // step's first request, then waits until the round has ended; the span
    // from the due time to the last first request.
    double round(WallClock::time_point due, zqtest::Latencies& into, const std::function<void()>& atDue,
                 const std::function<bool()>& ended) {
        if (WallClock::now() >= due) fail("a round began after its due time: the rounds need a longer gap");
        const std::size_t from = server->journal("received").size();
        std::this_thread::sleep_until(due);
        atDue();
        std::map<std::string, WallClock::time_point> first;
        await([&] {
            first.clear();
            for (const auto& [key, receipt] : zqtest::firstRequests(*server, from)) {
                const auto [at, added] = first.emplace(key.first, receipt.at);
                if (!added) at->second = std::min(at->second, receipt.at);
            }
            return std::all_of(roots.begin(), roots.end(), [&](const std::string& s) { return first.count(s); });
        }, "a request of every root step", std::chrono::seconds(120), [&] {
            return std::to_string(first.size()) + " of them came; " + dump();
        });
        double last = 0;
        for (const std::string& step : roots) {
            const double ms = zqtest::millisBetween(due, first[step]);
            into.millis.push_back(ms);
            last = std::max(last, ms);
        }
        await([&] {
            return ended() &&
                   fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE businessview IN " +
                         stepNames + " AND status <> 4") == 0 &&
                   agentPids().empty();
        }, "the round's end with every run in status 4", std::chrono::seconds(120), [&] { return dump(); });
        return last / 1000;
    }

    std::unique_ptr<DataResource> seeds;
    std::vector<std::unique_ptr<BusinessView>> members;
    std::vector<std::string> roots;
    std::string stepNames;  // "('S01', ...)"
    std::vector<std::pair<int, WallClock::time_point>> systemDue;  // process edition, due time
    std::vector<WallClock::time_point> baselineDue;
    std::size_t systemRounds = 0, baselineRounds = 0;
};

ProcessDispatch* dispatch = nullptr;

void BM_ProcessDispatch(benchmark::State& state) {
    zqtest::alternateMeasuredRounds(
        state, kRootSteps, [] { return dispatch->scheduledRound(); }, [] { return dispatch->directRound(); }, [] {});
    dispatch->scheduledLatencies.print("server");
    dispatch->directLatencies.print("baseline");
    zqtest::printMedianRatio("a process's due time to each root step's first request", dispatch->scheduledLatencies,
                             dispatch->directLatencies);
}
BENCHMARK(BM_ProcessDispatch)->Iterations(kIterations)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ProcessDispatch d;
    d.up();
    dispatch = &d;
    const int code = zqtest::runWithRatios(
        argc, argv,
        {{"a scheduled process's 20 root steps to their agents' first requests, beside the same POPULATE_BV "
          "requests sent directly (steps per second of the span to the last)",
          {"BM_ProcessDispatch/iterations:3/real_time", "class_per_s"},
          {"BM_ProcessDispatch/iterations:3/real_time", "raw_per_s"}}});
    dispatch = nullptr;
    d.down();
    return code;
}
