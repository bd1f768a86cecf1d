// The dispatch of scheduled step runs end to end, on the edition jobs'
// end-to-end set-up (jobtest::EndToEndDatabase): an SQLite control file
// (ZQ_TEST_DB may choose another back end), hubserver and hublogger as real
// processes, the step LOAD moving 1,000 rows between scratch databases, our
// test agent started by the hub's pool for each run. ZQ_BENCH_EDITIONS
// editions of LOAD (100 unless set), due two seconds apart, are written in
// status 1 before the server starts in automatic mode, so that its
// scheduler loads them at its start. Each one's latency runs from its due
// time to the first request that our agent received for it (the connect
// to the target), as the agent's journal stamps it. The baseline, a second
// after each due time, between two of the server's runs, starts
// zqtestagent itself, waits for its start notice and sends it the same
// connect. Median, 99th percentile and maximum of both, and their ratios
// (goal: the server's median within 2 times the baseline's).
//
// Where a scheduled run's time goes before its first request (perf and
// syscall traces of hubserver on SQLite, a loaded machine): the scheduler
// wakes within a millisecond of the due time; the tree job's start record
// goes to hublogger, whose insert and synced commit then hold the control
// file's write lock while the job's own unit waits for it in SQLite's busy
// steps (1, 2, 5, 10 ms; the ODBC driver's own retries sleep 10 ms); about
// six commits of a run each sync the write-ahead log (1 to 7 ms each under
// load), two of them before the agent starts; the server then forks the
// agent. The password check of a user's proof is not on this path: the
// scheduler and the jobs prove themselves with the server's credential.
// On PostgreSQL the same stretch is round trips: the kernel's validation of
// the tree job, the tree job, the validation of the edition job and the
// edition job's building of its commands ran about 62 statements on the
// control connection, nearly all of them reads, a third of them the same
// step, table and links again. The dispatch now keeps its reads across
// those threads (DispatchReads); an owner's first link read brings its
// links of every relation, and the first read by id of a table brings the
// rows of the ids those links named; a request that follows a commit the
// database answered a moment before is not probed. The dispatch's first
// owner read (the step's) also brings the links of the objects it links to
// (its tables, maps, site and process) in one statement, so their link
// reads and a second read of databases by id go; the step's children and
// its table's fillers are told from those links when they show none (or
// the step alone), without their listings. About 23 statements remain to
// the run's status write, the edition row read again after its write
// among them. A read made while no transaction is open runs on its own,
// one round trip, and a unit's transaction begins at its first write: that
// first change goes with its values in its text, so the driver's BEGIN
// travels in the same message (before, BEGIN and the driver's savepoint
// were two round trips of their own); a later change of the unit stays
// prepared on the server, behind the driver's savepoint.
// Each statement costs about 0.2 ms of the dispatch, less than half of it
// the round trip: the rest is the client's work around it (the driver
// copies every field; malloc and free are a third of the client's
// instructions). Log records leave through the process's log sender, so no
// job waits for its connection to hublogger. The agent is started without
// a copy of the server's page tables (about 1.7 ms of a fork before); its
// own start, from there to its first request, costs what the baseline's
// does.
//
//   build/release/bench/bench_dispatch          (about 3.5 minutes)
//   ZQ_BENCH_EDITIONS=10 build/release/bench/bench_dispatch
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "ZQBusinessEdition.h"
#include "benchfixture.h"
#include "benchlatency.h"
#include "benchpath.h"
#include "commandcodes.h"
#include "editionjobtesting.h"

namespace {

using E = ZQBusinessEdition;
using zqtest::WallClock;

constexpr long kDefaultEditions = 100;
constexpr long kSpacingSeconds = 2;
// From the writing of the rows to the first due time: the server's start.
constexpr long kLeadSeconds = 15;
// The baseline's connects name editions from here on, apart from the server's.
constexpr long long kBaselineEditions = 1000000;
constexpr double kAim = 2;  // the server's median within 2 times the baseline's

long editionCount() {
    const char* text = std::getenv("ZQ_BENCH_EDITIONS");
    const long n = text ? std::strtol(text, nullptr, 10) : kDefaultEditions;
    return n > 0 ? n : kDefaultEditions;
}

class Dispatch : public zqtest::DrivenFixture<jobtest::EndToEndDatabase> {
public:
    Dispatch() : DrivenFixture("bench_dispatch") {}

    // LOAD in production keeping two editions, with only the editions
    // written here, their due times as the scheduler will read them; then
    // the server.
    void up(long editions) {
        DrivenFixture::up();
        shapeStep(2, 2);
        exec("DELETE FROM " + ServerDatabase::table("edition") + " WHERE businessview = 'LOAD'");
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name = 'LOAD'");
        const long first = static_cast<long>(TimeStamp().get_Stamp()) + kLeadSeconds;
        for (long k = 0; k < editions; ++k)
            (void)newEdition(E::kScheduled, first + k * kSpacingSeconds - static_cast<long>(TimeStamp().get_Stamp()));
        check("the editions could not be written");
        ZQLIST<ZQBusinessEdition> scheduled;
        if (ZQBusinessEdition::GetScheduledEditions(scheduled) != 0) fail("the scheduled editions could not be read");
        for (const ZQBusinessEdition& e : scheduled)
            due[e.getEditionNumber()] = WallClock::from_time_t(static_cast<std::time_t>(e.getScheduleTS().get_Stamp()));
        if (due.size() != static_cast<std::size_t>(editions)) fail("the scheduled editions are not all there");
        startServer("AUTOMATIC");
        check("the server did not start: " + dump());
        if (WallClock::now() >= due.begin()->second) fail("the server started after the first due time");
    }

