// The script line writer: texts under 1024 characters as one line, longer
// ones cut in windows of 1024 after ";", ",", "(", ")" or a blank, all or
// nothing, and no cut that changes a quoted literal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "promotesteps.h"

namespace {

using namespace satpromote;

std::vector<std::string> linesOf(const PromoteScript& script) {
    std::vector<std::string> lines;
    std::string text(script.text());
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "every line ends with a line feed";
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A text of n characters of 'x' with the given characters placed.
std::string textOf(size_t n, std::vector<std::pair<size_t, char>> placed = {}) {
    std::string text(n, 'x');
    for (auto [at, c] : placed) text[at] = c;
    return text;
}

// A 1500-character table statement with its column definitions separated
// by commas.
std::string tableStatement() {
    std::string text = "CREATE TABLE \"ADM\".\"ORDERS\" (";
    for (int column = 0; text.size() < 1480; ++column) text += "\"C" + std::to_string(column) + "\" INTEGER NOT NULL,";
    text += "\"LAST\" INTEGER)";
    return text.substr(0, 1500);
}

TEST(ScriptLineWriter, CutsTextsAsTheEdgeCasesSay) {
    const std::string statement = tableStatement();
    const size_t lastSplit = statement.substr(0, 1024).find_last_of(";,() ");
    std::vector<std::string> oneCharacterLines(977);
    for (size_t i = 0; i < 977; ++i) oneCharacterLines[i] = "x";
    std::vector<std::string> noSplit = oneCharacterLines;
    noSplit.push_back(std::string(1023, 'x'));
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"1023 characters: one line", textOf(1023, {{10, ' '}}), {textOf(1023, {{10, ' '}})}},
        {"1024 with ';' at 500", textOf(1024, {{500, ';'}, {0, ' '}, {1, ' '}}),
         {textOf(501, {{500, ';'}}).substr(2), std::string(523, 'x')}},
        {"1500 with commas", statement, {statement.substr(0, lastSplit + 1), statement.substr(lastSplit + 1)}},
        {"2000 without split characters", textOf(2000), noSplit},
        {"split only at index 0", textOf(1024, {{0, ';'}}), {";", std::string(1023, 'x')}},
        {"a blank piece becomes an empty line", textOf(1030, {{0, ' '}, {1, ' '}, {2, ' '}}),
         {"", "x", "x", "x", "x", std::string(1023, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromoteScript script;
        ASSERT_TRUE(script.create(100000));
        ASSERT_EQ(writeScriptLine(c.text.c_str(), script), 0);
        EXPECT_EQ(linesOf(script), c.lines);
        EXPECT_EQ(script.length, strlen(script.data));
        size_t bytes = 0;
        for (const std::string& line : c.lines) bytes += line.size() + 1;
        EXPECT_EQ(script.length, bytes);
    }
}

TEST(ScriptLineWriter, WritesNothingForAnEmptyTextAndAppendsLineAfterLine) {
    PromoteScript script;
    ASSERT_TRUE(script.create(100));
    EXPECT_EQ(writeScriptLine("", script), 0);
    EXPECT_EQ(script.length, 0u);
    EXPECT_EQ(writeScriptLine("CONNECT TO SRCSRV;", script), 0);
    EXPECT_EQ(writeScriptLine("COMMIT;", script), 0);
    EXPECT_EQ(script.text(), "CONNECT TO SRCSRV;\nCOMMIT;\n");
    EXPECT_EQ(script.length, 27u);
}

TEST(ScriptLineWriter, RefusesATextThatDoesNotFitAndKeepsTheScript) {
    PromoteScript script;
    ASSERT_TRUE(script.create(40));
    ASSERT_EQ(writeScriptLine(std::string(28, 'a').c_str(), script), 0);  // 29 used, 11 left: 10 and the terminator
    EXPECT_EQ(writeScriptLine(std::string(20, 'b').c_str(), script), 500);
    EXPECT_EQ(script.text(), std::string(28, 'a') + "\n");
    // Exactly what is left: nine characters, the line feed and the terminator.
    EXPECT_EQ(writeScriptLine(std::string(10, 'c').c_str(), script), 500);
    EXPECT_EQ(writeScriptLine(std::string(9, 'c').c_str(), script), 0);
    EXPECT_EQ(script.length, 39u);
    // The fit counts every piece of a long text with its line feed.
    PromoteScript pieces;
    ASSERT_TRUE(pieces.create(2001 + 977));
    EXPECT_EQ(writeScriptLine(textOf(2000).c_str(), pieces), 500);
    EXPECT_EQ(pieces.length, 0u);
    ASSERT_TRUE(pieces.create(2001 + 978));
    EXPECT_EQ(writeScriptLine(textOf(2000).c_str(), pieces), 0);
    // A script without room, or without an area, takes nothing.
    PromoteScript none;
    EXPECT_EQ(writeScriptLine("", none), 500);
    ASSERT_TRUE(none.create(0));
    EXPECT_EQ(writeScriptLine("x", none), 500);
}

TEST(ScriptLineWriter, AnswersHundredWhenTheRecordedLengthIsWrong) {
    PromoteScript script;
    ASSERT_TRUE(script.create(100));
    ASSERT_EQ(writeScriptLine("ABC", script), 0);
    script.length = 2;  // the data goes on past what is recorded
    EXPECT_EQ(writeScriptLine("DEF", script), 100);
    EXPECT_EQ(std::string(script.data), "ABC\n");
}

// A cut never falls inside a literal when the window has a split character
// outside quotes, and a piece that starts inside a literal keeps its
// blanks; texts without quotes are cut as before.
TEST(ScriptLineWriter, KeepsQuotedLiteralsWhole) {
    // A comma outside quotes at 900, blanks inside a literal from 950 on.
    std::string text = textOf(1500, {{900, ','}});
    text.replace(940, 1, "'");
    for (size_t i = 950; i < 1100; i += 10) text[i] = ' ';
    text.replace(1200, 1, "'");
    PromoteScript script;
    ASSERT_TRUE(script.create(10000));
    ASSERT_EQ(writeScriptLine(text.c_str(), script), 0);
    EXPECT_EQ(linesOf(script), (std::vector<std::string>{text.substr(0, 901), text.substr(901)}));

    // Only split characters inside a literal: the cut falls there, and the
    // blanks that follow it stay part of the literal.
    const std::string literal = "'" + std::string(1020, 'y') + "," + std::string(10, ' ') + std::string(1100, 'y') + "'";
    PromoteScript quoted;
    ASSERT_TRUE(quoted.create(10000));
    ASSERT_EQ(writeScriptLine(literal.c_str(), quoted), 0);
    const std::vector<std::string> lines = linesOf(quoted);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], literal.substr(0, 1024));
    EXPECT_EQ(lines[1], std::string(8, ' '));
    std::string whole;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 1024u);
        whole += line;
    }
    EXPECT_EQ(whole, literal) << "nothing of the literal was lost";
    // A doubled quote inside a literal does not end it.
    std::string doubled = "VALUES('O''NEIL" + std::string(1100, ' ') + "', 1)";
    PromoteScript d;
    ASSERT_TRUE(d.create(10000));
    ASSERT_EQ(writeScriptLine(doubled.c_str(), d), 0);
    std::string joined;
    for (const std::string& line : linesOf(d)) joined += line;
    EXPECT_EQ(joined, doubled);
}

}  // namespace
