// A backup's compression loop: 256 MB of half random, half text pages (4 KB
// and 32 KB pages) through sqlubCompressPiece and the installation's
// library libkvtcompr.so at levels 1 and 3 (with "partial=1": the library
// fills each buffer's room with whole pages), in 1 MB work areas packed into
// 1 MB transfer buffers that a second thread hands back as a media
// controller would; beside direct ZSTD_compressCCtx calls over the same 1 MB
// pieces, and beside `zstd -1` / `zstd -3` of the same bytes as a file. The
// two sides alternate inside each round. The compression ratios (source
// bytes over stored bytes) and the share of processor time (direct calls'
// over the compressing thread's) are printed as counters; the direct calls
// run once into one target, once into as many as the loop has transfer
// buffers, which are written as cold as those, and once as the loop's own
// frames: each piece the loop stored, read back from its buffers, compressed
// again into the same place of the same buffer (what the loop costs beside
// the packing it does: one frame more at the end of every buffer).
#include <fcntl.h>
#include <time.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zstd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchratio.h"
#include "imageformat.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "targetpaths.h"

extern char** environ;

namespace {

constexpr uint64_t kTotal = 256ull << 20;
constexpr uint32_t kArea = 1u << 20;  // one work area and one transfer buffer
constexpr int kBuffers = 8;

// The bytes of a table space: every other page random, the rest rows of text.
const std::vector<uint8_t>& pages(uint32_t pageSize) {
    static std::vector<uint8_t> data[2];
    std::vector<uint8_t>& d = data[pageSize == 4096 ? 0 : 1];
    if (d.empty()) {
        d.resize(kTotal);
        std::mt19937_64 random(pageSize);
        const char row[] = "00042 SMITH      ENGINEERING   2026-12-29 ACTIVE  ";
        for (size_t p = 0; p < kTotal / pageSize; ++p) {
            uint8_t* page = d.data() + p * pageSize;
            if (p % 2) {
                for (size_t i = 0; i < pageSize; i += 8) {
                    const uint64_t v = random();
                    std::memcpy(page + i, &v, 8);
                }
            } else {
                for (size_t i = 0; i < pageSize; ++i) page[i] = uint8_t(row[(i + p) % (sizeof row - 1)]);
            }
        }
    }
    return d;
}

// One piece the loop stored: the source bytes it took, the transfer
// buffer and the place in it where its frame lies, and the room it had.
struct Frame {
    uint32_t consumed, buffer, at, room;
};

// One buffer manipulator of a compressed backup with its queues, buffers
// and the thread that plays the media controller.
class Manipulator {
public:
    explicit Manipulator(int level) : edus_(5) {
        if (sqluCreateQueueSet(edus_.data(), 1, 1, kvtEduCurrentId()) != 0) std::abort();
        agent_.eduList = edus_.data();
        agent_.requestCopy = &agent_.request;
        agent_.request.compress = 1;
        agent_.request.excludeLibrary = 1;
        agent_.request.bufferPages = kArea / 4096;
        std::snprintf(agent_.request.comprLibrary, sizeof agent_.request.comprLibrary, "%s", KVTCOMPR_LIBRARY);
        options_ = "level=" + std::to_string(level) + ";partial=1";
        agent_.request.comprOptions = options_.c_str();
        agent_.request.comprOptionsLength = uint32_t(options_.size());
        bm_.agent = &agent_;
        bm_.eduId = kvtEduCurrentId();
        bm_.eduEntry = &edus_[3];
        bm_.bufferSize = kArea;
        std::memcpy(bm_.agentQueue, edus_[0].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm_.emptyQueue, edus_[1].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm_.fullQueue, edus_[2].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm_.listenQueue, edus_[3].queue.name, SQLO_QUEUE_NAME_SIZE);
        sqluEduSignalsInit(&edus_[3].signals);
        if (sqlubBufManInit(&bm_, 0) != 0) std::abort();
        if (sqluOpenQueue(&empty_, edus_[1].queue.name, 1) || sqluOpenQueue(&full_, edus_[2].queue.name, 1) ||
            sqluOpenQueue(&agentRead_, edus_[0].queue.name, 0))
            std::abort();
        for (int i = 0; i < kBuffers; ++i) {
            storage_.emplace_back(new uint8_t[kArea]);
            buffers_[i].size = kArea;
            buffers_[i].data = storage_.back().get();
            give(&buffers_[i]);
        }
        media_ = std::thread([this] { drain(); });
    }
    ~Manipulator() {
        stop_ = true;
        pass(&marker_);
        media_.join();
        (void)sqlubBufManTerm(&bm_);
        for (SQLO_QUE_DESC* q : {&empty_, &full_, &agentRead_}) (void)sqluCloseQueue(q);
        sqluEduSignalsTerm(&edus_[3].signals);
        sqluDestroyQueueSet(edus_.data(), uint32_t(edus_.size()));
        if (agent_.compression.options) (void)sqlofmblkEx(agent_.compression.options);
    }
    // The whole source through the loop, one work area at a time (as a
    // reader fills it): the bytes stored.
    uint64_t run(const std::vector<uint8_t>& source, uint32_t pageSize) {
        stored_ = 0;
        frames_.clear();
        for (uint64_t at = 0; at < source.size(); at += kArea) {
            // The piece is compressed where it lies, as the direct calls do.
            if (sqlubCompressPiece(&bm_, source.data() + at, kArea, uint32_t(at / pageSize), pageSize, pageSize) != 0)
                std::abort();
        }
        if (sqlubPassBuffer(&bm_) != 0) std::abort();
        // The marker behind the last full buffer: once it is read, every
        // buffer before it was counted.
        marked_ = false;
        pass(&marker_);
        while (!marked_.load()) std::this_thread::yield();
        return stored_.load();
    }
    // The pieces of the last run, in their order (read once it has returned).
    const std::vector<Frame>& frames() const { return frames_; }
    uint8_t* bufferData(uint32_t i) { return buffers_[i].data; }

private:
    void give(SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, 0};
        m.buffer = b;
        if (sqluWriteBufAddr(&empty_, &m, nullptr) != 0) std::abort();
    }
    void pass(SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, 0};
        m.buffer = b;
        if (sqluWriteBufAddr(&full_, &m, nullptr) != 0) std::abort();
    }
    // The media controller's part: full buffers counted and handed back.
    void drain() {
        for (;;) {
            SQLU_BUF_ADDR_MSG m{};
            m.head.length = sizeof m;
            int32_t notBuffer = 0;
            if (sqluReadBufAddr(&full_, &m, 0, 60, &notBuffer, nullptr) != 0 || !m.buffer) std::abort();
            if (m.buffer == &marker_) {
                if (stop_) return;
                marked_ = true;
                continue;
            }
            stored_ += m.buffer->used;
            note(*m.buffer);
            m.buffer->used = 0;
            give(m.buffer);
        }
    }

    // The pieces of a full buffer, by their headers, up to the zeros that
    // fill it out.
    void note(const SQLU_XFER_BUFFER& b) {
        const uint32_t index = uint32_t(&b - buffers_);
        for (uint32_t at = 0; at + KVT_IMG_SLOT <= b.used;) {
            sqluboh o;
            if (sqluGetObjectHeader(b.data + at, b.used - at, KVT_IMG_ENGINE_LEVEL, o) != 0) return;
            const uint32_t data = at + KVT_IMG_SLOT;
            frames_.push_back({o.extraLength ? o.extraLength : o.pieceLength, index, data, b.size - data});
            at = data + o.pieceLength;
        }
    }

    std::vector<SQLU_EDU_ENTRY> edus_;
    SQLU_BAGT_CB agent_;
    SQLU_BUFMAN_CB bm_;
    std::string options_;
    SQLO_QUE_DESC empty_{}, full_{}, agentRead_{};
    std::vector<std::unique_ptr<uint8_t[]>> storage_;
    SQLU_XFER_BUFFER buffers_[kBuffers];
    std::thread media_;
    SQLU_XFER_BUFFER marker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> marked_{false};
    std::atomic<uint64_t> stored_{0};
    std::vector<Frame> frames_;  // the media thread's, read after the marker
};

