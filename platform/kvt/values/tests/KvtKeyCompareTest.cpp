// The engine's key order: its rules as one table of cases, the key parts
// with their order words, the choice of a column's compare code, and a
// property test that the order is total and agrees with equality for random
// values of every type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "ScratchFolder.h"
#include "sqlnls.h"
#include "sqlt.h"
#include "valuetesting.h"

namespace {

using namespace kvtvaluetest;

// Names an answer for the failure messages. Other codes, such as that of a failed collation call,
// share the last text.
const char* answerName(int answer) {
    switch (answer) {
    case SQLV_EQUAL: return "equal";
    case SQLV_GREATER: return "greater";
    case SQLV_LESS: return "less";
    default: return "unequal (a code)";
    }
}

// A collation whose weights equate each upper-case letter with its lower case.
SQLRXNLS caseBlindNls(uint32_t codepage = 819) {
    // 'a' (97) gets the weight 65 of 'A', while every byte outside a to z weighs its own value.
    // Bytes such as 0xE4 and 0xC4 therefore stay apart, although they are a case pair in some code
    // pages.
    unsigned char weights[256];
    for (int i = 0; i < 256; ++i) weights[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    SQLRXNLS nls;
    sqlvInitNls(&nls, codepage, weights);
    return nls;
}

// Only the flag is changed and the data stays, so a null made from "A" and one from "B" can show
// that the flag alone decides.
Value nullOf(Value v) {
    v->flags = SQLZ_VALUE_NULL;
    return v;
}

// The bytes are passed as stored. Text with zero bytes needs a std::string built with its length,
// because a bare literal "\0A" would end at its first byte and arrive empty.
Value graphic(const std::string& bytes, uint16_t codepage) { return chars(SQLV_TYPE_VARGRAPHIC, bytes, codepage); }

// Each row is one rule, checked in both directions. The rows come in groups: nulls, integers,
// floats, decimals, padded and collated text, double-byte text, then Unicode, Thai and dates. A
// rule that holds for several compare codes has a row for each of them, so that a change to one
// code cannot pass unnoticed behind another.
TEST(KvtKeyCompareRules, EveryRuleOfTheOrder) {
    const SQLRXNLS binary = [] {
        SQLRXNLS n;
        sqlvInitNls(&n, 1208, nullptr);
        return n;
    }();
    const SQLRXNLS caseBlind = caseBlindNls();
    // The tab (0x09) lies below the blank (0x20). Padded with blanks, "AB" is therefore greater
    // than "AB" and a tab, where an order that simply puts the shorter text first would say less.
    const std::string ab = "AB", abBlanks = "AB  ", abTab = "AB\t";
    // A `what` that starts with "..." carries on the rule of the row above it, so such rows must
    // stay in their places.
    const struct {
        const char* what;
        int32_t code;
        // Null where the rule must hold without a context; the collated codes get the case-blind
        // weights.
        const SQLRXNLS* nls;
        Value first, second;
        // The answer for first against second. For "aB" and "Ac" under the case-blind weights, the
        // second letters decide (B below C), although the byte 'a' is above 'A'. Where all weights
        // are equal the bytes decide, so "AB" is less than "ab". U+10000 is F0 90 80 80 in UTF-8
        // and above EE 80 80 byte by byte, but its first UTF-16 unit, D800, is below E000, and
        // code 28 follows that order.
        int answer;
    } cases[] = {
        {"null above a value", SQLV_COMPARE_INT32_NULLABLE, nullptr, nullOf(integer(0)), integer(INT32_MAX),
         SQLV_GREATER},
        {"a value below null", SQLV_COMPARE_DECIMAL_NULLABLE, nullptr, decimal("9", 1, 0),
         nullOf(decimal("0", 1, 0)), SQLV_LESS},
        {"two nulls equal", SQLV_COMPARE_PADDED_NULLABLE, nullptr, nullOf(chars(SQLV_TYPE_VARCHAR, "A")),
         nullOf(chars(SQLV_TYPE_VARCHAR, "B")), SQLV_EQUAL},
        {"code 0 is unsigned", SQLV_COMPARE_UINT32, nullptr, integer(-1), integer(1), SQLV_GREATER},
        {"code 3 is signed", SQLV_COMPARE_INT32, nullptr, integer(-1), integer(1), SQLV_LESS},
        {"code 1", SQLV_COMPARE_INT16, nullptr, smallint(-32768), smallint(32767), SQLV_LESS},
        {"code 11, high words signed", SQLV_COMPARE_INT64, nullptr, bigint(INT64_MIN), bigint(INT64_MAX), SQLV_LESS},
        {"code 11, low words unsigned", SQLV_COMPARE_INT64, nullptr, bigint(0x100000000LL), bigint(0xFFFFFFFFLL),
         SQLV_GREATER},
        {"-0.0 equals +0.0", SQLV_COMPARE_DOUBLE, nullptr, dbl(-0.0), dbl(0.0), SQLV_EQUAL},
        {"-0.0f equals +0.0f", SQLV_COMPARE_FLOAT, nullptr, real(-0.0f), real(0.0f), SQLV_EQUAL},
        {"NaN above every number", SQLV_COMPARE_DOUBLE, nullptr, dbl(std::nan("")), dbl(INFINITY), SQLV_GREATER},
        {"NaN equals NaN", SQLV_COMPARE_FLOAT, nullptr, real(std::nanf("")), real(std::nanf("1")), SQLV_EQUAL},
        {"+0 equals -0", SQLV_COMPARE_DECIMAL, nullptr, packedBytes({0x00, 0x0C}, 3, 0), packedBytes({0x00, 0x0D}, 3, 0),
         SQLV_EQUAL},
        {"+0 equals -0 of another shape", SQLV_COMPARE_DECIMAL, nullptr, packedBytes({0x0C}, 1, 0),
         packedBytes({0x00, 0x00, 0x0D}, 5, 2), SQLV_EQUAL},
        {"1.50 equals 1.5", SQLV_COMPARE_DECIMAL, nullptr, decimal("1.50", 3, 2), decimal("1.5", 2, 1), SQLV_EQUAL},
        {"sign 0xF reads as plus", SQLV_COMPARE_DECIMAL, nullptr, packedBytes({0x12, 0x3F}, 3, 0),
         decimal("123", 3, 0), SQLV_EQUAL},
        {"sign 0xB reads as minus", SQLV_COMPARE_DECIMAL, nullptr, packedBytes({0x12, 0x3B}, 3, 0),
         decimal("-123", 3, 0), SQLV_EQUAL},
        {"negatives of one shape", SQLV_COMPARE_DECIMAL, nullptr, decimal("-2", 3, 0), decimal("-10", 3, 0),
         SQLV_GREATER},
        {"31 digits against 31 places", SQLV_COMPARE_DECIMAL, nullptr, decimal("9999999999999999999999999999999", 31, 0),
         decimal(".9999999999999999999999999999999", 31, 31), SQLV_GREATER},
        {"a fraction decides", SQLV_COMPARE_DECIMAL, nullptr, decimal("-1.0000000000000000000000000001", 29, 28),
         decimal("-1", 31, 0), SQLV_LESS},
        {"AB equals AB and blanks, code 19", SQLV_COMPARE_PADDED, nullptr, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abBlanks), SQLV_EQUAL},
        {"... code 20", SQLV_COMPARE_PADDED_NULLABLE, nullptr, chars(SQLV_TYPE_VARCHAR, abBlanks),
         chars(SQLV_TYPE_VARCHAR, ab), SQLV_EQUAL},
        {"... code 21", SQLV_COMPARE_COLLATED_PADDED, &caseBlind, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abBlanks), SQLV_EQUAL},
        {"... code 22", SQLV_COMPARE_COLLATED_PADDED_NULLABLE, &caseBlind, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abBlanks), SQLV_EQUAL},
        {"... code 23", SQLV_COMPARE_COLLATED_TIEBREAK_PADDED, &caseBlind, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abBlanks), SQLV_EQUAL},
        {"... code 24", SQLV_COMPARE_COLLATED_TIEBREAK_PADDED_NULLABLE, &caseBlind, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abBlanks), SQLV_EQUAL},
        {"... code 28", SQLV_COMPARE_UTF8, &binary, chars(SQLV_TYPE_VARCHAR, ab), chars(SQLV_TYPE_VARCHAR, abBlanks),
         SQLV_EQUAL},
        {"... code 29", SQLV_COMPARE_UTF8_NULLABLE, &binary, chars(SQLV_TYPE_VARCHAR, abBlanks),
         chars(SQLV_TYPE_VARCHAR, ab), SQLV_EQUAL},
        {"AB above AB and a tab, code 19", SQLV_COMPARE_PADDED, nullptr, chars(SQLV_TYPE_VARCHAR, ab),
         chars(SQLV_TYPE_VARCHAR, abTab), SQLV_GREATER},
        {"weight-equal bytes by byte value, code 17", SQLV_COMPARE_COLLATED_TIEBREAK, &caseBlind,
         chars(SQLV_TYPE_CHAR, "ab"), chars(SQLV_TYPE_CHAR, "AB"), SQLV_GREATER},
        {"... code 23", SQLV_COMPARE_COLLATED_TIEBREAK_PADDED, &caseBlind, chars(SQLV_TYPE_VARCHAR, "Ab"),
         chars(SQLV_TYPE_VARCHAR, "ab  "), SQLV_LESS},
        {"a weight decides before the tie-break", SQLV_COMPARE_COLLATED_TIEBREAK, &caseBlind,
         chars(SQLV_TYPE_CHAR, "aB"), chars(SQLV_TYPE_CHAR, "Ac"), SQLV_LESS},
        {"weight-equal bytes are not equal, code 15", SQLV_COMPARE_COLLATED, &caseBlind, chars(SQLV_TYPE_CHAR, "AB"),
         chars(SQLV_TYPE_CHAR, "ab"), SQLV_LESS},
        {"... nor under code 21", SQLV_COMPARE_COLLATED_PADDED, &caseBlind, chars(SQLV_TYPE_VARCHAR, "ab"),
         chars(SQLV_TYPE_VARCHAR, "AB"), SQLV_GREATER},
        {"the collation orders, code 21", SQLV_COMPARE_COLLATED_PADDED, &caseBlind, chars(SQLV_TYPE_VARCHAR, "a"),
         chars(SQLV_TYPE_VARCHAR, "B"), SQLV_LESS},
        {"bytes order, code 19", SQLV_COMPARE_PADDED, nullptr, chars(SQLV_TYPE_VARCHAR, "a"),
         chars(SQLV_TYPE_VARCHAR, "B"), SQLV_GREATER},
        {"double-byte blank of 1200", SQLV_COMPARE_DBCS, &binary, graphic(std::string("\0A", 2), 1200),
         graphic(std::string("\0A\0 ", 4), 1200), SQLV_EQUAL},
        {"double-byte blank of 13488", SQLV_COMPARE_DBCS, nullptr, graphic(std::string("\0A", 2), 13488),
         graphic(std::string("\0A\x30\x00", 4), 13488), SQLV_EQUAL},
        {"... where 0x0020 is no blank", SQLV_COMPARE_DBCS, nullptr, graphic(std::string("\0A", 2), 13488),
         graphic(std::string("\0A\0 ", 4), 13488), SQLV_GREATER},
        {"double-byte blank of 943", SQLV_COMPARE_DBCS_NULLABLE, nullptr, graphic("\x82\xA0\x81\x40", 943),
         graphic("\x82\xA0", 943), SQLV_EQUAL},
        {"U+10000 below U+E000 under code 28", SQLV_COMPARE_UTF8, &binary, chars(SQLV_TYPE_VARCHAR, "\xF0\x90\x80\x80"),
         chars(SQLV_TYPE_VARCHAR, "\xEE\x80\x80"), SQLV_LESS},
        {"... and above it byte-wise, code 19", SQLV_COMPARE_PADDED, nullptr,
         chars(SQLV_TYPE_VARCHAR, "\xF0\x90\x80\x80"), chars(SQLV_TYPE_VARCHAR, "\xEE\x80\x80"), SQLV_GREATER},
        {"UCA, UTF-8", SQLV_COMPARE_UCA_UTF8, nullptr, chars(SQLV_TYPE_VARCHAR, "a"), chars(SQLV_TYPE_VARCHAR, "B"),
         SQLV_LESS},
        {"UCA, UTF-16", SQLV_COMPARE_UCA_UTF16_NULLABLE, nullptr, graphic(std::string("\0b", 2), 1200),
         graphic(std::string("\0A", 2), 1200), SQLV_GREATER},
        {"a failed UCA call is unequal", SQLV_COMPARE_UCA_UTF16, nullptr, graphic(std::string("\0A\0", 3), 1200),
         graphic(std::string("\0A\0", 3), 1200), SQLNLS_COLLATION_FAILED},  // an odd UTF-16 length
        {"Thai outside 874: the rule of code 23", SQLV_COMPARE_THAI_NULLABLE, &caseBlind,
         chars(SQLV_TYPE_VARCHAR, "ab"), chars(SQLV_TYPE_VARCHAR, "AB "), SQLV_GREATER},
        {"dates byte-wise", SQLV_COMPARE_BYTES, nullptr, Value(SQLV_TYPE_DATE, 4, {0x19, 0x99, 0x12, 0x31}),
         Value(SQLV_TYPE_DATE, 4, {0x20, 0x00, 0x01, 0x01}), SQLV_LESS},
    };
    for (auto c : cases) {
        const int answer = sqlvKeyCompare(c.nls, c.code, c.first.get(), c.second.get());
        EXPECT_EQ(answer, c.answer) << c.what << ": " << answerName(answer);
        // Antisymmetric: the other way round gives the opposite answer.
        const int back = sqlvKeyCompare(c.nls, c.code, c.second.get(), c.first.get());
        // Equality and the code of a failed call have no opposite and are expected unchanged when
        // the values are swapped.
        const int opposite = c.answer == SQLV_LESS ? SQLV_GREATER : c.answer == SQLV_GREATER ? SQLV_LESS : c.answer;
        EXPECT_EQ(back, opposite) << c.what << ", the other way round";
    }
}

