// The partitioned load's report through the exported sender: what each sink
// receives, line by line with its block-end flag, for the cases of the
// entry counts, the modes, two sinks and the adjusted totals, the
// formats of the agent lines, and a sink that stops the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "clpapi.h"
#include "clpfront.h"
#include "sqlomsg.h"

namespace {

// One call of a sink, kept with its arguments so that a test can check text, order and flags after
// the report has ended.
struct Line {
    char sink;  // 'm' the main sink, 'a' the alternative one
    std::string text;
    int32_t arg, blockEnd, zero;
};

// Both sinks append to this one list, so it keeps the order of arrival across them. It is static
// because the sinks are plain functions with no fixture to reach, and it therefore outlives a test
// and has to be cleared.
std::vector<Line>& lines() {
    static std::vector<Line> all;
    return all;
}
int32_t g_stopAt = -1;  // the line, counted over both sinks, that answers 3

// The line is stored before the answer is chosen, so the line that stops the report is itself
// counted. With g_stopAt at -1 no index matches and each line is answered with 0.
int32_t record(char which, const char* text, int32_t arg, int32_t blockEnd, int32_t zero) {
    lines().push_back({which, text, arg, blockEnd, zero});
    return static_cast<int32_t>(lines().size()) - 1 == g_stopAt ? 3 : 0;
}
int32_t mainSink(const char* t, int32_t a, int32_t b, int32_t z) { return record('m', t, a, b, z); }
int32_t altSink(const char* t, int32_t a, int32_t b, int32_t z) { return record('a', t, a, b, z); }

// Message `number` of kvtclp.mo with `tokens`, as the report makes it.
std::string message(int32_t number, std::initializer_list<std::string> tokens = {}) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    char text[4096] = {};
    sqlaintp_api(text, sizeof text, 0, kClpCatalogue, &ca);
    return text;
}
// The bare text of a message without tokens, used for the status words. The buffer is zeroed and
// one byte longer than the length given, so the text stays terminated.
std::string word(int32_t number) {
    char text[80] = {};
    sqlogmsg(kClpCatalogue, number, nullptr, nullptr, text, 79, nullptr, 0, 0, 0);
    return text;
}

// Holds one load result that the tests vary in place before they call send(). The agents differ in
// type, state and code so that a single report covers several line formats.
class ClpMppLoadMsgs : public clptest::ClpTest {
protected:
    void SetUp() override {
        ClpTest::SetUp();
        lines().clear();
        g_stopAt = -1;
    }
    // The agents' pointer is taken anew at each call because a test may replace the vector, which
    // can move its storage. `u2` overwrites the field in m_result, so a value set there beforehand
    // is lost.
    int32_t send(int16_t mode, bool two, uint64_t u2 = 0) {
        m_result.agents = m_agents.data();
        m_result.u2 = u2;
        return clpb_mppload_sendmsgs(&m_totals, &m_result, mainSink, two ? altSink : nullptr, 77, mode);
    }
    std::vector<Line> of(char sink) const {
        std::vector<Line> out;
        for (const Line& l : lines())
            if (l.sink == sink) out.push_back(l);
        return out;
    }

    const zqtest::KvtTestInstall m_install{1, {}, {}};
    std::vector<clpb_agent_status> m_agents{
        {.sqlcode = 0, .state = 0, .partition = 5, .agent_type = 0},
        {.sqlcode = -3107, .state = 0x20, .partition = 12, .agent_type = 0},
        {.sqlcode = 0, .state = 0, .partition = 1, .agent_type = 2},
        {.sqlcode = 0, .state = 0, .partition = 2, .agent_type = 9},
        {.sqlcode = -1, .state = 0, .partition = 3, .agent_type = 4},
    };
    clpb_load_totals m_totals{{10, 20, 30, 40, 50, 60}};
    clpb_load_result m_result{.u1 = 100, .u2 = 0, .u3 = 300, .agents = nullptr, .count1 = 5, .count2 = 3};
};

