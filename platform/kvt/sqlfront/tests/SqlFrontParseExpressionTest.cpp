// Expressions, read from check constraints: the tree each text gives, by its
// canonical text (which puts in only the parentheses the grammar needs), and
// the shape of the trees that the executors walk.
#include <gtest/gtest.h>

#include <string>

#include "sqlfront.h"

namespace {

using namespace kvt::sqlfront;

// The condition of ALTER TABLE T ADD CHECK (text).
Expr condition(const std::string& text) {
    const ParseResult r = parseStatement("ALTER TABLE T ADD CHECK (" + text + ")");
    EXPECT_TRUE(r) << text << ": refused at " << r.error.token << ", expected " << r.error.expected;
    if (!r) return {};
    const auto& add = std::get<AddConstraint>(std::get<AlterTable>(*r.statement).alterations.at(0));
    return *add.constraint.check;
}

TEST(SqlFrontParseExpression, CanonicalTexts) {
    const struct {
        std::string text;
        std::string canonical;
    } cases[] = {
        // Binding strength and parentheses.
        {"a + b * c", R"("A" + "B" * "C")"},
        {"(a + b) * c", R"(("A" + "B") * "C")"},
        {"a - b - c", R"("A" - "B" - "C")"},
        {"a - (b - c)", R"("A" - ("B" - "C"))"},
        {"((a))", R"("A")"},
        {"a / b * c", R"("A" / "B" * "C")"},
        {"a || b CONCAT c", R"("A" || "B" || "C")"},
        {"not a = 1 or b = 2 and c = 3", R"(NOT "A" = 1 OR "B" = 2 AND "C" = 3)"},
        {"(a = 1 or b = 2) and c = 3", R"(("A" = 1 OR "B" = 2) AND "C" = 3)"},
        {"not (a = 1 and b = 2)", R"(NOT ("A" = 1 AND "B" = 2))"},
        {"a != b", R"("A" <> "B")"},
        {"a <= b", R"("A" <= "B")"},
        // Predicates.
        {"a between 1 and 2 and b in (1, 2, 3)", R"("A" BETWEEN 1 AND 2 AND "B" IN (1, 2, 3))"},
        {"a not between b + 1 and c", R"("A" NOT BETWEEN "B" + 1 AND "C")"},
        {"a not in ('x')", R"("A" NOT IN ('x'))"},
        {"a not like 'x%' escape '\\'", R"("A" NOT LIKE 'x%' ESCAPE '\')"},
        {"a is not null or b is null", R"("A" IS NOT NULL OR "B" IS NULL)"},
        // Signs: a minus before a number is part of the constant.
        {"a > -1", R"("A" > -1)"},
        {"a > - 1.5", R"("A" > -1.5)"},
        {"a > -(1)", R"("A" > -(1))"},
        {"a > - -1", R"("A" > -(-1))"},
        {"a > - - b", R"("A" > -(-"B"))"},
        {"a > -b", R"("A" > -"B")"},
        {"a > -(b + c)", R"("A" > -("B" + "C"))"},
        {"a > +b", R"("A" > "B")"},
        {"a - -1 = 0", R"("A" - -1 = 0)"},
        {"a * -b = 0", R"("A" * -"B" = 0)"},
        // Constants.
        {"a = 'It''s'", R"("A" = 'It''s')"},
        {"a = x'0aff'", R"("A" = X'0AFF')"},
        {"a = g'ab' or a = n'cd'", R"("A" = G'ab' OR "A" = G'cd')"},
        {"a = 1.50 or a = 1e3 or a = 007", R"("A" = 1.50 OR "A" = 1E3 OR "A" = 007)"},
        {"a = null", R"("A" = NULL)"},
        // Names, functions and registers.
        {"t.a = s.t.b", R"("T"."A" = "S"."T"."B")"},
        {"\"lower\" = 1", R"("lower" = 1)"},
        {"substr(a, 1, 2) = sysfun.abs(b) or f() = 1", R"("SUBSTR"("A", 1, 2) = "SYSFUN"."ABS"("B") OR "F"() = 1)"},
        {"a = current date or b = current_timestamp or c = user or d = current schema",
         R"("A" = CURRENT DATE OR "B" = CURRENT TIMESTAMP OR "C" = USER OR "D" = CURRENT SCHEMA)"},
        {"\"USER\" = user", R"("USER" = USER)"},
        // CASE and CAST.
        {"case when a > 0 then 1 when a < 0 then -1 else 0 end = 1",
         R"(CASE WHEN "A" > 0 THEN 1 WHEN "A" < 0 THEN -1 ELSE 0 END = 1)"},
        {"case a when 1 then 'one' end is null", R"(CASE "A" WHEN 1 THEN 'one' ELSE NULL END IS NULL)"},
        {"cast(a as decimal(9,2)) > cast(b as varchar(10))", R"(CAST("A" AS DECIMAL(9,2)) > CAST("B" AS VARCHAR(10)))"},
    };
    for (const auto& c : cases) {
        const Expr e = condition(c.text);
        const std::string canonical = toCanonicalText(e);
        EXPECT_EQ(canonical, c.canonical) << c.text;
        EXPECT_EQ(condition(canonical), e) << c.text << ": the canonical text reads as another tree";
    }
}

TEST(SqlFrontParseExpression, TreeShapes) {
    // A + B * C = 7: the comparison at the root, the product inside the sum.
    const Expr e = condition("a + b * c = 7");
    ASSERT_EQ(e.kind, ExprKind::Binary);
    EXPECT_EQ(e.op, ExprOp::Equal);
    const Expr& sum = e.operands[0];
    EXPECT_EQ(sum.op, ExprOp::Add);
    EXPECT_EQ(sum.operands[0].kind, ExprKind::Column);
    EXPECT_EQ(sum.operands[0].names, std::vector<std::string>{"A"});
    EXPECT_EQ(sum.operands[1].op, ExprOp::Multiply);
    EXPECT_EQ(e.operands[1].kind, ExprKind::Literal);
    EXPECT_EQ(e.operands[1].literal, LiteralKind::Integer);
    EXPECT_EQ(e.operands[1].text, "7");

    // The operands of a simple CASE: the operand, WHEN and THEN pairs, ELSE.
    const Expr c = condition("case a when 1 then 'x' end = 'y'").operands[0];
    ASSERT_EQ(c.kind, ExprKind::SimpleCase);
    ASSERT_EQ(c.operands.size(), 4u);
    EXPECT_EQ(c.operands[3].kind, ExprKind::Null) << "no ELSE is ELSE NULL";
    EXPECT_EQ(c.operands[2].literal, LiteralKind::String);
    EXPECT_EQ(c.operands[2].text, "x");

    const Expr in = condition("a not in (1, 2)");
    EXPECT_EQ(in.kind, ExprKind::InList);
    EXPECT_TRUE(in.negated);
    EXPECT_EQ(in.operands.size(), 3u);

    const Expr cast = condition("cast(a as char(3) for bit data) = x'00'").operands[0];
    ASSERT_EQ(cast.kind, ExprKind::Cast);
    EXPECT_EQ(cast.castType.length, 3);
    EXPECT_TRUE(cast.castType.forBitData);

    const Expr f = condition("sysfun.abs(-2) = 2").operands[0];
    EXPECT_EQ(f.kind, ExprKind::Function);
    EXPECT_EQ(f.names, (std::vector<std::string>{"SYSFUN", "ABS"}));
    EXPECT_EQ(f.operands.at(0).text, "-2");

    const Expr r = condition("a = current timestamp").operands[1];
    EXPECT_EQ(r.kind, ExprKind::SpecialRegister);
    EXPECT_EQ(r.specialRegister, SpecialRegister::CurrentTimestamp);
}

// Positions: each node remembers where its text began (an operator's node
// at its operator), yet equal trees from different texts compare equal.
TEST(SqlFrontParseExpression, PositionsTakeNoPartInEquality) {
    const std::string head = "ALTER TABLE T ADD CHECK (";
    const Expr e = condition("a   +  b > 0");
    EXPECT_EQ(e.operands[0].operands[0].pos.offset, head.size());
    EXPECT_EQ(e.operands[0].pos.offset, head.size() + 4);
    EXPECT_EQ(e.operands[0].operands[1].pos.offset, head.size() + 7);
    EXPECT_EQ(e, condition("(A+B)>0"));
    EXPECT_NE(e, condition("(A+B)>=0"));
}

// Words of the expression grammar name no column unless delimited.
TEST(SqlFrontParseExpression, GrammarWordsAreNoNames) {
    for (const char* text : {"a = and", "case = 1", "a = end", "a in ()", "a = (1", "a between 1", "cast(a) = 1",
                             "a = 1 = 2", "a like", "f(1,) = 1", "s.t.c.d = 1", "s.t.f(1) = 1"}) {
        const ParseResult r = parseStatement(std::string("ALTER TABLE T ADD CHECK (") + text + ")");
        EXPECT_FALSE(r) << text;
    }
    EXPECT_EQ(toCanonicalText(condition("\"AND\" = \"CASE\"")), R"("AND" = "CASE")");
}

}  // namespace
