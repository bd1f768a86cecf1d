// REORGCHK's report against a real back end whose script plays the
// statistics answer, the table and index rows and the parts' answers: the
// headings, the title lines, the rows byte for byte, the dash lines and the
// closing notes; the no-row, notice, error and dead back-end paths.
#include "ClpBackEndRig.h"

namespace {

using clptest::ClpBackEndTest;

const std::string kTableDashes = std::string(88, '-') + "\n";
const std::string kIndexDashes = std::string(97, '-') + "\n";
const std::string kTableTitle =
    "SCHEMA    NAME                  CARD    OV    NP    FP ACTBLK    TSIZE  F1  F2  F3 REORG\n";
const std::string kIndexTitle =
    "SCHEMA   NAME                 CARD  LEAF ELEAF  LVLS ISIZE  NDEL   KEYS  F4  F5  F6  F7  F8 REORG  \n";

// Rows as the back end formats them: blanks, a tab, a percent sign and a
// backslash pass unchanged, and no line end is added.
const std::string kRow1 = "KVTADM    ORDERS                 120     0     1     1      -     4800   0 100   - ---\n";
const std::string kRow2 = "KVTADM    T2 %s\t\\n                 3     0     1     1      -      120   0  99   - --*\n";
const std::string kIndexRow = "KVTADM   ORDERS_PK              120     1     0     1     4     0    120 100 ...\n";

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\x0d";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

class ClpReorgchkReport : public ClpBackEndTest {
protected:
    // The reply of a whole run: the first block, the statistics answer when
    // `statistics`, the table rows, the table answer, the index rows and
    // the index answer.
    static std::string script(bool statistics, const std::vector<std::string>& tableRows, int32_t tableCode = 0) {
        std::string s = "reply 58\nsqlcode 0\nsend\n";
        if (statistics) s += "sqlcode 0\nsend\n";
        for (const std::string& row : tableRows) s += "part " + escaped(row) + "\n";
        s += "line not printed\nsqlcode " + std::to_string(tableCode) + "\nsend\n";
        if (tableCode == 0 || tableCode == 100) s += "part " + escaped(kIndexRow) + "\nline\nsqlcode 0\nsend\n";
        return s + "end\n";
    }
    int reorgchk(uint32_t statistics) {
        put32(0x0, statistics);
        return run(CLP_CMD_REORGCHK);
    }
    // A message as the report prints it: unwrapped, then a line end.
    static std::string clp(int32_t number) {
        char out[4096] = {};
        clp_format(out, sizeof out, 0, kClpCatalogue, clp_message_sqlca(number));
        return std::string(out) + "\n";
    }
    static std::string sql(int32_t number) { return message(kSqlCatalogue, number); }
};

TEST_F(ClpReorgchkReport, TheReportFramesTheRowsOfBothParts) {
    fresh(script(true, {kRow1, kRow2}));
    put32(0x8, 7);
    ASSERT_EQ(reorgchk(1), 0) << clptest::screen();
    EXPECT_EQ(kTableTitle.size(), 89u);
    EXPECT_EQ(kIndexTitle.size(), 100u);
    const std::string expected = "\n" + clp(5000) + "\n" + clp(5001) + clp(5006) + clp(5007) + clp(5008) + "\n" +
                                 kTableTitle + kTableDashes + kRow1 + kRow2 + kTableDashes + "\n" + clp(5002) +
                                 clp(5005) +
                                 "F5: 100 * (KEYS * (ISIZE + 9) + (CARD - KEYS) * 5) / ((NLEAF - NUM EMPTY LEAFS) * "
                                 "INDEXPAGESIZE) > 50\n";
    const std::string& shown = clptest::screen();
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(shown.substr(0, expected.size()), expected);
    for (const char* f : {"F6: (100 - PCTFREE) * ((INDEXPAGESIZE - 96) / (ISIZE + 12)) ** (NLEVELS - 2) * "
                          "(INDEXPAGESIZE - 96) / (KEYS * (ISIZE + 9) + (CARD - KEYS) * 5) < 100\n",
                          "F7: 100 * (NUMRIDS DELETED / (NUMRIDS DELETED + CARD)) < 20\n",
                          "F8: 100 * (NUM EMPTY LEAFS / NLEAF) < 20\n"})
        EXPECT_TRUE(shows(f)) << f;
    const std::string tail = "\n" + kIndexTitle + kIndexDashes + kIndexRow + kIndexDashes + "\n";
    EXPECT_TRUE(shows(tail)) << shown;
    EXPECT_FALSE(shows("not printed"));
    EXPECT_TRUE(shows(message(kClpCatalogue, 5004) + "\n" + message(kClpCatalogue, 5009) + "\n")) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 1), "\n");
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0);
    EXPECT_EQ(clp_exit_flags.load(), 0u);
    // The notice flag was cleared before the block went.
    EXPECT_EQ(captured16(lastCaptured("cmdcb-58.bin"), 0x8), 0u);
}

