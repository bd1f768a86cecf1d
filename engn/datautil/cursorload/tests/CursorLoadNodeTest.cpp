// LOAD FROM a cursor through a node's channel, as processes (`ctest -R
// CursorCopyNode`): kvtinstd of a test instance with the real
// libdatautil.so and KVT_MAX_LOCATORS at 4, a page-store database made by
// kvteng and its source table filled by kvteng's SQL, the UTILITY frame of
// a load whose input is the statement. The copy, read back by kvteng from
// the stopped node's files, equals the source; LOBs past the inline most
// travel by locator, so that the fetch waits for the formatters to free
// them. A node killed at a consistency point restarts, and LOAD RESTART
// gives the whole copy, LOAD TERMINATE the rows from before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoadNodeClient.h"
#include "LoadNodeRig.h"
#include "targetpaths.h"

namespace {

constexpr const char* kStatement = "SELECT * FROM APP.SRC";

// The source's rows by SQL: every 50th row a CLOB of 40,000 bytes (a
// locator), every 50th + 1 one of 30,000 (inline), two of 2 MB, empty and
// null ones, and a null in the nullable scalars now and then.
std::string fillScript(int rows) {
    return "INSERT INTO APP.SRC WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows - 1) +
           ") SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 30000 - 15000 END, i * 1000003, "
           "CASE WHEN i % 11 = 0 THEN NULL ELSE 'v' || i END, 'c' || (i % 1000), (i - 50000) * 1.25, i / 7.0, "
           "printf('20%02d-%02d-%02d', i % 100, 1 + i % 12, 1 + i % 28), "
           "printf('%02d:%02d:%02d', i % 24, i % 60, (i * 7) % 60), "
           "printf('2026-12-%02d %02d:%02d:%02d.%06d', 1 + i % 30, i % 24, i % 60, i % 60, i), "
           "CASE WHEN i % 13 = 0 THEN NULL WHEN i IN (5, 7777) THEN replace(hex(zeroblob(1048576)), '00', 'zy') "
           "WHEN i % 50 = 1 THEN replace(hex(zeroblob(20000)), '00', 'ab') "
           "WHEN i % 50 = 2 THEN replace(hex(zeroblob(15000)), '00', 'cd') WHEN i % 50 = 3 THEN '' "
           "ELSE 'doc ' || i END FROM n;\nCOMMIT;\n";
}

class CursorCopyNode : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string columns =
            "(I INTEGER NOT NULL, S SMALLINT, B BIGINT, V VARCHAR(40), C CHAR(8), D DECIMAL(12,2), F DOUBLE, "
            "DT DATE, TM TIME, TS TIMESTAMP, DOC CLOB(3M)) IN SMS1;\n";
        std::string why;
        ASSERT_TRUE(rig_.create("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                                "CREATE TABLE APP.SRC " + columns + "CREATE TABLE APP.DST " + columns,
                                &why))
            << why;
        const zqtest::ProgramEnd filled = rig_.program(
            "kvteng", {"sql", rig_.databaseFolder(), "-f", rig_.scratch().write("fill.sql", fillScript(100000))});
        ASSERT_EQ(filled.status, 0) << filled.err;
        source_ = rowsOf("SRC");
        ASSERT_EQ(source_.size(), 100000u);
    }
    void TearDown() override { rig_.stop(); }

    // The node started with at most four locators at once (and a kill point).
    void start(const std::string& killpoint = "") {
        setenv("KVT_MAX_LOCATORS", "4", 1);
        const zqtest::ProgramEnd started = rig_.startNode(killpoint);
        unsetenv("KVT_MAX_LOCATORS");
        ASSERT_EQ(started.status, 0) << started.err;
    }
    void stop() { rig_.stop(); }
    // One cursor load of DST: false when the node went away before it answered.
    bool load(char action, int32_t* sqlcode, uint32_t saveCount = 0) {
        const zqtest::LoadAnswer a = zqtest::LoadNodeClient("KVTT", "sample")
                                         .run(zqtest::loadFrame("APP", "DST", action, "", saveCount, "", "",
                                                                action == 'T' ? "" : kStatement),
                                              600000);
        if (!a.answered) return false;
        *sqlcode = a.ca.sqlcode;
        if (a.ca.sqlcode < 0)
            std::fprintf(stderr, "load '%c': %d [%.*s]\n", action, int(a.ca.sqlcode),
                         int(std::max<int16_t>(0, a.ca.sqlerrml)), a.ca.sqlerrmc);
        return true;
    }
    std::vector<std::string> rowsOf(const std::string& table) {
        std::string failure;
        std::vector<std::string> rows = rig_.rowsOf("APP." + table, &failure);
        EXPECT_EQ(failure, "");
        return rows;
    }
    void expectSound() {
        const zqtest::ProgramEnd check = rig_.check();
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    static std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) return "row " + std::to_string(i) + ": " + a[i].substr(0, 120) + " | " + b[i].substr(0, 120);
        return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }

    zqtest::LoadNodeRig rig_{"curnode", {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM,
                                         KVT_SYS_LIBRARY, DATAUTIL_LIBRARY}};
    std::vector<std::string> source_;
};

// REPLACE from the cursor with four locators at most: the copy equals the
// source row for row.
TEST_F(CursorCopyNode, ACopyThroughTheChannelEqualsItsSourceWithFourLocators) {
    start();
    int32_t code = -1;
    ASSERT_TRUE(load('R', &code)) << "the node did not answer";
    EXPECT_GE(code, 0);
    stop();
    EXPECT_EQ(firstDifference(rowsOf("DST"), source_), "");
    expectSound();
}

// A node that dies at a consistency point of the cursor load (SAVECOUNT
// 20000), started again: RESTART gives the whole copy once; after another
// kill, TERMINATE gives the rows from before (none after a REPLACE).
TEST_F(CursorCopyNode, ANodeKilledMidwayThenRestartGivesTheCopyAndTerminateTheRowsBefore) {
    struct Case {
        char then;
        std::vector<std::string> expected;
    } cases[] = {{' ', source_}, {'T', {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then);
        start("loadcp.recorded:3");
        int32_t code = 0;
        EXPECT_FALSE(load('R', &code, 20000)) << "the node answered " << code;
        stop();
        start();
        EXPECT_TRUE(load(c.then, &code)) << "the node did not answer";
        EXPECT_GE(code, 0);
        stop();
        EXPECT_EQ(firstDifference(rowsOf("DST"), c.expected), "");
        expectSound();
    }
}

}  // namespace
