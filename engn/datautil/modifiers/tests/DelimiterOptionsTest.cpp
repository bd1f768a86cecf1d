// The delimiters of delimited files: class defaults, each keyword's value
// forms, the checks against the class, the other delimiters and the
// formats, and the radix character under the thread's locale.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstring>
#include <string>
#include <vector>

#include "sqluFileTMod.h"

namespace {

// Calls sqluvunlParseOptions through one helper and checks the code, the delimiters and the flags
// that come back. The helper builds the length-prefixed text and returns what the call stored,
// also after a failure, because the parser stores the class defaults first and the parsed
// delimiters only when its checks have passed. The table covers the keywords and their conflicts;
// later tests cover the link delimiter, the code-page warning and the radix. The last test calls
// sqluFormatStringOf on a block filled by hand.
struct Delims {
    int32_t rc = 0;
    char colDel = 0, charDel = 0, decPt = 0, radix = 0, dlDel = 0, period = 0;
    // The parser stores 0 or 1 here, so a -1 left over shows that it returned before the flags
    // were set.
    int32_t decPlusBlank = -1, datesIso = -1;
};

// B and C are equal by default, which rules out the code-page warning. The 'z' is no default of
// the parser, so finding it afterwards proves that the caller's link delimiter was kept.
Delims parse(const std::string& text, int32_t cpClass = 0, uint32_t cpB = 1252, uint32_t cpC = 1252,
             const std::string& dateFormat = "", char callerDlDel = 'z') {
    // The text is a 16-bit length with the bytes right behind it, so both are laid out in one
    // buffer, which must live until the call returns.
    std::vector<char> storage(sizeof(int16_t) + text.size() + 1);
    auto* mod = reinterpret_cast<sqluModText*>(storage.data());
    mod->length = int16_t(text.size());
    std::memcpy(mod->data, text.data(), text.size());
    sqluDelimFormats formats{};
    formats.text[0] = dateFormat.data();
    formats.length[0] = int32_t(dateFormat.size());
    Delims d;
    // This one is read as well as written: the parser starts from the caller's value, so it has to
    // be set before the call.
    d.dlDel = callerDlDel;
    d.rc = sqluvunlParseOptions(mod, &d.colDel, &d.charDel, &d.decPt, &d.radix, &d.dlDel, &d.decPlusBlank,
                                &d.datesIso, &d.period, cpClass, 1252, cpB, cpC, &formats);
    return d;
}

TEST(DelimiterOptions, TheCasesOfEachKeyword) {
    struct Case {
        const char* name;
        std::string text;
        int32_t cpClass;
        std::string dateFormat;
        int32_t rc;
        // With a negative code these are the class defaults, as COLDELx25 in class 6 still shows
        // 'k' (0x6B). With the positive 3183 the parsed values are stored, so xCOLDEL; shows ';'.
        char colDel, charDel, decPt;
    } cases[] = {
        {"semicolon", "COLDEL;", 0, "", 0, ';', '"', '.'},
        {"x form", "coldelx3B", 0, "", 0, ';', '"', '.'},
        {"0x form", "COLDEL0x3B", 0, "", 0, ';', '"', '.'},
        {"longer value takes its first character", "COLDEL;;;;;", 0, "", 0, ';', '"', '.'},
        {"three characters not hex", "COLDELxZZ", 0, "", 0, 'x', '"', '.'},
        {"at the end", "COLDEL", 0, "", -3320, ',', '"', '.'},
        {"blank value", "COLDEL ;", 0, "", -3320, ',', '"', '.'},
        {"twice", "COLDEL; COLDEL:", 0, "", -3318, ',', '"', '.'},
        {"NOCHARDEL then CHARDEL ignored", "NOCHARDEL CHARDEL'", 0, "", 0, ',', ',', '.'},
        {"chardel is the period", "CHARDEL.", 0, "", -3018, ',', '"', '.'},
        {"coldel is the decimal point", "COLDEL. DECPT.", 0, "", -3017, ',', '"', '.'},
        {"decpt and chardel", "DECPT' CHARDEL'", 0, "", -3017, ',', '"', '.'},
        {"shift-out in mixed EBCDIC", "COLDEL0x0E", 7, "", -3017, ',', '"', 'K'},
        {"a line end in any class", "COLDELx0A", 0, "", -3017, ',', '"', '.'},
        {"high byte in UTF-8", "COLDEL\xA7", 5, "", -3017, ',', '"', '.'},
        {"above 0x3F in EUC", "COLDEL|", 3, "", -3017, ',', '"', '.'},
        {"percent sign in EBCDIC", "COLDELx25", 6, "", -3017, 'k', '\x7F', 'K'},
        {"keyword after a letter", "xCOLDEL;", 0, "", 3183, ';', '"', '.'},
        {"in the date format", "COLDEL;", 0, "YYYY;MM;DD", -3017, ',', '"', '.'},
        {"the default in the date format", "", 0, "YYYY,MM,DD", -3017, ',', '"', '.'},
        {"a quoted path holding coldel", "DUMPFILE=\"/tmp/coldel;x\"", 0, "", 0, ',', '"', '.'},
        {"lower case", "chardel' decpt,", 0, "", -3017, ',', '"', '.'},
        {"decimal point and chardel", "chardel' decpt;", 0, "", 0, ',', '\'', ';'},
        {"EBCDIC defaults", "", 6, "", 0, '\x6B', '\x7F', '\x4B'},
        {"mixed EBCDIC defaults", "", 7, "", 0, ',', '"', '\x4B'},
    };
    // Order decides some codes. CHARDEL. also equals the default decimal point, but the period is
    // compared first, giving -3018 and not -3017. Defaults take part in the comparisons too:
    // decpt, fails because the column delimiter is still a comma.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Delims d = parse(c.text, c.cpClass, 1252, 1252, c.dateFormat);
        EXPECT_EQ(d.rc, c.rc);
        EXPECT_EQ(d.colDel, c.colDel);
        EXPECT_EQ(d.charDel, c.charDel);
        EXPECT_EQ(d.decPt, c.decPt);
    }
}

