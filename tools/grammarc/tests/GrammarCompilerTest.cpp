// The grammar compiler: every refusal with its file and line on a broken
// grammar, the tables of a small grammar node by node, the keyword list's
// own refusals, and the program's exit status, messages and files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "grammarreader.h"
#include "grammartables.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using namespace grammarc;

const std::string kFixtures = GRAMMARC_FIXTURES;

std::string readFixture(const std::string& name) {
    std::ifstream in(kFixtures + "/" + name);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Compiles fixtures (the keyword list first) and gives the tables and the
// diagnostics.
struct Compiled {
    Sources sources;
    Diagnostics diagnostics{sources.files};
    Tables tables;
};

void compile(Compiled& c, const std::vector<std::string>& grammars) {
    const KeywordList keywords = readKeywords("words.def", readFixture("words.def"), c.diagnostics);
    for (const std::string& g : grammars) readGrammar(g, readFixture(g), c.sources, c.diagnostics);
    c.tables = compileGrammar(c.sources, keywords, c.diagnostics);
}

TEST(GrammarCompiler, EveryRefusalNamesItsLine) {
    Compiled c;
    compile(c, {"broken.gram"});
    const struct {
        const char* place;
        const char* says;
    } expected[] = {
        {"broken.gram:3: ", "action @a declared twice (first at broken.gram:2)"},
        {"broken.gram:4: ", "no rule named missing"},
        {"broken.gram:5: ", "CONNECT is not a keyword of words.def"},
        {"broken.gram:6: ", "action @c is not declared"},
        {"broken.gram:7: ", "never taken: LIST is taken by the one at broken.gram:4"},
        {"broken.gram:9: ", "rule statement defined twice (first at broken.gram:4)"},
        {"broken.gram:10: ", "rule loop can loop without consuming a token (loop -> loop)"},
        {"broken.gram:12: ", "this repetition can loop without consuming a token"},
        {"broken.gram:13: ", "never taken: the one at broken.gram:13 always matches first"},
        {"broken.gram:14: ", "expected ')', found ';'"},
    };
    const std::vector<std::string> got = c.diagnostics.messages();
    for (const auto& e : expected) {
        int matches = 0;
        for (const std::string& m : got) matches += m.rfind(e.place, 0) == 0 && m.find(e.says) != std::string::npos;
        EXPECT_EQ(matches, 1) << e.place << e.says;
    }
    EXPECT_EQ(got.size(), std::size(expected)) << ::testing::PrintToString(got);
    EXPECT_TRUE(c.tables.nodes.empty());
}

TEST(GrammarCompiler, ASmallGrammarGivesItsTablesNodeByNode) {
    Compiled c;
    compile(c, {"small.gram"});
    ASSERT_FALSE(c.diagnostics.failed()) << ::testing::PrintToString(c.diagnostics.messages());
    // Keywords: LIST 0, SHOW 1, DETAIL 2, TO 3, FOR 4, DROP 5, ',' 6.
    // kind, flag, value, 0, next, alternative
    const std::vector<Node> nodes = {
        // 0 top: LIST [SHOW DETAIL @a] {',' <word>} (TO | FOR @b) sub <end> | DROP @b
        {2, 1, 0, 0, 1, 6},     // LIST; the next alternative at 6
        {4, 1, 2, 0, 2, -1},    // the optional group, rule 2
        {4, 1, 3, 0, 2, 3},     // the repeated group, rule 3: next is itself, on at 3
        {4, 1, 4, 0, 4, -1},    // the group, rule 4
        {4, 1, 1, 0, 5, -1},    // sub
        {1, 1, 895, 0, -1, -1}, // <end>
        {2, 1, 5, 0, 7, -1},    // DROP
        {3, 1, 1, 0, -1, -1},   // @b
        // 1 sub: one optional group, so its alternatives have flag 0
        {1, 0, 896, 0, -1, 9},
        {1, 0, 897, 0, -1, -1},
        // 2 top.1: SHOW DETAIL @a, optional
        {2, 0, 1, 0, 11, -1},
        {2, 1, 2, 0, 12, -1},
        {3, 1, 0, 0, -1, -1},
        // 3 top.2: ',' <word>
        {2, 1, 6, 0, 14, -1},
        {1, 1, 893, 0, -1, -1},
        // 4 top.3: TO | FOR @b
        {2, 1, 3, 0, -1, 16},
        {2, 1, 4, 0, 17, -1},
        {3, 1, 1, 0, -1, -1},
    };
    ASSERT_EQ(c.tables.nodes.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(c.tables.nodes[i], nodes[i]) << "node " << i;
    EXPECT_EQ(c.tables.rules, (std::vector<int16_t>{0, 8, 10, 13, 15}));
    EXPECT_EQ(c.tables.ruleNames, (std::vector<std::string>{"top", "sub", "top.1", "top.2", "top.3"}));
    EXPECT_EQ(c.tables.namedRules, 2);
    EXPECT_EQ(c.tables.actions, (std::vector<std::string>{"a", "b"}));
}

TEST(GrammarCompiler, TheKeywordListRefusesWhatItCannotNumber) {
    std::vector<std::string> files;
    Diagnostics d(files);
    const KeywordList list = readKeywords("k.def", "A\n# a comment\nB  # B's comment\nA\nlower\nTWO WORDS\n\n(\n", d);
    EXPECT_EQ(list.words, (std::vector<std::string>{"A", "B", "("}));
    EXPECT_EQ(list.numberOf("("), 2);
    EXPECT_EQ(list.numberOf("C"), -1);
    EXPECT_EQ(d.messages(), (std::vector<std::string>{
                                "k.def:4: A is listed twice (first at line 1)",
                                "k.def:5: a keyword is upper case letters, digits and _, or one mark: lower",
                                "k.def:6: one keyword a line: TWO WORDS",
                            }));
}

// The program: refusals on standard error with exit status 1 and nothing
// written; the tables and their sizes otherwise; --expect checks numbers.
TEST(GrammarCompiler, TheProgramRefusesOrWritesAndPrintsTheSizes) {
    zqtest::ScratchFolder folder("grammarc");
    const zqtest::ProgramRun run(folder, "grammarc");
    auto args = [&](const std::string& grammar, const std::string& expect) {
        std::vector<std::string> a = {GRAMMARC_PROGRAM, "--prefix", "t", "--keywords", kFixtures + "/words.def",
                                      "--header", folder.file("t.h"), "--source", folder.file("t.cpp")};
        if (!expect.empty()) a.insert(a.end(), {"--expect", expect});
        a.push_back(kFixtures + "/" + grammar);
        return a;
    };
    const zqtest::ProgramEnd broken = run.run(args("broken.gram", ""), {});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("broken.gram:5: CONNECT is not a keyword"), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("10 refusal(s), nothing written"), std::string::npos) << broken.err;
    EXPECT_FALSE(folder.exists("t.h"));
    EXPECT_FALSE(folder.exists("t.cpp"));

    const zqtest::ProgramEnd wrongNumber = run.run(args("small.gram", "DROP=3"), {});
    EXPECT_EQ(wrongNumber.status, 1);
    EXPECT_NE(wrongNumber.err.find("words.def:7: DROP is number 5, expected 3"), std::string::npos) << wrongNumber.err;

    const zqtest::ProgramEnd good = run.run(args("small.gram", "DROP=5"), {});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "grammarc: t: 18 nodes, 5 rules, 2 actions, 7 keywords in 1627 buckets (7 used, longest chain 1)\n");
    EXPECT_NE(folder.read("t.h").find("int clp_act_b(sqlagp_parser* parser);"), std::string::npos);
    EXPECT_NE(folder.read("t.cpp").find("{2, 1, 0, 0, 1, 6},"), std::string::npos);

    const zqtest::ProgramEnd usage = run.run({GRAMMARC_PROGRAM, "--prefix", "t"}, {});
    EXPECT_EQ(usage.status, 2);
}

}  // namespace
