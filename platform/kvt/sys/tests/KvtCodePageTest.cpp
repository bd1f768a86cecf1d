// sqlocpcv and sqlocpin against the C library's iconv and the iconv program:
// every row of ccsid.def opens, conversions match the program byte for byte
// whole, in pieces and into rooms too small, and the converter never writes
// past its room or a part of a character.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cpsamples.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

namespace {

using cptest::convert;
using cptest::iconvProgram;

TEST(KvtCodePageTest, EveryRowOpensInIconvBothWays) {
    for (const cptest::Row& row : cptest::rows()) {
        const int expected = row.number == SQLNLS_CP_UTF8 ? SQLO_CP_SUBSTITUTED : 0;
        EXPECT_EQ(sqlocpin(row.number, SQLNLS_CP_UTF8, 0), expected) << row.name;
        EXPECT_EQ(sqlocpin(SQLNLS_CP_UTF8, row.number, 0), expected) << row.name;
    }
    for (uint32_t page : {1208u, 1200u, 1202u, 13488u, 819u, 850u, 1252u, 37u, 500u, 1047u, 930u, 933u, 935u,
                          937u, 939u, 943u, 954u, 964u, 1364u, 1371u, 1386u, 1388u, 1390u, 1399u})
        EXPECT_NO_THROW(cptest::row(page)) << page << " has a row";
}

TEST(KvtCodePageTest, PairsWithoutAConversionAreRefusedAndNothingIsWritten) {
    EXPECT_EQ(sqlocpin(1252, 1252, 0), SQLO_CP_SUBSTITUTED);  // no conversion needed
    EXPECT_EQ(sqlocpin(1252, 4711, 0), SQLO_CP_NO_CONVERSION);
    EXPECT_EQ(sqlocpin(0, 1208, 0), SQLO_CP_NO_CONVERSION);
    for (auto [from, to] : {std::pair{4711u, 1208u}, {1208u, 4711u}, {0u, 1252u}}) {
        const auto c = convert(from, to, "ABC", 10);
        EXPECT_EQ(c.result, SQLO_CP_NO_CONVERSION) << from << " to " << to;
        EXPECT_EQ(c.bytes, "") << "never copied as if it were converted";
        EXPECT_EQ(c.out.room, 10u);
        EXPECT_EQ(c.left, 3u);
    }
}

// A page without a row converts to nothing, also to itself: never copied as
// if it had been converted.
TEST(PlatformMendsCodePage, APageWithoutARowIsRefusedEvenToItself) {
    EXPECT_EQ(sqlocpin(9999, 9999, 0), SQLO_CP_NO_CONVERSION);
    const auto c = convert(9999, 9999, "ABC", 10);
    EXPECT_EQ(c.result, SQLO_CP_NO_CONVERSION);
    EXPECT_EQ(c.bytes, "");
    EXPECT_EQ(c.out.room, 10u);
    EXPECT_EQ(c.out.count, 0u);
    EXPECT_EQ(c.left, 3u);
}

// A text converted to its own page is checked as on the way to any other:
// bytes that form no character become the substitution character and are
// counted, and a malformed lead byte takes no valid byte after it along.
TEST(PlatformMendsCodePage, ATextToItsOwnPageIsCheckedLikeAnyOther) {
    const struct {
        uint32_t from, to;
        std::string in, out;
        uint32_t substitutions;
        int result;
    } cases[] = {
        {1208, 1208, "a\xC3(b", "a\x1A(b", 1, SQLO_CP_SUBSTITUTED},
        {1208, 1252, "a\xC3(b", "a\x1A(b", 1, SQLO_CP_SUBSTITUTED},
        {1208, 13488, "a\xC3(b", std::string("\0a\0\x1A\0(\0b", 8), 1, SQLO_CP_SUBSTITUTED},
        {1252, 1252, "x\x81y", "x\x1Ay", 1, SQLO_CP_SUBSTITUTED},           // 0x81 is no character of 1252
        {1208, 1208, "\u00E9t\u00E9", "\u00E9t\u00E9", 0, SQLO_CP_SUBSTITUTED},  // valid: no conversion needed
        {943, 943, "A\x93\xFA", "A\x93\xFA", 0, SQLO_CP_SUBSTITUTED},
    };
    for (const auto& t : cases) {
        const auto c = convert(t.from, t.to, t.in, 32);
        EXPECT_EQ(c.bytes, t.out) << t.from << " to " << t.to;
        EXPECT_EQ(c.out.substitutions, t.substitutions) << t.from << " to " << t.to;
        EXPECT_EQ(c.result, t.result) << t.from << " to " << t.to;
        EXPECT_EQ(c.left, 0u);
    }
}

// A sample text of a pair (UTF-8, in the repertoire of both code pages).
struct Sample {
    uint32_t from;
    uint32_t to;
    const char* text;
};

constexpr const char* kLatin = "Gr\u00FC\u00DFe, \u00C6r\u00F8 caf\u00E9 (a-z) 1234567890";
constexpr const char* kJapanese = "ABC \uFF76\uFF80\uFF76\uFF85 \u6F22\u5B57\u304B\u306A XYZ \u65E5\u672C 42";
constexpr const char* kJapaneseUpper = "ABC \uFF76\uFF80\uFF76\uFF85 \u6F22\u5B57 XYZ \u65E5\u672C 42";
constexpr const char* kSimplified = "\u4E2D\u6587 ABC \u6C49\u5B57 xyz \u6570\u636E 7";
constexpr const char* kTraditional = "\u7E41\u9AD4 ABC \u4E2D\u6587 xyz \u8CC7\u6599 7";
constexpr const char* kKorean = "\uD55C\uAD6D\uC5B4 ABC \uB370\uC774\uD130 xyz 7";
constexpr const char* kUnicode = "A\u00E9\u4E2D\U0001F600z";

const Sample kSamples[] = {
    {1208, 1252, kLatin},         {1252, 1208, kLatin},         {1208, 13488, kLatin},
    {13488, 1208, kJapanese},     {37, 1208, kLatin},           {1208, 37, kLatin},
    {1047, 850, kLatin},          {930, 1208, kJapaneseUpper},  {1208, 930, kJapaneseUpper},
    {939, 1208, kJapanese},       {1208, 1399, kJapanese},      {1390, 13488, kJapaneseUpper},
    {943, 1208, kJapanese},       {1208, 943, kJapanese},       {954, 1208, kJapanese},
    {1208, 954, kJapanese},       {935, 1208, kSimplified},     {1388, 1386, kSimplified},
    {1386, 1208, kSimplified},    {1208, 5488, kSimplified},    {937, 1208, kTraditional},
    {964, 1208, kTraditional},    {1208, 1371, kTraditional},   {933, 1208, kKorean},
    {1208, 1364, kKorean},        {970, 1208, kKorean},         {1208, 1200, kUnicode},
    {1202, 1208, kUnicode},       {1200, 1202, kUnicode},
};

std::string sourceOf(const Sample& s) { return iconvProgram(SQLNLS_CP_UTF8, s.from, s.text); }

TEST(KvtCodePageTest, WholeTextsMatchTheIconvProgram) {
    for (const Sample& s : kSamples) {
        const std::string source = sourceOf(s), expected = iconvProgram(s.from, s.to, source);
        const auto c = convert(s.from, s.to, source, expected.size() + 8);
        EXPECT_EQ(c.result, 0) << s.from << " to " << s.to;
        EXPECT_EQ(c.bytes, expected) << s.from << " to " << s.to;
        EXPECT_EQ(c.left, 0u);
        EXPECT_EQ(c.out.count, expected.size());
        EXPECT_EQ(c.out.room, 8u) << "the room left tells how much was written";
    }
}

// Feeds the source in pieces of `piece` bytes, as a reader of blocks does: the
// bytes a call leaves go first into the next call, the shift state is carried
// and only the last call ends the value.
std::string convertInPieces(const Sample& s, const std::string& source, size_t piece, size_t room) {
    std::string output, pending;
    uint8_t shift = 0;
    for (size_t at = 0; at < source.size(); at += piece) {
        pending += source.substr(at, piece);
        const bool last = at + piece >= source.size();
        const auto c = convert(s.from, s.to, pending, room, shift, last ? 0 : 1);
        EXPECT_TRUE(c.result == 0 || (!last && c.result == SQLO_CP_PARTIAL_CHAR))
            << s.from << " to " << s.to << " piece " << piece << " at " << at << ": " << std::hex << c.result;
        output += c.bytes;
        shift = c.out.shift;
        pending = pending.substr(pending.size() - c.left);
    }
    EXPECT_EQ(pending, "");
    return output;
}

TEST(KvtCodePageTest, TextsFedInPiecesCarrySplitCharactersAndShiftStates) {
    for (const Sample& s : kSamples) {
        const std::string source = sourceOf(s), expected = iconvProgram(s.from, s.to, source);
        for (size_t piece : {1, 2, 3, 7})
            EXPECT_EQ(convertInPieces(s, source, piece, expected.size() + 8), expected)
                << s.from << " to " << s.to << " in pieces of " << piece;
    }
}

TEST(KvtCodePageTest, AnOutputOneByteTooSmallHoldsWholeCharactersOnly) {
    for (const Sample& s : kSamples) {
        const std::string source = sourceOf(s), expected = iconvProgram(s.from, s.to, source);
        const auto c = convert(s.from, s.to, source, expected.size() - 1);
        EXPECT_EQ(c.result, SQLO_CP_TRUNCATED) << s.from << " to " << s.to;
        ASSERT_GT(c.left, 0u);
        // What was written is exactly the conversion of the source characters taken.
        EXPECT_EQ(c.bytes, iconvProgram(s.from, s.to, source.substr(0, source.size() - c.left)))
            << s.from << " to " << s.to;
        EXPECT_EQ(c.out.room, expected.size() - 1 - c.bytes.size());
    }
}

TEST(KvtCodePageTest, TenThreeByteCharactersDoNotFitTwentyBytes) {
    std::string ucs2;
    for (int i = 0; i < 10; ++i) ucs2 += {'\x4E', static_cast<char>(0x00 + i)};  // U+4E00.. U+4E09
    const auto c = convert(SQLNLS_CP_UCS2BE, SQLNLS_CP_UTF8, ucs2, 20);
    EXPECT_EQ(c.result, SQLO_CP_TRUNCATED);
    EXPECT_EQ(c.bytes.size(), 18u) << "six whole characters";
    EXPECT_EQ(c.out.room, 2u);
    EXPECT_EQ(c.left, 8u);
}

TEST(KvtCodePageTest, ASixCharacterSchemaFrom1252FitsThreeBytesACharacter) {
    const std::string schema = "\xC4\xD6\xDC\xDF\xC9Z";  // ÄÖÜßÉZ
    const auto c = convert(SQLNLS_CP_1252, SQLNLS_CP_UTF8, schema, 6 * 3);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.bytes, "\u00C4\u00D6\u00DC\u00DF\u00C9Z");
}

