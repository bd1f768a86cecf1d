// The transport between nodes and the partitioning hash beside raw work of
// the same bytes, in alternating rounds:
// - conversation round trips of 64 bytes between two nodes (requester on
//   node 0, an engine entry on an agent of node 1) beside a raw
//   SOCK_SEQPACKET ping-pong of the same frames with an echo thread;
// - a 64 MiB stream through sqlkdSendData and sqlkdReceiveData in 32 KiB
//   receives (a request of its own each round) beside a raw SOCK_SEQPACKET
//   stream of 64 KiB packets read into 32 KiB pieces;
// - sqlkbptn over a million two-column keys (INTEGER, VARCHAR) beside a
//   bare zlib crc32 loop over the same canonical bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kInstance = "BENCH";
// The same code goes into the first four bytes of the request header in Nodes::dispatch and into
// kvtPartRegisterRequest, which ties it to benchEntry; the two uses must stay equal.
constexpr uint32_t kBenchCode = 0x80000100u;
// The mode travels as the first data element of a request. benchEntry tests for kModeStream alone,
// so any other value is handled as a ping conversation.
constexpr uint32_t kModePing = 1, kModeStream = 2;
constexpr int kRoundTrips = 1000;
constexpr uint32_t kMessage = 64;
// Keep this a multiple of kSendChunk, kPiece and the raw stream's 65536-byte payload, since the
// loops count in whole steps: 256 sends, 2048 receives and 1024 raw packets for 64 MiB.
constexpr size_t kStreamBytes = size_t(64) << 20;
constexpr uint32_t kPiece = 32 * 1024;
constexpr uint32_t kSendChunk = 256 * 1024;
constexpr int kKeys = 1000000;

// Builds a variable-length SQLKD_DATA_ARRAY. The elements hold only lengths and addresses, so the
// buffers they point to must outlive the call that uses the array.
struct Array {
    // The room is counted in 8-byte words to keep the array aligned; the division rounds down, and
    // the extra word covers the remainder.
    explicit Array(std::initializer_list<SQLKD_DATA_ELEMENT> e) : room(SQLKD_DATA_ARRAY_SIZE(e.size()) / 8 + 1) {
        a()->count = uint32_t(e.size());
        uint32_t i = 0;
        for (const auto& x : e) a()->element[i++] = x;
    }
    SQLKD_DATA_ARRAY* a() { return reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data()); }
    std::vector<uint64_t> room;
};

// Received bytes land in the buffers named by the elements, and a nonzero result means failure.
// The flag chooses between a conversation message and the data of a request.
int receiveOn(void* t, std::initializer_list<SQLKD_DATA_ELEMENT> e, bool conversation) {
    Array a(e);
    sqlkdRqstRplyFmt f{};
    f.transport = t;
    f.data = a.a();
    return conversation ? sqlkdConvReceiveMessage(&f) : sqlkdReceiveData(&f);
}

int replyOn(void* t) {
    uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
    // Nodes::reply accepts this value alone as success, having set its own copy to 0 first.
    uint32_t state = 1;
    Array a({{4, &state}});
    sqlkdRqstRplyFmt f{};
    f.transport = t;
    f.header = header;
    f.data = a.a();
    return sqlkdSendReply(&f);
}

// Node 1's entry: a ping conversation (every message back as it came) or a
// stream received in 32 KiB pieces and answered once whole.
int benchEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* t = agent->partTransport;
    uint32_t mode = 0;
    uint64_t total = 0;
    // The lengths and order mirror what dispatch sends: 4 bytes of mode, then 8 bytes of total.
    if (receiveOn(t, {{4, &mode}, {8, &total}}, false)) return replyOn(t);
    if (mode == kModeStream) {
        std::vector<uint8_t> piece(kPiece);
        for (uint64_t got = 0; got < total; got += kPiece)
            if (receiveOn(t, {{kPiece, piece.data()}}, false)) break;
        // Answering only after the loop makes the requester's round last until the pieces have
        // been received, not merely sent.
        return replyOn(t);
    }
    // The requester waits for this reply before its first message, so it must go out before the
    // echo loop starts. The loop then runs until a receive or a send fails.
    if (replyOn(t)) return 0;
    uint8_t message[kMessage];
    while (receiveOn(t, {{kMessage, message}}, true) == 0) {
        Array a({{kMessage, message}});
        sqlkdRqstRplyFmt f{};
        f.transport = t;
        f.data = a.a();
        if (sqlkdConvSendMessage(&f)) break;
    }
    return 0;
}

