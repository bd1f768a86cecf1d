// The log table: statements, numbering, purge, binding of every column, and
// renumbering after the last number; on the test back end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ControlDatabase.h"
#include "ControlTables.h"
#include "LogTable.h"
#include "TimeStamp.h"
#include "ZQOdbc.h"
#include "queries.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(LogTableStatements, TextsOfTheThreeStatements) {
    const auto dialect = SqlDialect::forDbms("PostgreSQL");
    ZQSTRING sql;
    ASSERT_EQ(LogTable::BuildMaxRecnumStatement(*dialect, "RZT", sql), 0);
    EXPECT_EQ(sql.toAscii(), "SELECT MAX(MsgRecnum) FROM RZT.LogMsgs");
    // 5001 is the next number, so the rows go up to 5000. With a limit of 1000, the numbers 4001
    // to 5000 stay and the bound is 5001 - 1000 = 4001.
    ASSERT_EQ(LogTable::BuildPurgeStatement(*dialect, "RZT", 5001, 1000, sql), 0);
    EXPECT_EQ(sql.toAscii(), "DELETE FROM RZT.LogMsgs WHERE MsgRecNum < 4001");
    // With 1 or 1000 as the next number there are at most 999 rows, fewer than the limit of 1000.
    // There is nothing to delete, which an empty statement says.
    for (std::uint32_t next : {1u, 1000u}) {
        ASSERT_EQ(LogTable::BuildPurgeStatement(*dialect, "RZT", next, 1000, sql), 0);
        EXPECT_TRUE(sql.empty()) << next;
    }
    ASSERT_EQ(LogTable::BuildInsertStatement(*dialect, "RZT", sql), 0);
    const std::string insert = sql.toAscii();
    EXPECT_TRUE(insert.starts_with("INSERT INTO RZT.LogMsgs(MsgRecnum, MsgType, MsgTimeStamp, ")) << insert;
    EXPECT_NE(insert.find(", ClStepTime, CLTotalTime, StepGroupType, ProcessName) VALUES (?,"), std::string::npos);
    // One marker for each of the row's 42 columns.
    EXPECT_EQ(std::count(insert.begin(), insert.end(), '?'), 42);
    // The qualifier is a name, never SQL.
    EXPECT_EQ(LogTable::BuildInsertStatement(*dialect, "RZT.x; DROP TABLE y", sql), 2012);
}

TEST(LogTableStatements, MultiRowInsertRepeatsTheMarkersOfOneRow) {
    const auto dialect = SqlDialect::forDbms("PostgreSQL");
    ZQSTRING one, three;
    ASSERT_EQ(LogTable::BuildInsertStatement(*dialect, "RZT", one), 0);
    ASSERT_EQ(LogTable::BuildInsertStatement(*dialect, "RZT", three, 3), 0);
    // " VALUES " is eight characters long, so this takes the bracketed markers of one row without
    // the word before them.
    const std::string row = one.toAscii().substr(one.toAscii().find(" VALUES ") + 8);
    // The column list is written once and the markers three times, with a comma between them.
    EXPECT_EQ(three.toAscii(), one.toAscii() + "," + row + "," + row);
}

class LogTableTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        // The tables must exist before their indexes can be made, and both before LogTable works
        // on them.
        ASSERT_EQ(createCommonTables(c, db.prefix()), 0);
        ASSERT_EQ(createCommonIndx(c, db.prefix()), 0);
        table = std::make_unique<LogTable>(c, db.prefix());
    }
    void TearDown() override {
        // The table was built on the connection, so it goes first; then the connection is closed,
        // and the ODBC environment is freed last.
        table.reset();
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }
    ZQSTRING name() const { return db.prefix() + ".logmsgs"; }
    // Stores a row with just a number and the name "r" followed by that number. The name keeps the
    // old number when the row is renumbered, so a test can tell which row has become which.
    void seed(std::uint32_t number) {
        ASSERT_EQ(c.executeStmt("INSERT INTO " + name() + " (MsgRecNum, MsgBVName) VALUES (" +
                                    ZQSTRING::number(number) + ", 'r" + ZQSTRING::number(number) + "')",
                                0),
                  0);
    }
    Rows rows(const char* columns) {
        return zqtest::queryRows(c, ZQSTRING("SELECT ") + columns + " FROM " + name() + " ORDER BY MsgRecNum");
    }
    // Has the table find its next number, the highest stored plus one or 1 when there is none.
    // point names the step that failed, for the message.
    std::uint32_t numberTable() {
        const char* point = nullptr;
        EXPECT_EQ(table->number(point), 0) << point;
        return table->next;
    }
    // Stores the row as the logger does: the next number, bind, insert, commit.
    void store() {
        // A year of 0 marks a time stamp that has not been set; one that the test has set is kept.
        if (table->row.MsgTimeStamp.year == 0) TimeStamp().toOdbc(table->row.MsgTimeStamp);
        // next is read here but not moved on. That is countStored's task, so a test that stores a
        // second row has to call it in between or set next itself.
        table->row.MsgRecnum = table->next;
        ASSERT_EQ(table->BindLogAttrs(), 0);
        const ZQRC rc = table->executeInsert();
        ASSERT_EQ(rc, 0) << rc.GetSQLState().toAscii() << " " << rc.GetSystemMessage().toAscii();
        ASSERT_EQ(table->commit(), 0);
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect c;
    std::unique_ptr<LogTable> table;
};

TEST_F(LogTableTest, EmptyTableNumbersFromOne) {
    EXPECT_EQ(numberTable(), 1u);
    ASSERT_EQ(table->prepareInsert(), 0);
    store();
    // Moves the next number from 1 to 2. Without it the second row would be given number 1 again.
    ASSERT_EQ(table->countStored(1, 1000), 0);
    store();
    EXPECT_EQ(rows("MsgRecNum"), (Rows{{"1"}, {"2"}}));
}

// The logger's batch: rows kept or undone together, the commit mode as it was.
TEST_F(LogTableTest, AUnitOfWorkKeepsOrUndoesItsRowsTogether) {
    const bool manual = c.isManualCommit();
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    TimeStamp().toOdbc(table->row.MsgTimeStamp);
    // The undone round comes first: it leaves the numbers 1 and 2 free, so the kept round can
    // insert rows under the same numbers.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        ASSERT_EQ(table->beginWork(), 0);
        EXPECT_TRUE(c.isManualCommit());
        for (std::uint32_t n = 1; n <= 2; ++n) {
            // The numbers are set by hand, because the table's own next number is not moved
            // between the two inserts.
            table->row.MsgRecnum = n;
            ASSERT_EQ(table->BindLogAttrs(), 0);
            ASSERT_EQ(table->executeInsert(), 0);
        }
        ASSERT_EQ(table->endWork(keep), 0);
        // beginWork switches to manual commit, and endWork must restore the mode found at the
        // start of the test, whether the rows are kept or undone.
        EXPECT_EQ(c.isManualCommit(), manual);
        EXPECT_EQ(rows("MsgRecNum").size(), keep ? 2u : 0u);
    }
}

