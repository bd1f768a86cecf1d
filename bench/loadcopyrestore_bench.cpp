// The restore of a 256 MB load copy during rollforward: sqludcpy re-applies
// the copy (media readers on its files, the restore buffer manipulator
// writing the pages into the table's object, the object flushed and
// synced at the end) with one and with three sessions, beside `cat` of the
// same copy files into the table's object file followed by `sync`, in
// alternating rounds. The copy comes from the tests' image fixture.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "benchspawn.h"
#include "loadcopyimage.h"
#include "loadcopyrun.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlp.h"

extern "C" int sqludcpy(uint16_t action, sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo, sqlca* ca);

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTransfer = 4u << 20;
constexpr uint32_t kPages = 65536;       // 256 MB
constexpr uint32_t kPiecePages = 1020;   // a piece fills most of a buffer
constexpr double kBytes = double(kPages) * 4096;

[[noreturn]] void fail(const char* what, int code = 0) {
    std::fprintf(stderr, "bench_loadcopyrestore: %s (%d)\n", what, code);
    std::abort();
}

struct Copy {
    zqtest::ScratchFolder scratch{"loadcopyrestore"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness;
    imagefixture::LoadedCopy loaded;
    std::vector<std::string> one, three;
    std::string objectFile;

    Copy() {
        harness = std::make_unique<zqtest::KvtEngineHarness>(scratch.folder("db"));
        if (harness->openCode() != 0) fail("database", harness->openCode());
        if (!loaded.setUp(harness->database().globals, kPages)) fail("table space");
        const imagefixture::HeaderShape h = imagefixture::LoadedCopy::header(kTransfer);
        one = loaded.write(scratch.folder("one") + "/copy", 1, h, kPiecePages);
        three = loaded.write(scratch.folder("three") + "/copy", 3, h, kPiecePages);
        loaded.pages.clear();
        loaded.pages.shrink_to_fit();
    }
    // One restore of the copy: the seconds of the call (its flush syncs).
    double restore(const std::vector<std::string>& paths) {
        std::vector<uint8_t> lccb = loaded.lccb(paths, kTransfer);
        SQLP_LRSCB state{};
        state.lccb = lccb.data();
        state.lccbLength = uint32_t(lccb.size());
        state.defaultSessions = uint32_t(paths.size());
        state.buffers = 0;
        SQLD_RECOV_INFO recovery{};
        sqlca ca{};
        int rc = 0;
        const auto start = std::chrono::steady_clock::now();
        harness->run([&](sqle_agent_privatecb* agent) { rc = sqludcpy(31, agent, &state, &recovery, &ca); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (state.copyRun && state.copyRunFree) state.copyRunFree(state.copyRun);
        if (rc != 0) fail("sqludcpy", rc);
        if (objectFile.empty()) objectFile = largestFile(scratch.path().string() + "/db");
        return seconds;
    }
    static std::string largestFile(const std::string& root) {
        std::string best;
        uintmax_t size = 0;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.file_size() > size) size = e.file_size(), best = e.path().string();
        return best;
    }
    double cat(const std::vector<std::string>& paths) {
        std::string command = "cat";
        for (const std::string& p : paths) command += " '" + p + "'";
        command += " > '" + objectFile + "' && sync";
        const auto start = std::chrono::steady_clock::now();
        if (benchspawn::spawn({"/bin/sh", "-c", command}) != 0) fail("cat");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

Copy& copy() {
    static Copy c;
    return c;
}

void rounds(benchmark::State& state, const std::vector<std::string>& paths) {
    (void)copy().restore(paths);  // the object file exists for the baseline
    zqtest::alternateMeasuredRounds(
        state, kBytes, [&] { return copy().restore(paths); }, [&] { return copy().cat(paths); }, [] {});
}

void BM_OneSession(benchmark::State& state) { rounds(state, copy().one); }
void BM_ThreeSessions(benchmark::State& state) { rounds(state, copy().three); }

BENCHMARK(BM_OneSession)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreeSessions)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"A 256 MB load copy re-applied by sqludcpy, one session, beside cat of its file into the object and sync",
          {"BM_OneSession/iterations:6/real_time", "class_per_s"},
          {"BM_OneSession/iterations:6/real_time", "raw_per_s"},
          0.8},
         {"The same with three sessions beside cat of its three files",
          {"BM_ThreeSessions/iterations:6/real_time", "class_per_s"},
          {"BM_ThreeSessions/iterations:6/real_time", "raw_per_s"},
          0.8}});
}
