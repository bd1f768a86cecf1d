// Utility requests on database agents, beside the bare transport of the
// same work, in alternating rounds:
// - UTILITY round trips of a quick route-in (the test datautil answering 0)
//   on a node's channel (kvtinstd of a test instance: the frame read into a
//   request block, a pool agent made a database agent, the route-in through
//   the hook table, its commit, the answer) beside a raw SOCK_SEQPACKET
//   ping-pong of the same bytes with an echoing thread. Both sides wait for
//   a frame as the channel's peers do (kvtChannelReceiveSoon: a short look
//   without sleeping, then a sleep), and both run where the other runs: the
//   node's process and the echoing thread on one processor, the calling
//   thread on the next (zqtest::PinnedScope), so that neither side gains by
//   where the scheduler happens to place it;
// - run(fn) of the embedded harness (an agent made and ended on the node's
//   thread around the call) beside a mutex and condition-variable hand-off
//   of the same call to a waiting thread.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchpin.h"
#include "benchratio.h"
#include "channelecho.h"
#include "instancecontrol.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "targetpaths.h"

namespace {

constexpr int kRoundTrips = 200;
// The channel's rounds: kSlices turns of kSliceTrips round trips on each
// side (zqtest::slicedRounds). A busy neighbour on a pinned processor takes
// it for a few milliseconds at a time; a round of many slices well under a
// millisecond each, some tens of milliseconds in all, meets such stalls on
// both sides alike.
constexpr int kSlices = 40;
constexpr int kSliceTrips = 50;

// A load request asking the route-in for SQL code 0, with a text and an output.
std::vector<unsigned char> requestFrame() {
    int32_t code = 0;
    char text[] = "KVTOWNER.STAFF";
    unsigned char out[16] = {};
    sqlca ca{};
    std::vector<uint64_t> memory(16);
    auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(request, SQLE_REQUEST_LOAD, 4);
    request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    request->triplet[1] = {4, SQLE_KVTRA_U32_IN, &code};
    request->triplet[2] = {uint32_t(std::strlen(text)), SQLE_KVTRA_TEXT_IN, text};
    request->triplet[3] = {uint32_t(sizeof out), SQLE_KVTRA_OUTPUT | 1, out};
    std::vector<unsigned char> frame(KVT_CHANNEL_MAX_BODY);
    uint32_t length = 0;
    kvtRequestToFrame(request, frame.data(), uint32_t(frame.size()), &length);
    frame.resize(length);
    return frame;
}

std::vector<unsigned char> connectBody(const std::string& alias) {
    std::vector<unsigned char> body = {static_cast<unsigned char>(alias.size()), 0};
    body.insert(body.end(), alias.begin(), alias.end());
    body.insert(body.end(), {0, 0, 0, 0});
    return body;
}

// Where the threads run, as positions in the processors the program was
// started with: the serving ends (the node's process, the echoing thread)
// on one, the calling thread on the next.
constexpr int kServing = 0;
constexpr int kCalling = 1;

void BM_UtilityRoundTrips(benchmark::State& state) {
    // The node and the echoing thread start on the serving processor.
    std::optional<zqtest::PinnedScope> serving(std::in_place, kServing);
    zqtest::KvtTestInstall install(1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY});
    install.linkLibrary(PROBE_DATAUTIL, "libdatautil.so");
    const std::string folder = install.layout().databaseFolder(0, 1);
    std::filesystem::create_directories(folder);
    sqlca ca{};
    if (kvtCatalogCreateDatabase(folder.c_str(), "KVTOWNER") != 0 || install.catalogPageStore("BENCH", 1) != 0 ||
        (kvt::inst::startInstance(install.layout(), {}, ca), ca.sqlcode != 0)) {
        state.SkipWithError("the test instance does not start");
        return;
    }
    int client = -1;
    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
    uint32_t kind = 0, length = 0;
    const auto connectBodyBytes = connectBody("BENCH");
    if (kvtChannelConnect("KVTT", 0, &client) != 0 ||
        kvtChannelSend(client, KVT_CHANNEL_CONNECT, connectBodyBytes.data(), uint32_t(connectBodyBytes.size())) ||
        kvtChannelReceive(client, &kind, body.data(), body.size(), &length, 30000) != 0) {
        state.SkipWithError("no connection to the node");
        return;
    }
    const std::vector<unsigned char> frame = requestFrame();
    // The answer of the route-in: its sqlca and its 16-byte output.
    zqtest::ChannelEcho raw(KVT_SQLCA_SIZE + 16);
    serving.reset();
    const zqtest::PinnedScope calling(kCalling);

    const auto utilitySlice = [&] {
        for (int i = 0; i < kSliceTrips; ++i) {
            kvtChannelSend(client, KVT_CHANNEL_UTILITY, frame.data(), uint32_t(frame.size()));
            zqtest::ChannelEcho::receiveSoon(client, body);
        }
    };
    const auto rawSlice = [&] {
        for (int i = 0; i < kSliceTrips; ++i) raw.roundTrip(KVT_CHANNEL_UTILITY, frame);
    };
    zqtest::warmUp(std::chrono::milliseconds(200), utilitySlice, rawSlice);
    zqtest::slicedRounds(state, kSliceTrips, kSlices, utilitySlice, rawSlice, [] {});
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSlices * kSliceTrips);
    kvtChannelClose(client);
    kvt::inst::stopInstance(install.layout(), {.force = true}, ca);
}

// A call handed to a waiting thread and waited for, as the harness's node
// thread is given a job, without the agent around it.
class HandOff {
public:
    HandOff() : thread_([this] { serve(); }) {}
    ~HandOff() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void call(const std::function<void()>& fn) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &fn;
        done_ = false;
        cv_.notify_all();
        cv_.wait(lock, [this] { return done_; });
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [this] { return stop_ || job_; });
            if (!job_) return;
            const std::function<void()>* job = job_;
            job_ = nullptr;
            lock.unlock();
            (*job)();
            lock.lock();
            done_ = true;
            cv_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
    bool stop_ = false;
    std::thread thread_;
};

void BM_HarnessRun(benchmark::State& state) {
    zqtest::ScratchFolder scratch("kvtagentbench");
    zqtest::KvtEngineHarness harness(scratch.file("db"));
    if (harness.openCode() != 0) {
        state.SkipWithError("the harness's database does not open");
        return;
    }
    HandOff handOff;
    volatile int calls = 0;
    const std::function<void()> work = [&] { calls = calls + 1; };
    const auto harnessRound = [&] {
        for (int i = 0; i < kRoundTrips; ++i) harness.run([&](sqle_agent_privatecb*) { work(); });
    };
    const auto handOffRound = [&] {
        for (int i = 0; i < kRoundTrips; ++i) handOff.call(work);
    };
    zqtest::warmUp(std::chrono::milliseconds(200), harnessRound, handOffRound);
    zqtest::alternateRounds(state, kRoundTrips, harnessRound, handOffRound);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTrips);
}

BENCHMARK(BM_UtilityRoundTrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HarnessRun)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"UTILITY round trips of a quick route-in on the channel (goal: at least 0.7 of the raw rate)",
          {"BM_UtilityRoundTrips", "class_per_s"},
          {"BM_UtilityRoundTrips", "raw_per_s"},
          0.7},
         {"run(fn) of the embedded harness beside a condition-variable hand-off",
          {"BM_HarnessRun", "class_per_s"},
          {"BM_HarnessRun", "raw_per_s"}}});
}
