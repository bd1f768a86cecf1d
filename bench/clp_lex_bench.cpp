// The command line's lexer over a mixed corpus of commands and SQL, each
// statement as one parse reads it (token buffer from the layer, the token
// callback with its keyword lookup, to the end), beside a plain loop that
// splits the same texts at blanks with the same class table: the cost of the
// lexer's rules and the keyword lookup per statement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchratio.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr int kStatements = 20000;

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> statements = [] {
        const char* templates[] = {
            "CONNECT TO sample%d USER admin USING 'se''cret'",
            "list tables for all show detail",
            "EXPORT TO c:\\data\\t%d.del OF DEL MODIFIED BY coldel; MESSAGES msg%d.txt SELECT * FROM t%d",
            "select a, b, c from schema1.table_%d where c = 'it''s %d' and d > 10 order by a",
            "UPDATE DATABASE CONFIGURATION FOR sample USING LOGFILSIZ 1000 LOGPRIMARY %d",
            "backup database sample to /backup/%d with 2 buffers buffer 1024 without prompting",
            "insert into \"My Table\" values (%d, 'x', 'caf\xC3\xA9')",
            "GET SNAPSHOT FOR TABLESPACES ON sample",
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

void BM_Lexer(benchmark::State& state) {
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

void BM_SplitAtBlanks(benchmark::State& state) {
    clpResetForTests();
    if (clp_init_char_classes() != 0) state.SkipWithError("no class table");
    size_t words = 0;
    for (auto _ : state) {
        for (const std::string& s : corpus()) {
            bool inWord = false;
            for (const unsigned char c : s) {
                const bool blank = clp_char_classes[c].charClass == 16;
                words += !blank && !inWord;
                inWord = !blank;
            }
        }
    }
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations() * kStatements);
    clpResetForTests();
}

// The set-up that runs before every parse, for scale: the code page and the
// class table.
void BM_InitCharClasses(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(clp_init_char_classes());
    clpResetForTests();
}

BENCHMARK(BM_Lexer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitAtBlanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitCharClasses)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(argc, argv,
                                 {{"lexer against splitting at blanks, statements", {"BM_Lexer"}, {"BM_SplitAtBlanks"}}});
}