    // At a second after each due time: our agent started, its notice
    // awaited, a connect sent; the latency to the connect's receipt, after
    // all of them.
    zqtest::Latencies baseline() {
        std::map<long long, WallClock::time_point> sent;
        long long n = kBaselineEditions;
        for (const auto& [edition, at] : due) {
            const WallClock::time_point when = at + std::chrono::seconds(1);
            std::this_thread::sleep_until(when);
            sent[++n] = when;
            std::unique_ptr<ZQabsProcess> agent;
            if (!server->startAgent(agent)) fail("the baseline's agent: " + server->lastError());
            const ZQAgentMessage reply = server->exchange(connect(n));
            if (reply.GetRC() != 0) fail("the baseline's connect answered " + std::to_string(reply.GetRC().GetCode()));
            shutDown(*agent);
        }
        return latencies(sent);
    }

    // The latency of each scheduled edition, once each has had its first
    // request (the connect to its target).
    zqtest::Latencies scheduled() {
        await([&] {
            const auto first = zqtest::firstRequests(*server);
            for (const auto& [edition, at] : due)
                if (!first.count({"LOAD", edition})) return false;
            return true;
        }, "a request for every edition", std::chrono::seconds(120), [&] { return editionTable(); });
        await([&] {
            return fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                         " WHERE businessview = 'LOAD' AND status <> 4") == 0;
        }, "every run's end in status 4", std::chrono::seconds(120));
        return latencies(due);
    }

private:
    // On a failure: every edition without a request yet, with its status
    // and its due time's distance from now, and the statuses' counts.
    std::string editionTable() {
        const auto first = zqtest::firstRequests(*server);
        const auto now = WallClock::now();
        std::map<long long, int> byStatus;
        std::string t = "\nedition  status  due (s from now)  requested";
        for (const auto& [edition, at] : due) {
            const long long status = fresh("SELECT status FROM " + ServerDatabase::table("edition") +
                                           " WHERE businessview = 'LOAD' AND editionnumber = " + std::to_string(edition));
            ++byStatus[status];
            if (first.count({"LOAD", edition})) continue;
            t += "\n" + std::to_string(edition) + "  " + std::to_string(status) + "  " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(at - now).count()) + "  no";
        }
        t += "\neditions by status:";
        for (const auto& [status, count] : byStatus) t += " " + std::to_string(status) + ": " + std::to_string(count);
        return t + "\n" + dump();
    }

    ZQAgentMessage connect(long long edition) const {
        ZQAgentMessage m;
        m.SetSubCommand(AGENT_CONNECT_TO_TARGET);
        m.SetBVName(u"LOAD");
        m.SetBENumber(static_cast<std::uint32_t>(edition));
        m.TargetDBName = scratch.dataSource();
        m.TargetDBConnectString = "DSN=" + scratch.dataSource();
        m.TargetDBUserid = scratch.userId();
        m.TargetDBPassword = scratch.password();
        return m;
    }
    void shutDown(ZQabsProcess& agent) {
        ZQAgentMessage stop;
        stop.SetCommand(SHUTDOWN_AGENT);
        if (server->send(stop, 1) != 0) fail("the baseline's shutdown: " + server->lastError());
        ZQAgentMessage answer;
        if (!server->awaitAgentMessage(answer, server->queue)) fail("the baseline's shutdown was not answered");
        if (!agent.WaitForEnd(AgentServerSide::kWaitMs)) fail("the baseline's agent did not end");
    }
    // From each edition's instant to the first request for it.
    zqtest::Latencies latencies(const std::map<long long, WallClock::time_point>& from) const {
        const auto first = zqtest::firstRequests(*server);
        zqtest::Latencies l;
        for (const auto& [edition, at] : from) {
            const auto found = first.find({"LOAD", edition});
            if (found == first.end()) fail("no request for edition " + std::to_string(edition));
            if (found->second.code != AGENT_CONNECT_TO_TARGET)
                fail("edition " + std::to_string(edition) + " began with request " + std::to_string(found->second.code));
            l.millis.push_back(zqtest::millisBetween(at, found->second.at));
        }
        return l;
    }

public:
    std::map<long long, WallClock::time_point> due;  // by edition number
};

Dispatch* dispatch = nullptr;

void BM_ScheduledToFirstRequest(benchmark::State& state) {
    for (auto _ : state) {
        zqtest::Latencies direct = dispatch->baseline();
        zqtest::Latencies server = dispatch->scheduled();
        server.print("server");
        direct.print("baseline");
        zqtest::printMedianRatio("scheduled time to the agent's first request", server, direct, kAim);
        // The goal is on the medians of all the editions: their share
        // stands for all three.
        const double share = server.median() > 0 ? direct.median() / server.median() : 0;
        zqtest::printPath("a scheduled step to its agent's first request, beside starting the agent",
                          {share, share, share, server.millis.size()}, 1 / kAim);
    }
}
BENCHMARK(BM_ScheduledToFirstRequest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Dispatch d;
    d.up(editionCount());
    dispatch = &d;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dispatch = nullptr;
    d.down();
    return 0;
}
