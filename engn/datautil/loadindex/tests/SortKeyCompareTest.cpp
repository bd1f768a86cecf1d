// The load's key comparison: the rules of the compare codes as a table of
// cases, and the property that it orders every generated pair of every
// code as the engine's key order does, as a total order.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqluloadindex.h"
#include "sqlv.h"

namespace {

// One key value under test. The bytes are owned here, while v.data stays null in the builders
// below: copying a Value copies the vector into new storage, which would leave a pointer set
// earlier aimed at the old bytes. Whoever compares sets v.data last, on the copy that stays put.
struct Value {
    std::vector<uint8_t> bytes;
    sqlz_value v{};
};

// The length counts bytes, not characters, and embedded NULs survive because the whole std::string
// is copied.
Value text(const std::string& s, uint16_t type = SQLV_TYPE_VARCHAR) {
    Value x;
    x.bytes.assign(s.begin(), s.end());
    x.v.type = type;
    x.v.length = int16_t(s.size());
    return x;
}

// A packed decimal of precision p and scale s from its digits ("150").
Value packed(const std::string& digits, int p, int s, bool negative = false) {
    // Two digits go into a byte and the last half byte holds the sign, so p / 2 + 1 bytes have
    // room for 2 * bytes - 1 digits. "150" with p 3 gives 0x15 0x0C; "15" with p 2 is padded to
    // "015" and gives 0x01 0x5C. The digits must fit that room, or the padding length wraps
    // around.
    Value x;
    x.bytes.assign(size_t(p / 2 + 1), 0);
    std::string d = std::string(size_t(2 * x.bytes.size() - 1 - digits.size()), '0') + digits;
    for (size_t i = 0; i < d.size(); ++i) {
        const uint8_t n = uint8_t(d[i] - '0');
        x.bytes[i / 2] |= (i % 2 == 0) ? uint8_t(n << 4) : n;
    }
    x.bytes.back() |= negative ? 0xD : 0xC;
    x.v.type = SQLV_TYPE_DECIMAL;
    // Precision in the low byte, scale in the high one: p 3 and s 2 give 3 + 512 = 515.
    x.v.length = int16_t(p | s << 8);
    return x;
}

// A null carries no bytes at all; only the flag marks it, so a comparison has to test the flag
// before it reads data.
Value nullOf(uint16_t type) {
    Value x;
    x.v.type = type;
    x.v.flags = SQLZ_VALUE_NULL;
    return x;
}

// Takes both values by copy on purpose: the data pointers then refer to this call's own vectors,
// which live until the comparison has returned, and the caller's table of cases stays unchanged.
int compare(const SQLRXNLS* nls, int code, Value a, Value b) {
    a.v.data = a.bytes.data();
    b.v.data = b.bytes.data();
    return sqluCompareValues(nls, code, &a.v, &b.v);
}

// A collation whose weights equate 'a' and 'A' (and 'b' and 'B').
SQLRXNLS foldingNls() {
    // Every byte weighs its own value except the two letters: 'a' (0x61) gets 0x41, the weight of
    // 'A'. Pairs such as "aB" and "AB" therefore tie on weight and need a second rule to be told
    // apart.
    unsigned char w[256];
    for (int i = 0; i < 256; ++i) w[i] = uint8_t(i);
    w['a'] = 'A';
    w['b'] = 'B';
    SQLRXNLS nls{};
    sqlvInitNls(&nls, 819, w);
    return nls;
}

// `expected` is a plain int because one case expects SQLV_NO_COMPARE_ROUTINE, which is not one of
// the three ordering answers.
struct Case {
    const char* what;
    int code;
    Value a, b;
    int expected;
};

// The shorter text compares as if filled with blanks: "AB" against "AB" and a tab sets 0x20
// against 0x09 and comes out greater. On weights, "aB" and "AB" tie, so byte 0x61 against 0x41
// decides; "aA" against "AB" is already less at the second weight, although its first byte is the
// higher one. The 31-digit case compares 1 with a fraction just below 1, which would take 62
// digits if both were brought to one scale.
TEST(SortKeyCompare, TheRulesOfTheCompareCodes) {
    const SQLRXNLS folding = foldingNls();
    const std::vector<Case> cases = {
        {"AB equals AB and two blanks (19)", 19, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB equals AB and two blanks (21)", 21, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB equals AB and two blanks (23)", 23, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB equals AB and two blanks (24)", 24, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB equals AB and two blanks (28)", 28, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB equals AB and two blanks (29)", 29, text("AB"), text("AB  "), SQLU_CMP_EQUAL},
        {"AB above AB and a tab (19)", 19, text("AB"), text("AB\t"), SQLU_CMP_GREATER},
        {"a tab below the pad (20)", 20, text("AB\t"), text("AB"), SQLU_CMP_LESS},
        {"+0 equals -0", 5, packed("0", 5, 2), packed("0", 5, 2, true), SQLU_CMP_EQUAL},
        {"+0 equals -0 of another shape", 6, packed("0", 7, 0), packed("0", 3, 1, true), SQLU_CMP_EQUAL},
        {"1.50 equals 1.5", 5, packed("150", 3, 2), packed("15", 2, 1), SQLU_CMP_EQUAL},
        {"-1.50 below 1.5", 5, packed("150", 3, 2, true), packed("15", 2, 1), SQLU_CMP_LESS},
        {"-2.5 below -1.50", 5, packed("25", 2, 1, true), packed("150", 3, 2, true), SQLU_CMP_LESS},
        {"31 digits against 31 fraction digits", 5, packed("1", 31, 0), packed("9999999999999999999999999999999", 31, 31),
         SQLU_CMP_GREATER},
        {"weight-equal bytes by byte value (15)", 15, text("aB", 256), text("AB", 256), SQLU_CMP_GREATER},
        {"weight-equal bytes by byte value (17)", 17, text("AB", 256), text("aB", 256), SQLU_CMP_LESS},
        {"weight-equal bytes by byte value (21)", 21, text("ab"), text("AB"), SQLU_CMP_GREATER},
        {"weight-equal bytes by byte value (23)", 23, text("AB"), text("ab"), SQLU_CMP_LESS},
        {"a later weight decides first (17)", 17, text("aA", 256), text("AB", 256), SQLU_CMP_LESS},
        {"codes 30 to 34 have no routine", 31, text("A"), text("A"), int(SQLV_NO_COMPARE_ROUTINE)},
    };
    // EXPECT rather than ASSERT, so one broken rule does not hide the cases after it.
    for (const Case& c : cases) EXPECT_EQ(compare(&folding, c.code, c.a, c.b), c.expected) << c.what;
}

TEST(SortKeyCompare, NullIsAboveEveryValueAndTwoNullsAreEqualInEveryNullableCode) {
    for (int code : {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 27, 29, 36, 38}) {
        // Code 6 gets a well-formed packed decimal. For the others eight bytes cover the widest
        // number the codes compare, and 36 and 38 take a two-byte text instead.
        Value some = code == 6 ? packed("1", 3, 0) : text("AAAAAAAA", 256);
        if (code == 36 || code == 38) some = text("AB");
        // Both argument orders are checked, since a routine that tested only its first argument
        // for null would pass one of them.
        EXPECT_EQ(compare(nullptr, code, nullOf(some.v.type), some), SQLU_CMP_GREATER) << code;
        EXPECT_EQ(compare(nullptr, code, some, nullOf(some.v.type)), SQLU_CMP_LESS) << code;
        EXPECT_EQ(compare(nullptr, code, nullOf(some.v.type), nullOf(some.v.type)), SQLU_CMP_EQUAL) << code;
    }
}

TEST(SortKeyCompare, ADescendingPartInvertsTheAnswer) {
    Value a = text("A"), b = text("B");
    a.v.data = a.bytes.data();
    b.v.data = b.bytes.data();
    SQLS_FETCH_COLUMN x[1]{}, y[1]{};
    x[0].value = a.v;
    y[0].value = b.v;
    // "A" is below "B", so order 0 answers less for (x, y) and order 1 answers greater. An equal
    // pair has to stay equal under both, which is what the third expectation holds.
    for (uint16_t order : {0, 1}) {
        const SQLV_KEY_PART part{0, order, 19};
        const sqluDMSortKeyDesc desc{1, &part, nullptr};
        EXPECT_EQ(sqluDMSortKeyCompare(nullptr, &desc, x, y, 1), order ? SQLU_CMP_GREATER : SQLU_CMP_LESS);
        EXPECT_EQ(sqluDMSortKeyCompare(nullptr, &desc, y, x, 1), order ? SQLU_CMP_LESS : SQLU_CMP_GREATER);
        EXPECT_EQ(sqluDMSortKeyCompare(nullptr, &desc, x, x, 1), SQLU_CMP_EQUAL);
    }
}

TEST(SortKeyCompare, TheDoubleByteBlankOfACodePage) {
    struct Row {
        uint32_t cp, second;
        unsigned char blank[2];
    };
    // The second code page matters for 1200: alone or with 1200 the blank is 00 20, with 943 it is
    // 30 00. Page 819 expects two zero bytes.
    const Row rows[] = {{943, 0, {0x81, 0x40}}, {950, 0, {0xA1, 0x40}}, {949, 0, {0xA1, 0xA1}}, {300, 0, {0x40, 0x40}},
                        {1200, 0, {0x00, 0x20}}, {1200, 1200, {0x00, 0x20}}, {1200, 943, {0x30, 0x00}},
                        {13488, 0, {0x30, 0x00}}, {819, 0, {0x00, 0x00}}};
    for (const Row& r : rows) {
        // Filled with a value no row expects, so that a function that wrote nothing would fail,
        // even in the row that expects zeros.
        unsigned char blank[2] = {0xEE, 0xEE};
        sqluGetDBCSBlank(blank, r.cp, r.second);
        EXPECT_EQ(blank[0], r.blank[0]) << r.cp << " " << r.second;
        EXPECT_EQ(blank[1], r.blank[1]) << r.cp << " " << r.second;
    }
}

// ---- the property: the engine's order on random pairs of every code

class Generator {
public:
    // A fixed seed makes a failing pair number repeatable with the same standard library; the
    // distribution's algorithm may differ between libraries.
    explicit Generator(uint32_t seed) : random_(seed) {}
    // Both ends are included.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Draws from deliberately small ranges, so that ties and near ties come up often enough to
    // test the rules for equal keys.
    Value of(int code) {
        // Maps a nullable code to the code whose data it shares: 4 becomes 3, 24 becomes 23, 29
        // becomes 28, 36 becomes 35 and 38 becomes 37. Codes 0 and 27 stand for themselves, and 27
        // then reaches the default branch.
        const int base = code == 0 || code == 27 ? code : code <= 26 ? (code % 2 ? code : code - 1)
                                                        : code <= 29 ? 28 : code <= 36 ? 35 : 37;
        const bool nullable = code == 27 || code == 29 || (code != 0 && code != 28 && code % 2 == 0);
        // About one value in eight is null, so two nulls meet in roughly one pair of 64.
        if (nullable && pick(0, 7) == 0) return nullOf(SQLV_TYPE_CHAR);
        switch (base) {
            // Unsigned on purpose: 8 gives 0x80000008, which a signed comparison would put below
            // zero, and 16 wraps around to 0x10.
            case 0: return number<uint32_t>(uint32_t(pick(0, 20)) * 0x10000001u);
            case 1: return number<int16_t>(int16_t(pick(-20, 20)));
            case 3: return number<int32_t>(pick(-20, 20) * 100000);
            case 5: return decimal();
            // Quarters are exact in binary, so equal draws are equal bit for bit; the explicit
            // -0.0 meets the 0.0 that a draw of 0 gives.
            case 7: return number<double>(pick(0, 9) == 0 ? -0.0 : pick(-20, 20) / 4.0);
            case 9: return number<float>(pick(0, 9) == 0 ? -0.0f : float(pick(-20, 20)) / 4.0f);
            // The drawn number lies above bit 32 and the low bits vary from 0 to 3, so a
            // comparison that looked at only one half would be caught.
            case 11: return number<int64_t>(int64_t(pick(-20, 20)) << 33 | pick(0, 3));
            // Always four one-byte pieces: these values have a fixed length and need no padding.
            case 13: case 15: case 17: return pieces(4, 4, {"a", "A", "b", "B", " ", "\t"}, SQLV_TYPE_CHAR);
            // The pieces are two bytes each; the one that ends in NUL needs its length spelled
            // out, or the byte would be lost.
            case 25: return pieces(0, 3, {std::string("\x81\x40"), std::string(" \0", 2), "AB"}, SQLV_TYPE_VARGRAPHIC);
            case 28: case 37:
                return pieces(0, 4, {"a", "b", " ", "\t", "\xC3\xA9", "\xEF\xBD\x81", "\xF0\x9F\x98\x80"}, SQLV_TYPE_VARCHAR);
            case 35:
                return pieces(0, 3, {std::string("\0A", 2), std::string("\0B", 2), std::string("\0\xE9", 2),
                                     std::string("\0 ", 2), "\xD8\x3D\xDE\x00"}, SQLV_TYPE_VARGRAPHIC);
            // Trailing blanks and tabs in texts of zero to five bytes exercise the padding, as "a"
            // against "a " does.
            default: return pieces(0, 5, {"a", "A", "b", "B", " ", "\t"}, SQLV_TYPE_VARCHAR);
        }
    }

private:
    // Copies the number in the machine's own byte order and leaves the type at zero, since the
    // compare code passed beside it selects the routine.
    template <class T>
    Value number(T n) {
        Value x;
        x.bytes.resize(sizeof n);
        std::memcpy(x.bytes.data(), &n, sizeof n);
        x.v.length = int16_t(sizeof n);
        return x;
    }
    Value decimal() {
        // Differing scales let one value appear in two shapes, as 120 with scale 2 and 12 with
        // scale 1. The digit count never exceeds the precision, which keeps packed() within its
        // room, and an empty draw becomes "0", with either sign.
        static const int shapes[][2] = {{5, 2}, {5, 2}, {3, 0}, {7, 3}, {31, 30}, {2, 1}};
        const auto& s = shapes[pick(0, 5)];
        std::string digits;
        for (int i = 0, n = pick(0, s[0]); i < n; ++i) digits += char('0' + pick(0, 2));
        return packed(digits.empty() ? "0" : digits, s[0], s[1], pick(0, 1) == 1);
    }
    // `low` to `high` pieces of the list, one after the other.
    Value pieces(int low, int high, const std::vector<std::string>& list, uint16_t type) {
        std::string out;
        for (int i = 0, n = pick(low, high); i < n; ++i) out += list[size_t(pick(0, int(list.size()) - 1))];
        return text(out, type);
    }
    std::mt19937 random_;
};

// An answer that is neither less nor greater passes through unchanged, so an error has to be the
// same error in both argument orders.
int flip(int answer) {
    return answer == SQLU_CMP_LESS ? SQLU_CMP_GREATER : answer == SQLU_CMP_GREATER ? SQLU_CMP_LESS : answer;
}

TEST(SortKeyCompare, EveryCodeOrdersAsTheEngineAndTotally) {
    const SQLRXNLS folding = foldingNls();
    Generator g(20261230);
    for (int code = 0; code <= 38; ++code) {
        if (code >= 30 && code <= 34) continue;
        for (int n = 0; n < 100000; ++n) {
            Value a = g.of(code), b = g.of(code), c = g.of(code);
            // Set only once the three values are in their final place; they are not copied again
            // before the comparisons.
            for (Value* v : {&a, &b, &c}) v->v.data = v->bytes.data();
            const int ours = sqluCompareValues(&folding, code, &a.v, &b.v);
            ASSERT_EQ(ours, sqlvKeyCompare(&folding, code, &a.v, &b.v)) << "code " << code << " pair " << n;
            ASSERT_EQ(flip(ours), sqluCompareValues(&folding, code, &b.v, &a.v)) << "antisymmetry, code " << code;
            const int bc = sqluCompareValues(&folding, code, &b.v, &c.v);
            // a <= b <= c gives a <= c (a failed collation call orders nothing).
            const bool ordered = (ours == SQLU_CMP_EQUAL || ours == SQLU_CMP_LESS) &&
                                 (bc == SQLU_CMP_EQUAL || bc == SQLU_CMP_LESS);
            const int ac = ordered ? sqluCompareValues(&folding, code, &a.v, &c.v) : 0;
            if (ordered && ac >= SQLU_CMP_EQUAL && ac <= SQLU_CMP_LESS) {
                // The outer pair is equal only when both links are; one strict link makes it
                // strict. "a" equals "a " and "a " is below "b", so "a" must be below "b".
                const int expected = ours == SQLU_CMP_EQUAL && bc == SQLU_CMP_EQUAL ? SQLU_CMP_EQUAL : SQLU_CMP_LESS;
                ASSERT_EQ(ac, expected) << "transitivity, code " << code << " triple " << n;
            }
        }
    }
}

TEST(SortKeyCompare, KeysOfSeveralPartsOrderAsTheEngine) {
    const SQLRXNLS folding = foldingNls();
    Generator g(7);
    // The codes match those passed to the generator below, in the same order, and the middle part
    // is descending. The first part ties in roughly one pair of thirty, which leaves some
    // thousands of pairs for the later parts to decide.
    const SQLV_KEY_PART parts[] = {{0, 0, 4}, {1, 1, 24}, {2, 0, 6}};
    const sqluDMSortKeyDesc desc{3, parts, &folding};
    for (int n = 0; n < 100000; ++n) {
        Value a[3] = {g.of(4), g.of(24), g.of(6)}, b[3] = {g.of(4), g.of(24), g.of(6)};
        SQLS_FETCH_COLUMN x[3]{}, y[3]{};
        sqlz_value vx[3], vy[3];
        for (int i = 0; i < 3; ++i) {
            a[i].v.data = a[i].bytes.data();
            b[i].v.data = b[i].bytes.data();
            // The two comparers take different array types, so both are filled from the same value
            // and point at the same bytes.
            x[i].value = vx[i] = a[i].v;
            y[i].value = vy[i] = b[i].v;
        }
        ASSERT_EQ(sqluDMSortKeyCompare(nullptr, &desc, x, y, 3), sqlvKeyCompareParts(&folding, parts, 3, vx, vy)) << n;
    }
}

}  // namespace
