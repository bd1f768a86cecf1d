// The help printers: with a catalogue whose texts are their own numbers,
// every help id prints exactly its row of the help table (members silent at
// their end) and the common tail; the help statements as a user types them;
// the message printer; and the shipped catalogues, which hold a text for
// every number a printer prints and an explanation of every message.
#include <fstream>
#include <set>
#include <sstream>

#include "ClpDirectoryRig.h"
#include "clphelp.h"
#include "kvtfault.h"

namespace {

using Numbers = std::vector<std::string>;

class ClpHelpPrinters : public clptest::ClpDirectoryRig {
protected:
    void TearDown() override {
        kvtFaultReset();
        clptest::ClpDirectoryRig::TearDown();
    }
    // The fixture: every number of kvtclp.mo shows itself on a line; 1010
    // shows its topic.
    void useNumberCatalogue() {
        std::string clp;
        for (int n = 1000; n < 8000; ++n)
            clp += std::to_string(n) + " " + (n == 1010 ? "T[%1]" : std::to_string(n)) + "\\n\n";
        m_messages.write("kvtclp.msg", clp);
        std::filesystem::copy_file(kvt::catalogueFolder() + "/kvtsql.msg", m_messages.file("kvtsql.msg"),
                                   std::filesystem::copy_options::overwrite_existing);
        setenv("ZQ_MSG_DIR", m_messages.path().c_str(), 1);
    }
    // The screen's lines that are not empty.
    static Numbers printed() {
        Numbers out;
        std::istringstream in(clptest::screen());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) out.push_back(line);
        }
        return out;
    }
    // What a row prints by the table, independently of the printers: its
    // items in order, members without their tails.
    static void expand(const ClpHelpRow& row, Numbers& out, bool commandMode) {
        for (const ClpHelpItem& item : row.items) {
            if (item.kind == ClpHelpItem::MEMBER) {
                const ClpHelpRow* member = clp_help_row(item.first);
                ASSERT_NE(member, nullptr) << row.id << " names " << item.first;
                expand(*member, out, commandMode);
            }
            if (item.kind == ClpHelpItem::RANGE || (item.kind == ClpHelpItem::COMMAND_MODE && commandMode))
                for (int n = item.first; n <= item.last; ++n) out.push_back(std::to_string(n));
        }
    }
    static Numbers expected(const ClpHelpRow& row, bool commandMode, const std::string& topic) {
        Numbers out;
        expand(row, out, commandMode);
        const bool tail = row.id != 167 && row.id != 221 && row.id != 251;
        if (tail && commandMode)
            for (int n = 2140; n <= 2143; ++n) out.push_back(std::to_string(n));
        out.push_back("T[" + topic + "]");
        return out;
    }
    // Runs the printer of `id` as the statement loop would.
    static void runPrinter(int32_t id, const std::string& topic, bool commandMode) {
        clptest::screen().clear();
        clp_set_cmd_id(id);
        clp_set_help_topic(topic);
        clp_reader.fromWords = commandMode ? 1 : 0;
        EXPECT_EQ(clp_handler_of(id)(), 0) << id;
    }
    Numbers runStatement(const std::string& statement, bool commandMode = true) {
        clptest::screen().clear();
        EXPECT_EQ(commandMode ? runWords({statement}) : runScript(statement + "\n"), 0);
        EXPECT_EQ(m_result.sqlcode, 0) << statement;
        return printed();
    }
    static std::string range(int first, int last) {
        std::string out;
        for (int n = first; n <= last; ++n) out += std::to_string(n) + " ";
        return out;
    }
    static std::string joined(const Numbers& numbers) {
        std::string out;
        for (const std::string& n : numbers) out += n + " ";
        return out;
    }
};

TEST_F(ClpHelpPrinters, EveryHelpIdPrintsItsRowAndTheTail) {
    useNumberCatalogue();
    clp_options_defaults();
    size_t printers = 0;
    for (const ClpHelpRow& row : clp_help_rows()) {
        if (row.id == 249) continue;  // the message printer: below
        ++printers;
        for (const bool commandMode : {true, false}) {
            runPrinter(row.id, "? TOPIC", commandMode);
            EXPECT_EQ(printed(), expected(row, commandMode, "? TOPIC")) << row.id << (commandMode ? "" : " interactive");
        }
    }
    EXPECT_EQ(printers, 183u);
}

TEST_F(ClpHelpPrinters, TheRowsAreThoseOfTheCommands) {
    useNumberCatalogue();
    clp_options_defaults();
    const struct {
        int32_t id;
        std::string numbers;
    } rows[] = {
        {174, range(2285, 2288) + range(2250, 2252) + range(2260, 2263) + range(2266, 2267) + range(3485, 3490) +
                  range(3492, 3493) + range(2295, 2297) + range(2290, 2292) + "2310 " + range(2268, 2276)},
        {190, range(2320, 2322) + "2325 " + range(2330, 2334)},
        {197, "2380 2382 2383 "},
        {251, range(2060, 2085) + "2088 2089 "},
        {284, range(2330, 2334) + "3103 "},
        {286, "2325 3110 "},
    };
    for (const auto& row : rows) {
        runPrinter(row.id, "t", false);
        Numbers numbers = printed();
        numbers.pop_back();  // the topic
        EXPECT_EQ(joined(numbers), row.numbers) << row.id;
    }
}

