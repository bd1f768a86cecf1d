// STATE round trips on an instance node's channel beside a raw
// SOCK_SEQPACKET ping-pong of the same sizes, in alternating rounds: the
// channel's frames, bounds checks and engine-clock waits against bare
// send and recv. The node's side answers on a thread of its own, as the
// node process does.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace {

constexpr int kRoundTrips = 1000;
constexpr const char* kInstance = "BENCH";

// The channel's node side: answers each STATE with {state, attachments}.
void channelAnswers(int connection) {
    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
    const unsigned char state[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    uint32_t kind = 0, length = 0;
    while (kvtChannelReceive(connection, &kind, body.data(), body.size(), &length, KVT_CHANNEL_WAIT_FOREVER) == 0)
        kvtChannelSend(connection, KVT_CHANNEL_STATE, state, sizeof state);
    kvtChannelClose(connection);
}

// The raw side: answers each 8-byte packet with 16 bytes (header and body).
void rawAnswers(int socket) {
    unsigned char packet[KVT_CHANNEL_HEADER_SIZE + 8] = {8, 0, 0, 0, KVT_CHANNEL_STATE};
    while (recv(socket, packet, sizeof packet, 0) > 0) send(socket, packet, sizeof packet, MSG_NOSIGNAL);
    close(socket);
}

void BM_StateRoundTrips(benchmark::State& state) {
    zqtest::ScratchFolder root("kvtchanbench");
    std::filesystem::create_directories(root.path() / kInstance);
    setenv("KVT_INSTROOT", root.path().c_str(), 1);
    setenv("KVTINSTANCE", kInstance, 1);
    sqlo_force_refresh_env();
    int listener = -1, client = -1, served = -1;
    if (kvtChannelListen(kInstance, 0, &listener) != 0 || kvtChannelConnect(kInstance, 0, &client) != 0 ||
        kvtChannelAccept(listener, KVT_CHANNEL_WAIT_FOREVER, &served, nullptr) != 0) {
        state.SkipWithError("the channel cannot be opened");
        return;
    }
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
    std::thread node(channelAnswers, served), raw(rawAnswers, pair[1]);

    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
    const auto channelRound = [&] {
        uint32_t kind = 0, length = 0;
        for (int i = 0; i < kRoundTrips; ++i) {
            kvtChannelSend(client, KVT_CHANNEL_STATE, nullptr, 0);
            kvtChannelReceive(client, &kind, body.data(), body.size(), &length, KVT_CHANNEL_WAIT_FOREVER);
        }
    };
    const auto rawRound = [&] {
        unsigned char packet[KVT_CHANNEL_HEADER_SIZE + 8] = {0, 0, 0, 0, KVT_CHANNEL_STATE};
        for (int i = 0; i < kRoundTrips; ++i) {
            send(pair[0], packet, KVT_CHANNEL_HEADER_SIZE, MSG_NOSIGNAL);
            recv(pair[0], packet, sizeof packet, 0);
        }
    };
    zqtest::alternateRounds(state, kRoundTrips, channelRound, rawRound);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoundTrips);

    kvtChannelClose(client);
    close(pair[0]);
    node.join();
    raw.join();
    kvtChannelUnlisten(kInstance, 0, listener);
}

BENCHMARK(BM_StateRoundTrips)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"STATE round trips on the channel beside raw sends and receives",
                                   {"BM_StateRoundTrips", "class_per_s"},
                                   {"BM_StateRoundTrips", "raw_per_s"}, 0.8}});
}
