// The engine's other calls: the symbol table's lookups and hash, the token
// reader, the sqlca of a message and the process's code page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "choice_grammar.h"
#include "sqlag.h"

namespace {

TEST(AbindParseCalls, SymbolsAreFoundByTextAndByNumber) {
    for (int n = 0; n < choice_keyword_count; ++n) {
        const sqlags_symbol* byNumber = nullptr;
        ASSERT_EQ(sqlags_find_symbol(&choice_symbol_table, 0, nullptr, 0, n, &byNumber, 1), 0) << n;
        ASSERT_EQ(byNumber->number, n);
        const sqlags_symbol* byText = nullptr;
        ASSERT_EQ(sqlags_find_symbol(&choice_symbol_table, 0, byNumber->text, byNumber->length, 0, &byText, 0), 0)
            << byNumber->text;
        EXPECT_EQ(byText, byNumber);
    }
    const sqlags_symbol* found = nullptr;
    // A prefix, a longer text, another case and numbers outside the table are not found.
    const struct {
        const char* text;
        int32_t length;
        int32_t number;
        int32_t mode;
    } missing[] = {{"CONNEC", 6, 0, 0}, {"CONNECTX", 8, 0, 0}, {"connect", 7, 0, 0}, {"", 0, 0, 0},
                   {nullptr, 0, -1, 1}, {nullptr, 0, choice_keyword_count, 1}};
    for (const auto& m : missing) {
        found = choice_keyword_table.by_number[0];
        EXPECT_EQ(sqlags_find_symbol(&choice_symbol_table, 0, m.text, m.length, m.number, &found, m.mode), 1)
            << (m.text ? m.text : "by number");
        EXPECT_EQ(found, nullptr);
    }
    // The length given bounds the compare: "TOWEL" over 2 bytes is TO.
    ASSERT_EQ(sqlags_find_symbol(&choice_symbol_table, 0, "TOWEL", 2, 0, &found, 0), 0);
    EXPECT_EQ(found->number, choice_kw_TO);
    EXPECT_EQ(sqlags_find_symbol(nullptr, 0, "TO", 2, 0, &found, 0), SQLAGP_BAD_TABLES);
    EXPECT_EQ(sqlags_find_symbol(&choice_symbol_table, 0, "TO", 2, 0, nullptr, 0), SQLAGP_BAD_TABLES);
}

TEST(AbindParseCalls, TheHashStaysInsideItsBuckets) {
    for (int32_t buckets : {1, 2, 31, 1627}) {
        for (const char* text : {"", "A", "CONNECT", "PARTITIONING_NODES"}) {
            const int32_t b = sqlags_hasher(text, static_cast<int32_t>(std::strlen(text)), buckets);
            EXPECT_GE(b, 0);
            EXPECT_LT(b, buckets);
        }
    }
    EXPECT_EQ(sqlags_hasher("A", 1, 0), 0);
    EXPECT_NE(sqlags_hasher("ADD", 3, 1627), sqlags_hasher("ADE", 3, 1627));
}

int countingLexer(sqlagl_scanner* s) {
    s->token_code = SQLAG_TOKEN_END;
    return s->next_position[0] == 2 ? 8 : 0;
}

TEST(AbindParseCalls, TheTokenReaderCallsTheLexerOnceAndCounts) {
    sqlagl_scanner s{};
    s.lexer = countingLexer;
    EXPECT_EQ(sqlagl_get_token(&s), 0);
    EXPECT_EQ(sqlagl_get_token(&s), 0);
    EXPECT_EQ(sqlagl_get_token(&s), 8);
    EXPECT_EQ(s.next_position[0], 3u);
    sqlagl_scanner none{};
    EXPECT_EQ(sqlagl_get_token(&none), SQLAGP_BAD_TABLES);
}

TEST(AbindParseCalls, TheSqlcaTakesTheMessageAndAtMostFifteenTokens) {
    sqlca ca{};
    const sqlags_string two[] = {{3, "abc"}, {2, "de"}};
    EXPECT_EQ(sqlage_prepare_sqlca(&ca, 2, -104, two), 0);
    EXPECT_EQ(ca.sqlcode, -104);
    ASSERT_EQ(ca.sqlerrml, 6);
    EXPECT_EQ(std::string(ca.sqlerrmc, 6), std::string("abc\xff" "de"));

    sqlags_string many[16];
    for (auto& t : many) t = {1, "x"};
    EXPECT_EQ(sqlage_prepare_sqlca(&ca, 16, 1054, many), 1);
    EXPECT_EQ(ca.sqlcode, 1054);
    EXPECT_EQ(ca.sqlerrml, 15 * 2 - 1);  // fifteen tokens and fourteen separators
    EXPECT_EQ(sqlage_prepare_sqlca(nullptr, 0, -104, nullptr), 1);
}

TEST(AbindParseCalls, TheCodePageIsTheLocalesAndUtf8ForUtf8Locales) {
    sqlnls_countrycode cc{};
    ASSERT_EQ(sqlagi_gtcp(&cc), 0);
    uint32_t cp = 0;
    ASSERT_EQ(sqlogetcpcc(nullptr, &cp), 0);
    EXPECT_EQ(static_cast<uint32_t>(cc.codepage), cp);
    const char* lcAll = std::getenv("LC_ALL");
    const std::string saved = lcAll ? lcAll : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(sqlagi_gtcp(&cc), 0);
    EXPECT_EQ(cc.codepage, 1208);
    if (lcAll) setenv("LC_ALL", saved.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_NE(sqlagi_gtcp(nullptr), 0);
}

}  // namespace