// A commit reported failed may have stored its row: the logger asks the
// table whether the row under its number is this very row, as stored (texts
// cut to their columns, the time stamp and numbers as bound).
TEST_F(LogTableTest, HoldsTellsWhetherTheRowUnderItsNumberIsThisRow) {
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    LogRow& r = table->row;
    r.MsgType = "Error";
    r.MsgHostName = std::string(40, 'h');  // cut to 32 bytes when stored
    r.ErrorSQLState = "a\xc3\xa4\xc3\xa4\xc3\xa4";
    r.BuildMsg = std::string(10240, 'b');
    r.ErrorRC1 = -30082;
    r.CLRowCount = 7;
    store();
    // This copy has the full texts, not the cut ones, as the logger would have them in memory.
    // holds must allow for the cut when it compares them with the table.
    const LogRow stored = r;

    // Starts as false, so the true expected below can only come from holds.
    bool same = false;
    ASSERT_EQ(table->holds(same), 0);
    EXPECT_TRUE(same);
    // One value off, in a column of each kind, or another number: another row.
    const std::vector<std::pair<const char*, void (*)(LogRow&)>> changes = {
        {"number", [](LogRow& row) { row.MsgRecnum = 2; }},
        {"short text", [](LogRow& row) { row.MsgType = "Event"; }},
        {"text past its width", [](LogRow& row) { row.MsgHostName = std::string(31, 'h') + "x"; }},
        {"long text", [](LogRow& row) { row.BuildMsg += u"b"; }},
        {"empty text", [](LogRow& row) { row.EventMsg = "e"; }},
        {"signed number", [](LogRow& row) { row.ErrorRC1 = 30082; }},
        {"count", [](LogRow& row) { row.CLRowCount = 0; }},
        {"time stamp", [](LogRow& row) { ++row.MsgTimeStamp.year; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Each change is made to a fresh copy of the stored row, so exactly one value differs at a
        // time.
        r = stored;
        change(r);
        ASSERT_EQ(table->holds(same), 0);
        // In the first round same is still true from the check above, so holds must set it to
        // false and not just leave it.
        EXPECT_FALSE(same);
    }
    // The texts past their width differ only beyond the cut: the same row.
    r = stored;
    r.MsgHostName = std::string(32, 'h') + "other";
    ASSERT_EQ(table->holds(same), 0);
    EXPECT_TRUE(same);
}

// Rows stored together: each size of statement, and sizes that need several
// statements, give every row its number and its own values in order.
TEST_F(LogTableTest, RowsInsertedTogetherKeepTheirValuesAndOrder) {
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    std::uint32_t first = 1;
    // The first numbers of the rounds are 1, 2, 4, 7 and 71, each moved on by the size of the
    // round before.
    for (const std::size_t count : {1u, 2u, 3u, 64u, 100u}) {
        SCOPED_TRACE(count);
        std::vector<LogRow> batch(count);
        for (std::size_t i = 0; i < count; ++i) {
            batch[i].MsgBVName = "step " + std::to_string(first + i);
            batch[i].MsgType = std::string(40, 't');  // cut to 32 bytes in every row
            // Row i carries -i, so two rows that changed places or shared a value would show in
            // the comparison below.
            batch[i].ErrorRC1 = -static_cast<std::int32_t>(i);
            batch[i].MsgRecnum = 7;  // not read: the rows take first, first + 1, ...
            batch[i].MsgTimeStamp = {2024, 2, 29, 23, 58, 59, 0};
        }
        // The pointers lead into batch, which must not grow or go away until insertRows has
        // returned.
        std::vector<const LogRow*> pointers;
        for (const LogRow& r : batch) pointers.push_back(&r);
        const char* point = nullptr;
        const ZQRC rc = table->insertRows(pointers, first, point);
        ASSERT_EQ(rc, 0) << point << " " << rc.GetSystemMessage().toAscii();
        ASSERT_EQ(table->commit(), 0);
        // Limits the answer to this round's rows, as those of the earlier rounds have lower
        // numbers.
        const Rows got = zqtest::queryRows(c, "SELECT MsgRecNum, MsgBVName, MsgType, ErrorRC1 FROM " + name() +
                                                  " WHERE MsgRecNum >= " + ZQSTRING::number(first) +
                                                  " ORDER BY MsgRecNum");
        ASSERT_EQ(got.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string number = std::to_string(first + i);
            EXPECT_EQ(got[i], (std::vector<std::string>{number, "step " + number, std::string(32, 't'),
                                                         std::to_string(-static_cast<int>(i))}));
        }
        first += static_cast<std::uint32_t>(count);
    }
    // The single-row insert still binds its own row after the statements of several.
    table->next = first;
    // The rounds have stored 1 + 2 + 3 + 64 + 100 = 170 rows, so this one goes in as number 171
    // and is the last in the order of numbers.
    table->row.MsgBVName = "alone";
    store();
    EXPECT_EQ(rows("MsgBVName").back(), std::vector<std::string>{"alone"});
}

// Every row of an insert of several names the column of its cut text, not
// the parameter's place in the statement.
TEST_F(LogTableTest, TraceOfACutTextNamesItsColumnInEveryRow) {
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    // At this level the table writes a line for each text it cuts; the test reads those lines.
    table->setTraceLevel(1);
    std::vector<LogRow> batch(2);
    for (LogRow& r : batch) {
        r.MsgType = std::string(40, 't');
        TimeStamp().toOdbc(r.MsgTimeStamp);
    }
    const std::vector<const LogRow*> pointers{&batch[0], &batch[1]};
    const char* point = nullptr;
    testing::internal::CaptureStdout();
    const ZQRC rc = table->insertRows(pointers, 1, point);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << point;
    const std::string line = "      Truncated CHAR col# 2 = 40 bytes long, max length = 32\n";
    // The output must be this line twice and nothing else: once at the start, once directly after
    // it, and the total length leaves no room for more. With 42 markers to a row, the second row's
    // MsgType is parameter 44 of the statement, yet its line must also say column 2.
    EXPECT_EQ(out.find(line), 0u) << out;
    EXPECT_EQ(out.find(line, line.size()), line.size()) << out;
    EXPECT_EQ(out.size(), 2 * line.size()) << out;
}

TEST_F(LogTableTest, FailedInsertOfSeveralRowsNamesTheExecutionAndIsUndone) {
    seed(3);  // the second row's number is taken
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    std::vector<LogRow> batch(4);
    for (LogRow& r : batch) TimeStamp().toOdbc(r.MsgTimeStamp);
    const std::vector<const LogRow*> pointers{&batch[0], &batch[1], &batch[2], &batch[3]};
    // The unit of work is what allows endWork(false) to take back whatever the failed insert had
    // stored.
    ASSERT_EQ(table->beginWork(), 0);
    const char* point = nullptr;
    // The four rows ask for the numbers 2 to 5, and 3 belongs to the seeded row.
    EXPECT_NE(table->insertRows(pointers, 2, point), 0);
    EXPECT_STREQ(point, "pZQOdbcCursorInsert->execute");
    ASSERT_EQ(table->endWork(false), 0);
    // Number 2 was free, but its row must not be left behind either: the four rows are kept or
    // undone together.
    EXPECT_EQ(rows("MsgRecNum"), (Rows{{"3"}}));
}

TEST_F(LogTableTest, StartPurgeKeepsTheNewestLimitNumbers) {
    for (std::uint32_t n : {3999u, 4000u, 4001u, 4500u, 5000u}) seed(n);
    EXPECT_EQ(numberTable(), 5001u);
    // 5001 - 1000 = 4001 is the lowest number kept. The limit is a span of numbers and not a count
    // of rows: with gaps in the numbering, three rows are left here and not 1000.
    ASSERT_EQ(table->PurgeToLimit(1000), 0);
    EXPECT_EQ(rows("MsgRecNum"), (Rows{{"4001"}, {"4500"}, {"5000"}}));
    // A limit at or above the next number deletes nothing.
    ASSERT_EQ(table->PurgeToLimit(5001), 0);
    // The limit is far above the next number, so 5001 minus this limit would wrap round in
    // unsigned arithmetic to a large bound. No row may be deleted.
    ASSERT_EQ(table->PurgeToLimit(0xFFFFFFF0u), 0);
    EXPECT_EQ(rows("MsgRecNum").size(), 3u);
}

TEST_F(LogTableTest, TextsAreCutToTheirColumnInBytesAndLongTextsStayWhole) {
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    LogRow& r = table->row;
    r.MsgHostName = std::string(40, 'h');
    r.ErrorHostName = "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                      "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4" "a\xc3\xa4";  // 35 bytes
    r.ErrorMethodName = std::string(200, 'm');
    r.ErrorSQLState = "a\xc3\xa4\xc3\xa4\xc3\xa4";  // 7 bytes: the cut falls inside the third
    r.BuildMsg = std::string(10240, 'b');
    r.ErrorRC1 = -30082;
    // The lowest 32-bit number is written as a difference because 2147483648 by itself does not
    // fit into an int.
    r.ErrorRC2 = -2147483647 - 1;
    store();
    const Rows got = rows("MsgHostName, ErrorHostName, ErrorMethodName, ErrorSQLState, BuildMsg, ErrorRC1, ErrorRC2");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], std::string(32, 'h'));
    // Sixteen characters of two bytes each fill the column's 32 bytes exactly.
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "\xc3\xa4";
    EXPECT_EQ(got[0][1], sixteen);  // 32 bytes: the 17th character would not fit
    EXPECT_EQ(got[0][2], std::string(128, 'm'));
    // The text is cut back to whole characters: one byte and two characters of two bytes are kept,
    // 5 bytes in all, and no half of the third is stored.
    EXPECT_EQ(got[0][3], "a\xc3\xa4\xc3\xa4");
    EXPECT_EQ(got[0][4].size(), 10240u);
    EXPECT_EQ(got[0][5], "-30082");
    EXPECT_EQ(got[0][6], "-2147483648");
}