// The baseline: the same 1 MB pieces through one zstd context, into the
// targets in turn (one target stays in the core's cache; as many as the
// loop's transfer buffers are written as cold as those).
uint64_t direct(ZSTD_CCtx* c, const std::vector<uint8_t>& source, int level,
                std::vector<std::vector<uint8_t>>& targets) {
    uint64_t stored = 0;
    size_t next = 0;
    for (uint64_t at = 0; at < source.size(); at += kArea) {
        std::vector<uint8_t>& target = targets[next++ % targets.size()];
        const size_t n = ZSTD_compressCCtx(c, target.data(), target.size(), source.data() + at, kArea, level);
        if (ZSTD_isError(n)) std::abort();
        stored += n;
    }
    return stored;
}

// The loop's pieces again, each one direct call into the place of its
// buffer where the loop put it, with the room the loop gave it.
uint64_t packed(ZSTD_CCtx* c, const std::vector<uint8_t>& source, int level, Manipulator& m) {
    uint64_t stored = 0, at = 0;
    for (const Frame& f : m.frames()) {
        const size_t n = ZSTD_compressCCtx(c, m.bufferData(f.buffer) + f.at, f.room, source.data() + at, f.consumed, level);
        if (ZSTD_isError(n)) std::abort();
        stored += n;
        at += f.consumed;
    }
    if (at != source.size()) std::abort();
    return stored;
}

// The calling thread's processor seconds spent in `work`.
template <class Work>
double threadCpu(Work work) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    work();
    return now() - start;
}