TEST_F(ClpMppLoadMsgs, TheSinkCases) {
    // agentLines follows the smaller of the two counts: 5 and 3 give three agents, as do 3 and 5,
    // and a 0 on either side gives no lines at all.
    struct Case {
        const char* what;
        uint32_t count1, count2;
        int16_t mode;
        bool twoSinks;
        size_t agentLines, mainLines, altLines;
    } const cases[] = {
        // empty, header, 3 x (separator, agent), separator, counts, separator, totals header and 6 totals
        {"counts 5 and 3, mode 0", 5, 3, 0, false, 3, 1 + 1 + 6 + 1 + 2 + 7, 0},
        {"counts 3 and 5, mode 2", 3, 5, 2, false, 3, 18, 0},
        {"a count of 0", 0, 5, 0, false, 0, 0, 0},
        {"mode 1", 5, 5, 1, false, 5, 1 + 1 + 10 + 1, 0},
        {"mode 4", 5, 5, 4, false, 5, 1 + 1 + 10 + 1, 0},
        {"two sinks in mode 3", 5, 3, 3, true, 3, 7, 1 + 1 + 6 + 1 + 2 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each pass has to empty the list itself.
        lines().clear();
        m_result.count1 = c.count1;
        m_result.count2 = c.count2;
        const int32_t rc = send(c.mode, c.twoSinks);
        // With no entries the call answers the last status word's lookup.
        EXPECT_TRUE(c.count1 && c.count2 ? rc == 0 : rc >= 0) << rc;
        EXPECT_EQ(of('m').size(), c.mainLines);
        EXPECT_EQ(of('a').size(), c.altLines);
        size_t separators = 0;
        for (const Line& l : lines()) {
            EXPECT_EQ(l.arg, 77);
            EXPECT_EQ(l.zero, 0);
            if (l.text == message(10251)) ++separators;
        }
        // These modes add the counts line, which brings one more separator after it.
        const bool summary = c.mode == 0 || c.mode == 2 || c.mode == 3;
        // One separator stands before each agent and one closes the block. Three agents with a
        // summary make 5, and 5 - 1 - 1 = 3. The empty report is checked apart, since the unsigned
        // subtraction would wrap at 0.
        if (c.agentLines) EXPECT_EQ(separators - 1 - (summary ? 1 : 0), c.agentLines);
        else EXPECT_EQ(separators, 0u);
    }
}

TEST_F(ClpMppLoadMsgs, ModeOneEndsTheAgentBlockAndSendsNoCountsOrTotals) {
    // A type-1 agent makes the report append a further block of four lines after the agents'
    // block.
    m_agents[2].agent_type = 1;
    m_result.count1 = m_result.count2 = 5;
    ASSERT_EQ(send(1, false), 0);
    const std::vector<Line> l = of('m');
    ASSERT_EQ(l.size(), 1 + 1 + 10 + 1 + 4u);
    EXPECT_EQ(l[0].text, "");
    EXPECT_EQ(l[0].blockEnd, 1);
    EXPECT_EQ(l[12].text, message(10251));
    EXPECT_EQ(l[12].blockEnd, 1);
    // The type-1 block follows: its header, U1, U2 and U3, the last ending it.
    EXPECT_EQ(l[13].text, message(10259));
    EXPECT_EQ(l[14].text, message(10260, {"100"}));
    EXPECT_EQ(l[16].text, message(10262, {"300"}));
    EXPECT_EQ(l[16].blockEnd, 1);
    for (size_t i = 1; i < 12; ++i) EXPECT_EQ(l[i].blockEnd, 0) << i;
}

TEST_F(ClpMppLoadMsgs, TwoSinksGetTheTotalsTheSecondAdjusted) {
    ASSERT_EQ(send(0, true, 7), 0);
    const std::vector<Line> alt = of('a'), main = of('m');
    // The alternative sink: the agents' block, the counts, then its totals.
    ASSERT_EQ(alt.size(), 18u);
    // Three agents put the counts at index 9: the empty line, the header and three pairs fill 0 to
    // 7, and a separator is at 8.
    EXPECT_EQ(alt[9].text, message(10258, {"1", "2"}));
    EXPECT_EQ(alt[10].blockEnd, 1);
    EXPECT_EQ(alt[11].text, message(10263));
    const int32_t totalMessages[] = {4051, 4052, 4057, 4055, 4058, 4056};
    // With U2 at 7 the first, fourth and sixth totals grow, as 10 to 17, 40 to 47 and 60 to 67.
    // The alternative sink is served first and still sees the old values.
    const uint64_t before[] = {10, 20, 30, 40, 50, 60}, after[] = {17, 20, 30, 47, 50, 67};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(alt[12 + t].text, message(totalMessages[t], {std::to_string(before[t])})) << t;
        EXPECT_EQ(alt[12 + t].blockEnd, t == 5 ? 1 : 0);
    }
    // The main sink gets an empty line and the six totals, without the header that the alternative
    // sink has before its own.
    ASSERT_EQ(main.size(), 7u);
    EXPECT_EQ(main[0].text, "");
    EXPECT_EQ(main[0].blockEnd, 1);
    for (int t = 0; t < 6; ++t) EXPECT_EQ(main[1 + t].text, message(totalMessages[t], {std::to_string(after[t])})) << t;
    for (int t = 0; t < 6; ++t) EXPECT_EQ(m_totals.total[t], after[t]) << "the caller's record keeps the adjustment";
}