// Two nodes of a scratch instance in this process: node 1 serves, node 0
// requests on an application of its own.
struct Nodes {
    Nodes() {
        std::filesystem::create_directories(root.path() / kInstance);
        // The environment is set before the refresh, and both come before the database and the
        // nodes are made, so that these start from the scratch instance.
        setenv("KVT_INSTROOT", root.path().c_str(), 1);
        setenv("KVTINSTANCE", kInstance, 1);
        sqlo_force_refresh_env();
        uint32_t edu = 0;
        kvtEduAdoptThread("kvtpartbench", &edu);
        const std::string folder = root.folder("db");
        // Each later step runs only while ok holds. After a failure, node and transport can still
        // be null, which is why the destructor tests them.
        ok = kvtCatalogCreateDatabase(folder.c_str(), "BENCH") == 0 &&
             kvtDatabaseOpen(folder.c_str(), "BENCH", nullptr, &db) == 0;
        // Both control blocks describe the same two nodes, 0 and 1, with -1 after the last entry;
        // only krcb1 is then set to be node 1.
        for (SQLZ_KRCB* k : {&krcb0, &krcb1}) {
            kvtKrcbInit(k);
            k->nodeCount = 2;
            k->maxNodeNumber = 1;
            k->nodeList[0] = 0;
            k->nodeList[1] = 1;
            k->nodeList[2] = -1;
        }
        kvtKrcbSetNode(&krcb1, 1);
        kvtPartRegisterRequest(kBenchCode, benchEntry);
        // The lambda captures nothing, so it can serve as a plain callback; the database arrives
        // through the context pointer. Both nodes therefore work on the one db opened above.
        static const auto open = [](void* context, const char*, sqle_dbcb** out) -> int {
            *out = static_cast<sqle_dbcb*>(context);
            return 0;
        };
        const KVT_PART_DATABASES databases{&db, open, nullptr};
        ok = ok && kvtPartNodeStart(&krcb1, &databases, &node) == 0;
        app.handle = 1;
        std::strcpy(app.applicationId, "*LOCAL.BENCH");
        app.database = &db;
        agent.application = &app;
        agent.database = &db;
        ok = ok && sqlkdini(&transport, &krcb0, &agent) == 0;
    }
    // Teardown runs from user to used: the requester's transport, then the serving node, then the
    // database they share, and last the thread's registration.
    ~Nodes() {
        if (transport) sqlkdtrm(&transport, 1);
        if (node) kvtPartNodeStop(node, 0);
        kvtDatabaseClose(&db);
        kvtEduReleaseThread();
    }
    // A request of `mode` to node 1, its data sent and completed.
    bool dispatch(uint32_t mode, uint64_t total, bool complete) {
        std::vector<uint8_t> header(SQLKD_REQUEST_HEADER_SIZE);
        std::memcpy(header.data(), &kBenchCode, 4);
        // The id is copied as raw bytes from a fixed offset in app, so a change to the layout of
        // sqle_appcb must be followed here.
        std::memcpy(header.data() + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<uint8_t*>(&app) + 24,
                    SQLKD_APPLICATION_ID_SIZE);
        Array a({{4, &mode}, {8, &total}});
        sqlkdRqstRplyFmt f{};
        // 0 closes the request's data with this call; 1 leaves it open, as the stream needs, until
        // sqlkd_snd_complete.
        f.completion = complete ? 0 : 1;
        f.targetKind = SQLKD_TARGET_NODE;
        f.targetNode = 1;
        f.transport = transport;
        f.header = header.data();
        f.data = a.a();
        return sqlkdDispatchRequest(&f, &app) == 0;
    }
    bool reply() {
        uint8_t header[SQLKD_REPLY_HEADER_SIZE];
        uint32_t state = 0;
        Array a({{4, &state}});
        sqlkdRqstRplyFmt f{};
        f.targetKind = SQLKD_TARGET_NODE;
        f.transport = transport;
        f.header = header;
        f.data = a.a();
        return sqlkdReceiveReply(&f) == 0 && state == 1;
    }
    // Declared first, the folder is destroyed last, after the members that work on files in it.
    zqtest::ScratchFolder root{"kvtpartbench"};
    sqle_dbcb db{};
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
    SQLZ_KRCB krcb0{}, krcb1{};
    void* node = nullptr;
    void* transport = nullptr;
    bool ok = false;
};

