// The product's types over the drivers': graphic text as UTF-16, and text
// columns described with the plain types whatever wide type the driver gives.
#include <cstring>

#include "clitesting.h"

namespace kvtclitest {
namespace {

// Sends one accented text through the graphic types and checks it in both directions, then checks
// which types the text columns are described with. The same text is held twice, as UTF-16 for the
// graphic buffers and as UTF-8 for what a plain character read gives. Both tests use the table
// SetUp creates; the second leaves it empty, because column descriptions need no rows.
const std::u16string kWide = u"h\u00e9llo w\u00f6rld";
// The two accented letters take two bytes each here, so the 11 characters are 13 bytes in UTF-8
// and 22 in UTF-16.
const std::string kUtf8 = "h\xC3\xA9llo w\xC3\xB6rld";

class KvtCliTypes : public CliTest {
protected:
    CliDatabase db_;
    Connection connection_;

    void SetUp() override {
        // CHAR(11) is exactly as long as the test text, so the fixed column needs no padding.
        db_.run({"CREATE TABLE names (fixed CHAR(11), name VARCHAR(40))"});
        ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS);
    }
};

TEST_F(KvtCliTypes, GraphicTextGoesInAndComesBackAsUtf16) {
    SQLHSTMT insert = connection_.statement();
    std::u16string value = kWide;
    // Lengths of graphic data are in bytes, 22 here, while the column size given to the bind below
    // is in characters, 11.
    SQLLEN length = static_cast<SQLLEN>(value.size() * 2);
    for (SQLUSMALLINT n : {1, 2})
        ASSERT_EQ(SQLBindParameter(insert, n, SQL_PARAM_INPUT, KVTCLI_C_GRAPHIC, n == 1 ? KVTCLI_GRAPHIC : KVTCLI_VARGRAPHIC,
                                   value.size(), 0, value.data(), length, &length),
                  SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(insert, sqlChars("INSERT INTO names VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS)
        << diagnostic(SQL_HANDLE_STMT, insert).message;
    EXPECT_EQ(connection_.single("SELECT name FROM names"), kUtf8);

    SQLHSTMT select = connection_.statement();
    char16_t bound[32];
    // Filled with a pattern that is not zero, so that the terminator found after the text must
    // have been written by the fetch, both of its bytes.
    std::memset(bound, 0xEE, sizeof bound);
    SQLLEN boundLength = 0;
    ASSERT_EQ(SQLBindCol(select, 1, KVTCLI_C_GRAPHIC, bound, sizeof bound, &boundLength), SQL_SUCCESS);
    // The column is selected twice to try both ways out: the first through a bound buffer, the
    // second through SQLGetData, which reads after the last bound column.
    ASSERT_EQ(SQLExecDirect(select, sqlChars("SELECT name, name FROM names"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(select), SQL_SUCCESS);
    EXPECT_EQ(std::u16string(bound), kWide);
    EXPECT_EQ(bound[kWide.size()], u'\0') << "a 2-byte terminator";
    EXPECT_EQ(boundLength, static_cast<SQLLEN>(kWide.size() * 2));
    char16_t read[32] = {};
    SQLLEN readLength = 0;
    ASSERT_EQ(SQLGetData(select, 2, KVTCLI_C_GRAPHIC, read, sizeof read, &readLength), SQL_SUCCESS);
    EXPECT_EQ(std::u16string(read), kWide);
}

// The PostgreSQL driver describes text columns as wide; SQLite's driver
// never does (and tells CHAR from VARCHAR by its own rules).
TEST_F(KvtCliTypes, TextColumnsAreDescribedWithThePlainTypes) {
    SQLHSTMT select = connection_.statement();
    ASSERT_EQ(SQLExecDirect(select, sqlChars("SELECT fixed, name FROM names"), SQL_NTS), SQL_SUCCESS);
    // With PostgreSQL each column must give its exact type; with another backend either plain type
    // will do.
    const bool exact = db_.backend() == zqtest::Backend::PostgreSQL;
    struct Case { SQLUSMALLINT column; SQLSMALLINT type; };
    for (const Case& c : {Case{1, SQL_CHAR}, Case{2, SQL_VARCHAR}}) {
        SQLSMALLINT type = 0;
        ASSERT_EQ(SQLDescribeCol(select, c.column, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
        // Three answers are gathered for each column, one from SQLDescribeCol and two from
        // SQLColAttribute, so that a wide type left in any of them fails the test.
        std::vector<SQLLEN> described = {type};
        for (SQLUSMALLINT field : {SQL_DESC_TYPE, SQL_DESC_CONCISE_TYPE}) {
            SQLLEN attribute = 0;
            ASSERT_EQ(SQLColAttribute(select, c.column, field, nullptr, 0, nullptr, &attribute), SQL_SUCCESS);
            described.push_back(attribute);
        }
        for (SQLLEN t : described) {
            if (exact) {
                EXPECT_EQ(t, c.type) << "column " << c.column;
            }
            EXPECT_TRUE(t == SQL_CHAR || t == SQL_VARCHAR) << "column " << c.column << ": " << t;
        }
    }
}

}  // namespace
}  // namespace kvtclitest