// The expected answers come from sqlnls_ThaiCompare itself, so this checks that the key compare
// follows that collation under code page 874 and turns its sign into the right answer. The rule
// table covers the same compare code under another code page, where it acts like code 23.
TEST(KvtKeyCompareRules, ThaiUnder874IsTheThaiCollation) {
    SQLRXNLS thai;
    sqlvInitNls(&thai, 874, nullptr);
    // A leading vowel (0xE0) sorts by the consonant after it in Thai, not by its byte.
    const std::string texts[] = {"\xE0\xA1", "\xA1\xD2", "\xA2", "\xA1"};
    // All 16 ordered pairs are compared, each text with itself included, so equality and both
    // directions are covered.
    for (const std::string& a : texts)
        for (const std::string& b : texts) {
            const int thaiOrder = sqlnls_ThaiCompare(a.data(), a.size(), b.data(), b.size());
            // Only the sign of the collation's result counts, not its size.
            const int expected = thaiOrder < 0 ? SQLV_LESS : thaiOrder > 0 ? SQLV_GREATER : SQLV_EQUAL;
            Value x = chars(SQLV_TYPE_VARCHAR, a, 874), y = chars(SQLV_TYPE_VARCHAR, b, 874);
            EXPECT_EQ(sqlvKeyCompare(&thai, SQLV_COMPARE_THAI_NULLABLE, x.get(), y.get()), expected);
        }
}