TEST_F(LogTableTest, TimeStampAndNumbersGoToTheirColumns) {
    numberTable();
    ASSERT_EQ(table->prepareInsert(), 0);
    LogRow& r = table->row;
    // A leap day, with each part different from the others, so that swapped parts would show.
    // store keeps it because the year is not 0.
    r.MsgTimeStamp = {2024, 2, 29, 23, 58, 59, 0};
    r.MsgType = "RuntimeError";
    r.EventID = 12001;
    r.CLStepTime = 77;
    r.StepGroupType = 8;
    r.ProcessName = "proc";
    store();
    const Rows got = rows("MsgType, EventID, CLStepTime, StepGroupType, ProcessName, MsgTimeStamp");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], "RuntimeError");
    EXPECT_EQ(got[0][1], "12001");
    EXPECT_EQ(got[0][2], "77");
    EXPECT_EQ(got[0][3], "8");
    EXPECT_EQ(got[0][4], "proc");
    // Compares just the beginning, as the database may write fractions of a second after it.
    EXPECT_TRUE(got[0][5].starts_with("2024-02-29 23:58:59")) << got[0][5];
}

TEST_F(LogTableTest, NumbersAfterTheLastStartAgainFromOneInOrder) {
    for (std::uint32_t n = 2147483640u; n < 2147483647u; ++n) seed(n);
    seed(2147483647u);
    // The seeded rows end at 2147483647, the largest signed 32-bit number. The next one still fits
    // the unsigned counter but is past the last number a row may have.
    EXPECT_EQ(numberTable(), 2147483648u);
    // At start: purged to the limit and renumbered before any row is stored.
    ASSERT_EQ(table->renumberWhenExhausted(5), 0);
    // Eight rows were seeded. 2147483648 - 5 = 2147483643 is the lowest number kept, and its row
    // becomes number 1; the names show that the order is unchanged.
    EXPECT_EQ(rows("MsgRecNum, MsgBVName"),
              (Rows{{"1", "r2147483643"}, {"2", "r2147483644"}, {"3", "r2147483645"}, {"4", "r2147483646"},
                    {"5", "r2147483647"}}));
    EXPECT_EQ(table->next, 6u);
}

