// The statistics table as the server writes it: promotion, runs, demotion;
// the units of work on the shared control connection (ControlWork); and the
// statistics record, which only updates the row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ControlWork.h"
#include "QmdDatabase.h"
#include "ZQKernelLogger.h"
#include "ZQLogStatistics.h"
#include "commoncontroltables.h"
#include "kerneltrace.h"
#include "loggerstandin.h"
#include "queries.h"

namespace {

class LogStatistics : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qmdtest::createCommonControlTables(db), 0); }

    static ZQRC promote(const ZQSTRING& step) {
        return ZQLogStatistics().AddBVInfo(step, "KVT Family", "SOURCE", "KVT Family", "TARGET", 5, "sales");
    }
    static ZQRC run(const ZQSTRING& step, int success, std::uint32_t elapsed, std::uint32_t rows,
                    std::uint32_t bytes) {
        return ZQLogStatistics().UpdateBVStats(step, success, elapsed, rows, bytes);
    }
    // A column of the step's row; -1 when there is none.
    long long value(const std::string& column, const std::string& step = "S") {
        return db.number("SELECT " + column + " FROM " + statistics() + " WHERE BVName = '" + step + "'");
    }
    std::vector<std::string> texts(const std::string& columns, const std::string& step) {
        const auto rows = zqtest::queryRows(
            db.connection(), "SELECT " + columns + " FROM " + statistics() + " WHERE BVName = '" + step + "'");
        return rows.empty() ? std::vector<std::string>() : rows.front();
    }
    long long rows() { return db.number("SELECT COUNT(*) FROM " + statistics()); }
    std::string statistics() const { return db.table("statistics").toAscii(); }
    void exec(const std::string& sql) {
        ASSERT_EQ(db.exec(sql), 0) << sql;
        ASSERT_EQ(db.connection().commit(), 0);
    }

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Configuration};
};

struct StepRun {
    int success;
    std::uint32_t elapsed, rows, bytes;
};

struct RunsCase {
    const char* name;
    std::vector<StepRun> runs;
    std::vector<std::pair<const char*, long long>> expected;
};

TEST_F(LogStatistics, RunsAddUpAndTheLatestOfEqualRunsIsTheExtreme) {
    const RunsCase cases[] = {
        {"the first run, of nothing, is every extreme",
         {{1, 0, 0, 0}},
         {{"TotalGoodPulls", 1}, {"TotalFailedPulls", 0}, {"MaxExecElapsed", 0}, {"MinExecElapsed", 0},
          {"MaxSizeRowsB", 0}, {"MinSizeRowsB", 0}, {"LastExecRowsB", 0}}},
        {"a failed run only counts",
         {{1, 5, 10, 100}, {0, 99, 99, 99}},
         {{"TotalFailedPulls", 1}, {"TotalGoodPulls", 1}, {"TotalExecTime", 5}, {"TotalRowCountB", 10},
          {"TotalByteCountB", 100}, {"LastExecElapsed", 5}, {"MaxExecElapsed", 5}, {"MinExecRowsB", 10},
          {"MaxSizeBytesB", 100}}},
        {"an equal elapsed time is the longest and the shortest run",
         {{1, 10, 5, 100}, {1, 10, 7, 200}},
         {{"MaxExecRowsB", 7}, {"MaxExecBytesB", 200}, {"MinExecRowsB", 7}, {"MinExecBytesB", 200}}},
        {"an equal row count is the largest and the smallest run",
         {{1, 1, 7, 100}, {1, 2, 7, 200}},
         {{"MaxSizeBytesB", 200}, {"MinSizeBytesB", 200}, {"MaxExecElapsed", 2}, {"MinExecElapsed", 1}}},
        {"the extremes follow the runs",
         {{1, 10, 100, 1000}, {1, 5, 300, 3000}, {1, 20, 50, 500}},
         {{"TotalGoodPulls", 3}, {"TotalExecTime", 35}, {"TotalRowCountB", 450}, {"MaxExecElapsed", 20},
          {"MaxExecRowsB", 50}, {"MinExecElapsed", 5}, {"MinExecRowsB", 300}, {"MaxSizeRowsB", 300},
          {"MaxSizeBytesB", 3000}, {"MinSizeRowsB", 50}, {"MinSizeBytesB", 500}, {"LastExecRowsB", 50}}},
        {"totals past 2^32 read back whole",
         {{1, 1, 4000000000u, 4000000000u}, {1, 1, 4000000000u, 4000000000u}},
         {{"TotalRowCountB", 8000000000LL}, {"TotalByteCountB", 8000000000LL}, {"MaxSizeRowsB", 4000000000LL}}},
    };
    int n = 0;
    for (const RunsCase& c : cases) {
        const std::string step = "S" + std::to_string(++n);
        ASSERT_EQ(promote(step), 0) << c.name;
        for (const StepRun& r : c.runs) ASSERT_EQ(run(step, r.success, r.elapsed, r.rows, r.bytes), 0) << c.name;
        for (const auto& [column, expected] : c.expected) EXPECT_EQ(value(column, step), expected) << c.name << ": " << column;
    }
}

