// The scheduler on an SQLite control file (ZQ_TEST_DB may choose another)
// holding 10,000 editions in status 1, with a queue of this program at the
// kernel's port:
//   dispatch  all 10,000 due at once: Start in automatic mode until the
//             last populate request has reached the queue, beside a plain
//             loop that sends the same 10,000 kernel messages, in
//             alternating rounds (aim: at least 0.8 of the baseline's rate);
//   latency   10,000 editions due over 20 seconds, from each due time to
//             the request's arrival, beside one thread that sleeps until
//             each due time and sends the same message (median, 99th
//             percentile and maximum of both; aim: the 99th percentile
//             within twice the baseline's);
//   load      Start's load of the 10,000 rows, as a rate;
//   schedule  10,000 Schedule calls in random order, as a rate.
//
//   build/release/bench/bench_scheduler
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "KernelPort.h"
#include "QmdDatabase.h"
#include "ScratchFolder.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "benchlatency.h"
#include "benchratio.h"
#include "commandcodes.h"
#include "commoncontroltables.h"
#include "kerneltrace.h"

namespace {

constexpr int kEditions = 10000;
constexpr int kLatencySpreadSeconds = 20;

using SystemClock = std::chrono::system_clock;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_scheduler: %s\n", why.c_str());
    std::abort();
}

void check(const ZQRC& rc, const char* what) {
    if (rc != 0) fail(std::string(what) + ": " + std::to_string(rc.GetCode()) + " " + rc.GetSystemMessage().toAscii());
}

// The control file, the kernel's queue and what arrives there, made once.
struct Setup {
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
    zqtest::ScratchFolder folder{"zqbenchsched"};
    std::unique_ptr<KernelPort> port;
    Setup() {
        setKernelTraceSettings(0, "", "HUBSERVER");
        check(qmdtest::createCommonControlTables(db), "control tables");
        port = std::make_unique<KernelPort>(folder, 0);
    }
};

Setup& setup() {
    static Setup* s = new Setup();  // lives to the end of the process
    return *s;
}

ZQScheduler& scheduler() { return ZQKernel::Instance()->GetScheduler(); }