// Columns 0 and 2 are equal in the two rows and column 1 is greater in the first, so the answer
// shows whether the compare got as far as column 1 and which way it turned the result. A part
// names the column, its order word and its compare code, and the parts are taken in their own
// order, not that of the columns.
TEST(KvtKeyCompareParts, PartsInOrderWithTheirOrderWords) {
    Value first[] = {integer(1), chars(SQLV_TYPE_VARCHAR, "B"), decimal("2.5", 2, 1)};
    // 2.50 has another precision and scale than 2.5 but the same value, so this column does not
    // decide.
    Value second[] = {integer(1), chars(SQLV_TYPE_VARCHAR, "A"), decimal("2.50", 3, 2)};
    // These are copies of the sqlz_value structs together with their data pointers, so `first` and
    // `second` must stay alive as long as the rows are used.
    const sqlz_value a[] = {*first[0].get(), *first[1].get(), *first[2].get()};
    const sqlz_value b[] = {*second[0].get(), *second[1].get(), *second[2].get()};
    const struct {
        std::vector<SQLV_KEY_PART> parts;
        int answer;
    } cases[] = {
        {{{0, 0, SQLV_COMPARE_INT32}}, SQLV_EQUAL},
        {{{0, 0, SQLV_COMPARE_INT32}, {1, 0, SQLV_COMPARE_PADDED}}, SQLV_GREATER},
        {{{0, 0, SQLV_COMPARE_INT32}, {1, 1, SQLV_COMPARE_PADDED}}, SQLV_LESS},  // descending turns it round
        {{{2, 0, SQLV_COMPARE_DECIMAL}, {0, 1, SQLV_COMPARE_INT32}}, SQLV_EQUAL},
        {{{2, 7, SQLV_COMPARE_DECIMAL}, {1, 0, SQLV_COMPARE_PADDED}}, SQLV_GREATER},  // any non-zero word descends
        {{}, SQLV_EQUAL},
    };
    // The list without parts passes a count of 0 and is expected to be equal: no part has found a
    // difference.
    for (const auto& c : cases)
        EXPECT_EQ(sqlvKeyCompareParts(nullptr, c.parts.data(), static_cast<uint32_t>(c.parts.size()), a, b), c.answer);
    // A part that is unequal by a failed call: as it is ascending, less descending.
    Value bad[] = {graphic(std::string("\0A\0", 3), 1200)};
    const sqlz_value x[] = {*bad[0].get()};
    // Both parts compare a value with itself, which would be equal if the collation call went
    // through. The unequal answers can therefore come only from the failure, caused by three bytes
    // that are no whole number of UTF-16 units.
    const SQLV_KEY_PART up{0, 0, SQLV_COMPARE_UCA_UTF16}, down{0, 1, SQLV_COMPARE_UCA_UTF16};
    EXPECT_EQ(sqlvKeyCompareParts(nullptr, &up, 1, x, x), SQLNLS_COLLATION_FAILED);
    EXPECT_EQ(sqlvKeyCompareParts(nullptr, &down, 1, x, x), SQLV_LESS);
}

