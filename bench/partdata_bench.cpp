// The partitioned load's data and channel beside raw work of the same
// bytes, in alternating rounds:
// - 256 MiB of kvtgen DEL records (a 16 MiB run sent 16 times) copied into
//   formatted blocks (FormattedDataBuffer::copyIn, S = 32768) by a writer
//   thread on a FIFO and read back with FormattedDataBuffer::read through
//   the pipe media, beside write()/read() of the same bytes through a FIFO
//   in 64 KiB pieces; nine rounds, so that the median stands on more than
//   one or two rounds a busy neighbour slowed;
// - sqlusFindRecordBoundary over the run in 32 KiB buffers beside a
//   memchr scan for the record delimiter over the same buffers;
// - a section round trip on the BDS channel (a request with one section,
//   a reply section) to a node of this process beside the transport's raw
//   request and reply of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "generator.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqloenv.h"
#include "sqluMediaSection.h"
#include "sqluPipe.h"
#include "sqluRecordFormat.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlzkrcb.h"
#include "textwriter.h"

namespace {

constexpr const char* kInstance = "BENCH";
constexpr uint32_t kSize = 32768;
constexpr int kRepeats = 16;
constexpr uint32_t kChunk = 64 * 1024;
constexpr uint32_t kBenchCode = 0x80000101u;
constexpr int kRoundTrips = 40;
constexpr uint32_t kSectionBytes = 512;

// A scratch instance (its run folder takes the FIFOs) and the DEL run.
struct Setting {
    Setting() {
        std::filesystem::create_directories(root.path() / kInstance / "run");
        std::filesystem::create_directories(root.path() / kInstance / "log");
        std::filesystem::permissions(root.path() / kInstance / "run", std::filesystem::perms::owner_all);
        setenv("KVT_INSTROOT", root.path().c_str(), 1);
        setenv("KVTINSTANCE", kInstance, 1);
        sqlo_force_refresh_env();
        kvtgen::TableModel table;
        std::string why;
        if (!kvtgen::readSchema("CREATE TABLE APP.PD (A INTEGER NOT NULL, B DECIMAL(15,2), C VARCHAR(40), D DATE)",
                                table, why))
            std::abort();
        kvtgen::GenOptions options;
        options.seed = 11;
        options.rows = 250000;
        kvtgen::DelOptions del;
        kvtgen::TextGenerated g;
        if (!kvtgen::generateDel(table, options, del, g, why)) std::abort();
        run = std::move(g.files[0]);
        for (size_t at = 0; at < run.size();) {
            const size_t end = run.find('\n', at);
            const size_t next = end == std::string::npos ? run.size() : end + 1;
            records.push_back({at, next - at});
            at = next;
        }
        (void)sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool);
    }
    zqtest::ScratchFolder root{"partdatabench"};
    std::string run;
    std::vector<std::pair<size_t, size_t>> records;
    SQLO_MEM_POOL pool = nullptr;
};

Setting& setting() {
    static Setting* s = new Setting;
    return *s;
}

class FifoWriter final : public sqluCMediaListIO {
public:
    explicit FifoWriter(SQLO_NPHANDLE h) : m_handle(h) {}
    int iOpenMedia(int32_t, uint32_t, int32_t) override { return 0; }
    int iCloseMedia(int32_t) override { return 0; }
    int iSendBuffer(const void* buffer, uint32_t length, uint32_t* written) override {
        int32_t answer = 0;
        return sqluPipeWriteAll(m_handle, buffer, length, written, &answer);
    }
    int iReceiveBuffer(void*, uint32_t, uint32_t* got, int32_t) override {
        *got = 0;
        return SQLU_MEDIA_END_OF_DATA;
    }
    int iSwitchMedia(int32_t, int32_t) override { return 0; }
    int iTerm() override { return 0; }
    int iCountMedia(uint32_t, uint32_t) override { return 1; }

private:
    SQLO_NPHANDLE m_handle;
};