void BM_ConversationRoundTrips(benchmark::State& state) {
    Nodes nodes;
    // The conversation is opened once, outside the timing, and stays open for all rounds.
    if (!nodes.ok || !nodes.dispatch(kModePing, 0, true) || !nodes.reply()) {
        state.SkipWithError("the nodes cannot be started");
        return;
    }
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
    // The thread owns pair[1] and closes it. Its loop ends when recv returns 0, once the other end
    // is closed.
    std::thread echo([s = pair[1]] {
        uint8_t packet[8 + kMessage];
        ssize_t n;
        while ((n = recv(s, packet, sizeof packet, 0)) > 0) send(s, packet, size_t(n), MSG_NOSIGNAL);
        close(s);
    });
    uint8_t message[kMessage] = {};
    const auto transportRound = [&] {
        for (int i = 0; i < kRoundTrips; ++i) {
            Array a({{kMessage, message}});
            sqlkdRqstRplyFmt f{};
            f.targetNode = 1;
            f.transport = nodes.transport;
            // One array serves both directions, so the echoed message overwrites the one sent.
            f.data = a.a();
            sqlkdConvSendMessage(&f);
            sqlkdConvReceiveMessage(&f);
        }
    };
    // The same frames: the message and its end each way.
    const auto rawRound = [&] {
        // Eight bytes of header precede the 64 of payload: the length in the first four, low byte
        // first, then the frame's kind. With the 8-byte end frame, a round trip moves 80 bytes
        // each way in two packets.
        uint8_t packet[8 + kMessage] = {kMessage, 0, 0, 0, KVT_PART_CONV};
        uint8_t complete[8] = {0, 0, 0, 0, KVT_PART_COMPLETE};
        for (int i = 0; i < kRoundTrips; ++i) {
            send(pair[0], packet, sizeof packet, MSG_NOSIGNAL);
            send(pair[0], complete, sizeof complete, MSG_NOSIGNAL);
            recv(pair[0], packet, sizeof packet, 0);
            recv(pair[0], complete, sizeof complete, 0);
        }
    };
    zqtest::alternateRounds(state, kRoundTrips, transportRound, rawRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRoundTrips);
    // This must come before the join, because the echo thread would otherwise wait in recv
    // forever.
    close(pair[0]);
    echo.join();
}