// A code without a routine must not pass for equality, and each such call must leave an entry in
// the log. The log goes to a scratch folder, so the entries counted are those of this test.
TEST(KvtKeyCompareParts, CodesWithoutARoutineAreUnequalAndLogged) {
    zqtest::ScratchFolder diag("kvtkeycompare");
    sqltSetDiagPath(diag.path().string().c_str());
    Value v = integer(1);
    for (int32_t code : {30, 32, 34, 39, -1, 1000}) {
        // The same value stands on both sides, so any routine that did run would answer equal.
        EXPECT_EQ(sqlvKeyCompare(nullptr, code, v.get(), v.get()), SQLV_NO_COMPARE_ROUTINE) << code;
    }
    // Given up before the checks on the log, so that later tests do not go on writing into this
    // test's folder.
    sqltSetDiagPath(nullptr);
    std::ifstream log(diag.path() / "kvtdiag.log");
    std::stringstream text;
    text << log.rdbuf();
    size_t entries = 0;
    // Counts how often the name occurs, which is once for each of the six codes above. An entry
    // that named it twice, or a code added to the loop, would change the expected number.
    for (size_t at = text.str().find("SQLV_NO_COMPARE_ROUTINE"); at != std::string::npos;
         at = text.str().find("SQLV_NO_COMPARE_ROUTINE", at + 1))
        ++entries;
    EXPECT_EQ(entries, 6u) << text.str();
}