// The records in blocks through a FIFO: the bytes the receiver got.
size_t blocksRound() {
    Setting& s = setting();
    const std::string name = "\\\\.\\pipe\\pdbench.000";
    sqluMediaSection sources;
    (void)sources.init(s.pool);
    (void)sources.initList('P', 1);
    std::strcpy(reinterpret_cast<char*>(sources.entry(0) + SQLU_MEDIA_NAME_OFFSET), name.c_str());
    SQLO_NPHANDLE handles[1] = {};
    sqluPipeSessions sessions{handles, 1};
    sqluCSerializablePipe reader;
    if (reader.setUp(&sources, &sessions, SQLU_OPEN_READ, 0, s.pool) ||
        reader.iOpenMedia(-1, SQLU_OPEN_CREATE_PIPE, -1))
        std::abort();
    std::thread writer([&] {
        SQLO_NPHANDLE h = nullptr;
        while (sqloOpenNamedPipe(name.c_str(), 1, &h) != 0) std::this_thread::yield();
        FifoWriter out(h);
        FormattedDataBuffer buffers;
        (void)buffers.alloc(1, kSize, s.pool);
        const auto* bytes = reinterpret_cast<const uint8_t*>(s.run.data());
        for (int k = 0; k < kRepeats; ++k)
            for (const auto& [at, n] : s.records)
                (void)buffers.copyIn(0, bytes + at, uint32_t(n), true, 0, nullptr, &out, &buffers);
        (void)buffers.flush(&out, SQLUS_FLUSH_FINAL);
        (void)buffers.cleanup();
        (void)sqloCloseNamedPipe(h);
    });
    (void)reader.iOpenMedia(-1, SQLU_OPEN_READ, -1);
    FormattedDataBuffer in;
    (void)in.alloc(1, kSize, s.pool);
    size_t total = 0;
    for (uint32_t n = 0; in.read(&reader, &n) == 0;) {
        sqlusDataBuffer* b = in.slot(0);
        total += b->length();
        b->start = b->end;
    }
    writer.join();
    (void)in.cleanup();
    (void)reader.iTerm();
    (void)sources.term();
    return total;
}

// The same bytes raw through a FIFO.
size_t rawFifoRound() {
    Setting& s = setting();
    const std::string path = s.root.file("raw.fifo");
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0) std::abort();
    std::thread writer([&] {
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        for (int k = 0; k < kRepeats; ++k)
            for (size_t at = 0; at < s.run.size();) {
                const size_t n = std::min<size_t>(kChunk, s.run.size() - at);
                const ssize_t w = write(fd, s.run.data() + at, n);
                if (w <= 0) break;
                at += size_t(w);
            }
        close(fd);
    });
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kChunk);
    size_t total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    close(fd);
    writer.join();
    unlink(path.c_str());
    return total;
}

void BM_FifoBlocks(benchmark::State& state) {
    const double bytes = double(setting().run.size()) * kRepeats;
    size_t got = 0;
    zqtest::alternateRounds(state, bytes, [&] { got = blocksRound(); }, [] { benchmark::DoNotOptimize(rawFifoRound()); });
    if (got != setting().run.size() * kRepeats) state.SkipWithError("the blocks lost bytes");
}

void BM_BoundaryFinder(benchmark::State& state) {
    const std::string& run = setting().run;
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.data());
    const auto finder = [&] {
        sqlusRecordBoundary s;
        s.chars.delimited = 1;
        uint64_t complete = 0;
        for (size_t at = 0; at < run.size(); at += kSize) {
            s.set(bytes + at, uint32_t(std::min<size_t>(kSize, run.size() - at)), 0);
            (void)sqlusFindRecordBoundary(&s);
            complete += s.complete;
        }
        benchmark::DoNotOptimize(complete);
    };
    const auto scan = [&] {
        uint64_t last = 0;
        for (size_t at = 0; at < run.size(); at += kSize) {
            const size_t n = std::min<size_t>(kSize, run.size() - at);
            for (const void* p = bytes + at; (p = memchr(p, '\n', bytes + at + n - static_cast<const uint8_t*>(p)));)
                p = static_cast<const uint8_t*>(p) + 1, ++last;
        }
        benchmark::DoNotOptimize(last);
    };
    zqtest::alternateRounds(state, double(run.size()), finder, scan);
}

