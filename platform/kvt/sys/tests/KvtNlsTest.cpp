// The national-language calls: what a code page is (kinds checked against
// iconv's own view of every lead byte), compose and split, equivalents,
// upper-casing that keeps the length, blank padding, the tokens of a failed
// conversion, an sqlca's texts, code-set names, the lexer's class map, and
// the collation compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cpsamples.h"
#include "kvtnumbers.h"
#include "sqlnls.h"
#include "sqlo.h"
#include "sqlz.h"

namespace {

using cptest::convert;
using cptest::iconvProgram;

// What iconv makes of one byte of `page`: 0 a whole character, 1 the start of
// a longer one, 2 none at all.
int oneByte(uint32_t page, unsigned char b) {
    // A partial character counts as an answer here, not as a failure. Results other than that one
    // and 0 fold into 2.
    const auto c = convert(page, SQLNLS_CP_UTF8, std::string(1, static_cast<char>(b)), 16);
    return c.result == SQLO_CP_PARTIAL_CHAR ? 1 : c.result == 0 ? 0 : 2;
}

// Whether `lead` followed by some second byte is a character of `page`.
bool leadsAPair(uint32_t page, unsigned char lead) {
    // The 222 second bytes from 0x21 to 0xFE are tried until one fits. Only pairs are built, so a
    // byte that starts nothing but three- or four-byte characters gives false.
    for (int second = 0x21; second <= 0xFE; ++second) {
        const std::string pair = {static_cast<char>(lead), static_cast<char>(second)};
        // Two single-byte characters in a row also convert with 0, so the answer means something
        // only for a lead that oneByte has already found to be incomplete alone.
        if (convert(page, SQLNLS_CP_UTF8, pair, 16).result == 0) return true;
    }
    return false;
}

TEST(KvtNlsTest, EveryKindAgreesWithTheLeadBytesThatIconvReads) {
    for (const cptest::Row& row : cptest::rows()) {
        EXPECT_EQ(sqlnlsgtds(row.number, nullptr), row.kind) << row.name;
        if (row.kind == 11 || row.cpClass == 7) continue;  // two bytes always; shift state
        // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop
        // would not end. Bytes below 0x80 are left out of the comparison.
        for (int b = 0x80; b <= 0xFF; ++b) {
            const unsigned char lead = static_cast<unsigned char>(b);
            const int width = sqlnls_CharWidth(row.kind, &lead);
            const int seen = oneByte(row.number, lead);
            // The two views may differ within limits. A width above 1 is contradicted only when
            // iconv takes the byte as a whole character, so a byte iconv rejects passes. A width
            // of 1 is contradicted only when iconv waits for more and some pair really converts.
            if (width > 1) {
                EXPECT_NE(seen, 0) << row.name << ": byte " << b << " leads a character, alone it is none";
            } else if (seen == 1) {
                EXPECT_FALSE(leadsAPair(row.number, lead)) << row.name << ": byte " << b << " leads a character";
            }
        }
    }
    // One byte is half of a two-byte unit in these code pages, so even 'A' is only the start of a
    // character.
    for (uint32_t page : {1200u, 1202u, 13488u, 13490u}) EXPECT_EQ(oneByte(page, 'A'), 1) << page;
}

TEST(KvtNlsTest, CharacterWidthsByKind) {
    // The width depends on kind and lead together: 0x8E leads two bytes under kind 9 but four
    // under kind 10. Under kind 14 the lead bytes of UTF-8 give 2, 3 or 4, while 0x80, which can
    // only continue a character, counts as 1 so that a scan still moves on.
    const struct {
        int kind;
        unsigned char lead;
        int width;
    } cases[] = {{14, 0xE3, 3}, {14, 0xC3, 2}, {14, 0xF0, 4}, {14, 0x80, 1}, {9, 0x8F, 3}, {9, 0x8E, 2},
                 {10, 0x8E, 4}, {1, 0x81, 2},  {1, 0xA0, 1},  {11, 0x41, 2}, {5, 0x41, 1}, {0, 0xFF, 1},
                 {16, 0xFF, 1}};
    for (const auto& c : cases) EXPECT_EQ(sqlnls_CharWidth(c.kind, &c.lead), c.width) << c.kind << " " << int(c.lead);
    // Without a byte to look at the width is 1, even for a kind that has double-byte leads.
    EXPECT_EQ(sqlnls_CharWidth(1, nullptr), 1);
}

TEST(KvtNlsTest, ClassesFollowTheEquivalentCodePage) {
    SQLNLS_CP_PROPERTIES props;
    for (const cptest::Row& row : cptest::rows()) {
        // The class is read from the page that option 1 gives, not from the row's own number, so
        // the mapping has to come before the lookup.
        const uint32_t canonical = sqlnlsGetEquivalentCP(row.number, 1);
        ASSERT_EQ(canonical, row.canonical);
        sqlnlsgtds(canonical, &props);
        EXPECT_EQ(props.cpClass, row.cpClass) << row.name << " takes the class of " << canonical;
    }
    // Option 0 leaves 1200 as it is, while option 1 turns it into 13488. 4711 has no row and comes
    // back unchanged instead of failing.
    const struct {
        uint32_t page;
        int option;
        uint32_t equivalent;
    } cases[] = {{930, 0, 1390}, {939, 1, 1399}, {1371, 0, 937}, {932, 0, 943}, {1200, 0, 1200},
                 {1200, 1, 13488}, {1202, 1, 13490}, {1208, 1, 1208}, {4711, 1, 4711}};
    for (const auto& c : cases) EXPECT_EQ(sqlnlsGetEquivalentCP(c.page, c.option), c.equivalent) << c.page;
    sqlnlsgtds(1208, &props);
    EXPECT_EQ(props.cpClass, 5);
    sqlnlsgtds(37, &props);
    EXPECT_EQ(props.cpClass, 6);
    EXPECT_EQ(sqlnlsgtds(4711, &props), 0);
    EXPECT_EQ(props.cpClass, 0) << "a code page without a row is single-byte";
    sqlnlsgtds(930, &props);
    EXPECT_EQ(props.shifts, 1);
    EXPECT_EQ(props.maxCharLength, 2);
    // The return value is the number of bytes written to the area: two for 13488, and 0 for a page
    // without a row, which has no substitution character to give.
    unsigned char sub[4];
    EXPECT_EQ(sqlnlsGetSubChar(13488, sub), 2u);
    EXPECT_EQ(sub[1], 0x1A);
    EXPECT_EQ(sqlnlsGetSubChar(4711, sub), 0u);
}

TEST(KvtNlsTest, ComposeAndSplitAreEachOthersInverse) {
    for (const cptest::Row& row : cptest::rows()) {
        uint32_t single = 0, dbl = 0, composed = 0;
        ASSERT_EQ(sqlnlssplitcp2(row.number, 2, &single, &dbl), 0) << row.name;
        if (single == 0) continue;  // a code page of no parts
        EXPECT_EQ(sqlnlsComposeCP(single, dbl, &composed), 0) << row.name;
        // A page without a double-byte part composes back to its own number. With two parts the
        // result is the row's equivalent, because pages that are equivalent to each other need not
        // keep their own number on the way back.
        EXPECT_EQ(composed, dbl == 0 ? row.number : row.equivalent) << row.name;
    }
    uint32_t single = 0, dbl = 0, composed = 0;
    EXPECT_EQ(sqlnlssplitcp2(943, 2, &single, &dbl), 0);
    EXPECT_EQ(single, 897u);
    EXPECT_EQ(dbl, 301u);
    EXPECT_NE(sqlnlsComposeCP(1252, 1200, &composed), 0) << "no composed code page";
    // The split fails for a page without a row but still stores the page itself as the single-byte
    // part: single held 897 from the split of 943 and now holds 4711.
    EXPECT_NE(sqlnlssplitcp2(4711, 2, &single, &dbl), 0);
    EXPECT_EQ(single, 4711u);
}

TEST(KvtNlsTest, UpperCaseKeepsTheLength) {
    const struct {
        uint32_t page;
        std::string utf8, upper;
    } cases[] = {
        {1252, "stra\u00DFe \u00E4\u00F6\u00FC \u00FF", "STRA\u00DFE \u00C4\u00D6\u00DC \u0178"},
        {1208, "gr\u00FC\u00DFe \u0131 \u017F \u03C9", "GR\u00DC\u00DFE \u0131 \u017F \u03A9"},  // 1 byte from 2: stays
        {37, "abc xyz", "ABC XYZ"},
        {939, "abc \u6F22 def", "ABC \u6F22 DEF"},
        {13488, "a\u00E9", "A\u00C9"},
        {943, "ab\uFF41\u3042", "AB\uFF21\u3042"},  // a full-width letter too
    };
    for (const auto& c : cases) {
        // Input and expected text both go through iconv into the page under test, so the
        // comparison is made on that page's own bytes, including the shift bytes of 939. The call
        // then changes the text in place.
        std::string text = iconvProgram(SQLNLS_CP_UTF8, c.page, c.utf8);
        const size_t length = text.size();
        EXPECT_EQ(sqlnlstoup(text.size(), c.page, text.data()), 0) << c.page;
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text, iconvProgram(SQLNLS_CP_UTF8, c.page, c.upper)) << c.page;
    }
    // A lone char has no terminating zero, so the length argument alone bounds the call.
    char one = 'q';
    EXPECT_EQ(sqlnlstoup(1, 1252, &one), 0);
    EXPECT_EQ(one, 'Q');
    EXPECT_NE(sqlnlstoup(1, 4711, &one), 0);
}

