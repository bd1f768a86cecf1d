// The text bindings (textbinding.h) on the real back ends: sized columns
// hold their longest value, in UTF-16 and in the form the back end's dialect
// fetches texts in (UTF-8 on SQLite), long texts are read whole in pieces,
// NULL.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>

#include "ControlDatabase.h"
#include "ZQOdbc.h"
#include "textbinding.h"
#include "zqcodes.h"

namespace {

std::u16string repeated(const std::u16string& text, int times) {
    std::u16string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Whether the text ends inside a character (a lone first unit of a pair).
bool endsInsideACharacter(const ZQSTRING& text) {
    return !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF;
}

std::size_t characters(const ZQSTRING& text) {
    std::size_t n = 0;
    for (char16_t unit : text) n += unit < 0xDC00 || unit > 0xDFFF;  // second units of pairs not
    return n;
}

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
    ZQRC insertNull(int k) {
        return c.executeStmt("INSERT INTO " + table() + " (k) VALUES (" + ZQSTRING::number(k) + ")",
                             0);
    }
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

// Texts in any script, up to the column's length, in an in-place buffer read
// the way the back end's dialect fetches texts.
TEST_F(TextBindingOnDatabase, AFixedColumnReadsTextsOfAnyScriptWhole) {
    const std::u16string texts[] = {
        u"d\u00e9j\u00e0 n\u00e9e",                   // accents
        u"\u65e5\u672c\u8a9e\u306e\u540d\u524d",  // CJK, three bytes each in UTF-8
        repeated(u"\U0001F600", 10),  // outside the 16-bit range, the column's length
        repeated(u"\u00e9", 10),      // two bytes each, the column's length
        u"",
    };
    int k = 0;
    for (const std::u16string& text : texts) ASSERT_EQ(insert(++k, text, ZQSTRING()), 0);
    ASSERT_EQ(insertNull(++k), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    FixedTextColumn<10> column;
    ASSERT_EQ(column.bind(cursor, 1), 0);
    ZQRC rc;
    for (const std::u16string& text : texts) {
        ASSERT_EQ(cursor.fetch(rc), 1) << rc.GetSystemMessage().toAscii();
        EXPECT_FALSE(column.isNull());
        EXPECT_EQ(column.value(), ZQSTRING(text)) << ZQSTRING(text).toAscii();
    }
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_TRUE(column.isNull());
    EXPECT_TRUE(column.value().empty());
}

// A buffer narrower than the value holds as many whole characters as it
// has room for, at least its own length of them, and the fetch says the
// value was cut.
TEST_F(TextBindingOnDatabase, AFixedColumnCutsAValueOnACharacterBoundaryAndSaysSo) {
    const std::u16string texts[] = {
        repeated(u"\U0001F600", 10),
        u"a" + repeated(u"\U0001F600", 5),  // UTF-16 room ends inside a pair
        repeated(u"a\u00e9\u65e5\U0001F600", 2),
        repeated(u"\u65e5", 10),
    };
    int k = 0;
    for (const std::u16string& text : texts) ASSERT_EQ(insert(++k, text, ZQSTRING()), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    FixedTextColumn<3> column;
    ASSERT_EQ(column.bind(cursor, 1), 0);
    for (const std::u16string& text : texts) {
        ZQRC rc;
        ASSERT_EQ(cursor.fetch(rc), static_cast<int>(zqcode::kOdbcFetch)) << ZQSTRING(text).toAscii();
        const ZQSTRING value = column.value();
        EXPECT_LT(value.size(), text.size());
        EXPECT_EQ(text.compare(0, value.size(), value), 0) << value.toAscii();
        EXPECT_FALSE(endsInsideACharacter(value)) << value.toAscii();
        EXPECT_GE(characters(value), 3u) << value.toAscii();
    }
}

TEST_F(TextBindingOnDatabase, LongTextsAreReadWholeAndNullIsMarked) {
    std::u16string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += u"\u00e9t\U0001F600 " + std::u16string(i % 5, u'x');
    ASSERT_EQ(insert(1, "a", text), 0);
    ASSERT_EQ(insertNull(2), 0);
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
