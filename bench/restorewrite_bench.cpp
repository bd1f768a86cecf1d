// A restore's writes of a 256 MB image: the restore buffer manipulator's
// object routines (sqludGetNextObject, sqludWriteObject) writing the
// image's table objects into a fresh database folder, flushed and synced
// at the end, beside `tar x` of a tar of the same files followed by
// `sync`, in alternating rounds. The image comes from the tests' fixture
// builder; the tar is made once from what the first restore wrote.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "imagefixture.h"
#include "restorebuffer.h"
#include "sqlb.h"
#include "sqlubufman.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using imagefixture::Bytes;

constexpr uint32_t kTransfer = 4u << 20;
constexpr uint32_t kTables = 64;
constexpr uint32_t kTablePages = 1024;  // 4 MB each: 256 MB in all
constexpr double kBytes = double(kTables) * kTablePages * 4096;

zqtest::ScratchFolder& scratch() {
    static zqtest::ScratchFolder folder("restorewrite");
    return folder;
}

const std::vector<Bytes>& image() {
    static const std::vector<Bytes> buffers = [] {
        std::vector<imagefixture::Piece> pieces;
        Bytes data(size_t(kTablePages) * 4096);
        for (uint32_t t = 0; t < kTables; ++t) {
            for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(t * 31 + i * 7 + i / 4096);
            // Pieces of 1020 pages: each fills most of a 4 MB buffer.
            for (uint32_t at = 0; at < kTablePages; at += 1020) {
                const uint32_t n = std::min<uint32_t>(1020, kTablePages - at);
                pieces.push_back({.type = 0, .name = "T", .number = uint16_t(4 + t), .pool = 1, .size = kTablePages,
                                  .position = at, .data = Bytes(data.begin() + at * 4096, data.begin() + (at + n) * 4096)});
            }
        }
        return imagefixture::pieceBuffers(kTransfer, pieces);
    }();
    return buffers;
}

int run(std::vector<std::string> args, const char* cwd = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh database folder with one SMS table space (pool 1).
SQLB_GLOBALS* freshDatabase(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    SQLB_GLOBALS* g = nullptr;
    if (kvtStorageCreate(folder.c_str()) != 0 || kvtStorageOpen(folder.c_str(), &g) != 0) std::abort();
    SQLB_POOL_DEF def{};
    def.poolId = 1;
    std::strcpy(def.name, "USERSPACE1");
    def.kind = SQLB_POOL_SMS;
    def.pageSize = 4096;
    def.containerCount = 1;
    std::strcpy(def.containers[0].path, "cont");
    uint16_t id = 0;
    if (kvtStorageCreatePool(g, &def, &id) != 0 || id != 1) std::abort();
    return g;
}

// One restore of the image into a fresh folder: the seconds of the writes,
// the flush and the close (which syncs).
double restoreOnce(const std::string& folder) {
    SQLB_GLOBALS* g = freshDatabase(folder);
    auto bm = std::make_unique<SQLU_BUFMAN_CB>();
    SQLU_BAGT_CB agent;
    agent.rst.storage = g;
    bm->agent = &agent;
    char a[SQLO_QUEUE_NAME_SIZE], b[SQLO_QUEUE_NAME_SIZE], c[SQLO_QUEUE_NAME_SIZE];
    if (sqluCreateQueue(&bm->fullQ, a) || sqluCreateQueue(&bm->emptyQ, b) || sqluCreateQueue(&bm->listenQ, c)) std::abort();
    bm->rst.imageTransferSize = kTransfer;
    std::vector<SQLU_XFER_BUFFER> buffers(image().size());
    for (size_t i = 0; i < buffers.size(); ++i) {
        buffers[i].size = buffers[i].used = kTransfer;
        buffers[i].data = const_cast<uint8_t*>(image()[i].data());
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        record.buffer = &buffers[i];
        if (sqluWriteBufAddr(&bm->fullQ, &record, nullptr) != 0) std::abort();
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (sqludGetNextObject(bm.get()) != 0) std::abort();
        if (bm->rst.kind == SQLUD_KIND_TAIL) break;
        if (sqludWriteObject(bm.get()) != 0) std::abort();
        // The empty queue is drained as a media reader would take its buffers back.
        while (sqluQueueHasMsgs(&bm->emptyQ)) {
            SQLU_BUF_ADDR_MSG back{};
            back.head.length = sizeof back;
            int32_t notABuffer = 0;
            (void)sqluReadBufAddr(&bm->emptyQ, &back, 1, 0, &notABuffer, nullptr);
        }
    }
    if (sqlbFlushPool(g, 1, 0) != 0 || kvtStorageClose(g) != 0) std::abort();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)sqludReturnBuffer(bm.get());
    (void)sqluDestroyQueue(&bm->fullQ);
    (void)sqluDestroyQueue(&bm->emptyQ);
    (void)sqluDestroyQueue(&bm->listenQ);
    return seconds;
}

// The tar of the files one restore wrote, made once.
const std::string& tarFile() {
    static const std::string tar = [] {
        const std::string folder = scratch().path().string() + "/first";
        (void)restoreOnce(folder);
        const std::string file = scratch().path().string() + "/restored.tar";
        if (run({"tar", "cf", file, "."}, folder.c_str()) != 0) std::abort();
        fs::remove_all(folder);
        return file;
    }();
    return tar;
}

double untarOnce(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    if (run({"tar", "xf", tarFile()}, folder.c_str()) != 0 || run({"sync"}) != 0) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RestoreWriteBesideTar(benchmark::State& state) {
    (void)tarFile();
    const std::string mine = scratch().path().string() + "/restore", theirs = scratch().path().string() + "/untar";
    zqtest::alternateMeasuredRounds(
        state, kBytes, [&] { return restoreOnce(mine); }, [&] { return untarOnce(theirs); },
        [&] {
            fs::remove_all(mine);
            fs::remove_all(theirs);
        });
}

BENCHMARK(BM_RestoreWriteBesideTar)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"The restore's writes of a 256 MB image beside tar x and sync of the same files",
                                   {"BM_RestoreWriteBesideTar/iterations:6/real_time", "class_per_s"},
                                   {"BM_RestoreWriteBesideTar/iterations:6/real_time", "raw_per_s"},
                                   0.85}});
}
