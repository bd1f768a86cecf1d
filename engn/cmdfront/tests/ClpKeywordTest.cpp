// The keyword symbol table as the build makes it from grammar/keywords.def:
// every keyword by text and by number, its buckets, and what is not in it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "clp_grammar.h"
#include "sqlag.h"

namespace {

const sqlags_symbol* byNumber(int32_t number) {
    const sqlags_symbol* found = nullptr;
    return sqlags_find_symbol(&clp_symbol_table, 0, nullptr, 0, number, &found, 1) == 0 ? found : nullptr;
}

const sqlags_symbol* byText(const std::string& text) {
    const sqlags_symbol* found = nullptr;
    return sqlags_find_symbol(&clp_symbol_table, 0, text.data(), static_cast<int32_t>(text.size()), 0, &found, 0) == 0
               ? found
               : nullptr;
}

TEST(ClpKeyword, EveryKeywordRoundTripsByTextAndByNumber) {
    ASSERT_EQ(clp_keyword_count, 891);
    std::set<std::string> texts;
    for (int32_t n = 0; n < clp_keyword_count; ++n) {
        const sqlags_symbol* s = byNumber(n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->number, n);
        EXPECT_EQ(s->length, static_cast<int32_t>(std::strlen(s->text))) << n;
        EXPECT_EQ(byText(s->text), s) << s->text;
        texts.insert(s->text);
    }
    EXPECT_EQ(texts.size(), 891u);
}

TEST(ClpKeyword, FirstLastAndMissing) {
    ASSERT_NE(byNumber(0), nullptr);
    EXPECT_STREQ(byNumber(0)->text, "A");
    ASSERT_NE(byNumber(890), nullptr);
    EXPECT_STREQ(byNumber(890)->text, "!");
    EXPECT_STREQ(byNumber(886)->text, "?");
    EXPECT_STREQ(byNumber(885)->text, "Z");
    EXPECT_EQ(byNumber(891), nullptr);
    EXPECT_EQ(byText("CONNE"), nullptr);
    EXPECT_EQ(byText("connect"), nullptr);  // the table holds upper case; the lexer folds first
    ASSERT_NE(byText("CONNECT"), nullptr);
    EXPECT_EQ(byText("CONNECT")->number, clp_kw_CONNECT);
}

// The records and the two records around them in the engine's format: each
// record in the one bucket its hash gives, with the reserved words as they
// are.
TEST(ClpKeyword, TheTableIsInTheEnginesFormat) {
    const sqlags_table& t = clp_keyword_table;
    EXPECT_EQ(t.bucket_count, 1627);
    EXPECT_EQ(t.symbol_count, 891);
    EXPECT_EQ(t.reserved[0], 0);
    EXPECT_EQ(t.reserved[1], 0);
    EXPECT_EQ(clp_symbol_table.hasher, sqlags_hasher);
    EXPECT_EQ(clp_symbol_table.table, &clp_keyword_table);
    EXPECT_EQ(clp_symbol_table.reserved1, 0);
    EXPECT_EQ(clp_symbol_table.reserved2, 1);
    EXPECT_EQ(clp_symbol_table.reserved3, 0);
    std::set<int32_t> seen;
    for (int32_t b = 0; b < t.bucket_count; ++b) {
        for (const sqlags_symbol* s = t.buckets[b]; s != nullptr; s = s->next) {
            EXPECT_EQ(sqlags_hasher(s->text, s->length, t.bucket_count), b) << s->text;
            EXPECT_TRUE(seen.insert(s->number).second) << s->text << " is in two buckets";
            EXPECT_EQ(s->reserved1 | s->reserved2 | s->reserved3, 0) << s->text;
        }
    }
    EXPECT_EQ(seen.size(), 891u);
}

}  // namespace