TEST(KvtCodePageTest, TheSameCodePageCopiesWholeCharacters) {
    auto c = convert(SQLNLS_CP_943, SQLNLS_CP_943, "A\x93\xFA\x96\x7B", 4);  // A and two double-byte characters
    EXPECT_EQ(c.result, SQLO_CP_TRUNCATED);
    EXPECT_EQ(c.bytes, "A\x93\xFA");
    c = convert(SQLNLS_CP_UTF8, SQLNLS_CP_UTF8, "ab\xE6\x97", 10);
    EXPECT_EQ(c.result, SQLO_CP_PARTIAL_CHAR);
    EXPECT_EQ(c.bytes, "ab");
    EXPECT_EQ(c.left, 2u);
    c = convert(SQLNLS_CP_1252, SQLNLS_CP_1252, "abc", 3);
    EXPECT_EQ(c.result, SQLO_CP_SUBSTITUTED) << "no conversion needed";
    EXPECT_EQ(c.bytes, "abc");
}

TEST(KvtCodePageTest, CharactersWithoutAMappingBecomeTheSubstitutionCharacter) {
    const std::string kanji = iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_930, "\u6F22");  // shift-out, two bytes, shift-in
    const struct {
        uint32_t from, to;
        std::string in, out;
        uint32_t substitutions;
    } cases[] = {
        {1208, 819, "a\u20AC\u4E2Db", "a\x1A\x1A" "b", 2},               // no euro, no Han in Latin-1
        {1208, 1252, "a\xFF" "b\xC3", "a\x1A" "b", 1},                   // an invalid byte; a cut end stays
        {1208, 37, "A\u4E2DB", "\xC1\x3F\xC2", 1},                       // EBCDIC's substitute
        {1208, 13488, "a\U0001F600b", std::string("\0a\0\x1A\0b", 6), 1},  // UCS-2 has no pair
        {1200, 1208, std::string("\xD8\x00\0A", 4), "\x1A" "A", 1},      // a lone high surrogate
        {1208, 930, "\u6F22\U0001F600\u6F22", kanji + "\x3F" + kanji, 1},  // the run closes first
    };
    for (const auto& t : cases) {
        const auto c = convert(t.from, t.to, t.in, 32);
        EXPECT_EQ(c.bytes, t.out) << t.from << " to " << t.to << ": never a silent drop";
        EXPECT_EQ(c.out.substitutions, t.substitutions);
        EXPECT_EQ(c.result, t.from == 1208 && t.in.back() == '\xC3' ? SQLO_CP_PARTIAL_CHAR : SQLO_CP_SUBSTITUTED);
    }
}

