// The reading of a 256 MB backup image of three media: kvtimg verify (the
// program, as users run it) beside cat of the same files to the null
// device, and the utility library's buffer walk beside a memchr scan of
// the same bytes, in alternating rounds. The image is a golden image of
// the tests' builder, written once into a cache folder of the build and
// read from the page cache (a first read warms it).
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchratio.h"
#include "bufferwalk.h"
#include "imagefixture.h"
#include "targetpaths.h"

extern char** environ;

namespace {

constexpr uint32_t kPages = 65536;  // 256 MB of table data
constexpr uint32_t kTransfer = 32768;

struct Mapped {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The cached image's files, built when missing.
const std::vector<std::string>& imageFiles() {
    static const std::vector<std::string> files = [] {
        const std::string folder = std::string(IMAGEWALK_CACHE);
        std::filesystem::create_directories(folder);
        std::vector<std::string> paths;
        for (int m = 1; m <= 3; ++m) paths.push_back(folder + "/image.00" + std::to_string(m));
        bool present = true;
        for (const std::string& p : paths) present = present && std::filesystem::exists(p);
        if (!present) {
            imagefixture::ImageShape shape;
            shape.tableDataPages = kPages;
            imagefixture::writeMedia(folder + "/image", imagefixture::databaseImage(shape));
        }
        return paths;
    }();
    return files;
}

const std::vector<Mapped>& mapped() {
    static const std::vector<Mapped> media = [] {
        std::vector<Mapped> out;
        for (const std::string& p : imageFiles()) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            void* at = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            ::close(fd);
            if (at == MAP_FAILED) std::abort();
            out.push_back({static_cast<const uint8_t*>(at), size_t(st.st_size)});
        }
        return out;
    }();
    return media;
}

double bytesOfImage() {
    double total = 0;
    for (const Mapped& m : mapped()) total += double(m.size);
    return total;
}

// Runs a program with its output to the null device; the seconds it took.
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
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();  // the golden image verifies
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> withFiles(std::vector<std::string> args) {
    for (const std::string& f : imageFiles()) args.push_back(f);
    return args;
}

void BM_VerifyBesideCat(benchmark::State& state) {
    const double bytes = bytesOfImage();
    const std::vector<std::string> verify = withFiles({KVTIMG_PROGRAM, "verify"});
    const std::vector<std::string> cat = withFiles({"/bin/cat"});
    zqtest::alternateMeasuredRounds(
        state, bytes, [&] { return runProgram(verify); }, [&] { return runProgram(cat); }, [] {});
}

// The library's walk of every buffer of every medium.
size_t walkImage() {
    size_t pieces = 0;
    for (const Mapped& m : mapped()) {
        SQLU_MEDIA_HEADER header;
        if (sqluReadMediaHeader(m.data, m.size, header) != 0) std::abort();
        for (size_t at = KVT_IMG_MEDIA_BLOCK; at < m.size; at += kTransfer) {
            const uint32_t used = uint32_t(std::min<size_t>(kTransfer, m.size - at));
            sqluBufferWalk walk;
            sqluWalkStart(walk, m.data + at, used, kTransfer, kTransfer, KVT_IMG_ENGINE_LEVEL);
            for (sqluWalkItem item; sqluWalkNext(walk, item) == 0 && item.kind == SQLU_WALK_PIECE;) ++pieces;
        }
    }
    return pieces;
}

// A scan of every byte: the count of one byte value.
size_t scanImage() {
    size_t hits = 0;
    for (const Mapped& m : mapped()) {
        const uint8_t* p = m.data;
        const uint8_t* end = m.data + m.size;
        while ((p = static_cast<const uint8_t*>(std::memchr(p, 0xA5, size_t(end - p)))) != nullptr) {
            ++hits;
            ++p;
        }
    }
    return hits;
}

template <class Work>
double timed(Work work) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WalkBesideMemchr(benchmark::State& state) {
    const double bytes = bytesOfImage();
    zqtest::alternateMeasuredRounds(
        state, bytes, [] { return timed(walkImage); }, [] { return timed(scanImage); }, [] {});
}

BENCHMARK(BM_VerifyBesideCat)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkBesideMemchr)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"kvtimg verify of a 256 MB image beside cat of its files",
          {"BM_VerifyBesideCat/iterations:10/real_time", "class_per_s"},
          {"BM_VerifyBesideCat/iterations:10/real_time", "raw_per_s"},
          0.8},
         {"The library's buffer walk of a 256 MB image beside a memchr scan",
          {"BM_WalkBesideMemchr/iterations:10/real_time", "class_per_s"},
          {"BM_WalkBesideMemchr/iterations:10/real_time", "raw_per_s"}}});
}