// For numbers, dates and timestamps the collation makes no difference: an INTEGER under weights
// still gets the plain integer code. CHAR gets the codes without padding and VARCHAR the padded
// ones. Nullability picks the second code of a pair, except for Thai, which has the nullable code
// for a column that is not nullable too. UCA depends on the type: UTF-8 for VARCHAR, UTF-16 for
// VARGRAPHIC. CLOB, LONG VARCHAR and an unknown type get no compare code.
TEST(KvtKeyCompareCodes, EachColumnGetsItsCode) {
    const struct {
        uint16_t type;
        int nullable;
        int32_t collation;
        int32_t code;
    } cases[] = {
        {SQLV_TYPE_SMALLINT, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_INT16},
        {SQLV_TYPE_INTEGER, 1, SQLV_COLLATE_WEIGHTS, SQLV_COMPARE_INT32_NULLABLE},
        {SQLV_TYPE_BIGINT, 1, SQLV_COLLATE_BINARY, SQLV_COMPARE_INT64_NULLABLE},
        {SQLV_TYPE_DECIMAL, 0, SQLV_COLLATE_UCA, SQLV_COMPARE_DECIMAL},
        {SQLV_TYPE_DOUBLE, 1, SQLV_COLLATE_BINARY, SQLV_COMPARE_DOUBLE_NULLABLE},
        {SQLV_TYPE_REAL, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_FLOAT},
        {SQLV_TYPE_DATE, 1, SQLV_COLLATE_BINARY, SQLV_COMPARE_BYTES_NULLABLE},
        {SQLV_TYPE_TIMESTAMP, 0, SQLV_COLLATE_WEIGHTS, SQLV_COMPARE_BYTES},
        {SQLV_TYPE_CHAR, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_BYTES},
        {SQLV_TYPE_CHAR, 1, SQLV_COLLATE_WEIGHTS, SQLV_COMPARE_COLLATED_NULLABLE},
        {SQLV_TYPE_CHAR, 0, SQLV_COLLATE_WEIGHTS_TIEBREAK, SQLV_COMPARE_COLLATED_TIEBREAK},
        {SQLV_TYPE_VARCHAR, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_PADDED},
        {SQLV_TYPE_VARCHAR, 1, SQLV_COLLATE_WEIGHTS, SQLV_COMPARE_COLLATED_PADDED_NULLABLE},
        {SQLV_TYPE_VARCHAR, 1, SQLV_COLLATE_WEIGHTS_TIEBREAK, SQLV_COMPARE_COLLATED_TIEBREAK_PADDED_NULLABLE},
        {SQLV_TYPE_VARCHAR, 0, SQLV_COLLATE_THAI, SQLV_COMPARE_THAI_NULLABLE},
        {SQLV_TYPE_VARCHAR, 1, SQLV_COLLATE_UTF8, SQLV_COMPARE_UTF8_NULLABLE},
        {SQLV_TYPE_VARCHAR, 0, SQLV_COLLATE_UCA, SQLV_COMPARE_UCA_UTF8},
        {SQLV_TYPE_GRAPHIC, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_DBCS},
        {SQLV_TYPE_VARGRAPHIC, 1, SQLV_COLLATE_UCA, SQLV_COMPARE_UCA_UTF16_NULLABLE},
        {SQLV_TYPE_CLOB, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_NONE},
        {SQLV_TYPE_LONG_VARCHAR, 1, SQLV_COLLATE_BINARY, SQLV_COMPARE_NONE},
        {4711, 0, SQLV_COLLATE_BINARY, SQLV_COMPARE_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlvCompareTypeOf(c.type, c.nullable, c.collation), c.code) << c.type << " " << c.collation;
}

TEST(KvtKeyCompareCodes, TheContextCachesTheDatabasesBlanks) {
    SQLRXNLS nls;
    ASSERT_EQ(sqlvInitNls(&nls, 1208, nullptr), 0);
    // No weights were passed to sqlvInitNls, so each byte must weigh its own value.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(nls.weights[i], i) << "identity weights";
    // The first cached entry belongs to 1200, the graphic code page that goes with a database in
    // 1208, and its blank is the two bytes 00 20.
    EXPECT_EQ(nls.dbcsCodePage[0], 1200);
    EXPECT_EQ(nls.dbcsBlank[0][0], 0x00);
    EXPECT_EQ(nls.dbcsBlank[0][1], 0x20);
    unsigned char blank[2];
    // The third argument matters as well: with 37 beside it, 1200 answers a blank that starts with
    // 0x30, not the 00 20 cached above.
    sqlvGetDBCSBlank(blank, 1200, 37);  // a second code page that is no Unicode one
    EXPECT_EQ(blank[0], 0x30);
    sqlvGetDBCSBlank(blank, 932, 0);  // an alias of 943
    EXPECT_EQ(blank[0], 0x81);
    EXPECT_EQ(blank[1], 0x40);
    sqlvGetDBCSBlank(blank, 819, 0);
    // The OR is 0 only when both bytes are, which is the answer for a code page without a
    // double-byte blank.
    EXPECT_EQ(blank[0] | blank[1], 0);
}

// Random values of one compare code, with what equality means for them.
struct Family {
    const char* name;
    int32_t code;
    // Draws from the generator all families share, so the number of draws made here also decides
    // which values the later families get.
    std::function<Value(std::mt19937&)> make;
    // Whether two values are equal by the type's meaning; null: skip that check.
    std::function<bool(const sqlz_value*, const sqlz_value*)> same;
};

// Takes the length word as a count of bytes, which holds for character, graphic and date values.
std::string bytesOf(const sqlz_value* v) { return std::string(static_cast<const char*>(v->data), static_cast<size_t>(v->length)); }
// Takes whole blanks off the end, so a two-byte blank is matched as a pair. `blank` must not be
// empty: an empty one would match for ever without making the text shorter.
std::string trimmed(std::string s, const std::string& blank) {
    while (s.size() >= blank.size() && s.compare(s.size() - blank.size(), blank.size(), blank) == 0)
        s.resize(s.size() - blank.size());
    return s;
}
// A decimal's value as text without leading or trailing zeros, zero without sign.
std::string decimalValue(const sqlz_value* v) {
    std::string t = decimalText(v);
    const bool negative = t[0] == '-';
    t.erase(0, 1);
    t.erase(0, std::min(t.find_first_not_of('0'), t.size()));
    // Zeros are cut only behind a point, since those of a whole number such as 100 count. The
    // point itself stays: 2.00 becomes "2.".
    if (t.find('.') != std::string::npos) t.erase(t.find_last_not_of('0') + 1);
    // A zero has lost all its digits by now. It returns before the sign is put back, so that +0
    // and -0 give the same text.
    if (t == "." || t.empty()) return "0";
    return (negative ? "-" : "") + t;
}

// The length runs from 0 to maxLength, so empty texts come up too.
std::string randomText(std::mt19937& r, const std::string& alphabet, size_t maxLength) {
    std::string s(r() % (maxLength + 1), ' ');
    for (char& c : s) c = alphabet[r() % alphabet.size()];
    return s;
}

std::string randomUtf8(std::mt19937& r) {
    // The points take one to four bytes in UTF-8. U+E000 and U+FFFD stand beside two points above
    // U+FFFF because UTF-16 order and byte order disagree on exactly such pairs. The blank and the
    // tab test the padding.
    static const char32_t points[] = {U'A', U'a', U' ', U'\t', 0xE4, 0x3B1, 0x20AC, 0xE000, 0xFFFD, 0x10000, 0x1F600};
    std::string s;
    for (size_t n = r() % 5; n > 0; --n) {
        const char32_t p = points[r() % std::size(points)];
        // The point is encoded by hand: the lead byte gives the length and each further byte
        // carries six bits. U+20AC falls into the three-byte form and becomes E2 82 AC.
        if (p < 0x80) s += static_cast<char>(p);
        else if (p < 0x800) s += {static_cast<char>(0xC0 | p >> 6), static_cast<char>(0x80 | (p & 0x3F))};
        else if (p < 0x10000)
            s += {static_cast<char>(0xE0 | p >> 12), static_cast<char>(0x80 | (p >> 6 & 0x3F)),
                  static_cast<char>(0x80 | (p & 0x3F))};
        else
            s += {static_cast<char>(0xF0 | p >> 18), static_cast<char>(0x80 | (p >> 12 & 0x3F)),
                  static_cast<char>(0x80 | (p >> 6 & 0x3F)), static_cast<char>(0x80 | (p & 0x3F))};
    }
    return s;
}

Value randomDecimal(std::mt19937& r) {
    // The scale is drawn from 0 to the precision, so every shape is valid, up to 31 digits with
    // all of them behind the point.
    const int precision = 1 + static_cast<int>(r() % 31), scale = static_cast<int>(r() % (precision + 1));
    std::vector<uint8_t> bytes(static_cast<size_t>(sqlzPackedLength(precision)));
    // Mostly small digits, so that values of different shapes meet.
    for (auto& b : bytes) b = static_cast<uint8_t>((r() % 3) << 4 | r() % 3);
    // An even precision leaves the first nibble over, and it must be 0: DECIMAL(4,0) takes three
    // bytes with five digit nibbles. Otherwise the bytes would hold more digits than the shape
    // allows.
    if (precision % 2 == 0) bytes[0] &= 0x0F;
    // All six sign nibbles are used, 0xB and 0xD for minus and the others for plus, so equal
    // values also meet with different sign nibbles.
    static const uint8_t signs[] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    // Done after the digits are drawn: the last byte keeps its digit in the high nibble and gets
    // the sign in the low one.
    bytes.back() = static_cast<uint8_t>((bytes.back() & 0xF0) | signs[r() % 6]);
    return packedBytes(bytes, precision, scale);
}

template <class T>
bool sameNative(const sqlz_value* a, const sqlz_value* b) {
    T x, y;
    std::memcpy(&x, a->data, sizeof x);
    std::memcpy(&y, b->data, sizeof y);
    // == already makes -0.0 equal to 0.0. A NaN is not equal to itself in C++ but is one value in
    // the key order, so two NaNs count as the same here.
    return x == y || (std::isnan(static_cast<double>(x)) && std::isnan(static_cast<double>(y)));
}

// The generators draw from small sets, such as seven SMALLINT values or texts of at most four
// characters, so that 120 draws hold many equal and nearly equal pairs. Nulls are mixed in just
// for the families whose code is a nullable one.
std::vector<Family> families() {
    // Letters in both cases meet under the case-blind weights. The tab lies below the blank and
    // '!' just above it, which tests the padding, and the two bytes above 0x7F would sort wrongly
    // if they were compared as signed characters.
    const std::string letters = "aAbB \t!~\xE4\xC4";
    // The collated families use this as well: equal weights alone do not make values equal, so "a"
    // and "A" must come out different there too.
    auto padded = [](const sqlz_value* a, const sqlz_value* b) { return trimmed(bytesOf(a), " ") == trimmed(bytesOf(b), " "); };
    auto graphicSame = [](const sqlz_value* a, const sqlz_value* b) {
        // Only 00 20 is trimmed, the blank of code page 1200. The generator also makes the
        // character 30 00, which has to count as text here.
        return trimmed(bytesOf(a), std::string("\0 ", 2)) == trimmed(bytesOf(b), std::string("\0 ", 2));
    };
    auto withNulls = [](std::function<Value(std::mt19937&)> make) {
        // `make` is captured by copy, as the returned function outlives the argument. About one
        // value in five becomes null and keeps its data, so nulls with different data meet.
        return [make](std::mt19937& r) {
            Value v = make(r);
            if (r() % 5 == 0) v->flags = SQLZ_VALUE_NULL;
            return v;
        };
    };
    return {
        {"SMALLINT", SQLV_COMPARE_INT16_NULLABLE, withNulls([](std::mt19937& r) { return smallint(static_cast<int16_t>(r() % 7 - 3)); }), sameNative<int16_t>},
        {"INTEGER", SQLV_COMPARE_INT32, [](std::mt19937& r) { return integer(static_cast<int32_t>(r()) >> (r() % 32)); }, sameNative<int32_t>},
        {"UINT32", SQLV_COMPARE_UINT32, [](std::mt19937& r) { return integer(static_cast<int32_t>(r())); }, sameNative<uint32_t>},
        {"BIGINT", SQLV_COMPARE_INT64_NULLABLE, withNulls([](std::mt19937& r) { return bigint(static_cast<int64_t>(uint64_t{r()} << 32 | r()) >> (r() % 64)); }), sameNative<int64_t>},
        {"DOUBLE", SQLV_COMPARE_DOUBLE_NULLABLE, withNulls([](std::mt19937& r) {
             static const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, std::nan(""), 1e-300, -1.5};
             // One draw in three is a special value. The others are a whole number from -1000 to
             // 1000 times a power of two from 2^-10 to 2^9, which a double holds exactly, so equal
             // values arise in several ways, as in 2 * 2^0 and 1 * 2^1.
             return r() % 3 == 0 ? dbl(specials[r() % 7]) : dbl(std::ldexp(static_cast<double>(static_cast<int>(r() % 2001) - 1000), static_cast<int>(r() % 20) - 10));
         }), sameNative<double>},
        {"REAL", SQLV_COMPARE_FLOAT, [](std::mt19937& r) { return real(static_cast<float>(static_cast<int>(r() % 21) - 10) / 4); }, sameNative<float>},
        {"DECIMAL", SQLV_COMPARE_DECIMAL_NULLABLE, withNulls(randomDecimal), [](const sqlz_value* a, const sqlz_value* b) { return decimalValue(a) == decimalValue(b); }},
        {"CHAR bytes", SQLV_COMPARE_BYTES, [letters](std::mt19937& r) { std::string s = randomText(r, letters, 3); s.resize(3, ' '); return chars(SQLV_TYPE_CHAR, s); },
         [](const sqlz_value* a, const sqlz_value* b) { return bytesOf(a) == bytesOf(b); }},
        {"CHAR collated", SQLV_COMPARE_COLLATED_NULLABLE, withNulls([letters](std::mt19937& r) { std::string s = randomText(r, letters, 3); s.resize(3, ' '); return chars(SQLV_TYPE_CHAR, s); }),
         [](const sqlz_value* a, const sqlz_value* b) { return bytesOf(a) == bytesOf(b); }},
        {"CHAR tie-break", SQLV_COMPARE_COLLATED_TIEBREAK, [letters](std::mt19937& r) { std::string s = randomText(r, letters, 3); s.resize(3, ' '); return chars(SQLV_TYPE_CHAR, s); },
         [](const sqlz_value* a, const sqlz_value* b) { return bytesOf(a) == bytesOf(b); }},
        {"VARCHAR padded", SQLV_COMPARE_PADDED_NULLABLE, withNulls([letters](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomText(r, letters, 4)); }), padded},
        {"VARCHAR collated", SQLV_COMPARE_COLLATED_PADDED, [letters](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomText(r, letters, 4)); }, padded},
        {"VARCHAR tie-break", SQLV_COMPARE_COLLATED_TIEBREAK_PADDED_NULLABLE, withNulls([letters](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomText(r, letters, 4)); }), padded},
        {"VARCHAR Thai rule elsewhere", SQLV_COMPARE_THAI_NULLABLE, withNulls([letters](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomText(r, letters, 4)); }), padded},
        {"VARGRAPHIC", SQLV_COMPARE_DBCS_NULLABLE, withNulls([](std::mt19937& r) {
             std::string s;
             // Half of the characters are blanks, so many texts end in one or more of them or
             // consist of nothing else. The length 2 is needed because the literals contain zero
             // bytes.
             for (size_t n = r() % 4; n > 0; --n) s += std::string(r() % 2 ? "\0 " : r() % 2 ? "\0A" : "\x30\x00", 2);
             return chars(SQLV_TYPE_VARGRAPHIC, s, 1200);
         }), graphicSame},
        {"UTF-8", SQLV_COMPARE_UTF8_NULLABLE, withNulls([](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomUtf8(r), 1208); }), padded},
        {"UCA UTF-8", SQLV_COMPARE_UCA_UTF8, [](std::mt19937& r) { return chars(SQLV_TYPE_VARCHAR, randomUtf8(r), 1208); }, nullptr},
        {"DATE", SQLV_COMPARE_BYTES_NULLABLE, withNulls([](std::mt19937& r) {
             // Three years, two months and three days make 18 dates, so 120 draws are bound to
             // repeat some.
             return Value(SQLV_TYPE_DATE, 4, {0x20, static_cast<uint8_t>(r() % 3), static_cast<uint8_t>(1 + r() % 2), static_cast<uint8_t>(1 + r() % 3)});
         }), [](const sqlz_value* a, const sqlz_value* b) { return bytesOf(a) == bytesOf(b); }},
    };
}