TEST(KvtCodePageTest, AClass7ValueInPiecesClosesItsDoubleByteRunOnlyAtItsEnd) {
    // Two calls of one value, each ending in double-byte mode.
    const std::string first = "\u6F22", second = "\u5B57";
    auto a = convert(SQLNLS_CP_UTF8, SQLNLS_CP_930, first, 16, 0, 1);
    EXPECT_EQ(a.bytes + "\x0F", iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_930, first)) << "no shift-in yet";
    EXPECT_EQ(a.out.shift, SQLO_CPCV_TARGET_DOUBLE);
    auto b = convert(SQLNLS_CP_UTF8, SQLNLS_CP_930, second, 16, a.out.shift, 0);
    EXPECT_EQ(a.bytes + b.bytes, iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_930, first + second));
    EXPECT_EQ(b.out.shift, 0);
    // A value whose last call converts nothing still gets its shift-in.
    auto c = convert(SQLNLS_CP_UTF8, SQLNLS_CP_930, "", 16, SQLO_CPCV_TARGET_DOUBLE, 0);
    EXPECT_EQ(c.bytes, "\x0F");
}

TEST(KvtCodePageTest, EachThreadKeepsItsOwnDescriptors) {
    const std::string latin = iconvProgram(SQLNLS_CP_UTF8, SQLNLS_CP_1252, kLatin);
    const std::string expected = kLatin;
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const auto back = convert(SQLNLS_CP_1252, SQLNLS_CP_UTF8, latin, 128);
                const auto there = convert(SQLNLS_CP_UTF8, t % 2 ? SQLNLS_CP_1252 : SQLNLS_CP_37, expected, 128);
                if (back.bytes != expected || there.result != 0) ++failures[t];
            }
        });
    for (auto& t : threads) t.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(KvtCodePageTest, AConverterThatCannotBeSetUpAnswersNoResources) {
    // A new thread has no descriptors yet, so its first call opens one.
    int pin = 0, cpcv = 0;
    std::thread([&] {
        kvtFaultFailAllocation(1, nullptr, 0);
        pin = sqlocpin(SQLNLS_CP_850, SQLNLS_CP_UTF8, 0);
        kvtFaultFailAllocation(1, nullptr, 0);
        cpcv = convert(SQLNLS_CP_850, SQLNLS_CP_37, "abc", 8).result;
    }).join();
    kvtFaultReset();
    EXPECT_EQ(pin, SQLO_NO_RESOURCES);
    EXPECT_EQ(cpcv, SQLO_NO_RESOURCES);
}

