// The catalog-history row of a deleted definition.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <chrono>
#include <string>

#include "QmdDatabase.h"
#include "TimeStamp.h"
#include "ZQOdbcCursor.h"
#include "controlddl.h"
#include "historyrow.h"
#include "zonescope.h"

namespace {

// Writes history rows through qmd::writeHistoryRow on a control database and reads them back by
// tag or by key. The tests that write rows first create the tables and commit, so that the closing
// rollback takes back only the rows. The key, hisseq, is a time stamp that has to be unique, and
// the later tests check its zone, its step past keys already taken, and the case of no table at
// all.
class HistoryRow : public ::testing::Test {
protected:
    ZQOdbcConnect& c() { return db.connection(); }
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; on
    // failure the name comes back as it is.
    ZQSTRING historyTable() {
        ZQSTRING table;
        EXPECT_EQ(catalogHistoryTable(c(), db.prefix(), table), 0);
        return table;
    }
    // Rows of the tag (the table is shared by the control schemas of a database).
    long long rowsOf(const ZQSTRING& tag) {
        ZQSTRING literal;
        // The tag holds quotes around its parentheses, so each one is doubled for the SQL literal:
        // '(' goes in as ''(''.
        for (char16_t ch : tag) literal += ch == u'\'' ? ZQSTRING("''") : ZQSTRING(std::u16string(1, ch));
        return db.number("SELECT COUNT(*) FROM " + historyTable() +
                         " WHERE histype = 2 AND hisseq IS NOT NULL AND histag = '" + literal + "'");
    }
    // A tag of a step, as the deletion of one writes it.
    ZQSTRING stepTag() {
        // The prefix in the name keeps this schema's rows apart from others in the shared table,
        // and its parentheses exercise the quoting.
        return "TYPE(RZTSAVU) NAME(" + qmd::historyTagName("sales (" + db.prefix() + ")") +
               ") BVTYPE(1) FIDENT(0000000042)";
    }
    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Configuration};
};