TEST_F(ClpHelpPrinters, HelpStatementsPrintAsTyped) {
    useNumberCatalogue();
    // "?" in command mode and interactively.
    EXPECT_EQ(joined(runStatement("?")), range(1998, 2057) + "T[?] ");
    EXPECT_EQ(joined(runStatement("?", false)), range(2003, 2057) + "T[?] ");
    // "? LIST" prints LIST NODEGROUPS twice.
    const Numbers list = runStatement("? LIST");
    EXPECT_EQ(std::count(list.begin(), list.end(), "2687"), 2);
    EXPECT_EQ(list.back(), "T[? LIST]");
    // KVTSTART and START differ only in their topic.
    Numbers kvtstart = runStatement("? KVTSTART"), start = runStatement("? START");
    EXPECT_EQ(kvtstart.back(), "T[? KVTSTART]");
    EXPECT_EQ(start.back(), "T[? START]");
    kvtstart.pop_back();
    start.pop_back();
    EXPECT_EQ(kvtstart, start);
    EXPECT_EQ(joined(start), range(3096, 3104) + range(2140, 2143));
    // An invalid identifier shows the overview, with nothing reported.
    for (const char* statement : {"? SQL1", "? SQL0000000104N", "? ABCDE"}) {
        EXPECT_EQ(joined(runStatement(statement)), range(1998, 2057) + "T[?] ") << statement;
        EXPECT_EQ(clp_exit_flags.load(), 0u) << statement;
    }
    // "? CATALOG TCPIP" stops after CATALOG: its help.
    EXPECT_EQ(runStatement("? CATALOG TCPIP").back(), "T[? CATALOG]");
}

TEST_F(ClpHelpPrinters, AMessageIdentifierShowsTheExplanation) {
    const std::string explanation = kvt::formatMessage("kvtsqlh.mo", 104, {}, 4096);
    ASSERT_TRUE(kvt::hasMessage("kvtsqlh.mo", 104));
    for (const char* statement : {"? SQL0104N", "? sql0104"}) {
        clptest::screen().clear();
        ASSERT_EQ(runWords({statement}), 0);
        const std::string& s = clptest::screen();
        EXPECT_EQ(s.rfind("\n" + explanation, 0), 0u) << s;
        EXPECT_NE(s.find(std::string(statement).substr(2)), std::string::npos) << "the topic ends it: " << s;
    }
    // A message without an explanation prints the lookup's text, no tail.
    clptest::screen().clear();
    ASSERT_EQ(runWords({"? TKL0001E"}), 0);
    EXPECT_EQ(clptest::screen().find("TKL0001E"), std::string::npos) << clptest::screen();
    EXPECT_FALSE(clptest::screen().empty());
    // Without its buffer the printer reports a system error.
    kvtFaultFailAllocation(1, nullptr, 32766);
    clptest::screen().clear();
    ASSERT_EQ(runWords({"? SQL0104N"}), 0);
    EXPECT_NE(clptest::screen().find(kvt::formatMessage("kvtclp.mo", 1018, {}, 4096)), std::string::npos)
        << clptest::screen();
}

// The numbers of a shipped catalogue that hold a text.
std::set<int> numbersOf(const std::string& file) {
    std::set<int> numbers;
    std::ifstream in(kvt::catalogueFolder() + "/" + file);
    int number = 0;
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (kvt::parseCatalogueLine(line, number, text)) numbers.insert(number);
    return numbers;
}

TEST(ClpHelpCatalogues, ThePrintersAndExplanationsHaveTheirTexts) {
    unsetenv("ZQ_MSG_DIR");
    std::set<int> printed = {1010, 2140, 2141, 2142, 2143};
    for (const ClpHelpRow& row : clp_help_rows())
        for (const ClpHelpItem& item : row.items)
            if (item.kind == ClpHelpItem::RANGE || item.kind == ClpHelpItem::COMMAND_MODE)
                for (int n = item.first; n <= item.last; ++n) printed.insert(n);
    const std::set<int> clp = numbersOf("kvtclp.msg");
    for (int n : printed) EXPECT_TRUE(clp.contains(n)) << "kvtclp.msg lacks " << n;
    // Every SQL message has its explanation, by the code's absolute value.
    const std::set<int> sqlHelp = numbersOf("kvtsqlh.msg");
    for (int n : numbersOf("kvtsql.msg")) EXPECT_TRUE(sqlHelp.contains(std::abs(n))) << "kvtsqlh.msg lacks " << n;
    // And every message of the command line's own: 1000 to 1999 and from
    // 10000 (the other numbers are the texts of displays).
    const std::set<int> clpHelp = numbersOf("kvtclph.msg");
    for (int n : clp) {
        if ((n >= 1000 && n < 2000 && !printed.contains(n)) || n >= 10000) {
            EXPECT_TRUE(clpHelp.contains(n)) << "kvtclph.msg lacks " << n;
        }
    }
}

}  // namespace