// ------------------------------------------------------------ channel

// The section both sides move: one block of bytes.
struct Blob final : sqluCSection {
    uint8_t bytes[kSectionBytes] = {};
    int iAddPart1(sqluSectionEntryList* e) override { return addEntry(e, kSectionBytes, bytes); }
};

// A data array over `elements`.
struct Array {
    explicit Array(std::initializer_list<SQLKD_DATA_ELEMENT> e) : room(SQLKD_DATA_ARRAY_SIZE(e.size()) / 8 + 1) {
        a()->count = uint32_t(e.size());
        uint32_t i = 0;
        for (const auto& x : e) a()->element[i++] = x;
    }
    SQLKD_DATA_ARRAY* a() { return reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data()); }
    std::vector<uint64_t> room;
};

// Node 1's entry: the request's head, then the channel's sub-agent (type
// 1) or the raw exchange of the same bytes (type 2).
int benchEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* t = agent->partTransport;
    uint32_t type = 0;
    char loadId[SQLUS_LOAD_ID_SIZE];
    Array head({{4, &type}, {SQLUS_LOAD_ID_SIZE, loadId}});
    sqlkdRqstRplyFmt f{};
    f.transport = t;
    f.data = head.a();
    if (sqlkdReceiveData(&f) != 0) return 0;
    Blob blob;
    (void)blob.init(setting().pool);
    if (type == 1) {
        sqlusBDSChannel channel;
        (void)channel.init(setting().pool, agent, t);
        (void)channel.allocReply();
        sqlca ca{};
        (void)blob.transfer(&channel, SQLUS_MODE_RECEIVE_DATA);
        (void)channel.prepareReply(&ca);
        (void)blob.transfer(&channel, SQLUS_MODE_SEND_REPLY);
        (void)channel.completeSend(1);
        (void)channel.term();
    } else {
        Array in({{kSectionBytes, blob.bytes}});
        f.data = in.a();
        (void)sqlkdReceiveData(&f);
        uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {1};
        uint32_t state = 1;
        Array out({{4, &state}, {kSectionBytes, blob.bytes}});
        f.header = header;
        f.data = out.a();
        (void)sqlkdSendReply(&f);
    }
    (void)blob.term();
    return 0;
}

struct Nodes {
    Nodes() {
        uint32_t edu = 0;
        kvtEduAdoptThread("partdatabench", &edu);
        const std::string folder = setting().root.folder("db");
        ok = kvtCatalogCreateDatabase(folder.c_str(), "BENCH") == 0 &&
             kvtDatabaseOpen(folder.c_str(), "BENCH", nullptr, &db) == 0;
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
        static const auto open = [](void* context, const char*, sqle_dbcb** out) -> int {
            *out = static_cast<sqle_dbcb*>(context);
            return 0;
        };
        const KVT_PART_DATABASES databases{&db, open, nullptr, nullptr};
        ok = ok && kvtPartNodeStart(&krcb1, &databases, &node) == 0;
        app.handle = 1;
        std::strcpy(app.applicationId, "*LOCAL.PDBENCH");
        app.database = &db;
        agent.application = &app;
        agent.database = &db;
    }
    ~Nodes() {
        if (node) kvtPartNodeStop(node, 0);
        kvtDatabaseClose(&db);
        kvtEduReleaseThread();
    }
    sqle_dbcb db{};
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
    SQLZ_KRCB krcb0{}, krcb1{};
    void* node = nullptr;
    bool ok = false;
};

