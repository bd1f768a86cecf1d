// The command line's statement loop over a 100,000-line script with a
// dispatcher that does nothing, beside std::getline over the same file: the
// cost of joining lines, the typed text, the history text and the history
// ring per line.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "benchratio.h"
#include "clpfront.h"

namespace {

constexpr int kLines = 100000;

// The script: statements of one to three lines, terminated by ';'.
const std::string& script() {
    static zqtest::ScratchFolder folder("clpreaderbench");
    static const std::string path = [] {
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += i % 3 == 2 ? "  where c" + std::to_string(i) + " = 'value';\n"
                               : "select a, b, c from table_" + std::to_string(i) + "\n";
        return folder.write("script.clp", text);
    }();
    return path;
}

int nullDispatcher() { return 0; }

// Option f writes a line end after each statement: to nowhere here.
void discard(const char*) {}

void BM_StatementLoop(benchmark::State& state) {
    clpResetForTests();
    clpSetDispatcherForTests(nullDispatcher);
    clp_set_putstr_callback(discard);
    clp_options.opt_t = 1;
    clp_options.opt_f = 1;
    std::strcpy(clp_options.opt_f_file, script().c_str());
    char program[] = "clp";
    char* argv[] = {program, nullptr};
    // The history of an interactive run: every statement is stored.
    if (clp_history_init() != 0) state.SkipWithError("no history");
    for (auto _ : state) {
        clp_stop_input = 0;
        if (clp_run_input(1, 1, argv) != 0) state.SkipWithError("the loop failed");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    clpResetForTests();
}

void BM_Getline(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(script());
        std::string line;
        size_t bytes = 0;
        while (std::getline(in, line)) bytes += line.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_StatementLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"statement loop against std::getline, lines", {"BM_StatementLoop"}, {"BM_Getline"}}});
}
