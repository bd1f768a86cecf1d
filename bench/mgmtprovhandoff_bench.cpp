// Request 8 round trips through the management provider's connection
// thread (DB_SendRequest: the connection mutex, the request and reply
// events, one SQLFetch on the thread) on an open statement of an SQLite
// data source, beside a raw condition-variable ping-pong between two
// threads doing no work, and beside direct SQLFetch calls on the same
// statement; in alternating rounds, with the ratios (goal: the hand-off at
// least 0.8 of the ping-pong's rate).
//
//   build/release/bench/bench_mgmtprov_handoff
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "benchratio.h"
#include "connection.h"
#include "mgmtprovhandoffcli.h"
#include "wintoken.h"

namespace {

constexpr int kCalls = 2000;
constexpr int32_t kReaderCode = 20;

// Two threads handing a turn back and forth, as the hand-off does, with
// no work on the other side.
class PingPong {
public:
    PingPong() : partner_([this] { serve(); }) {}
    ~PingPong() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            request_ = true;
        }
        ready_.notify_all();
        partner_.join();
    }
    void roundTrip() {
        std::unique_lock lock(mutex_);
        request_ = true;
        ready_.notify_all();
        ready_.wait(lock, [&] { return reply_; });
        reply_ = false;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return request_; });
            request_ = false;
            if (stop_) return;
            reply_ = true;
            ready_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    bool request_ = false, reply_ = false, stop_ = false;
    std::thread partner_;
};

struct Fixture {
    win::LogonToken client;
    kvt::wbem::ClientCall* call = nullptr;
    void* statement = nullptr;
    PingPong pingPong;

    Fixture() {
        client.uid = geteuid();
        client.gid = getegid();
        client.user = "bench";
        call = new kvt::wbem::ClientCall(client);
        CoImpersonateClient();
        wmiSetRequestWorker(kReaderCode, handoffbench::openRows);
        struct sqlca ca {};
        wmiErrorRecord err{};
        const std::string source = handoffbench::makeDataSource();
        if (DB_Connect(source.c_str(), nullptr, nullptr, &ca, &err) ||
            DB_SendRequest(kReaderCode, &statement, &ca, &err) != 0) {
            std::fprintf(stderr, "no connection or no statement: %s\n", err.text);
            std::abort();
        }
    }
};

Fixture& fixture() {
    static Fixture* f = new Fixture;  // to the end of the process
    return *f;
}

void fetchThroughThread(Fixture& f) {
    struct sqlca ca {};
    wmiErrorRecord err{};
    if (DB_SendRequest(8, f.statement, &ca, &err) != 0) std::abort();
}

void BM_HandOffAgainstPingPong(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] {
        for (int i = 0; i < kCalls; ++i) fetchThroughThread(f);
    };
    auto baseline = [&] {
        for (int i = 0; i < kCalls; ++i) f.pingPong.roundTrip();
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kCalls, system, baseline);
}

void BM_HandOffAgainstDirectFetch(benchmark::State& state) {
    Fixture& f = fixture();
    auto system = [&] {
        for (int i = 0; i < kCalls; ++i) fetchThroughThread(f);
    };
    auto baseline = [&] {
        for (int i = 0; i < kCalls; ++i)
            if (handoffbench::directFetch(f.statement) != 0) std::abort();
    };
    zqtest::warmUp(std::chrono::milliseconds(200), system, baseline);
    zqtest::alternateRounds(state, kCalls, system, baseline);
}

BENCHMARK(BM_HandOffAgainstPingPong)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_HandOffAgainstDirectFetch)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"request 8 through the connection thread against a condition-variable ping-pong, round trips",
          {"BM_HandOffAgainstPingPong/iterations:30/real_time", "class_per_s"},
          {"BM_HandOffAgainstPingPong/iterations:30/real_time", "raw_per_s"},
          0.8},
         {"request 8 through the connection thread against SQLFetch on the same statement, rows",
          {"BM_HandOffAgainstDirectFetch/iterations:30/real_time", "class_per_s"},
          {"BM_HandOffAgainstDirectFetch/iterations:30/real_time", "raw_per_s"},
          0}});
}