TEST_F(HistoryRow, TheDeletionIsRecordedInTheCallersUnitOfWork) {
    ASSERT_EQ(createTables(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    const ZQSTRING tag = stepTag();
    EXPECT_EQ(tag, "TYPE(RZTSAVU) NAME(sales '('" + db.prefix() + "')') BVTYPE(1) FIDENT(0000000042)");
    ASSERT_EQ(qmd::writeHistoryRow(c(), db.prefix(), tag, "T::destroyId"), 0);
    EXPECT_EQ(rowsOf(tag), 1);
    // The count falling to 0 shows that writeHistoryRow left the commit to its caller.
    ASSERT_EQ(c().rollback(), 0);
    EXPECT_EQ(rowsOf(tag), 0);
}

TEST_F(HistoryRow, RowsOfOneUnitOfWorkHaveKeysOfTheirOwnInLocalTime) {
    ASSERT_EQ(createTables(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    // Far from the database's own zone, so that a key in any other zone shows.
    zqtest::ZoneScope zone("LOC-05:30");
    const TimeStamp before;
    const ZQSTRING tag = stepTag();
    for (int i = 0; i < 3; ++i) {
        const ZQRC rc = qmd::writeHistoryRow(c(), db.prefix(), tag, "T::destroyId");
        ASSERT_EQ(rc, 0) << i << " " << rc.GetSystemMessage().toAscii();
    }
    const TimeStamp after;
    EXPECT_EQ(rowsOf(tag), 3) << "one second, one unit of work, three keys";

    ZQOdbcCursor select;
    select.connection = &c();
    SQL_TIMESTAMP_STRUCT key{};
    SQLLEN length = 0;
    ASSERT_EQ(select.prepare("SELECT MIN(hisseq) FROM " + historyTable() + " WHERE histype = 2"), 0);
    ASSERT_EQ(select.bindCol(1, SQL_C_TYPE_TIMESTAMP, &key, sizeof key, &length), 0);
    ZQRC rc;
    ASSERT_EQ(select.fetch(rc), 1) << rc.GetCode();
    TimeStamp written(0);
    written.fromOdbc(key);
    // In a POSIX zone string a minus sign means east, so local time here is UTC+05:30. A key
    // written in UTC and read as local time would come out 19800 seconds early and miss this
    // bound.
    EXPECT_GE(written.get_Stamp(), before.get_Stamp());
    EXPECT_LE(written.get_Stamp(), after.get_Stamp());
    ASSERT_EQ(c().rollback(), 0);
}

// Key stamps as milliseconds since the epoch, for arithmetic on them.
long long millisecondsOf(const SQL_TIMESTAMP_STRUCT& key) {
    TimeStamp stamp(0);
    stamp.fromOdbc(key);
    // The ODBC fraction counts nanoseconds, so 250000000 adds 250. The seconds are widened before
    // the multiplication, which could overflow a 32-bit long.
    return static_cast<long long>(stamp.get_Stamp()) * 1000 + key.fraction / 1000000;
}
SQL_TIMESTAMP_STRUCT keyOf(long long milliseconds) {
    SQL_TIMESTAMP_STRUCT key{};
    TimeStamp(static_cast<unsigned long>(milliseconds / 1000)).toOdbc(key);
    // Set after toOdbc so that it replaces any fraction written there: 1700000000250 gives second
    // 1700000000 and fraction 250000000.
    key.fraction = static_cast<SQLUINTEGER>(milliseconds % 1000) * 1000000;
    return key;
}

TEST_F(HistoryRow, AKeyHeldByAnotherWriterGivesTheNextFreeStamp) {
    ASSERT_EQ(createTables(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    const ZQSTRING tag = stepTag();
    ASSERT_EQ(qmd::writeHistoryRow(c(), db.prefix(), tag, "T::destroyId"), 0);
    // Looks at rows of every histype, so the held keys count too, and fetches just the first of
    // the descending order.
    const auto latestKey = [&] {
        ZQOdbcCursor select;
        select.connection = &c();
        SQL_TIMESTAMP_STRUCT key{};
        SQLLEN length = 0;
        ZQRC rc;
        EXPECT_EQ(select.prepare("SELECT hisseq FROM " + historyTable() + " ORDER BY hisseq DESC"), 0);
        EXPECT_EQ(select.bindCol(1, SQL_C_TYPE_TIMESTAMP, &key, sizeof key, &length), 0);
        EXPECT_EQ(select.fetch(rc), 1) << rc.GetCode();
        return millisecondsOf(key);
    };
    // Another writer (a process of its own, or one whose clock is ahead)
    // holds every key from ours to two seconds from now.
    const long long first = latestKey();
    const auto now = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    ZQOdbcCursor insert;
    insert.connection = &c();
    SQL_TIMESTAMP_STRUCT held{};
    ASSERT_EQ(insert.prepare("INSERT INTO " + historyTable() + " (hisseq, histype, histag) VALUES (?, 3, 'held')"), 0);
    // The driver reads held through this address at each execute, so the loop only assigns a new
    // key and held must outlive the cursor's last execution.
    ASSERT_EQ(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &held, 0,
                                   nullptr),
              0);
    long long last = first;
    // The clock is read again on each round, so the keys end two seconds ahead however long the
    // inserts take. With first at 5000 and the clock standing at 5010, keys 5001 to 7010 would be
    // held.
    while (last < now() + 2000) {
        held = keyOf(++last);
        const ZQRC held_rc = insert.execute();
        ASSERT_EQ(held_rc, 0) << last - first << " " << held_rc.GetSecondaryCode() << " "
                              << held_rc.GetSystemMessage().toAscii();
    }
    const ZQRC rc = qmd::writeHistoryRow(c(), db.prefix(), tag, "T::destroyId");
    ASSERT_EQ(rc, 0) << rc.GetSystemMessage().toAscii();
    EXPECT_EQ(rowsOf(tag), 2);
    // The held keys have no gaps, so the next free stamp is exactly one millisecond after the
    // last; a jump by a whole second would fail here.
    EXPECT_EQ(latestKey(), last + 1) << "the row after the held keys";
    ASSERT_EQ(c().rollback(), 0);
}

TEST_F(HistoryRow, WithoutTheTableNothingIsWrittenAndTheUnitOfWorkGoesOn) {
    // Gone for this unit of work only: on PostgreSQL the table is the database's.
    ASSERT_EQ(db.exec("DROP TABLE IF EXISTS " + historyTable()), 0);
    EXPECT_EQ(qmd::writeHistoryRow(c(), db.prefix(), stepTag(), "T::destroyId"), 0);
    // PostgreSQL refuses further statements in a transaction after an error, so this one succeeds
    // only if the missing table left no failed statement behind.
    EXPECT_EQ(db.exec("CREATE TABLE " + db.table("AFTERWARDS") + " (n INTEGER)"), 0);
    EXPECT_EQ(c().rollback(), 0);
}

TEST(HistoryTagName, ParenthesesAreWrittenInQuotes) {
    EXPECT_EQ(qmd::historyTagName(""), ZQSTRING(""));
    EXPECT_EQ(qmd::historyTagName("plain"), ZQSTRING("plain"));
    EXPECT_EQ(qmd::historyTagName("f(x)"), ZQSTRING("f'('x')'"));
    // Each parenthesis gets its own pair, so the two quotes in the middle close one pair and open
    // the next.
    EXPECT_EQ(qmd::historyTagName(")("), ZQSTRING("')''('"));
}

}  // namespace