// For each family: sorted by the order, no later value is less than an
// earlier one (a total, transitive order), each pair answers opposite ways
// round, and equal answers exactly the values that are the same.
TEST(KvtKeyCompareProperty, ATotalOrderConsistentWithEquality) {
    // One context serves all families: the case-blind weights for the collated codes, and code
    // page 1208 for UTF-8 and for the double-byte blank.
    const SQLRXNLS nls = caseBlindNls(1208);
    // The fixed seed gives the same draws in each run, so a failure can be repeated. A family
    // added in the middle changes the values of those after it.
    std::mt19937 random(164);
    for (const Family& family : families()) {
        std::vector<Value> values;
        for (int i = 0; i < 120; ++i) values.push_back(family.make(random));
        auto compare = [&](const Value& a, const Value& b) { return sqlvKeyCompare(&nls, family.code, a.get(), b.get()); };
        for (const Value& a : values)
            for (const Value& b : values) {
                // Each value also meets itself. There ab and ba are the same call, so the checks
                // below leave equal as the one possible answer.
                const int ab = compare(a, b), ba = compare(b, a);
                // A code other than the three answers would mean a failed call or a missing
                // routine, and the checks after this one would say nothing about the order.
                ASSERT_TRUE(ab == SQLV_EQUAL || ab == SQLV_LESS || ab == SQLV_GREATER) << family.name << " " << ab;
                ASSERT_EQ(ab == SQLV_LESS, ba == SQLV_GREATER) << family.name;
                ASSERT_EQ(ab == SQLV_EQUAL, ba == SQLV_EQUAL) << family.name;
                const bool bothNull = (a->flags & SQLZ_VALUE_NULL) && (b->flags & SQLZ_VALUE_NULL);
                const bool oneNull = ((a->flags ^ b->flags) & SQLZ_VALUE_NULL) != 0;
                // `same` looks at the data and not at the flags, so a pair with one null is left
                // out. Two nulls must be equal whatever data they still hold.
                if (family.same && !oneNull) {
                    ASSERT_EQ(ab == SQLV_EQUAL, bothNull || family.same(a.get(), b.get()))
                        << family.name << ": " << bytesOf(a.get()) << " against " << bytesOf(b.get());
                }
            }
        // std::sort needs a consistent comparison. The pair checks come first, and a failed ASSERT
        // ends the test, so a comparison that contradicts itself on a pair does not get here.
        std::sort(values.begin(), values.end(), [&](const Value& a, const Value& b) { return compare(a, b) == SQLV_LESS; });
        // Every later value is compared, not just the next one: in a cycle of a below b, b below c
        // and c below a, each neighbouring pair looks right and only the outer pair shows the
        // fault.
        for (size_t i = 0; i < values.size(); ++i)
            for (size_t j = i + 1; j < values.size(); ++j)
                ASSERT_NE(compare(values[i], values[j]), SQLV_GREATER) << family.name << " at " << i << ", " << j;
    }
}

}  // namespace