// The local time of the stamp as both back ends read a time-stamp literal.
std::string localText(unsigned long stamp) {
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Replaces the edition rows with 10,000 in status 1, the n-th due at due(n).
template <class Due>
void writeRows(Due due) {
    qmdtest::QmdDatabase& db = setup().db;
    check(db.exec("DELETE FROM " + db.table("edition")), "delete");
    for (int n = 1; n <= kEditions; ++n) {
        const std::string stamp = localText(due(n));
        const std::string sql = "INSERT INTO " + db.table("edition").toAscii() +
                                " (businessview, editionnumber, status, schedulets, reschedule, retries, bvtype,"
                                " stepgrouptype) VALUES ('step " + std::to_string(n % 50) + "', " +
                                std::to_string(n) + ", 1, '" + stamp + "', 0, 0, 0, 0)";
        check(db.exec(sql), "insert");
    }
    check(db.connection().commit(), "commit");
}

// Takes the requests that reach the queue, in a thread of its own; calls
// arrived(edition) for each.
class Receiver {
public:
    template <class Arrived>
    explicit Receiver(Arrived arrived)
        : thread_([this, arrived] {
              while (running_)
                  if (const auto r = setup().port->next(100)) arrived(r->edition);
          }) {}
    ~Receiver() {
        running_ = false;
        thread_.join();
    }

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// The message that the scheduler sends for an edition, sent directly.
void sendDirectly(int edition) {
    const ZQAddress kernel = ZQKernel::Instance()->GetKernelAddress();
    ZQKernelMessage m;
    check(m.SetRouting(ZQCharUnicode, 0, 0, kernel.getHostName(), static_cast<std::uint32_t>(kernel.getPort()), 0),
          "routing");
    m.SetBVName("step " + std::to_string(edition % 50));
    m.SetBENumber(static_cast<std::uint32_t>(edition));
    m.SetCommand(POPULATE_BV);
    check(m.Send(), "send");
}

void waitFor(const std::atomic<int>& count, int target) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (count < target) {
        if (std::chrono::steady_clock::now() > until) fail("requests did not arrive: " + std::to_string(count.load()));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_Dispatch(benchmark::State& state) {
    writeRows([](int) { return TimeStamp().get_Stamp() - 60; });  // all overdue
    std::atomic<int> arrived{0};
    Receiver receiver([&](int) { ++arrived; });
    const auto scheduled = [&] {
        arrived = 0;
        check(scheduler().Start(1), "start");
        waitFor(arrived, kEditions);
        check(scheduler().Stop(), "stop");
    };
    const auto direct = [&] {
        arrived = 0;
        for (int n = 1; n <= kEditions; ++n) sendDirectly(n);
        waitFor(arrived, kEditions);
    };
    zqtest::alternateRounds(state, kEditions, scheduled, direct);
}
BENCHMARK(BM_Dispatch)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds from due time to arrival.
using zqtest::Latencies;

// Each edition's due instant, spread over the seconds ahead.
std::map<int, SystemClock::time_point> dueTimes(unsigned long first) {
    std::map<int, SystemClock::time_point> due;
    for (int n = 1; n <= kEditions; ++n)
        due[n] = SystemClock::from_time_t(static_cast<std::time_t>(first + n % kLatencySpreadSeconds));
    return due;
}

Latencies measure(const std::map<int, SystemClock::time_point>& due, const std::function<void()>& run) {
    Latencies l;
    std::mutex mutex;
    std::atomic<int> arrived{0};
    {
        Receiver receiver([&](int edition) {
            const double ms = std::chrono::duration<double, std::milli>(SystemClock::now() - due.at(edition)).count();
            std::lock_guard lock(mutex);
            l.millis.push_back(ms);
            ++arrived;
        });
        run();
        waitFor(arrived, kEditions);
    }
    return l;
}

void BM_Latency(benchmark::State& state) {
    for (auto _ : state) {
        const unsigned long first = TimeStamp().get_Stamp() + 3;
        const auto due = dueTimes(first);
        writeRows([&](int n) { return first + n % kLatencySpreadSeconds; });
        Latencies scheduled = measure(due, [] { check(scheduler().Start(1), "start"); });
        check(scheduler().Stop(), "stop");

        const unsigned long again = TimeStamp().get_Stamp() + 3;
        const auto dueAgain = dueTimes(again);
        std::vector<std::pair<SystemClock::time_point, int>> order;
        for (const auto& [n, t] : dueAgain) order.emplace_back(t, n);
        std::sort(order.begin(), order.end());
        Latencies direct = measure(dueAgain, [&] {
            for (const auto& [t, n] : order) {
                std::this_thread::sleep_until(t);
                sendDirectly(n);
            }
        });
        scheduled.print("scheduler");
        direct.print("baseline");
    }
}
BENCHMARK(BM_Latency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_Load(benchmark::State& state) {
    writeRows([](int n) { return TimeStamp().get_Stamp() + 86400 + n; });  // none due
    for (auto _ : state) {
        check(scheduler().Start(1), "start");
        state.PauseTiming();
        check(scheduler().Stop(), "stop");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEditions);
}
BENCHMARK(BM_Load)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScheduleRandom(benchmark::State& state) {
    std::vector<ZQBusinessEdition> editions(kEditions);
    std::mt19937 random(7);
    const unsigned long now = TimeStamp().get_Stamp();
    for (int n = 0; n < kEditions; ++n) {
        editions[n].setEditionNumber(n + 1);
        editions[n].setScheduleTS(TimeStamp(now + 86400 + random() % 1000000));
    }
    for (auto _ : state) {
        ZQScheduler list;  // no thread: the list alone
        for (const ZQBusinessEdition& e : editions) check(list.Schedule(e), "schedule");
    }
    state.SetItemsProcessed(state.iterations() * kEditions);
}
BENCHMARK(BM_ScheduleRandom)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    (void)setup();
    return zqtest::runWithRatios(argc, argv,
                                 {{"dispatch, all due at once", {"BM_Dispatch/iterations:3/real_time", "class_per_s"},
                                   {"BM_Dispatch/iterations:3/real_time", "raw_per_s"}}});
}