double runProgram(std::vector<std::string> args) {
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <int Level, uint32_t PageSize, int Targets = 1>
void BM_LoopBesideDirect(benchmark::State& state) {
    const std::vector<uint8_t>& source = pages(PageSize);
    Manipulator m(Level);
    ZSTD_CCtx* c = ZSTD_createCCtx();
    std::vector<std::vector<uint8_t>> target(Targets, std::vector<uint8_t>(ZSTD_compressBound(kArea)));
    uint64_t mine = 0, theirs = 0;
    double mineCpu = 0, theirsCpu = 0;
    zqtest::alternateRounds(
        state, double(kTotal), [&] { mineCpu += threadCpu([&] { mine = m.run(source, PageSize); }); },
        [&] { theirsCpu += threadCpu([&] { theirs = direct(c, source, Level, target); }); });
    // The compressing thread's processor time beside the direct calls':
    // what the loop costs apart from waiting for its media thread.
    state.counters["cpu_share"] = theirsCpu / mineCpu;
    state.counters["loop_ratio"] = double(kTotal) / double(mine);
    state.counters["direct_ratio"] = double(kTotal) / double(theirs);
    ZSTD_freeCCtx(c);
}

template <int Level, uint32_t PageSize>
void BM_LoopBesideItsFrames(benchmark::State& state) {
    const std::vector<uint8_t>& source = pages(PageSize);
    Manipulator m(Level);
    ZSTD_CCtx* c = ZSTD_createCCtx();
    uint64_t mine = m.run(source, PageSize), theirs = 0;  // the frames to copy
    zqtest::alternateRounds(
        state, double(kTotal), [&] { mine = m.run(source, PageSize); }, [&] { theirs = packed(c, source, Level, m); });
    state.counters["frames"] = double(m.frames().size());
    state.counters["loop_ratio"] = double(kTotal) / double(mine);
    state.counters["direct_ratio"] = double(kTotal) / double(theirs);
    ZSTD_freeCCtx(c);
}

template <int Level, uint32_t PageSize>
void BM_LoopBesideZstdFile(benchmark::State& state) {
    const std::vector<uint8_t>& source = pages(PageSize);
    const std::string file = std::string(BACKUPCOMPRESS_FOLDER) + "/pages" + std::to_string(PageSize);
    std::filesystem::create_directories(BACKUPCOMPRESS_FOLDER);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(source.data()), std::streamsize(kTotal));
    Manipulator m(Level);
    uint64_t mine = 0;
    (void)runProgram({"cat", file});  // into the page cache
    zqtest::alternateMeasuredRounds(
        state, double(kTotal),
        [&] {
            const auto start = std::chrono::steady_clock::now();
            mine = m.run(source, PageSize);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [&] { return runProgram({"zstd", "-q", "-" + std::to_string(Level), "-c", file}); }, [] {});
    state.counters["loop_ratio"] = double(kTotal) / double(mine);
    std::filesystem::remove(file);
}

BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 1, 4096)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 3, 4096)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 1, 32768)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 3, 32768)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 1, 4096, kBuffers)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideDirect, 1, 32768, kBuffers)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideItsFrames, 1, 4096)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideItsFrames, 1, 32768)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideZstdFile, 1, 4096)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_LoopBesideZstdFile, 3, 4096)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    sqltSetDiagLevel(SQLT_LEVEL_ERROR);
    auto direct = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}, 0.9};
    };
    // Beside direct calls that write as many cold targets as the loop has
    // transfer buffers: what the loop itself costs, without the cache a
    // single target keeps warm (no goal of its own).
    auto cold = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}};
    };
    auto file = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}};
    };
    return zqtest::runWithRatios(
        argc, argv,
        {direct("level 1, 4 KB pages: the loop beside direct ZSTD_compressCCtx",
                "BM_LoopBesideDirect<1, 4096>/iterations:5/real_time"),
         direct("level 3, 4 KB pages: the loop beside direct ZSTD_compressCCtx",
                "BM_LoopBesideDirect<3, 4096>/iterations:5/real_time"),
         direct("level 1, 32 KB pages: the loop beside direct ZSTD_compressCCtx",
                "BM_LoopBesideDirect<1, 32768>/iterations:5/real_time"),
         direct("level 3, 32 KB pages: the loop beside direct ZSTD_compressCCtx",
                "BM_LoopBesideDirect<3, 32768>/iterations:5/real_time"),
         cold("level 1, 4 KB pages: the loop beside direct calls into 8 rotating targets",
              "BM_LoopBesideDirect<1, 4096, kBuffers>/iterations:5/real_time"),
         cold("level 1, 32 KB pages: the loop beside direct calls into 8 rotating targets",
              "BM_LoopBesideDirect<1, 32768, kBuffers>/iterations:5/real_time"),
         cold("level 1, 4 KB pages: the loop beside direct calls making its own frames in its buffers",
              "BM_LoopBesideItsFrames<1, 4096>/iterations:5/real_time"),
         cold("level 1, 32 KB pages: the loop beside direct calls making its own frames in its buffers",
              "BM_LoopBesideItsFrames<1, 32768>/iterations:5/real_time"),
         file("level 1, 4 KB pages: the loop beside zstd -1 of the file",
              "BM_LoopBesideZstdFile<1, 4096>/iterations:3/real_time"),
         file("level 3, 4 KB pages: the loop beside zstd -3 of the file",
              "BM_LoopBesideZstdFile<3, 4096>/iterations:3/real_time")});
}