// The years of the six times of the step's row.
std::vector<int> years(ZQOdbcConnect& connection, const std::string& statistics) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    TIMESTAMP_STRUCT stamps[6] = {};
    SQLLEN indicators[6] = {};
    ZQRC rc = cursor.prepare("SELECT FirstPullTS, LastExecTS, MaxExecTS, MinExecTS, MaxSizeTS, MinSizeTS FROM " +
                             statistics + " WHERE BVName = 'S'");
    for (SQLUSMALLINT i = 0; rc == 0 && i < 6; ++i)
        rc = cursor.bindCol(i + 1, SQL_C_TYPE_TIMESTAMP, &stamps[i], sizeof stamps[i], &indicators[i]);
    std::vector<int> out;
    if (rc == 0 && cursor.fetch(rc) == 1)
        for (const TIMESTAMP_STRUCT& s : stamps) out.push_back(s.year);
    return out;
}

TEST_F(LogStatistics, TheFirstSuccessfulRunStampsEveryTimeAndAFailedOneNone) {
    ASSERT_EQ(promote("S"), 0);
    std::string old;
    for (const char* c : {"FirstPullTS", "LastExecTS", "MaxExecTS", "MinExecTS", "MaxSizeTS", "MinSizeTS"})
        old += std::string(old.empty() ? "" : ", ") + c + " = '2001-02-03 04:05:06'";
    exec("UPDATE " + statistics() + " SET " + old);
    ASSERT_EQ(run("S", 0, 1, 1, 1), 0);
    EXPECT_EQ(years(db.connection(), statistics()), std::vector<int>(6, 2001));
    ASSERT_EQ(run("S", 1, 0, 0, 0), 0);
    EXPECT_EQ(years(db.connection(), statistics()), std::vector<int>(6, TimeStamp().get_year() + 1900));
}

// The row read back as the runs left it, whatever an earlier read held;
// a step without one reads as none, with success.
TEST_F(LogStatistics, TheRowOfAStepIsReadBackAndAStepWithoutOneHasNone) {
    ASSERT_EQ(promote("S"), 0);
    ASSERT_EQ(run("S", 1, 4, 12, 300), 0);
    ASSERT_EQ(run("S", 1, 2, 5, 100), 0);
    ZQLogStatistics read;
    ZQRC rc;
    ASSERT_EQ(read.RetrieveBVInfo("S", rc), 1);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(read.getRow().LastExecRowsB, 5);
    EXPECT_EQ(read.getRow().TotalRowCountB, 17);
    EXPECT_EQ(read.getRow().TotalGoodPulls, 2u);
    EXPECT_EQ(read.RetrieveBVInfo("NEVER", rc), 0);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read.getRow().LastExecRowsB, 0) << "nothing of the earlier read is left";
}

TEST_F(LogStatistics, AStepWithoutARowIsNotCounted) {
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        EXPECT_EQ(run("NEVER", 1, 1, 1, 1), 0);
        lines = trace.lines();
    }
    EXPECT_EQ(rows(), 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::StartsWith("ZQTrace: ts=<ts>: tid=<tid>/"));
    EXPECT_THAT(lines[0], testing::EndsWith(": 8: No Stats updated for ; Value : NEVER"));
}

TEST_F(LogStatistics, TextsLongerThanTheirColumnsAreStoredCut) {
    const std::string kind(40, 'k');
    std::string source;
    for (int i = 0; i < 20; ++i) source += "\xC3\xA4";  // 20 characters of two bytes each
    const std::string process(100, 'p');
    ASSERT_EQ(ZQLogStatistics().AddBVInfo("S", kind, source, "T", "TARGET", 5, process), 0);
    const auto stored = texts("BVSourceDBType, BVSourceDBName, processName, StepGroupType", "S");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], std::string(32, 'k'));
    EXPECT_EQ(stored[1], source.substr(0, 32));
    EXPECT_EQ(stored[2], std::string(80, 'p'));
    EXPECT_EQ(stored[3], "5");
}

