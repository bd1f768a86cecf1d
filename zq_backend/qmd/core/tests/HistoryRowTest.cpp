// The catalog-history row of a deleted definition.
#include <gtest/gtest.h>

#include <string>

#include "QmdDatabase.h"
#include "controlddl.h"
#include "historyrow.h"

namespace {

class HistoryRow : public ::testing::Test {
protected:
    ZQOdbcConnect& c() { return db.connection(); }
    ZQSTRING historyTable() {
        ZQSTRING table;
        EXPECT_EQ(catalogHistoryTable(c(), db.prefix(), table), 0);
        return table;
    }
    // Rows of the tag (the table is shared by the control schemas of a database).
    long long rowsOf(const ZQSTRING& tag) {
        ZQSTRING literal;
        for (char16_t ch : tag) literal += ch == u'\'' ? ZQSTRING("''") : ZQSTRING(std::u16string(1, ch));
        return db.number("SELECT COUNT(*) FROM " + historyTable() +
                         " WHERE histype = 2 AND hisseq IS NOT NULL AND histag = '" + literal + "'");
    }
    // A tag of a step, as the deletion of one writes it.
    ZQSTRING stepTag() {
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
    ASSERT_EQ(c().rollback(), 0);
    EXPECT_EQ(rowsOf(tag), 0);
}

TEST_F(HistoryRow, DeletionsWithinOneStampAreEachRecorded) {
    // The stamp is the table's key; on PostgreSQL the current time stamp is
    // the unit of work's, so every deletion in it would have the same one.
    ASSERT_EQ(createTables(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    const ZQSTRING tag = stepTag();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(qmd::writeHistoryRow(c(), db.prefix(), tag, "T::destroyId"), 0) << i;
    EXPECT_EQ(rowsOf(tag), 3);
    ASSERT_EQ(c().rollback(), 0);
}

TEST_F(HistoryRow, WithoutTheTableNothingIsWrittenAndTheUnitOfWorkGoesOn) {
    // Gone for this unit of work only: on PostgreSQL the table is the database's.
    ASSERT_EQ(db.exec("DROP TABLE IF EXISTS " + historyTable()), 0);
    EXPECT_EQ(qmd::writeHistoryRow(c(), db.prefix(), stepTag(), "T::destroyId"), 0);
    EXPECT_EQ(db.exec("CREATE TABLE " + db.table("AFTERWARDS") + " (n INTEGER)"), 0);
    EXPECT_EQ(c().rollback(), 0);
}

TEST(HistoryTagName, ParenthesesAreWrittenInQuotes) {
    EXPECT_EQ(qmd::historyTagName(""), ZQSTRING(""));
    EXPECT_EQ(qmd::historyTagName("plain"), ZQSTRING("plain"));
    EXPECT_EQ(qmd::historyTagName("f(x)"), ZQSTRING("f'('x')'"));
    EXPECT_EQ(qmd::historyTagName(")("), ZQSTRING("')''('"));
}

}  // namespace