TEST_F(ClpMppLoadMsgs, TheAgentLinesFormats) {
    // Both counts cover all five agents, so agent n is at index 3 + 2n.
    m_result.count1 = m_result.count2 = 5;
    ASSERT_EQ(send(0, false), 0);
    const std::vector<Line> l = of('m');
    EXPECT_EQ(l[1].text, message(10250));
    EXPECT_EQ(l[2].text, message(10251));
    // The partition is padded to three digits and the code has a sign and eight digits, so 12 and
    // -3107 become 012 and -00003107. The agent's type selects the message.
    EXPECT_EQ(l[3].text, message(10252, {"005", "+00000000", word(10264)}));
    EXPECT_EQ(l[5].text, message(10252, {"012", "-00003107", word(10266)}));
    EXPECT_EQ(l[7].text, message(10254, {"001", "+00000000", word(10264)}));
    EXPECT_EQ(l[9].text, message(10257, {"002", "+00000000", word(10264)}));
    EXPECT_EQ(l[11].text, message(10255, {"003", "-00000001", word(10268)}));
}

TEST_F(ClpMppLoadMsgs, TheStatusWordsByStateAndResult) {
    // State bits count only for type 0: 0x40 with code 0 gives 10270 there but 10264 for type 2. A
    // positive code reads as success, even with 0x20 set. A negative one gives 10266 for 0x20,
    // 10269 for 0x40 and otherwise 10268.
    struct Case {
        int32_t sqlcode, state;
        int16_t type;
        int32_t word;
    } const cases[] = {
        {0, 0, 0, 10264},       {5, 0x20, 0, 10264}, {0, 0x40, 0, 10270}, {0, 0x40, 2, 10264},
        {-1, 0, 0, 10268},      {-1, 0x20, 0, 10266}, {-1, 0x40, 0, 10269}, {-1, 0x10, 0, 10268},
        {-1, 0x20, 3, 10268},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sqlcode << " " << c.state << " " << c.type);
        lines().clear();
        m_agents = {{.sqlcode = c.sqlcode, .state = c.state, .partition = 0, .agent_type = c.type}};
        m_result.count1 = m_result.count2 = 1;
        ASSERT_EQ(send(1, false), 0);
        ASSERT_GE(lines().size(), 4u);
        // Index 3 is the only agent's line, after the empty line, the header and a separator.
        EXPECT_NE(lines()[3].text.find(word(c.word)), std::string::npos) << lines()[3].text;
    }
}

TEST_F(ClpMppLoadMsgs, ASinksAnswerEndsTheReportAtOnce) {
    // All three stops fall within the alternative sink's 18 lines: its first line, its first agent
    // and its first total. The main sink is therefore never reached, and the sink's 3 comes back
    // as the call's result.
    for (int32_t stop : {0, 3, 12}) {
        SCOPED_TRACE(stop);
        lines().clear();
        g_stopAt = stop;
        // Fresh totals in each pass keep an adjustment made in one from showing up in the next.
        m_totals = {{10, 20, 30, 40, 50, 60}};
        EXPECT_EQ(send(0, true, 7), 3);
        EXPECT_EQ(lines().size(), static_cast<size_t>(stop) + 1);
        EXPECT_EQ(m_totals.total[0], 10u) << "the totals are adjusted only when the second sink's turn comes";
    }
}

}  // namespace
