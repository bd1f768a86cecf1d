// The texts of generated statements: values of an INSERT (quotes doubled,
// markers as they stand, numbers, NULL), delimited names, and the foreign
// key statement with its column list and rules.
#include <gtest/gtest.h>

#include "promotetext.h"

namespace {

using namespace satpromote;

TEST(PromoteRowText, RendersEachKindOfValue) {
    RowValues v("INSERT INTO T(A,B,C,D,E,F,G) VALUES (");
    // A negative second argument makes the value NULL, so text("x", -1) drops its x, while
    // number(3, 0) still writes 3. The marker keeps its single quotes undoubled, unlike O'X, which
    // becomes 'O''X'.
    v.text("O'X").marker("{{M:C:K='1'}}").number(-7).null().keyword("CURRENT TIMESTAMP").text("x", -1).number(3, 0);
    EXPECT_EQ(v.finish(), "INSERT INTO T(A,B,C,D,E,F,G) VALUES ('O''X','{{M:C:K='1'}}',-7,NULL,CURRENT TIMESTAMP,NULL,3);");
    // Empty text is written as '' and stays distinct from NULL.
    EXPECT_EQ(RowValues("V(").text("").finish(), "V('');");
    // Quotes that already stand in pairs are doubled again: the two leading ones become four. The
    // function must therefore run just once on a value.
    EXPECT_EQ(doubledQuotes("''a'"), "''''a''");
    EXPECT_EQ(trimmedText(" \tA B \n"), "A B");
    EXPECT_EQ(trimmedText("   "), "");
}

TEST(PromoteRowText, DelimitsNames) {
    const struct {
        const char* name;
        // Trailing blanks are dropped, inner blanks stay, and a quote inside the name is doubled.
        // An empty name still yields a pair of quotes.
        const char* delimited;
    } cases[] = {{"ADM", "\"ADM\""}, {"CDORDERS    ", "\"CDORDERS\""}, {"A\"B", "\"A\"\"B\""}, {"", "\"\""},
                 {"lower case", "\"lower case\""}};
    for (const auto& c : cases) EXPECT_EQ(delimitedName(c.name), c.delimited) << c.name;
    EXPECT_EQ(qualifiedName("S ", "T"), "\"S\".\"T\"");
}

TEST(ReplicaForeignKeysText, WritesTheColumnsAndRulesOfAKey) {
    const struct {
        const char* columns;
        // C, R, N and A select CASCADE, RESTRICT, SET NULL and NO ACTION. X or a blank leaves out
        // that clause alone, so 'X' with 'R' writes just ON UPDATE RESTRICT.
        char deleteRule, updateRule;
        const char* statement;
    } cases[] = {
        {" A  B", 'C', 'R', "(\"A\",\"B\") REFERENCES \"PS\".\"PT\" ON DELETE CASCADE ON UPDATE RESTRICT;"},
        {"A", 'R', 'A', "(\"A\") REFERENCES \"PS\".\"PT\" ON DELETE RESTRICT ON UPDATE NO ACTION;"},
        {"CUSTOMER            REGION              ", 'N', 'A',
         "(\"CUSTOMER\",\"REGION\") REFERENCES \"PS\".\"PT\" ON DELETE SET NULL ON UPDATE NO ACTION;"},
        {"A", 'A', 'X', "(\"A\") REFERENCES \"PS\".\"PT\" ON DELETE NO ACTION;"},
        {"A", 'X', 'R', "(\"A\") REFERENCES \"PS\".\"PT\" ON UPDATE RESTRICT;"},
        {"A", ' ', ' ', "(\"A\") REFERENCES \"PS\".\"PT\";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(foreignKeyStatement("S", "T", c.columns, "PS", "PT", c.deleteRule, c.updateRule),
                  std::string("\nALTER TABLE \"S\".\"T\" ADD FOREIGN KEY ") + c.statement);
    }
}

}  // namespace