TEST(KvtNlsTest, CharacterSearchSkipsBytesInsideCharacters) {
    const char text[] = "\x81\x22x\"y";  // a double-byte character whose second byte is a quote
    // With 1 the search steps over 0x81 0x22 as one character and finds the quote at index 3. With
    // 0 it goes byte by byte and stops at index 1, inside that character.
    EXPECT_EQ(sqlnlsschr(text, '"', 1), text + 3);
    EXPECT_EQ(sqlnlsschr(text, '"', 0), text + 1);
    EXPECT_EQ(sqlnlsschr("abc", '"', 1), nullptr);
    // The lead byte is the last one before the terminating zero, so its character is incomplete,
    // and it is found all the same.
    const char lead[] = "a\x81";
    EXPECT_EQ(sqlnlsschr(lead, '\x81', 1), lead + 1) << "a lead byte stands at a character's start";
}

TEST(KvtNlsTest, CharacterToGraphicIsEucToUcs2Only) {
    const std::string euc = iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_954, "A\u3042");
    char area[8];
    SQLO_CPCV_OUTPUT out{};
    out.target = area;
    out.room = sizeof area;
    const char* source = euc.data();
    EXPECT_EQ(sqlnls_char2graph(&source, euc.size(), SQLNLS_CP_954, &out, nullptr), 0);
    // The call lowers room by what it wrote: 8 less the 4 bytes left gives the 4 bytes 00 41 30
    // 42. The expected string needs its explicit length because it begins with a zero byte.
    EXPECT_EQ(std::string(area, sizeof area - out.room), std::string("\0A\x30\x42", 4));
    EXPECT_EQ(sqlnls_char2graph(&source, euc.size(), SQLNLS_CP_1252, &out, nullptr), SQLO_CP_NO_CONVERSION);
}