TEST(DelimiterOptions, TheLinkDelimiterAndTheFlags) {
    // Without any delimiter keyword the link delimiter is the semicolon.
    EXPECT_EQ(parse("").dlDel, 0x3B);
    // The two flags are not delimiter keywords, so the semicolon is still set when only they are
    // given.
    EXPECT_EQ(parse("DECPLUSBLANK").dlDel, 0x3B);
    // With one, the caller's value stands unless DLDEL sets it.
    EXPECT_EQ(parse("COLDEL|").dlDel, 'z');
    const Delims set = parse("DLDEL: DATESISO DECPLUSBLANK");
    EXPECT_EQ(set.rc, 0);
    EXPECT_EQ(set.dlDel, ':');
    EXPECT_EQ(set.datesIso, 1);
    EXPECT_EQ(set.decPlusBlank, 1);
    const Delims none = parse("COLDEL|");
    EXPECT_EQ(none.datesIso, 0);
    EXPECT_EQ(none.decPlusBlank, 0);
    // The link delimiter must differ from the other three even where those are defaults: here it
    // meets the default comma, and below the default decimal point.
    EXPECT_EQ(parse("DLDEL,").rc, -3017);
    EXPECT_EQ(parse("COLDEL| DLDEL|").rc, -3017);
    EXPECT_EQ(parse("DLDEL. ").rc, -3017);
    // The period of each family.
    EXPECT_EQ(parse("").period, '.');
    // The period comes from the class alone; no keyword changes it.
    EXPECT_EQ(parse("", 6).period, '\x4B');
}

TEST(DelimiterOptions, ACharacterThatMayChangeInConversionWarns) {
    // Single-byte parts of B and C that differ: a delimiter written as a
    // character at 0x80 or above warns, the same byte in hexadecimal does not.
    EXPECT_EQ(parse("COLDEL\xA7", 0, 1252, 850).rc, 3528);
    // A hexadecimal value names the byte itself, so the parser skips the warning for it. The next
    // two cases lack another condition: equal single-byte code pages, then a character below 0x80.
    EXPECT_EQ(parse("COLDELxA7", 0, 1252, 850).rc, 0);
    EXPECT_EQ(parse("COLDEL\xA7", 0, 1252, 1252).rc, 0);
    EXPECT_EQ(parse("COLDEL;", 0, 1252, 850).rc, 0);
    // A warning does not stop the checks behind it.
    EXPECT_EQ(parse("COLDEL\xA7 CHARDEL.", 0, 1252, 850).rc, -3018);
    // A code page without a row cannot be split.
    EXPECT_NE(parse("", 0, 99999).rc, 0);
}

TEST(DelimiterOptions, TheRadixIsTheThreadsLocalesAndTheGlobalOneStays) {
    EXPECT_EQ(parse("").radix, '.');
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.utf8", nullptr);
    if (!german) GTEST_SKIP() << "no de_DE.utf8 locale on this machine";
    // uselocale switches only the calling thread, which is what the parser's snprintf and strtod
    // follow. 1.5 is then written as 1,50e+00, and its second character is the radix.
    const locale_t before = uselocale(german);
    const Delims d = parse("");
    // The old locale goes back before the new one is freed, since a locale still in use must not
    // be freed, and before the checks, so that they run under the usual one.
    uselocale(before);
    freelocale(german);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.radix, ',');
    // A null locale name only asks for the current setting and changes nothing.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(DelimiterOptions, TheFormatStringLiesBetweenItsQuotes) {
    const std::string text = "coldel; dateformat=\"YYYY-MM-DD\" x";
    std::vector<char> storage(sizeof(int16_t) + text.size());
    auto* mod = reinterpret_cast<sqluModText*>(storage.data());
    mod->length = int16_t(text.size());
    std::memcpy(mod->data, text.data(), text.size());
    sqluDateTimeFormat f{};
    f.elementCount = 3;
    // The keyword starts at 8, its quotes stand at 19 and 30, and the end is 31, one past the
    // closing quote. The string found is therefore bytes 20 to 29, ten in all.
    f.textStart = 8;
    f.textEnd = 31;
    const char* s = nullptr;
    int32_t n = 0;
    sqluFormatStringOf(mod, &f, &s, &n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s, size_t(n)), "YYYY-MM-DD");
    // `s` still points at the string found before, so the null below proves that an unused block
    // clears the result.
    f.elementCount = 0;
    sqluFormatStringOf(mod, &f, &s, &n);
    EXPECT_EQ(s, nullptr);
}

}  // namespace