// A row of the earlier layout whose counts the migration did not copy.
TEST_F(LogStatistics, ARowWithNullCountsIsUpdated) {
    exec("INSERT INTO " + statistics() +
         " (BVName, TotalGoodPulls, TotalFailedPulls, TotalExecTime, TotalRowCount, TotalByteCount, StepGroupType)"
         " VALUES ('S', 4, 1, 40, 400, 4000, 2)");
    ASSERT_EQ(run("S", 1, 10, 100, 1000), 0);
    EXPECT_EQ(value("TotalGoodPulls"), 5);
    EXPECT_EQ(value("TotalFailedPulls"), 1);
    EXPECT_EQ(value("TotalExecTime"), 50);
    EXPECT_EQ(value("TotalRowCountB"), 100);
    EXPECT_EQ(value("TotalByteCountB"), 1000);
    EXPECT_EQ(value("MaxSizeRowsB"), 100);
    EXPECT_EQ(value("MinSizeRowsB"), 0);  // the NULL read as 0 is the smallest so far
    EXPECT_EQ(value("StepGroupType"), 2);
}

TEST_F(LogStatistics, APromotionStartsAfreshAndADemotionRemovesTheRow) {
    ASSERT_EQ(promote("S"), 0);
    ASSERT_EQ(run("S", 1, 1, 1, 1), 0);
    ASSERT_EQ(promote("S"), 0);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(value("TotalGoodPulls"), 0);
    EXPECT_EQ(texts("BVSourceDBType, BVSourceDBName, BVTargetDBName, processName", "S"),
              (std::vector<std::string>{"KVT Family", "SOURCE", "TARGET", "sales"}));
    EXPECT_EQ(ZQLogStatistics().DeleteBVInfo("S"), 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(ZQLogStatistics().DeleteBVInfo("S"), 0);
}

TEST_F(LogStatistics, AFailedPromotionKeepsTheFormerRow) {
    ASSERT_EQ(promote("S"), 0);
    ASSERT_EQ(run("S", 1, 1, 1, 1), 0);
    ASSERT_EQ(db.refuseInserts("statistics", "BVName", "S"), 0);
    EXPECT_NE(promote("S"), 0);
    EXPECT_EQ(value("TotalGoodPulls"), 1);
}

TEST_F(LogStatistics, RunsOfOneStepThatEndTogetherAreAllCounted) {
    ASSERT_EQ(promote("S"), 0);
    constexpr int kRuns = 1000;
    auto runs = [] {
        for (int i = 0; i < kRuns; ++i) ASSERT_EQ(run("S", 1, 1, 2, 3), 0);
    };
    std::thread first(runs), second(runs);
    first.join();
    second.join();
    EXPECT_EQ(value("TotalGoodPulls"), 2 * kRuns);
    EXPECT_EQ(value("TotalRowCountB"), 4 * kRuns);
}

class LogStatisticsControlWork : public LogStatistics {
protected:
    ZQRC insert(const char* step) {
        return ControlWork::connection().executeStmt(
            "INSERT INTO " + statistics() + " (BVName, StepGroupType) VALUES ('" + step + "', 0)", 0);
    }
    // The committed rows, as another connection sees them.
    long long committed(const char* step) {
        ZQOdbcConnect other;
        if (db.database().connect(other) != 0) return -1;
        const long long n =
            zqtest::queryNumber(other, "SELECT COUNT(*) FROM " + statistics() + " WHERE BVName = '" + step + "'");
        (void)other.disconnect();
        return n;
    }
};

// The failing unit holds the lock: the other thread's commit waits for its
// rollback and carries none of its statements.
TEST_F(LogStatisticsControlWork, AFailedUnitLeavesNothingForAnotherThreadsCommit) {
    std::thread other;
    {
        ControlWork failing;
        ASSERT_EQ(failing.start(), 0);
        ASSERT_EQ(insert("FAILED"), 0);
        other = std::thread([this] {
            ControlWork work;
            ASSERT_EQ(work.start(), 0);
            ASSERT_EQ(insert("KEPT"), 0);
            ASSERT_EQ(work.commit(), 0);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    other.join();
    EXPECT_EQ(committed("FAILED"), 0);
    EXPECT_EQ(committed("KEPT"), 1);
}

TEST_F(LogStatisticsControlWork, AnInnerUnitKeepsItsWorkInsideTheOuterOne) {
    {
        ControlWork outer;
        ASSERT_EQ(outer.start(), 0);
        ASSERT_EQ(insert("OUTER"), 0);
        {
            ControlWork kept;
            ASSERT_EQ(kept.start(), 0);
            ASSERT_EQ(insert("INNER"), 0);
            ASSERT_EQ(kept.commit(), 0);
        }
        EXPECT_EQ(committed("INNER"), 0);  // the outer unit commits
        {
            ControlWork failed;
            ASSERT_EQ(failed.start(), 0);
            ASSERT_EQ(insert("UNDONE"), 0);
        }
        ASSERT_EQ(outer.commit(), 0);
    }
    EXPECT_EQ(committed("OUTER"), 1);
    EXPECT_EQ(committed("INNER"), 1);
    EXPECT_EQ(committed("UNDONE"), 0);
}

// A statement of a unit that fails (here: on a table that does not exist)
// undoes itself alone, also as the unit's first or only statement: the
// unit's other work is committed, and so is the next unit's.
TEST_F(LogStatisticsControlWork, AFailedStatementUndoesOnlyItselfAndTheUnitGoesOn) {
    struct Case {
        const char* what;
        bool before;  // a row written before the failing statement
        bool after;   // and one after it
    };
    const Case cases[] = {{"first", false, true}, {"between", true, true}, {"last", true, false}, {"only", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = std::string(c.what) + "_B", after = std::string(c.what) + "_A",
                          next = std::string(c.what) + "_N";
        {
            ControlWork work;
            ASSERT_EQ(work.start(), 0);
            if (c.before) {
                ASSERT_EQ(insert(before.c_str()), 0);
            }
            EXPECT_NE(ControlWork::connection().executeStmt("INSERT INTO " + db.table("NOSUCHTABLE") + " VALUES (1)", 0), 0);
            if (c.after) {
                ASSERT_EQ(insert(after.c_str()), 0);
            }
            ASSERT_EQ(work.commit(), 0);
        }
        {
            ControlWork work;
            ASSERT_EQ(work.start(), 0);
            ASSERT_EQ(insert(next.c_str()), 0);
            ASSERT_EQ(work.commit(), 0);
        }
        EXPECT_EQ(committed(before.c_str()), c.before ? 1 : 0);
        EXPECT_EQ(committed(after.c_str()), c.after ? 1 : 0);
        EXPECT_EQ(committed(next.c_str()), 1);
    }
}

class KernelLogRecordStatistics : public LogStatistics {
protected:
    LoggerStandIn logger;
};

TEST_F(KernelLogRecordStatistics, TheRecordAddsTheRunSendsNothingAndIsSummarisedFromLevelThree) {
    ASSERT_EQ(promote("S"), 0);
    for (int level : {2, 3}) {
        setKernelTraceSettings(level, "", "");
        std::vector<std::string> lines;
        {
            CapturedTrace trace;
            ZQKernelLogger::BVStatistics("S", ZQRC(level == 2 ? 0 : 7356), 12, 34, 56, "sales", 5);
            lines = trace.lines();
        }
        if (level == 2) {
            EXPECT_THAT(lines, testing::IsEmpty());
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{
                                 "*** BV STATISTICS ***", "TimeStamp:         <stamp>", "Business View:     S",
                                 "Step Group Type:   5", "Process Name:      sales", "Return Code:       7356",
                                 "Elapsed Time:      12", "Row Count:         34", "Byte Count:        56"}));
        }
    }
    EXPECT_TRUE(logger.drain().empty());
    EXPECT_EQ(value("TotalGoodPulls"), 1);
    EXPECT_EQ(value("TotalFailedPulls"), 1);
    EXPECT_EQ(value("TotalRowCountB"), 34);
}

// Another connection (another process, such as the logger) commits after the
// shared connection read: a unit still writes. Once a unit has started, the
// other writer waits for its commit instead of making its later write fail.
TEST_F(LogStatisticsControlWork, AUnitWritesWhileAnotherConnectionWritesToo) {
    ZQOdbcConnect other;
    ASSERT_EQ(db.database().connect(other), 0);
    const auto otherInserts = [&](const char* step) {
        ZQRC rc = other.executeStmt(
            "INSERT INTO " + statistics() + " (BVName, StepGroupType) VALUES ('" + step + "', 0)", 0);
        if (rc == 0) rc = other.commit();
        return rc;
    };
    // A read outside any unit leaves its transaction open.
    EXPECT_GE(zqtest::queryNumber(ControlWork::connection(), "SELECT COUNT(*) FROM " + statistics()), 0);
    ASSERT_EQ(otherInserts("OTHER1"), 0);
    {
        ControlWork work;
        ASSERT_EQ(work.start(), 0);
        EXPECT_EQ(insert("MINE1"), 0);
        EXPECT_EQ(work.commit(), 0);
    }
    {
        ControlWork work;
        ASSERT_EQ(work.start(), 0);
        EXPECT_GE(zqtest::queryNumber(ControlWork::connection(), "SELECT COUNT(*) FROM " + statistics()), 0);
        ZQRC otherResult;
        std::thread writer([&] { otherResult = otherInserts("OTHER2"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(insert("MINE2"), 0);
        EXPECT_EQ(work.commit(), 0);
        writer.join();
        EXPECT_EQ(otherResult, 0);
    }
    (void)other.disconnect();
    for (const char* step : {"OTHER1", "MINE1", "OTHER2", "MINE2"}) EXPECT_EQ(committed(step), 1) << step;
}

}  // namespace