TEST(KvtNlsTest, GraphicDataIsPaddedWithTheCodePagesDoubleByteBlank) {
    // The blank differs even between the Unicode pages: 1200 takes U+0020, 13488 the ideographic
    // space U+3000. Blanks that hold a zero byte are built with a length, or they would be cut
    // short.
    const struct {
        uint32_t page;
        std::string blank;
    } cases[] = {{930, "\x40\x40"}, {1390, "\x40\x40"}, {1200, std::string("\0\x20", 2)},
                 {13488, std::string("\x30\0", 2)}, {943, "\x81\x40"}, {950, "\xA1\x40"}, {954, "\xA1\xA1"}};
    for (const auto& c : cases) {
        std::string data = "XY" + std::string(4, '?');
        // Both counts are in double-byte characters, not bytes. "XY" is the one character present,
        // and padding to three fills the four bytes after it.
        EXPECT_EQ(sqlnlsGraphicBlankPad(data.data(), 1, 3, c.page), 0) << c.page;
        EXPECT_EQ(data, "XY" + c.blank + c.blank) << c.page;
        data = "XY" + std::string(4, '?');
        // With a null first argument the character already in the target is kept, and only the
        // rest is padded.
        EXPECT_EQ(sqlnlsBlankPad(nullptr, 1, data.data(), 1, 3, c.page), 0);
        EXPECT_EQ(data, "XY" + c.blank + c.blank);
    }
    std::string data = "XY??";
    EXPECT_NE(sqlnlsGraphicBlankPad(data.data(), 1, 2, 1252), 0) << "a single-byte code page has no such blank";
    // The refusal comes before anything is written.
    EXPECT_EQ(data, "XY??");
}

