// The UTF-16 bindings (textbinding.h) on the memory driver, which keeps every
// unit of a text: zero units, values longer than a bound buffer, NULL.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>

#include "ZQOdbc.h"
#include "memorydriver.h"
#include "textbinding.h"

namespace {

// Zero units inside and at the end, a character of two units.
std::u16string withZeroUnits() {
    std::u16string text = u"a";
    // Each zero is added as a single unit, because a literal converted through its pointer would
    // end at the first zero. The result has 7 units: a, 0, b, é, the two units of the last
    // character, and 0.
    text += u'\0';
    text += u"b\u00e9\U0001F600";
    text += u'\0';
    return text;
}

class TextBinding : public ::testing::Test {
protected:
    void SetUp() override {
        const ZQSTRING source = memorySource("MEMTEXT");
        table = source + ".t";
        ASSERT_EQ(c.connect(source, "", "", 1), 0);
        ASSERT_EQ(c.executeStmt("CREATE TABLE " + table + " (v VARCHAR(40))", 0), 0);
    }
    void TearDown() override {
        EXPECT_EQ(c.disconnect(), 0);
        ZQOdbc::free();
    }

    // Returns the first code that isn't 0 and skips the steps after it, so a failed prepare or
    // bind is what the test sees. The parameter is declared outside the steps so that it is still
    // alive when execute runs.
    ZQRC insert(const ZQSTRING& value) {
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        WideParameter parameter(value);
        ZQRC rc = cursor.prepare("INSERT INTO " + table + " (v) VALUES (?)");
        if (rc == 0) rc = parameter.bind(cursor, 1, SQL_VARCHAR, 40);
        if (rc == 0) rc = cursor.execute();
        return rc;
    }
    ZQRC insertNull() {
        ZQOdbcCursor cursor;
        cursor.connection = &c;
        // ODBC reads a bound indicator at execution, not at binding, so this variable has to live
        // until execute has returned.
        SQLLEN null = SQL_NULL_DATA;
        ZQRC rc = cursor.prepare("INSERT INTO " + table + " (v) VALUES (?)");
        if (rc == 0)
            rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 40, 0, nullptr,
                                      0, &null);
        if (rc == 0) rc = cursor.execute();
        return rc;
    }
    // Prepares the select of the column on the cursor.
    void select(ZQOdbcCursor& cursor) {
        cursor.connection = &c;
        ASSERT_EQ(cursor.prepare("SELECT v FROM " + table), 0);
    }

    ZQOdbcConnect c;
    ZQSTRING table;
};

TEST_F(TextBinding, ZeroUnitsSurviveTheParameterAndBothReads) {
    const ZQSTRING value(withZeroUnits());
    ASSERT_EQ(insert(value), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    WideColumn column(40);
    ASSERT_EQ(column.bind(cursor, 1), 0);
    ZQRC rc;
    ASSERT_EQ(cursor.fetch(rc), 1);
    EXPECT_FALSE(column.isNull());
    EXPECT_EQ(column.value(), value);
    // Both start with wrong contents, so a read that reports success without setting them fails
    // the checks below.
    ZQSTRING read = "old";
    bool isNull = true;
    ASSERT_EQ(readWideData(cursor, 1, read, isNull), 0);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(read, value);
}

TEST_F(TextBinding, LongValuesAreReadWholeInPiecesAndCutOnlyInABoundBuffer) {
    std::u16string value;
    // Pieces grow from 7 to 13 units and then start over, 70 units a round. After 71 rounds (4970
    // units) four more pieces bring the text to 5004. The shifting lengths put zeros and two-unit
    // characters at changing offsets, wherever a long read is split.
    for (int i = 0; value.size() < 5000; ++i)
        value += withZeroUnits() + std::u16string(i % 7, u'x');
    ASSERT_EQ(insert(value), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    WideColumn column(10);  // room for 20 units
    ASSERT_EQ(column.bind(cursor, 1), 0);
    ZQRC rc;
    EXPECT_EQ(cursor.fetch(rc), 2015);  // the row came cut
    // The cut falls inside a character: pieces of 7 and 8 units fill 15 places, then a, 0, b, é
    // and the first half of the pair take the last five. That lone half is expected too.
    EXPECT_EQ(column.value(), ZQSTRING(value.substr(0, 20)));
    ZQSTRING read;
    bool isNull = true;
    ASSERT_EQ(readWideData(cursor, 1, read, isNull), 0);
    EXPECT_EQ(read, ZQSTRING(value));
}

TEST_F(TextBinding, NullIsAnEmptyValueMarkedNullAndAnEmptyTextIsNoNull) {
    ASSERT_EQ(insertNull(), 0);
    ASSERT_EQ(insert(ZQSTRING()), 0);
    ZQOdbcCursor cursor;
    select(cursor);
    WideColumn column(40);
    ASSERT_EQ(column.bind(cursor, 1), 0);
    ZQRC rc;
    // The select has no ordering, so the loop relies on rows coming back as inserted: NULL first,
    // then the empty text.
    for (const bool expectNull : {true, false}) {
        ASSERT_EQ(cursor.fetch(rc), 1);
        EXPECT_EQ(column.isNull(), expectNull);
        EXPECT_TRUE(column.value().empty());
        ZQSTRING read = "old";
        bool isNull = !expectNull;
        ASSERT_EQ(readWideData(cursor, 1, read, isNull), 0);
        EXPECT_EQ(isNull, expectNull);
        EXPECT_TRUE(read.empty());
    }
}

TEST_F(TextBinding, AFailedReadIs2015AndLeavesTheValue) {
    ASSERT_EQ(insert("x"), 0);
    ZQOdbcCursor cursor;
    select(cursor);  // prepared, never fetched: there is no row to read
    ZQSTRING read = "kept";
    bool isNull = false;
    // Just the text is checked after the failure; the test says nothing about isNull.
    const ZQRC rc = readWideData(cursor, 1, read, isNull);
    EXPECT_EQ(rc, 2015);
    EXPECT_EQ(rc.token(0), ZQSTRING("1"));
    EXPECT_EQ(read, ZQSTRING("kept"));
}

}  // namespace
