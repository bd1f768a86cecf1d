// The command line's parser over a mixed corpus (HELP with and without a
// topic, SQL that goes on unparsed, a syntax error, the lone product word),
// each statement through the parse-only entry atld_clp_api as the parallel
// load calls it, beside lexing the same statements alone: the cost of the
// entry, the parser driver, the grammar walk and the report per statement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchratio.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr int kStatements = 2000;

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> statements = [] {
        const char* templates[] = {
            "help backup%d",
            "HELP \"create database %d\"",
            "select a, b, c from schema1.table_%d where c = 'it''s %d' and d > 10 order by a",
            "insert into \"My Table\" values (%d, 'x', 'caf\xC3\xA9')",
            "CREATE TABLE T%d (C INT, D VARCHAR(20))",
            "help backup restore %d",
            "KVT connect to sample%d",
            "SB update t set c = %d where d = 1",
        };
        std::vector<std::string> out;
        for (int i = 0; i < kStatements; ++i) {
            std::string t = templates[i % std::size(templates)];
            for (size_t at; (at = t.find("%d")) != std::string::npos;) t.replace(at, 2, std::to_string(i));
            out.push_back(t);
        }
        return out;
    }();
    return statements;
}

void BM_ParseThroughTheEntry(benchmark::State& state) {
    clpResetForTests();
    std::string program = "load";
    int failures = 0;
    for (auto _ : state) {
        for (const std::string& s : corpus()) {
            std::string word = s;
            char* argv[] = {program.data(), word.data()};
            void* parms = nullptr;
            int16_t temporary = 0;
            sqlca ca;
            failures += atld_clp_api(2, argv, &parms, &temporary, &ca) != 0;
            benchmark::DoNotOptimize(ca.sqlcode);
        }
    }
    if (failures) state.SkipWithError("the entry failed");
    state.SetItemsProcessed(state.iterations() * kStatements);
    clpResetForTests();
}

void BM_LexAlone(benchmark::State& state) {
    clpResetForTests();
    if (clp_init_char_classes() != 0) state.SkipWithError("no class table");
    size_t tokens = 0;
    for (auto _ : state) {
        for (const std::string& s : corpus()) {
            if (clp_lex_begin(s.c_str()) != 0) state.SkipWithError("no token buffer");
            while (clp_next_token(&clp_scanner) == 0 && clp_scanner.token_code != SQLAG_TOKEN_END) ++tokens;
            clp_lex_end();
        }
    }
    benchmark::DoNotOptimize(tokens);
    state.SetItemsProcessed(state.iterations() * kStatements);
    clpResetForTests();
}

BENCHMARK(BM_ParseThroughTheEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LexAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv, {{"parse through atld_clp_api against lexing alone, statements", {"BM_ParseThroughTheEntry"}, {"BM_LexAlone"}}});
}