TEST(KvtNlsTest, TheTokensOfAFailedConversionFitTheSqlca) {
    const std::string input(100, '\xC4');
    SQLNLS_ERROR error;
    sqlnls_fill_error(SQLO_CP_TRUNCATED, 1252, 1208, 12, input.size(), input.data(), &error);
    EXPECT_STREQ(error.tokens[0], "1252");
    EXPECT_STREQ(error.tokens[1], "1208");
    EXPECT_STREQ(error.tokens[2], "12");
    EXPECT_STREQ(error.tokens[3], "100");
    // The input token is in hexadecimal and has to be cut. All 100 bytes would need 200 digits,
    // while the other four tokens (13 characters) and four separators leave 53 of the sqlca's 70
    // bytes.
    EXPECT_EQ(std::string(error.tokens[4]).substr(0, 4), "C4C4");
    struct sqlca ca;
    sqloinca(&ca);
    sqlegsca(-334, SQLNLS_ERROR_TOKENS, error.lengths, error.tokens, &ca);
    EXPECT_EQ(ca.sqlcode, -334);
    // Tokens are joined by separators, so five tokens show as four of them.
    EXPECT_EQ(std::count(ca.sqlerrmc, ca.sqlerrmc + ca.sqlerrml, SQLCA_TOKEN_SEPARATOR), 4) << "all five tokens";
    sqlnls_fill_error(SQLO_CP_BAD_INPUT, 850, 37, 4, 2, "ab", &error);
    EXPECT_STREQ(error.tokens[4], "6162");
}

TEST(KvtNlsTest, AnSqlcasTokensAreConvertedWithinTheirField) {
    struct sqlca ca;
    sqloinca(&ca);
    const char* tokens[] = {"M\xFCller", "\xC4\xD6\xDC"};
    const uint16_t lengths[] = {6, 3};
    sqlegsca(-204, 2, lengths, tokens, &ca);
    EXPECT_EQ(sqlnlscpca(&ca, 1252, 1208, nullptr, 0xE000), 0);
    // The separator 0xFF must come through unconverted. In 1252 that byte is y with diaeresis, so
    // converting the field as one string would turn it into two UTF-8 bytes and join the tokens.
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "M\u00FCller\xFF\u00C4\u00D6\u00DC");
    // Sixty 1252 letters grow to 120 bytes: cut on a character boundary at 70.
    const std::string wide(60, '\xE9');
    const char* one[] = {wide.c_str()};
    const uint16_t oneLength[] = {60};
    sqloinca(&ca);
    sqlegsca(-204, 1, oneLength, one, &ca);
    EXPECT_EQ(sqlnlscpca(&ca, 1252, 1208, nullptr, 0xE000), 0);
    EXPECT_EQ(ca.sqlerrml, 70);
    std::string thirtyFive;
    for (int i = 0; i < 35; ++i) thirtyFive += "\u00E9";
    EXPECT_EQ(std::string(ca.sqlerrmc, 70), thirtyFive);
    // The sqlca is filled afresh because the calls above left converted text in it. The copy taken
    // next then shows that a refused conversion changes no byte of the structure.
    sqloinca(&ca);
    sqlegsca(-204, 2, lengths, tokens, &ca);
    const struct sqlca before = ca;
    EXPECT_EQ(sqlnlscpca(&ca, 1252, 4711, nullptr, 0xE000), SQLO_CP_NO_CONVERSION);
    EXPECT_EQ(std::memcmp(&ca, &before, sizeof ca), 0) << "unchanged";
}

TEST(KvtNlsTest, CodeSetNamesAndCodePages) {
    char name[32];
    for (const cptest::Row& row : cptest::rows()) {
        ASSERT_EQ(sqlnlsmapcodeset(row.number, name, sizeof name), 0);
        EXPECT_STREQ(name, row.iconv);
        uint32_t page = 0;
        EXPECT_EQ(sqlnlsmapcp(name, &page), 0);
        // A code-set name can lead back to a different number than the row's own, so the two are
        // compared through their equivalents.
        EXPECT_EQ(sqlnlsGetEquivalentCP(page, 0), sqlnlsGetEquivalentCP(row.number, 0)) << name;
    }
    uint32_t page = 0;
    EXPECT_NE(sqlnlsmapcp("KLINGON", &page), 0);
    EXPECT_EQ(page, 0u);
    EXPECT_NE(sqlnlsmapcodeset(4711, name, sizeof name), 0);
    EXPECT_EQ(sqlnlsmapcodeset(1208, name, 5), SQLO_AREA_TOO_SMALL) << "UTF-8 and its zero need 6";
}