TEST(KvtCodePageTest, BadArgumentsAreRefused) {
    SQLO_CPCV_OUTPUT out{};
    const char* source = "abc";
    EXPECT_EQ(sqlocpcv(&source, 3, 1252, 1208, 0, nullptr, nullptr), SQLO_CALL_FAILED);
    out.room = 4;
    EXPECT_EQ(sqlocpcv(&source, 3, 1252, 1208, 0, &out, nullptr), SQLO_CALL_FAILED);  // no target
    const char* none = nullptr;
    char area[4];
    out.target = area;
    EXPECT_EQ(sqlocpcv(&none, 3, 1252, 1208, 0, &out, nullptr), SQLO_CALL_FAILED);
    EXPECT_EQ(sqlocpcv(&none, 0, 1252, 1208, 0, &out, nullptr), 0) << "an empty text converts to nothing";
    EXPECT_EQ(out.room, 4u);
}

// Sets an environment variable for one scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvScope() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(KvtCodePageTest, TheProcessCodePageAndCountryComeFromTheLocale) {
    EnvScope lcAll("LC_ALL", nullptr), lcType("LC_CTYPE", nullptr);
    {
        EnvScope lang("LANG", "C.UTF-8");
        sqlnls_countrycode info{};
        uint32_t codepage = 0;
        EXPECT_EQ(sqlogetcpcc(&info, &codepage), 0);
        EXPECT_EQ(codepage, 1208u);
        EXPECT_EQ(info.codepage, 1208);
        EXPECT_EQ(info.country, SQLNLS_TERRITORY_US);
        EXPECT_EQ(sqloGetACP(), 1208u);
        EXPECT_EQ(sqloGetConsoleOutputCP(), 1208u);
    }
    {
        EnvScope lang("LANG", "C");
        uint32_t codepage = 0;
        EXPECT_EQ(sqlogetcpcc(nullptr, &codepage), 0);
        EXPECT_EQ(codepage, 1208u) << "the C locale's ASCII is read as UTF-8";
    }
    {
        EnvScope lang("LC_ALL", "ja_JP.eucJP");
        sqlnls_countrycode info{};
        EXPECT_EQ(sqlogetcpcc(&info, nullptr), 0);
        EXPECT_EQ(info.codepage, 954) << "read from the name when the locale is not installed";
        EXPECT_EQ(info.country, SQLNLS_TERRITORY_JP);
    }
    // The locale is kept between calls, and read again when a variable
    // changes, back and forth.
    for (const char* lang : {"ja_JP.eucJP", "C.UTF-8", "ja_JP.eucJP"}) {
        EnvScope scope("LANG", lang);
        const bool japanese = std::string(lang) != "C.UTF-8";
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(sqloGetACP(), japanese ? 954u : 1208u) << lang;
            sqlnls_countrycode info{};
            EXPECT_EQ(sqlogetcpcc(&info, nullptr), 0);
            EXPECT_EQ(info.country, japanese ? SQLNLS_TERRITORY_JP : SQLNLS_TERRITORY_US) << lang;
        }
    }
}

TEST(KvtCodePageTest, ShortCodesetNames) {
    char name[SQLO_SHORT_CODESET_SIZE];
    const struct {
        const char* codeset;
        const char* shortName;
    } cases[] = {{"UTF-8", "UTF8"},    {"windows-1252", "CP1252"}, {"1252", "CP1252"}, {"eucJP", "EUCJP"},
                 {"ISO8859-1", "ISO88591"}, {"latin1", "ISO88591"}};  // the last one as iconv names it
    for (const auto& c : cases) {
        EXPECT_EQ(sqloGetShortCodesetName(c.codeset, name), 0) << c.codeset;
        EXPECT_STREQ(name, c.shortName);
    }
    EXPECT_EQ(sqloGetShortCodesetName("KLINGON-1", name), SQLO_CP_NO_CONVERSION);
    EXPECT_STREQ(name, "");
}

}  // namespace