TEST_F(ClpReorgchkReport, CurrentStatisticsReadNoStatisticsAnswer) {
    fresh(script(false, {kRow1}));
    ASSERT_EQ(reorgchk(0), 0) << clptest::screen();
    EXPECT_FALSE(shows(clp(5000)));
    EXPECT_TRUE(shows(kTableDashes + kRow1 + kTableDashes)) << clptest::screen();
    EXPECT_TRUE(shows(kIndexRow));
    EXPECT_EQ(clp_cmdcb_sqlca().sqlcode, 0);
}

TEST_F(ClpReorgchkReport, ATablePartWithoutRowsEndsWithNoRow) {
    fresh(script(false, {}));
    ASSERT_EQ(reorgchk(0), 0) << clptest::screen();
    EXPECT_TRUE(shows(kTableTitle + kTableDashes + kTableDashes)) << clptest::screen();
    EXPECT_TRUE(shows(message(kClpCatalogue, 5004)));
    const sqlca ca = clp_cmdcb_sqlca();
    EXPECT_EQ(ca.sqlcode, 100);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "02000");
    EXPECT_EQ(clp_exit_flags.load(), CLP_EXIT_NO_ROW);
}

TEST_F(ClpReorgchkReport, AnswersBeforeAndBetweenTheReports) {
    struct Row {
        const char* what;
        std::string script;
        std::vector<std::string> shown, hidden;
        uint32_t exitBits;
    };
    const std::vector<Row> rows = {
        {"a notice with SQL code 0 prints 1033", "reply 58\nsqlcode 0\nset 8 4 1\nend\n", {message(kClpCatalogue, 1033)},
         {clp(5001), kTableDashes}, CLP_EXIT_ERROR},
        {"a notice with an error prints only the error", "reply 58\nsqlcode -1024\nset 8 4 1\nend\n", {sql(-1024)},
         {clp(1033), clp(5001)}, CLP_EXIT_ERROR},
        {"an error before the reports", "reply 58\nsqlcode -204\nend\n", {sql(-204)}, {clp(5001)}, CLP_EXIT_ERROR},
        {"an error of the table part skips the index report and the notes", script(false, {kRow1}, -911),
         {kRow1, sql(-911)}, {clp(5002), clp(5004), kIndexTitle}, CLP_EXIT_ERROR},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fresh(row.script);
        EXPECT_EQ(reorgchk(0), 0);
        for (const std::string& text : row.shown) EXPECT_TRUE(shows(text)) << text << "\n--\n" << clptest::screen();
        for (const std::string& text : row.hidden) EXPECT_FALSE(shows(text)) << text << "\n--\n" << clptest::screen();
        EXPECT_EQ(clp_exit_flags.load(), row.exitBits);
        EXPECT_EQ(clp_request_active.load(), 0);
    }
}

// A row is outside input: one that fills the whole message line is printed
// up to the line's end, never past it.
TEST_F(ClpReorgchkReport, ARowLongerThanTheMessageLineStopsAtItsEnd) {
    fresh(script(false, {std::string(70000, '~')}));
    ASSERT_EQ(reorgchk(0), 0) << clptest::screen().substr(0, 400);
    const std::string& shown = clptest::screen();
    const size_t first = shown.find('~'), last = shown.rfind('~');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(shown.find_first_not_of('~', first), last + 1);
    EXPECT_LT(last + 1 - first, static_cast<size_t>(CLPF_msgline_text.width));
    EXPECT_GT(last + 1 - first, 60000u);
    EXPECT_EQ(shown.substr(last + 1, kTableDashes.size()), kTableDashes);
}

TEST_F(ClpReorgchkReport, ABackEndKilledDuringTheTableRowsEndsTheReport) {
    fresh("reply 58\nsqlcode 0\nsend\npart " + escaped(kRow1) + "\ndie\nend\n");
    EXPECT_NE(reorgchk(0), 0);
    // The row, the link's 1018 as the read failed, then the pending dash
    // line and the final line end.
    const std::string& shown = clptest::screen();
    const size_t row = shown.find(kRow1), failure = shown.find(clp(CLP_MSG_SYSTEM_ERROR).substr(0, 20));
    ASSERT_NE(row, std::string::npos) << shown;
    ASSERT_NE(failure, std::string::npos) << shown;
    EXPECT_LT(row, failure);
    EXPECT_EQ(shown.substr(shown.size() - kTableDashes.size() - 1), kTableDashes + "\n") << shown;
    EXPECT_FALSE(shows(clp(5002)));
    EXPECT_FALSE(shows(clp(5004)));
    EXPECT_EQ(clp_request_active.load(), 0);
}

}  // namespace