void BM_DataStream(benchmark::State& state) {
    Nodes nodes;
    if (!nodes.ok) {
        state.SkipWithError("the nodes cannot be started");
        return;
    }
    std::vector<uint8_t> chunk(kSendChunk, 0x5A);
    const auto transportRound = [&] {
        nodes.dispatch(kModeStream, kStreamBytes, false);
        Array a({{kSendChunk, chunk.data()}});
        sqlkdRqstRplyFmt f{};
        f.completion = 1;
        f.transport = nodes.transport;
        f.data = a.a();
        for (size_t sent = 0; sent < kStreamBytes; sent += kSendChunk) sqlkdSendData(&f);
        // The end of the data is announced before the wait for the reply, as the request was
        // dispatched with its data left open.
        sqlkd_snd_complete(nodes.transport);
        nodes.reply();
    };
    const auto rawRound = [&] {
        int pair[2];
        socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
        std::thread receiver([s = pair[1]] {
            std::vector<uint8_t> packet(8 + 65536), piece(kPiece);
            size_t got = 0;
            while (got < kStreamBytes) {
                const ssize_t n = recv(s, packet.data(), packet.size(), 0);
                if (n <= 8) break;
                // Each 65536-byte payload is copied as two pieces of 32 KiB. Whole pieces are
                // copied, so a payload has to be a multiple of kPiece.
                for (ssize_t at = 8; at < n; at += kPiece) std::memcpy(piece.data(), packet.data() + at, kPiece);
                got += size_t(n - 8);
            }
            const uint8_t done = 1;
            send(s, &done, 1, MSG_NOSIGNAL);
            close(s);
        });
        std::vector<uint8_t> packet(8 + 65536, 0x5A);
        packet[0] = 0, packet[1] = 0, packet[2] = 1, packet[3] = 0;
        for (size_t sent = 0; sent < kStreamBytes; sent += 65536) send(pair[0], packet.data(), packet.size(), MSG_NOSIGNAL);
        uint8_t done = 0;
        // The single byte plays the part of the transport's reply: the round ends only when the
        // receiver has taken in the whole stream.
        recv(pair[0], &done, 1, 0);
        close(pair[0]);
        receiver.join();
    };
    zqtest::alternateRounds(state, double(kStreamBytes), transportRound, rawRound);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

void BM_KeyHash(benchmark::State& state) {
    // A million keys (INTEGER i, VARCHAR "KEY" and eight digits), as values
    // and as their canonical bytes.
    std::vector<int32_t> numbers(kKeys);
    // Twelve bytes a key: "KEY", eight digits and the terminating zero. The hash is given 11,
    // without the zero.
    std::vector<char> texts(size_t(kKeys) * 12);
    std::vector<sqlz_value> values(size_t(kKeys) * 2);
    std::vector<uint8_t> canonical(size_t(kKeys) * 15);
    for (int i = 0; i < kKeys; ++i) {
        numbers[size_t(i)] = i * 7919;
        char* t = &texts[size_t(i) * 12];
        std::snprintf(t, 12, "KEY%08d", i);
        // The values point into numbers and texts, so those vectors are sized beforehand and must
        // not grow afterwards.
        values[size_t(i) * 2] = {SQLV_TYPE_INTEGER, 4, 0, 0, &numbers[size_t(i)]};
        values[size_t(i) * 2 + 1] = {SQLV_TYPE_VARCHAR, 11, 0, 0, t};
        uint8_t* c = &canonical[size_t(i) * 15];
        const uint32_t v = uint32_t(numbers[size_t(i)]);
        // The integer is laid down high byte first, whatever the machine's order: key 1 has 7919,
        // or 0x1EEF, giving 00 00 1E EF, followed by the 11 characters KEY00000001.
        c[0] = uint8_t(v >> 24), c[1] = uint8_t(v >> 16), c[2] = uint8_t(v >> 8), c[3] = uint8_t(v);
        std::memcpy(c + 4, t, 11);
    }
    uint32_t sink = 0;
    const auto engineRound = [&] {
        uint8_t work[64];
        for (int i = 0; i < kKeys; ++i) {
            const SQLK_KEY_COLUMN columns[2] = {{&values[size_t(i) * 2], SQLV_TYPE_INTEGER, 4},
                                                {&values[size_t(i) * 2 + 1], SQLV_TYPE_VARCHAR, 12}};
            uint32_t bucket = 0;
            sqlkbptn(nullptr, 2, columns, work, 0, &bucket, nullptr);
            // Summing the results, and handing the sum to DoNotOptimize at the end, keeps the
            // compiler from dropping the work; the unsigned sum may wrap without harm.
            sink += bucket;
        }
    };
    const auto crcRound = [&] {
        // The mask keeps the low 12 bits, a number from 0 to 4095.
        for (int i = 0; i < kKeys; ++i) sink += uint32_t(crc32(0L, &canonical[size_t(i) * 15], 15)) & 0xFFF;
    };
    zqtest::alternateRounds(state, kKeys, engineRound, crcRound);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}

// No iteration count is fixed here, so the run names carry no suffix. The names in main must match
// exactly; adding Iterations or UseRealTime would change them.
BENCHMARK(BM_ConversationRoundTrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyHash)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"conversation round trips between two nodes (goal: at least 0.7 of the raw rate)",
          {"BM_ConversationRoundTrips", "class_per_s"}, {"BM_ConversationRoundTrips", "raw_per_s"}, 0.7},
         {"64 MiB through sqlkdSendData/sqlkdReceiveData in 32 KiB receives (goal: at least 0.8 of the raw stream)",
          {"BM_DataStream", "class_per_s"}, {"BM_DataStream", "raw_per_s"}, 0.8},
         {"sqlkbptn over two-column keys (goal: at least 0.5 of a bare crc32 loop)",
          {"BM_KeyHash", "class_per_s"}, {"BM_KeyHash", "raw_per_s"}, 0.5}});
}