TEST_F(LogTableTest, StoringTheLastNumberRenumbers) {
    for (std::uint32_t n = 2147483644u; n < 2147483647u; ++n) seed(n);
    EXPECT_EQ(numberTable(), 2147483647u);
    ASSERT_EQ(table->renumberWhenExhausted(3), 0);  // nothing to do yet
    EXPECT_EQ(table->next, 2147483647u);
    ASSERT_EQ(table->prepareInsert(), 0);
    table->row.MsgBVName = "last";
    store();
    // Counting the row moves the next number past the last one, which makes the table purge to
    // three rows and renumber them. Of the four rows the oldest, r2147483644, goes.
    ASSERT_EQ(table->countStored(1, 3), 0);
    EXPECT_EQ(rows("MsgRecNum, MsgBVName"), (Rows{{"1", "r2147483645"}, {"2", "r2147483646"}, {"3", "last"}}));
    // Three rows now have the numbers 1 to 3, so the numbering goes on from 4.
    EXPECT_EQ(table->next, 4u);
}

TEST_F(LogTableTest, LimitTooLargeToRenumberIsReported) {
    seed(1);
    seed(2147483647u);
    numberTable();
    // The limit equals the last number, 2147483647. With 2147483648 as the next number the purge
    // bound is 1, so no row would go and no number would come free for renumbering.
    const ZQRC rc = table->renumberWhenExhausted(0x7FFFFFFF);
    EXPECT_EQ(rc, 5005);
    // The refusal leaves the table as it was, with both rows in place.
    EXPECT_EQ(rows("MsgRecNum").size(), 2u);
}

}  // namespace
