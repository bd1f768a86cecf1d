// The text services: case-blind comparison, decimal texts, 64-bit parsing
// and the option scanner of command lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "sqlotext.h"

namespace {

// Every letter takes a value, as in the command line's options.
constexpr const char* kCommandOptions = "A:a:C:c:E:e:F:f:G:g:L:l:N:n:O:o:P:p:R:r:S:s:T:t:U:u:V:v:W:w:X:x:Z:z:";

// A command line whose words the scanner may point into.
struct Words {
    // The constructor fills argv only once text holds its final strings, since each pointer aims
    // at a string's own buffer. A copied Words would still point into the original's strings, so
    // pass it by reference. No null pointer ends argv, so a scan must stop by argc().
    explicit Words(std::vector<std::string> words) : text(std::move(words)) {
        for (std::string& w : text) argv.push_back(w.data());
    }
    int argc() const { return static_cast<int>(argv.size()); }
    std::vector<std::string> text;
    std::vector<char*> argv;
};

// Scanning starts at word 1 because word 0 is the program's name. The other members start as zero
// or null, which is also what the tests expect when the first word is no option.
SQLO_OPTION_STATE freshState() {
    SQLO_OPTION_STATE state{};
    state.index = 1;
    return state;
}

// A count of 0 compares the whole texts, and a count beyond the end, such as 10 for "ab", stops at
// the end. Folding must touch letters only: '[' and '{' differ by 0x20 just as 'A' and 'a' do, yet
// must stay unequal. "Zeta" sorts after "alpha" although 'Z' has the smaller code.
TEST(KvtSysTextTest, CaseBlindComparisonOverNCharactersOrTheWholeTexts) {
    const struct {
        const char* a;
        const char* b;
        size_t n;
        int sign;
    } cases[] = {
        {"abc.LOC", "ABC.loc", 0, 0}, {"abc", "abd", 0, -1}, {"abd", "ABC", 0, 1},  {"abc", "ab", 0, 1},
        {"ab", "abc", 0, -1},         {"abcX", "ABCy", 3, 0}, {"ab", "AB", 10, 0}, {"", "", 0, 0},
        {"Zeta", "alpha", 0, 1},      {"a[", "A{", 0, -1},
    };
    for (const auto& c : cases) {
        const int result = sqlomcpi(c.a, c.b, c.n);
        // Only the sign is promised, so any positive or negative result is reduced to 1 or -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " " << c.b << " " << c.n;
    }
}

TEST(KvtSysTextTest, DecimalTextsOfNumbers) {
    char text[SQLO_LTOA_SIZE];
    EXPECT_STREQ(sqloltoa(0, text), "0");
    EXPECT_STREQ(sqloltoa(-42, text), "-42");
    // The two limits presuppose a 64-bit long. LONG_MIN has no positive counterpart in a long, so
    // negating it before taking digits would overflow.
    EXPECT_STREQ(sqloltoa(LONG_MAX, text), "9223372036854775807");
    EXPECT_STREQ(sqloltoa(LONG_MIN, text), "-9223372036854775808");
}

TEST(KvtSysTextTest, SixtyFourBitParsingKeepsTheRangeErrorAndTheEnd) {
    char* end = nullptr;
    // Success is seen as errno staying 0, so it is cleared first, and again after each expected
    // ERANGE, which would otherwise linger.
    errno = 0;
    EXPECT_EQ(ossStrToSint64(" -123x", &end, 10), -123);
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(ossStrToSint64("9223372036854775808", &end, 10), INT64_MAX);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(ossStrToUint64("18446744073709551615", &end, 10), UINT64_MAX);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(ossStrToUint64("18446744073709551616", &end, 10), UINT64_MAX);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    // A minus sign alone is no range error; only a negative value is, and it gives 0.
    EXPECT_EQ(ossStrToUint64("-0", &end, 10), 0u);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(ossStrToUint64(" -1", &end, 10), 0u);  // not wrapped to the largest number
    EXPECT_EQ(errno, ERANGE);
    // The end moves past all the digits even when the value is out of range.
    EXPECT_STREQ(end, "");
}

// The index tells where the value came from: "-vo" holds it in word 1 and leaves 2, while "-z"
// takes word 2 and leaves 3. On '?' the letter still names the offending option. A word that is no
// option gives -1 and leaves the index on it.
TEST(KvtSysTextTest, TheOptionScannerGivesLetterValueIndexAndSign) {
    const struct {
        std::vector<std::string> words;
        int result;
        int letter;
        const char* value;  // null: none
        int index;
        int sign;
    } cases[] = {
        {{"prog", "-vo"}, 'v', 'v', "o", 2, -1},
        {{"prog", "+vo"}, 'v', 'v', "o", 2, 1},
        {{"prog", "-v-"}, 'v', 'v', "-", 2, -1},
        {{"prog", "-v-o"}, 'v', 'v', "-o", 2, -1},
        {{"prog", "-z", "-v", "more"}, 'z', 'z', "-v", 3, -1},  // the value is the next word
        {{"prog", "-v"}, '?', 'v', nullptr, 2, -1},             // the last word: value missing
        {{"prog", "-q", "x"}, '?', 'q', nullptr, 2, -1},        // an unknown letter
        {{"prog", "+:"}, '?', ':', nullptr, 2, 1},
        {{"prog", "select", "-v"}, -1, 0, nullptr, 1, 0},
        {{"prog", "-"}, -1, 0, nullptr, 1, 0},
        {{"prog"}, -1, 0, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        Words w(c.words);
        SQLO_OPTION_STATE state = freshState();
        const int result = sqloGetOption(w.argc(), w.argv.data(), kCommandOptions, &state);
        const std::string label = c.words.size() > 1 ? c.words[1] : "(none)";
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(state.letter, c.letter) << label;
        if (c.value)
            EXPECT_STREQ(state.value, c.value) << label;
        else
            EXPECT_EQ(state.value, nullptr) << label;
        EXPECT_EQ(state.index, c.index) << label;
        EXPECT_EQ(state.sign, c.sign) << label;
    }
}

TEST(KvtSysTextTest, AWordGivenBackIsScannedAgainUnderItsSign) {
    // -vo acts as -v -o: the caller lowers the index to the word, moves it on
    // by one character and writes the sign over the former letter.
    Words w({"prog", "-vo", "-t"});
    SQLO_OPTION_STATE state = freshState();
    ASSERT_EQ(sqloGetOption(w.argc(), w.argv.data(), kCommandOptions, &state), 'v');
    state.index = 1;
    // The pointer now shows "vo", and writing the sign over 'v' makes it "-o". As 'o' ends that
    // word, its value is word 2, "-t", although that looks like an option; the index becomes 3,
    // the word count, so the next call ends the scan.
    w.argv[1] += 1;
    w.argv[1][0] = '-';
    ASSERT_EQ(sqloGetOption(w.argc(), w.argv.data(), kCommandOptions, &state), 'o');
    EXPECT_STREQ(state.value, "-t");
    EXPECT_EQ(state.index, 3);
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), kCommandOptions, &state), -1);
}

TEST(KvtSysTextTest, LettersWithoutValuesShareAWord) {
    Words w({"prog", "-ab", "+b", "val", "-c", "rest"});
    SQLO_OPTION_STATE state = freshState();
    const char* options = "ab:c";
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), options, &state), 'a');
    // The index stays on "-ab" while 'b' is unread, so the place within the word is carried
    // between calls and the same state must be passed each time.
    EXPECT_EQ(state.index, 1);
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), options, &state), 'b');
    EXPECT_STREQ(state.value, "+b");
    EXPECT_EQ(state.index, 3);
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), options, &state), -1);  // "val"
    // The scanner does not step over a plain word, so the caller moves past "val" itself.
    state.index = 4;
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), options, &state), 'c');
    // An option without a value resets the pointer, so the earlier "+b" does not linger.
    EXPECT_EQ(state.value, nullptr);
    EXPECT_EQ(state.index, 5);
    EXPECT_EQ(sqloGetOption(w.argc(), w.argv.data(), options, &state), -1);
}

}  // namespace