// One round trip: the section out with the request, the reply section back.
bool channelTrip(Nodes& nodes, Blob& out, Blob& back) {
    sqlusBDSChannel channel;
    if (channel.init(setting().pool, &nodes.agent, nullptr) ||
        channel.create(kBenchCode, 1, 1, 1, nullptr, nullptr) || out.transfer(&channel, SQLUS_MODE_SEND_DATA) ||
        channel.sendRequest())
        return false;
    sqluCSection* replies[SQLUS_MAX_NODES] = {&back};
    const bool ok = channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, nullptr, nullptr, nullptr) == 0;
    return channel.term() == 0 && ok;
}

// The same bytes as the transport's raw request and reply.
bool rawTrip(Nodes& nodes, Blob& out, Blob& back) {
    void* t = nullptr;
    if (sqlkdini(&t, &nodes.krcb0, &nodes.agent)) return false;
    std::vector<uint8_t> header(SQLKD_REQUEST_HEADER_SIZE);
    std::memcpy(header.data(), &kBenchCode, 4);
    std::memcpy(header.data() + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<uint8_t*>(&nodes.app) + 24,
                SQLKD_APPLICATION_ID_SIZE);
    uint32_t type = 2;
    char loadId[SQLUS_LOAD_ID_SIZE] = {};
    Array request({{4, &type}, {SQLUS_LOAD_ID_SIZE, loadId}, {kSectionBytes, out.bytes}});
    sqlkdRqstRplyFmt f{};
    f.targetKind = SQLKD_TARGET_NODE;
    f.targetNode = 1;
    f.targetCount = 1;
    f.transport = t;
    f.header = header.data();
    f.data = request.a();
    bool ok = sqlkdDispatchRequest(&f, &nodes.app) == 0;
    uint8_t reply[SQLKD_REPLY_HEADER_SIZE];
    uint32_t state = 0;
    Array answer({{4, &state}, {kSectionBytes, back.bytes}});
    f.header = reply;
    f.data = answer.a();
    ok = ok && sqlkdReceiveReply(&f) == 0 && state == 1;
    return sqlkdtrm(&t, 1) == 0 && ok;
}

void BM_ChannelRoundTrip(benchmark::State& state) {
    static Nodes& nodes = *new Nodes;  // once per process: its database stays
    if (!nodes.ok) {
        state.SkipWithError("the nodes cannot be started");
        return;
    }
    Blob out, back;
    (void)out.init(setting().pool);
    (void)back.init(setting().pool);
    std::memset(out.bytes, 'c', kSectionBytes);
    bool ok = true;
    zqtest::alternateRounds(
        state, kRoundTrips,
        [&] {
            for (int i = 0; i < kRoundTrips; ++i) ok = channelTrip(nodes, out, back) && ok;
        },
        [&] {
            for (int i = 0; i < kRoundTrips; ++i) ok = rawTrip(nodes, out, back) && ok;
        });
    if (!ok || back.bytes[0] != 'c') state.SkipWithError("a round trip failed");
    (void)out.term();
    (void)back.term();
}

BENCHMARK(BM_FifoBlocks)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_BoundaryFinder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"256 MiB of DEL records in formatted blocks through a FIFO beside raw write/read (goal: at least 0.8)",
          {"BM_FifoBlocks/iterations:9", "class_per_s"}, {"BM_FifoBlocks/iterations:9", "raw_per_s"}, 0.8},
         {"sqlusFindRecordBoundary beside a memchr scan of the same buffers (goal: at least 0.3)",
          {"BM_BoundaryFinder", "class_per_s"}, {"BM_BoundaryFinder", "raw_per_s"}, 0.3},
         {"section round trips on the BDS channel beside the raw request/reply (goal: at least 0.8)",
          {"BM_ChannelRoundTrip", "class_per_s"}, {"BM_ChannelRoundTrip", "raw_per_s"}, 0.8}});
}