// A code set by the number forms CPn and WINDOWS-n, by a common alias, or by
// any name that iconv itself accepts for a row's code set (handed to it as
// it is); a name that iconv does not know, or knows for a code set without a
// row, names none.
TEST(PlatformMendsCodeSetNames, NumberFormsAliasesAndTheNamesOfIconv) {
    const struct {
        const char* name;
        uint32_t page;
    } cases[] = {
        {"CP943", 943},       {"cp-1252", 1252},    {"WINDOWS-1251", 1251}, {"1390", 1390},
        {"Shift_JIS", 943},   {"latin1", 819},      {"L1", 819},            {"ISO_8859-15", 923},
        {"UnicodeLittle", 13490}, {"EUCKR", 970},   {"UHC", 1363},          {"eucJP", 954},
        {"KOI8-R", 0},        {"CP4711", 0},        {"KLINGON", 0},         {"", 0},
    };
    for (const auto& c : cases) {
        // The start value is one that no case expects, so a page of 0 after a failure shows that
        // the call stored it.
        uint32_t page = 4711;
        // A page of 0 in the table marks a name that has to be refused. Success and expectation
        // are compared as truth values, whatever the error code.
        EXPECT_EQ(sqlnlsmapcp(c.name, &page) == 0, c.page != 0) << c.name;
        EXPECT_EQ(page, c.page) << c.name;
    }
}

TEST(KvtNlsTest, TheLexerClassMapOfACodePage) {
    SQLNLS_CHARCLASS table[256];
    SQLNLS_MAPWORK work{};
    ASSERT_EQ(sqlnls_getmap(1208, &work, table), 0);
    EXPECT_EQ(work.kind, 14);
    // Only bytes that can start a longer UTF-8 character, such as 0xC2 to 0xF4, get class 5 and
    // their full length. 0x80 only continues one, and 0xC0 and 0xF5 occur in no valid text, so
    // they get class 0 and length 1. Tab and 127 share class 3 with the double quote.
    const struct {
        unsigned char byte;
        uint8_t cls, length;
    } utf8[] = {{0, 4, 1},    {'7', 1, 1},  {'q', 2, 1},  {'"', 3, 1},   {'@', 7, 1},  {':', 8, 1},
                {'_', 9, 1},  {'.', 10, 1}, {'!', 11, 1}, {'?', 12, 1},  {'/', 13, 1}, {'\\', 14, 1},
                {',', 15, 1}, {' ', 16, 1}, {'(', 17, 1}, {')', 18, 1},  {'-', 19, 1}, {0x01, 0, 1},
                {0xC2, 5, 2}, {0xDF, 5, 2}, {0xE3, 5, 3}, {0xF4, 5, 4},  {0x80, 0, 1}, {0xC0, 0, 1},
                {0xF5, 0, 1}, {'\t', 3, 1}, {127, 3, 1}};
    for (const auto& e : utf8) {
        EXPECT_EQ(table[e.byte].charClass, e.cls) << int(e.byte);
        EXPECT_EQ(table[e.byte].length, e.length) << int(e.byte);
    }
    ASSERT_EQ(sqlnls_getmap(850, &work, table), 0);
    EXPECT_EQ(table[0x81].charClass, 6) << "u with diaeresis is a national letter";
    EXPECT_EQ(table[0xB0].charClass, 0);
    // The map is rebuilt for the page: 0x81, a letter of class 6 in 850, now leads a two-byte
    // character.
    ASSERT_EQ(sqlnls_getmap(943, &work, table), 0);
    EXPECT_EQ(table[0x81].charClass, 5);
    EXPECT_EQ(table[0x81].length, 2);
    ASSERT_EQ(sqlnls_getmap(37, &work, table), 0);
    // Classes follow the character and not the byte value. 0x40 is '@' with class 7 in UTF-8 but
    // the blank with class 16 here.
    EXPECT_EQ(table[0xC1].charClass, 2) << "EBCDIC A";
    EXPECT_EQ(table[0x40].charClass, 16) << "EBCDIC blank";
    EXPECT_NE(sqlnls_getmap(1200, &work, table), 0) << "UTF-16 is not read byte by byte";
}

