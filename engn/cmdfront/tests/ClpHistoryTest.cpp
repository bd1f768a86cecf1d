// HISTORY: which entries of the ring are listed, in which order and how,
// for the statements typed before it.
#include <regex>

#include "ClpLocalRig.h"

namespace {

using clptest::screen;

class ClpHistory : public clptest::ClpLocalTest {
protected:
    // `before` statements "ECHO s<n>", then `history`; the numbers listed.
    std::vector<int> listed(int before, const std::string& history) {
        EXPECT_EQ(clp_history_init(), 0);
        std::string script;
        for (int i = 1; i <= before; ++i) script += "ECHO s" + std::to_string(i) + "\n";
        screen().clear();
        EXPECT_EQ(typed(script + history + "\n"), 0);
        std::vector<int> numbers;
        static const std::regex entry(R"((\d+) +(ECHO s(\d+)|H[^\n]*)\n)");
        for (auto it = std::sregex_iterator(screen().begin(), screen().end(), entry); it != std::sregex_iterator();
             ++it) {
            const int number = std::stoi((*it)[1]);
            // Each entry shows the statement of its own number.
            if ((*it)[3].matched) {
                EXPECT_EQ(std::stoi((*it)[3]), number) << history;
            }
            numbers.push_back(number);
        }
        return numbers;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int n = from; from <= to ? n <= to : n >= to; n += from <= to ? 1 : -1) out.push_back(n);
        return out;
    }
};

TEST_F(ClpHistory, TheEntriesListedAndTheirOrder) {
    const struct {
        int before;
        std::string history;
        std::vector<int> numbers;
    } cases[] = {
        {29, "HISTORY", range(10, 30)},         // the default of 20, the HISTORY statement last
        {5, "HISTORY REVERSE 3", {6, 5, 4, 3}},
        {5, "HISTORY 0", {5, 6}},
        {5, "H -1", {5, 6}},
        {25, "HISTORY 100", range(6, 26)},      // above the ring: the whole ring
        {2, "HISTORY", {1, 2, 3}},              // a ring not yet full
        {2, "H R", {3, 2, 1}},
        {25, "H R", range(26, 6)},
        {40, "HISTORY 3", {38, 39, 40, 41}},    // after the ring wrapped
    };
    for (const auto& c : cases) EXPECT_EQ(listed(c.before, c.history), c.numbers) << c.before << " then " << c.history;
}

TEST_F(ClpHistory, ContinuationLinesStandUnderTheFirst) {
    EXPECT_EQ(typed("ECHO a \\\nb\nHISTORY\n"), 0);
    EXPECT_NE(screen().find("1    ECHO a \\\n     b\n2    HISTORY\n"), std::string::npos) << screen();
}

// A parse that blanks the password after USING, as the password clauses do.
int blankingParse() {
    if (char* at = std::strstr(clp_cmd_text, "USING ")) {
        char* secret = at + 6;
        const size_t length = std::strcspn(secret, " ");
        std::memset(secret, ' ', length);
        clp_blank_typed_range(static_cast<size_t>(secret - clp_cmd_text), length);
    }
    return 0;
}

TEST_F(ClpHistory, APasswordIsListedAsBlanks) {
    clpSetDispatcherForTests(blankingParse);
    EXPECT_EQ(typed("CONNECT TO s USER u USING secret\n"), 0);
    clpSetDispatcherForTests(nullptr);
    screen().clear();
    EXPECT_EQ(typed("HISTORY\n"), 0);
    EXPECT_EQ(screen(), "1    CONNECT TO s USER u USING       \n2    HISTORY\n\n");
}

}  // namespace
