// Queries through the harness over a table of every value kind, with values
// written as literals and bound as parameters: each answers exactly the rows
// the data source's own client prints, and the statement the remote server
// prepared holds what was substituted.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrdaRemoteTesting.h"

namespace drdatest {
namespace {

using kvt::qg::column;
using kvt::qg::integerValue;
using kvt::qg::nullValue;
using kvt::qg::textValue;

// Cast to the signed type of the return codes it is compared with, since the constant itself is
// outside the range of int.
constexpr int kEndOfData = static_cast<int>(0x80040001u);

// Unlike a fixture that defines the server in its set-up, this one leaves define() to each test.
class DrdaRemoteQuery : public DrdaRemote {
protected:
    void SetUp() override {
        DrdaRemote::SetUp();
        // The first two rows differ in sign, size and text: one string contains an apostrophe,
        // another is empty, and one CHAR is shorter than its column. The third row is NULL
        // throughout.
        db.run({"CREATE TABLE KINDS (S SMALLINT, I INTEGER, B BIGINT, D DECIMAL(7,2), F DOUBLE PRECISION, R REAL, "
                "C CHAR(5), V VARCHAR(20), DT DATE, TM TIME, TS TIMESTAMP)",
                "INSERT INTO KINDS VALUES (-32768, 7, 9000000000, 12.50, 2.5, 1.5, 'ab', 'x''y', '2004-03-07', "
                "'10:30:15', '2004-03-07 10:30:15.123456')",
                "INSERT INTO KINDS VALUES (3, -8, -1, -0.75, -0.125, 0.25, 'abcde', '', '1999-12-31', '23:59:59', "
                "'1999-12-31 23:59:59.000001')",
                "INSERT INTO KINDS VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"});
    }
    // The order must match the select list S, I, B, D, F, R, C, V, DT, TM, TS, because values are
    // assigned by position.
    std::vector<Value> allColumns() const {
        return {column(0), column(1), column(5), decimalColumn(7, 2), column(3), column(4), charColumn(5),
                column(257, 20), column(261, 4), column(262, 3), column(263, 10)};
    }
    // Uses the same select list and ORDER BY as the queries of the tests. Where the row with the
    // NULL sorts depends on the data source, and both sides get it from the same one.
    std::string clientAll(const std::string& where) const {
        return normalised(clientRows("SELECT S, I, B, D, F, R, C, V, DT, TM, TS FROM KINDS " + where + " ORDER BY I"));
    }
    // Reads the record without clearing it, so a test that runs several queries has to reset it
    // between them.
    std::vector<std::string> prepared() const { return recorded("SQLPrepare"); }
};

TEST_F(DrdaRemoteQuery, ATableOfEveryKindAnswersWhatTheClientPrints) {
    define();
    Rows rows;
    int ended = 0;
    const Step step = harness->query("SRV", "SELECT S, I, B, D, F, R, C, V, DT, TM, TS FROM KINDS ORDER BY I", {},
                                     allColumns(), &rows, &ended);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(ended, kEndOfData);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(normalised(kvt::qg::rowsText(rows)), clientAll(""));
    for (const auto& row : rows) {
        if (row[1].null) continue;
        // 'ab' was inserted with two characters and must arrive with three blanks added. The check
        // reads the value itself and not the normalised text.
        EXPECT_EQ(row[6].text, row[1].integer == 7 ? "ab   " : "abcde") << "a CHAR(5) has its five characters";
    }
}

TEST_F(DrdaRemoteQuery, LiteralAndBoundValuesSelectTheSameRows) {
    define();
    struct Case {
        const char* predicate;
        Value value;
        const char* clientPredicate;
        const char* literalText;  // what the prepared text holds for a literal
    };
    // Each case lists how its value is written as a literal. 9000000000 has ten digits and is
    // filled with nine zeros to nineteen; -0.75 loses the zero before its point; a double is
    // written with sixteen decimals and an exponent; the apostrophe in a string is doubled.
    const Case cases[] = {
        {"S = :H0 ", smallintValue(-32768), "S = -32768", "S = -32768 "},
        {"I = :H0 ", integerValue(-8), "I = -8", "I = -8 "},
        // BIGINT travels as DECIMAL(19,0), a decimal as its digits.
        {"B = :H0 ", bigintValue(9000000000LL), "B = 9000000000", "B = 0000000009000000000 "},
        {"D = :H0 ", decimalValue("-0.75"), "D = -0.75", "D = -.75 "},
        {"F = :H0 ", doubleValue(-0.125), "F = -0.125", "F = -1.2500000000000000e-01 "},
        {"V = :H0 ", textValue("x'y"), "V = 'x''y'", "V = 'x''y' "},
        {"DT = :H0 ", dateValue("1999-12-31"), "DT = '1999-12-31'", "DT = '1999-12-31' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        const std::string expected = clientAll(std::string("WHERE ") + c.clientPredicate);
        // If no row matched the predicate, two empty answers would agree and the case would prove
        // nothing.
        ASSERT_NE(expected, "");
        for (bool asLiteral : {false, true}) {
            // Reset for each of the two passes, so that exactly one prepared text is left to
            // inspect.
            kvtcliResetRecordedStatements();
            Rows rows;
            const Value value = asLiteral ? literal(c.value) : c.value;
            // The predicates end in a blank, which both closes the marker and separates it from
            // the ORDER BY.
            const std::string sql = std::string("SELECT S, I, B, D, F, R, C, V, DT, TM, TS FROM KINDS WHERE ") +
                                    c.predicate + "ORDER BY I";
            const Step step = harness->query("SRV", sql, {value}, allColumns(), &rows);
            ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens() << diagnosticLog();
            EXPECT_EQ(normalised(kvt::qg::rowsText(rows)), expected) << (asLiteral ? "literal" : "bound");
            ASSERT_EQ(prepared().size(), 1u);
            const std::string text = prepared()[0];
            if (asLiteral)
                EXPECT_NE(text.find(c.literalText), std::string::npos) << text;
            else
                EXPECT_NE(text.find("= ? "), std::string::npos) << text;
        }
    }
}

TEST_F(DrdaRemoteQuery, AMarkerInsideAStringIsNeitherSubstitutedNorBound) {
    define();
    Rows rows;
    // The same characters occur twice, once inside quotes and once as the real marker. One input
    // is passed, and it belongs to the second.
    const Step step = harness->query("SRV", "SELECT 'a:H0 b', I FROM KINDS WHERE I = :H0 ", {literal(integerValue(7))},
                                     {column(257, 10), column(1)}, &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(kvt::qg::rowsText(rows), "a:H0 b|7\n");
    EXPECT_EQ(prepared().at(0), "SELECT 'a:H0 b', I FROM KINDS WHERE I = 7 ");
}

TEST_F(DrdaRemoteQuery, TheMarkerOfValueThreeIsNotFoundInsideThatOfValueThirtyOne) {
    define();
    std::vector<Value> inputs;
    // Marker numbers are positions in the list of inputs, so 32 values are needed for :H31 to
    // exist, although the statement uses just two of them.
    for (int i = 0; i < 32; ++i) inputs.push_back(integerValue(i));
    // Making this one a literal is what sets up the trap: replacing :H3 inside :H31 would leave
    // the text "31 = 71".
    inputs[3] = literal(integerValue(7));
    Rows rows;
    // The second condition holds only if the value bound to the one parameter marker is 31. A
    // wrong pairing of values and markers would return no row.
    const Step step = harness->query("SRV", "SELECT I FROM KINDS WHERE I = :H3 AND 31 = :H31 ", inputs, {column(1)}, &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(kvt::qg::rowsText(rows), "7\n");
    EXPECT_EQ(prepared().at(0), "SELECT I FROM KINDS WHERE I = 7 AND 31 = ? ");
}

TEST_F(DrdaRemoteQuery, WithoutServerOptionsTheLiteralLimitsAre254) {
    define();
    struct Case {
        Value value;
        bool substituted;
    };
    // Bit data reaches its limit at half the size: 127 bytes are still written as a literal and
    // 128 are bound.
    Value bits = textValue(std::string(127, 'a'));
    bits.bitData = 1;
    Value moreBits = textValue(std::string(128, 'a'));
    moreBits.bitData = 1;
    // The cases come in pairs on either side of a limit. Text of 255 characters is substituted and
    // text of 256 is bound, even though both were marked as literals.
    for (const Case& c : {Case{textValue(std::string(255, 'q')), true}, Case{textValue(std::string(256, 'q')), false},
                          Case{bits, true}, Case{moreBits, false}}) {
        SCOPED_TRACE(std::to_string(c.value.text.size()) + (c.value.bitData ? " bit data" : ""));
        kvtcliResetRecordedStatements();
        Rows rows;
        const Step step =
            harness->query("SRV", "SELECT COUNT(*) FROM KINDS WHERE V = :H0 ", {literal(c.value)}, {column(1)}, &rows);
        // PostgreSQL compares no VARCHAR with binary data; the text is what counts.
        if (sqlite() || !c.value.bitData) {
            ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
            // No V in the table is that long, so the count is 0 and the query still returns its
            // one row.
            EXPECT_EQ(kvt::qg::rowsText(rows), "0\n");
        }
        ASSERT_FALSE(prepared().empty());
        // A parameter marker in the text means the value was bound; none means it was substituted.
        // The values contain no question mark that could confuse the two.
        EXPECT_EQ(prepared().at(0).find('?') == std::string::npos, c.substituted) << prepared().at(0);
    }
}

// The server reads the literal back as the very value that was bound (the
// drivers' own fetch of a double goes through text of 15 digits, so the
// comparison is the server's).
TEST_F(DrdaRemoteQuery, ADoubleLiteralReadBackEqualsTheBoundValue) {
    define();
    // In binary the sum is 0.30000000000000004, which takes 17 significant digits to write. Cut to
    // 15 it would read back as 0.3, a different double.
    const double value = 0.1 + 0.2;
    int32_t changed = 0;
    // Row 100 gets the value as a literal and row 101 gets it bound, so the comparisons below can
    // tell which way lost precision.
    ASSERT_TRUE(harness->change("SRV", "INSERT INTO KINDS (I, F) VALUES (100, :H0 )", {literal(doubleValue(value))},
                                &changed)
                    .ok());
    ASSERT_TRUE(harness->change("SRV", "INSERT INTO KINDS (I, F) VALUES (101, :H0 )", {doubleValue(value)}, &changed).ok());
    ASSERT_TRUE(harness->commit("SRV").ok());
    // The server adds the two numbers itself. The casts matter: as plain decimals PostgreSQL would
    // add them to exactly 0.3, which neither row holds.
    EXPECT_EQ(clientRows("SELECT I FROM KINDS WHERE F = CAST(0.1 AS DOUBLE PRECISION) + CAST(0.2 AS DOUBLE PRECISION) "
                         "ORDER BY I"),
              "100\n101\n");
    // Tests the literal in a predicate as well as in an insert: it has to match the row that was
    // bound and the row that was substituted.
    Rows matched;
    ASSERT_TRUE(harness->query("SRV", "SELECT I FROM KINDS WHERE F = :H0 ORDER BY I", {literal(doubleValue(value))},
                               {column(1)}, &matched)
                    .ok());
    EXPECT_EQ(kvt::qg::rowsText(matched), "100\n101\n");
}

TEST_F(DrdaRemoteQuery, ANullIsAlwaysBound) {
    define();
    Rows rows;
    const Step step = harness->query("SRV", "SELECT COUNT(*) FROM KINDS WHERE I = :H0 OR I = :H1 ",
                                     {literal(nullValue(1)), literal(integerValue(7))}, {column(1)}, &rows);
    ASSERT_TRUE(step.ok()) << step.rc << " " << step.tokens();
    EXPECT_EQ(kvt::qg::rowsText(rows), "1\n");
    const std::string text = prepared().at(0);
    // The null kept its parameter marker while its neighbour was substituted. Unlike a
    // pass-through text, this one is not filled with blanks to its old length: ":H0 OR" became "?
    // OR".
    EXPECT_EQ(text, "SELECT COUNT(*) FROM KINDS WHERE I = ? OR I = 7 ");
}

}  // namespace
}  // namespace drdatest
