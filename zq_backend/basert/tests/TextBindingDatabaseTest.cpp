// The UTF-16 bindings (textbinding.h) on the real back ends: sized columns
// hold their longest value, long texts are read whole in pieces, NULL.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>

#include "ControlDatabase.h"
#include "ZQOdbc.h"
#include "textbinding.h"

namespace {

class TextBindingOnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.connect(c), 0);
        ZQSTRING sql;
        ASSERT_EQ(
            c.dialect().createTable(db.prefix(), "texts",
                                    {{.name = "k", .type = SqlType::Integer},
                                     {.name = "short", .type = SqlType::Varchar, .length = 10},
                                     {.name = "long", .type = SqlType::Clob, .length = 128000}},
                                    sql),
            0);
        ASSERT_EQ(c.executeStmt(sql, 0), 0);
    }
    void TearDown() override {
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }

    ZQSTRING table() const { return db.prefix() + ".texts"; }
    ZQRC insert(int k, const ZQSTRING& shortText, const ZQSTRING& longText) {
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        WideParameter s(shortText), l(longText);
        ZQRC rc = cursor.prepare("INSERT INTO " + table() + " (k, " + c.dialect().column("short") +
                                 ", " + c.dialect().column("long") + ") VALUES (" +
                                 ZQSTRING::number(k) + ", ?, ?)");
        if (rc == 0) rc = s.bind(cursor, 1, SQL_VARCHAR, 10);
        if (rc == 0) rc = l.bind(cursor, 2, SQL_WLONGVARCHAR);
        if (rc == 0) rc = cursor.execute();
        return rc;
    }
    // Prepares the select of both texts, row k first.
    void select(ZQOdbcCursor& cursor) {
        cursor.connection = &c;
        ASSERT_EQ(cursor.prepare("SELECT " + c.dialect().columnList({"short", "long"}) + " FROM " +
                                 table() + " ORDER BY k"),
                  0);
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect c;
};

TEST_F(TextBindingOnDatabase, ASizedColumnHoldsTenCharactersOfTwoUnitsEach) {
    std::u16string widest;
    for (int i = 0; i < 10; ++i) widest += u"\U0001F600";
    ASSERT_EQ(insert(1, widest, ZQSTRING()), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    WideColumn column(10);
    ASSERT_EQ(column.bind(cursor, 1), 0);
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_EQ(column.value(), ZQSTRING(widest));
}

TEST_F(TextBindingOnDatabase, LongTextsAreReadWholeAndNullIsMarked) {
    std::u16string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += u"\u00e9t\U0001F600 " + std::u16string(i % 5, u'x');
    ASSERT_EQ(insert(1, "a", text), 0);
    ASSERT_EQ(c.executeStmt("INSERT INTO " + table() + " (k) VALUES (2)", 0), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    ZQRC rc;
    ZQSTRING read;
    bool isNull = true;
    ASSERT_EQ(cursor.fetch(rc), 1);
    ASSERT_EQ(readWideData(cursor, 2, read, isNull), 0);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(read, ZQSTRING(text));
    ASSERT_EQ(cursor.fetch(rc), 1);
    ASSERT_EQ(readWideData(cursor, 2, read, isNull), 0);
    EXPECT_TRUE(isNull);
    EXPECT_TRUE(read.empty());
}

}  // namespace
