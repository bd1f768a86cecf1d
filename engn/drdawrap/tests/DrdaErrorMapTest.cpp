// The remote error mapping over chosen diagnostic chains: the kept record,
// the SQL code raised with its tokens, and the result.
#include <gtest/gtest.h>

#include "DrdaTesting.h"
#include "drdafakediagnostics.h"
#include "sqlt.h"

#include <cstring>
#include <filesystem>

namespace drdatest {
namespace {

using drda::kConnectionLost;
using drda::kErrorRaised;

// Drives the mapping with scripted chains of diagnostic records and checks what it produces
// together: the record it keeps, the error it raises with its tokens, and the result it returns.
// The later tests look at parts of that path by themselves: the lookup tables of the two modes,
// the text written to the diagnostic log, and the decision that a connection is lost. The raised
// error is taken between mappings, so that one call's error is not read as the next one's.
class DrdaErrorMap : public DrdaTest {};

TEST_F(DrdaErrorMap, ChainsMapToOneRaiseAndTheirResult) {
    struct Case {
        const char* what;
        std::vector<FakeRecord> chain;
        int mode;
        // Empty stands for a source without a token to give; the -204 case without an sqlca then
        // expects <unknown>.
        std::string sqlcaToken;
        int result;
        int32_t sqlcode;  // 0: nothing raised
        std::string tokens;
        const char* kept;  // the kept record's SQLSTATE
    };
    // The middle of a -1822's tokens: the code or SQLSTATE goes before it, the message and a
    // closing quote after it. Native -7 with "bad char" gives -7|SRV|func="do_prep" msg="bad
    // char".
    const std::string call = "|SRV|func=\"do_prep\" msg=\"";
    // With warnings alone the last record is kept, 01S02 after 01004. Bracketed prefixes are
    // dropped from the message, so [a]down is reported as down, while [a][b], with nothing after
    // its last bracket, stays whole.
    const Case cases[] = {
        {"warning then error keeps the error", {{"01004", 0, "cut"}, {"42601", -104, "[x][y]bad token"}}, 4, {},
         kErrorRaised, -104, "unknown|unknown|unknown", "42601"},
        {"warnings only give 0", {{"01004", 0, "a"}, {"01S02", 0, "b"}}, 1, {}, 0, 0, "", "01S02"},
        {"-204 in mode 1", {{"42S02", -204, "[SQLite]no such table: T1"}}, 1, "T1", kErrorRaised, -204, "T1", "42S02"},
        {"-204 in mode 4", {{"42S02", -204, "no such table: T1"}}, 4, "T1", kErrorRaised, -204, "T1", "42S02"},
        {"-204 without an sqlca", {{"42S02", -204, "gone"}}, 4, {}, kErrorRaised, -204, "<unknown>", "42S02"},
        {"-7 in mode 4", {{"42601", -7, "bad char"}}, 4, {}, kErrorRaised, -7, "unknown|unknown", "42601"},
        {"-7 in mode 1", {{"42601", -7, "bad char"}}, 1, {}, kErrorRaised, -1822, "-7" + call + "bad char\"",
         "42601"},
        {"-1060 is -551", {{"42501", -1060, "no"}}, 1, {}, kErrorRaised, -551, "The ODBC authid|unknown|unknown",
         "42501"},
        {"-30081 is -1822 with its code", {{"57019", -30081, "[a]down"}}, 1, {}, kErrorRaised, -1822,
         "-30081" + call + "down\"", "57019"},
        {"an unlisted native gives the SQLSTATE", {{"HY000", -99999, "odd"}}, 1, {}, kErrorRaised, -1822,
         "HY000" + call + "odd\"", "HY000"},
        {"3500 only in mode 1", {{"HY000", -3500, "m"}}, 4, {}, kErrorRaised, -1822, "HY000" + call + "m\"",
         "HY000"},
        {"native 0 is -1822 with 0", {{"HY000", 0, "zero"}}, 1, {}, kErrorRaised, -1822, "0" + call + "zero\"",
         "HY000"},
        {"class 08 is a lost connection", {{"08S01", -30081, "link"}}, 1, {}, kConnectionLost, -1822,
         "-30081" + call + "link\"", "08S01"},
        {"40003 is a lost connection", {{"40003", -30081, "gone"}}, 1, {}, kConnectionLost, -1822,
         "-30081" + call + "gone\"", "40003"},
        {"01002 is a lost connection without a raise", {{"01002", 0, "disc"}}, 1, {}, kConnectionLost, 0, "",
         "01002"},
        {"a message without ']' is the short message", {{"HY000", -99999, "plain text"}}, 1, {}, kErrorRaised,
         -1822, "HY000" + call + "plain text\"", "HY000"},
        {"a message ending in ']' is used whole", {{"HY000", -99999, "[a][b]"}}, 1, {}, kErrorRaised, -1822,
         "HY000" + call + "[a][b]\"", "HY000"},
        {"nothing to read is 58004", {}, 1, {}, kErrorRaised, -1822, "0" + call + "\"", "58004"},
        {"-1013 names the database", {{"08001", -1013, "x"}}, 1, {}, kConnectionLost, -1013, "RDB", "08001"},
        {"-1403 is -1101", {{"08004", -1403, "x"}}, 1, {}, kConnectionLost, -1101, "RDB|<unknown>", "08004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDiagnostics source(c.chain, c.sqlcaToken);
        drda::DrdaErrorRecord record;
        EXPECT_EQ(drda::sqlgnerr(source, "do_prep", &record, c.mode, "SRV", "RDB", 1), c.result);
        EXPECT_STREQ(record.sqlstate, c.kept);
        const Raised raised = takeError();
        // Compared for the cases without a raise too: there takeError has to report 0.
        EXPECT_EQ(raised.sqlcode, c.sqlcode);
        if (c.sqlcode != 0) {
            EXPECT_EQ(raised.routine, "sqlgnerr");
            // The expectation is cut to 70 characters, so a longer case added to the table is
            // compared by its first 70. The longest now, the one with "plain text", has 41.
            EXPECT_EQ(raised.tokens, c.tokens.substr(0, 70));
        }
    }
}

TEST_F(DrdaErrorMap, TheTablesListTheirKeysOnce) {
    // The default table has 17 rows more, 1349 against 1332, which equals the 16 keys from 3500 to
    // 3515 plus 30082, looked up below.
    EXPECT_EQ(drda::tableRows(drda::kModeExecuted), 1332);
    EXPECT_EQ(drda::tableRows(drda::kModeDefault), 1349);
    for (int32_t key = 3500; key <= 3515; ++key) {
        EXPECT_EQ(drda::localCodeOf(drda::kModeExecuted, key), -1) << key;
        EXPECT_EQ(drda::localCodeOf(drda::kModeDefault, key), 1822) << key;
    }
    EXPECT_EQ(drda::localCodeOf(drda::kModeExecuted, 30082), -1);
    EXPECT_EQ(drda::localCodeOf(drda::kModeDefault, 30082), 1822);
    struct Row {
        int32_t key, mode4, mode1;
    };
    // Keys are native codes without their sign: 1060 leads to 551, which is raised as -551. 15 has
    // no row in either table and gives -1, unlike 30102, whose row leads to 1822.
    for (const Row r : {Row{7, 7, 1822}, Row{104, 104, 1822}, Row{204, 204, 204}, Row{1060, 551, 551},
                        Row{1403, 1101, 1101}, Row{30060, 552, 552}, Row{15, -1, -1}, Row{30102, 1822, 1822}}) {
        EXPECT_EQ(drda::localCodeOf(drda::kModeExecuted, r.key), r.mode4) << r.key;
        EXPECT_EQ(drda::localCodeOf(drda::kModeDefault, r.key), r.mode1) << r.key;
    }
}

TEST_F(DrdaErrorMap, TheRecordsAreLoggedWithTheirSeverity) {
    FakeDiagnostics source({{"01004", 5, "a warning"}, {"42601", -104, "an error"}});
    drda::DrdaErrorRecord record;
    drda::sqlgnerr(source, "SQLPrepare", &record, 1, "SRV", "RDB", 1);
    takeError();
    const std::string log = diagnosticLog();
    // The error is the record kept, but the text of the warning before it has to be in the log as
    // well.
    for (const char* line : {"DRDA Server:    SRV", "Function name:  SQLPrepare", "ODBC native err:-104",
                             "ODBC sqlstate:  42601", "ODBC error txt: an error", "ODBC error txt: a warning"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    kvtcliResetRecordedStatements();
    // The log moves to a directory of its own, so the lines written by the first call cannot be
    // mistaken for output of the second.
    sqltSetDiagPath(diag.file("quiet").c_str());
    drda::sqlgnerr(source, "SQLPrepare", &record, 1, "SRV", "RDB", 0);
    takeError();
    EXPECT_FALSE(std::filesystem::exists(diag.file("quiet/kvtdiag.log"))) << "the log flag off writes nothing";
}

TEST_F(DrdaErrorMap, IsConnectionLostReadsTheState) {
    // 40001 shares its class with 40003 and is still no lost connection, so for class 40 the whole
    // state decides and not its first two characters.
    for (const auto& [state, lost] : std::vector<std::pair<const char*, int>>{
             {"08001", 1}, {"08S01", 1}, {"40003", 1}, {"01002", 1}, {"40001", 0}, {"42S02", 0}}) {
        drda::DrdaErrorRecord record;
        std::strncpy(record.sqlstate, state, sizeof record.sqlstate - 1);
        EXPECT_EQ(drda::is_connection_lost(&record), lost) << state;
    }
}

}  // namespace
}  // namespace drdatest
