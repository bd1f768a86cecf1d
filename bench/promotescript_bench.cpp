// The promotion's script line writer beside memcpy of the same bytes, in
// alternating rounds: 1 MB of 1500-character table statements (each cut
// once after a comma) and 1 MB of 2000-character texts without a split
// character, the worst case of one-character lines. Goal for the
// statements: at least 0.2 of memcpy's rate.
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "promotesteps.h"

namespace {

using namespace satpromote;

constexpr size_t kBytes = 1 << 20;

std::string statement() {
    std::string text = "CREATE TABLE \"ADM\".\"ORDERS\" (";
    for (int column = 0; text.size() < 1500; ++column) text += "\"C" + std::to_string(column) + "\" INTEGER NOT NULL,";
    return text.substr(0, 1499) + ")";
}

void BM_WriteScriptLine(benchmark::State& state) {
    const std::string text = state.range(0) == 0 ? statement() : std::string(2000, 'x');
    const size_t calls = kBytes / text.size();
    PromoteScript script;
    // Room for every piece and its line feed.
    if (!script.create(static_cast<uint32_t>(2 * calls * text.size() + 1))) std::abort();
    std::vector<char> copy(calls * (text.size() + 1) + 1);
    zqtest::alternateRounds(
        state, static_cast<double>(calls * text.size()),
        [&] {
            script.length = 0;
            script.data[0] = '\0';
            for (size_t i = 0; i < calls; ++i)
                if (writeScriptLine(text.c_str(), script) != 0) std::abort();
            benchmark::DoNotOptimize(script.data);
        },
        [&] {
            char* at = copy.data();
            for (size_t i = 0; i < calls; ++i) {
                memcpy(at, text.data(), text.size());
                at[text.size()] = '\n';
                at += text.size() + 1;
            }
            *at = '\0';
            benchmark::DoNotOptimize(copy.data());
        });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_WriteScriptLine", BM_WriteScriptLine)->Arg(0)->Arg(1)->UseRealTime();
    const std::vector<zqtest::Comparison> comparisons = {
        {"writeScriptLine against memcpy, 1500-character statements", {"BM_WriteScriptLine/0/real_time", "class_per_s"},
         {"BM_WriteScriptLine/0/real_time", "raw_per_s"}, 0.2},
        {"writeScriptLine against memcpy, one-character lines", {"BM_WriteScriptLine/1/real_time", "class_per_s"},
         {"BM_WriteScriptLine/1/real_time", "raw_per_s"}},
    };
    return zqtest::runWithRatios(argc, argv, comparisons);
}