TEST(KvtNlsTest, DanglingBytesAtTheEnd) {
    // The count covers the bytes of a last character that is cut off: E6 97 lacks its third byte
    // and gives 2. In 930 the shift byte 0x0E is not counted, only the half pair after it. In 1200
    // the whole unit D83D dangles, because a high surrogate needs a second unit.
    const struct {
        uint32_t page;
        std::string text;
        uint32_t dangling;
    } cases[] = {{1208, "ab\xE6\x97", 2}, {1208, "ab\xE6\x97\xA5", 0}, {943, "A\x93", 1}, {943, "A\x93\xFA", 0},
                 {930, "\x0E\x45", 1},    {1252, "ab\xE6", 0},         {1200, std::string("\0A\xD8\x3D", 4), 2}};
    for (const auto& c : cases) {
        // 99 is no expected count, so a 0 shows that the call stores one even when nothing
        // dangles.
        uint32_t count = 99;
        EXPECT_EQ(sqlnlsFixDangling(c.page, c.text.data(), c.text.size(), &count), 0);
        EXPECT_EQ(count, c.dangling) << c.page << " " << c.text;
    }
}

std::string utf16be(const std::string& utf8) { return iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_UTF16BE, utf8); }

TEST(KvtNlsTest, CollationComparesGiveEqualGreaterLess) {
    // The result is 1 for equal, 2 for greater and 3 for less, not a sign. "a" sorts before "B"
    // although its byte value is higher, so a plain byte compare would fail here.
    const struct {
        std::string a, b;
        int result;
    } cases[] = {{"abc", "abc", 1}, {"b", "a", 2}, {"a", "B", 3}, {"\u00E4", "b", 3}, {"", "a", 3},
                 {"ab", "a", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(sqlnlsICUstrcollUTF8_UCA400(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.result)
            << c.a << " " << c.b;
        const std::string x = utf16be(c.a), y = utf16be(c.b);
        EXPECT_EQ(sqlnlsICUstrcollUTF16BE_UCA400(x.data(), x.size(), y.data(), y.size()), c.result);
    }
    EXPECT_EQ(sqlnlsICUstrcollUTF16BE_UCA400("\0a\0", 3, "\0a", 2), SQLNLS_COLLATION_FAILED) << "odd length";
    EXPECT_EQ(sqlnlsICUstrcollUTF8_UCA400(nullptr, 2, "a", 1), SQLNLS_COLLATION_FAILED);
}

TEST(KvtNlsTest, ThaiComparisonFollowsTheThaiCollation) {
    // KHO KHAI + AA against SARA E + KO KAI: the bytes put SARA E last, Thai
    // collation sorts by the consonant, KO KAI first.
    const std::string khaa = iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_874, "\u0E02\u0E32");
    const std::string ek = iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_874, "\u0E40\u0E01");
    // This compare returns a sign, unlike the 1, 2 and 3 of the collation calls above. The bytes
    // are A2 D2 and E0 A1, so a byte compare would give the opposite order.
    EXPECT_GT(sqlnls_ThaiCompare(khaa.data(), khaa.size(), ek.data(), ek.size()), 0);
    EXPECT_LT(sqlnls_ThaiCompare(ek.data(), ek.size(), khaa.data(), khaa.size()), 0);
    EXPECT_EQ(sqlnls_ThaiCompare(ek.data(), ek.size(), ek.data(), ek.size()), 0);
}

TEST(KvtNlsTest, UtF8KeysWithFourByteCharactersSortAsUtf16Does) {
    // U+1F600 is D83D DE00 in UTF-16, which sorts below FF21 although its UTF-8 lead F0 is above
    // EF. Against U+0800 it stays greater. With equal high surrogates the low ones decide, DE00
    // before DE01.
    const struct {
        std::string a, b;
        int result;
    } cases[] = {{"x\U0001F600", "x\uFF21", 3}, {"x\uFF21", "x\U0001F600", 2}, {"x\U0001F600", "x\u0800", 2},
                 {"x\U0001F600", "x\U0001F601", 3}, {"x\U00010000", "x", 2}};
    for (const auto& c : cases) {
        const auto* a = reinterpret_cast<const unsigned char*>(c.a.data());
        const auto* b = reinterpret_cast<const unsigned char*>(c.b.data());
        // The pointers stand past the shared "x" while the lengths are those of the whole strings.
        // The last argument, 1, matches the byte already passed.
        EXPECT_EQ(sqlnls_CompareUTF8Surrogate(a + 1, b + 1, c.a.size(), c.b.size(), 1), c.result) << c.a;
        // The same order as the UTF-16 code units of the two values.
        const std::string x = utf16be(c.a), y = utf16be(c.b);
        // Strings compare as unsigned bytes, and with the high byte first that is the order of the
        // code units. It checks the table's results independently of the call.
        EXPECT_EQ(x.compare(y) < 0 ? 3 : x.compare(y) > 0 ? 2 : 1, c.result);
    }
}

}  // namespace
