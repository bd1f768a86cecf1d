// CLOB locators: values fetched with the locator type are read whole into
// the connection's table and read back through their numbers.
#include <cstring>

#include "clitesting.h"

namespace kvtclitest {
namespace {

// Stores two large text values and a null one, then reads them through numbered locators instead
// of buffers. SetUp fills the table with clob()'s text; locatorOf() fetches one row's locator, and
// lengthFailure() asks for its length to tell whether the number is still good. Between them the
// tests follow a locator from its fetch to each way it ends: a commit, a FREE LOCATOR statement
// and a disconnect. The locators belong to the one connection that the fixture holds, so those
// fetched by different statements count against the same cap.
constexpr size_t kClobSize = 100000;
const std::string kEnd = "THE END";

// 100,000 bytes of text that end with kEnd.
std::string clob() {
    std::string text;
    while (text.size() < kClobSize - kEnd.size()) text += "abcdefghij";
    // The loop runs in steps of ten and overshoots to 100,000; cutting back to 99,993 leaves room
    // for the 7 bytes of kEnd, which therefore starts at position 99,994 counted from 1.
    text.resize(kClobSize - kEnd.size());
    return text + kEnd;
}

// The cap of 3 is set through the data source's entry, low enough for a test to reach. db_ is
// declared before connection_, so the connection is destroyed first.
class KvtCliLocator : public CliTest {
protected:
    CliDatabase db_{zqtest::DataSourceEntries{{"KvtMaxLocators", "3"}}};
    Connection connection_;

    void SetUp() override {
        db_.run({"CREATE TABLE docs (id INTEGER, body TEXT, tail INTEGER)"});
        ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS);
        SQLHSTMT insert = connection_.statement();
        ASSERT_EQ(SQLPrepare(insert, sqlChars("INSERT INTO docs VALUES (?, ?, ?)"), SQL_NTS), SQL_SUCCESS);
        const std::string text = clob();
        SQLINTEGER id = 0, tail = 0;
        SQLLEN length = static_cast<SQLLEN>(text.size());
        // The parameters are bound by address and read at each execute, so id, tail, length and
        // text have to outlive the loop below.
        ASSERT_EQ(SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, text.size(), 0,
                                   const_cast<char*>(text.data()), length, &length),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &tail, 0, nullptr),
                  SQL_SUCCESS);
        // The bound variables are the loop's own, so each pass stores a new row without binding
        // again: (1, text, 101), then (2, text, 102).
        for (id = 1; id <= 2; ++id) {
            tail = 100 + id;
            ASSERT_EQ(SQLExecute(insert), SQL_SUCCESS) << diagnostic(SQL_HANDLE_STMT, insert).message;
        }
        ASSERT_EQ(connection_.exec("INSERT INTO docs VALUES (3, NULL, 103)"), SQL_SUCCESS);
    }

    // Row `id`'s body through SQLGetData with the locator type.
    SQLINTEGER locatorOf(int id, SQLLEN* indicator = nullptr) {
        SQLHSTMT stmt = connection_.statement();
        EXPECT_EQ(SQLExecDirect(stmt, sqlChars("SELECT body FROM docs WHERE id = " + std::to_string(id)), SQL_NTS),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        SQLINTEGER locator = 0;
        SQLLEN kept = 0;
        EXPECT_EQ(SQLGetData(stmt, 1, KVTCLI_C_CLOB_LOCATOR, &locator, 0, indicator ? indicator : &kept), SQL_SUCCESS)
            << diagnostic(SQL_HANDLE_STMT, stmt).message;
        return locator;
    }

    // The native code of SQLGetLength on a locator (0: it answered).
    SQLINTEGER lengthFailure(SQLINTEGER locator) {
        SQLHSTMT stmt = connection_.statement();
        SQLINTEGER length = 0;
        if (SQLGetLength(stmt, KVTCLI_C_CLOB_LOCATOR, locator, &length, nullptr) == SQL_SUCCESS) return 0;
        const Record record = diagnostic(SQL_HANDLE_STMT, stmt);
        EXPECT_EQ(record.sqlstate, "0F001");
        return record.native;
    }
};

TEST_F(KvtCliLocator, ABoundClobIsReadThroughItsLocatorUntilTheUnitOfWorkEnds) {
    // Manual commit gives the unit of work a visible end, the SQLEndTran at the bottom, after
    // which the locator must be refused.
    ASSERT_EQ(SQLSetConnectAttr(connection_.dbc(), SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_NTS),
              SQL_SUCCESS);
    SQLHSTMT select = connection_.statement();
    SQLINTEGER id = 0, locator = 0, tail = 0;
    SQLLEN idLength = 0, locatorLength = 0, tailLength = 0;
    ASSERT_EQ(SQLBindCol(select, 1, SQL_C_LONG, &id, 0, &idLength), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(select, 2, KVTCLI_C_CLOB_LOCATOR, &locator, 0, &locatorLength), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(select, 3, SQL_C_LONG, &tail, 0, &tailLength), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(select, sqlChars("SELECT id, body, tail FROM docs WHERE id = 1"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(select), SQL_SUCCESS) << diagnostic(SQL_HANDLE_STMT, select).message;
    EXPECT_NE(locator, 0);
    // The length is that of the 4-byte locator, not of the 100,000-byte value behind it.
    EXPECT_EQ(locatorLength, 4);
    EXPECT_EQ(tail, 101) << "a column bound after the locator's is still filled";

    SQLHSTMT reader = connection_.statement();
    // The indicator starts at -1, so the 0 expected below must have been written by the call.
    SQLINTEGER length = 0, indicator = -1;
    ASSERT_EQ(SQLGetLength(reader, KVTCLI_C_CLOB_LOCATOR, locator, &length, &indicator), SQL_SUCCESS);
    EXPECT_EQ(length, static_cast<SQLINTEGER>(kClobSize));
    EXPECT_EQ(indicator, 0);

    char piece[16];
    std::memset(piece, 'x', sizeof piece);
    const auto end = static_cast<SQLUINTEGER>(kClobSize - kEnd.size() + 1);
    // 100 bytes are asked for where 7 are left, and the answer is those 7. With the terminator
    // they fill the 8 bytes of buffer exactly, so nothing is cut and no warning is due.
    ASSERT_EQ(SQLGetSubString(reader, KVTCLI_C_CLOB_LOCATOR, locator, end, 100, SQL_C_CHAR, piece, 8, &length,
                              &indicator),
              SQL_SUCCESS);
    EXPECT_STREQ(piece, kEnd.c_str());
    EXPECT_EQ(length, static_cast<SQLINTEGER>(kEnd.size()));
    // A piece larger than the buffer is cut, never written past it.
    std::memset(piece, 'x', sizeof piece);
    // Four bytes take THE and a terminator. The length still tells the full 7, and the x after the
    // fourth byte shows where writing stopped.
    ASSERT_EQ(SQLGetSubString(reader, KVTCLI_C_CLOB_LOCATOR, locator, end, 7, SQL_C_CHAR, piece, 4, &length, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(piece, "THE");
    EXPECT_EQ(piece[4], 'x');
    EXPECT_EQ(length, 7);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, reader).sqlstate, "01004");

    SQLUINTEGER position = 0;
    ASSERT_EQ(SQLGetPosition(reader, KVTCLI_C_CLOB_LOCATOR, locator, sqlChars(kEnd), SQL_NTS, 1, &position, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(position, end);
    // The length 2 cuts the search text to "cd". It stands at 3, 13, 23 and so on; a search from 4
    // passes the first and finds 13.
    ASSERT_EQ(SQLGetPosition(reader, KVTCLI_C_CLOB_LOCATOR, locator, sqlChars("cdef"), 2, 4, &position, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(position, 13u) << "\"cd\" from position 4";
    ASSERT_EQ(SQLGetPosition(reader, KVTCLI_C_CLOB_LOCATOR, locator, sqlChars("zz"), SQL_NTS, 1, &position, nullptr),
              SQL_SUCCESS);
    // 0 means not found, which cannot be mistaken for a place because positions count from 1.
    EXPECT_EQ(position, 0u);

    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection_.dbc(), SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(lengthFailure(locator), KVTCLI_LOCATOR_NOT_VALID);
}

TEST_F(KvtCliLocator, FreeLocatorFreesOneAndNumbersAreNeverReused) {
    const SQLINTEGER first = locatorOf(1);
    const SQLINTEGER second = locatorOf(2);
    EXPECT_NE(first, 0);
    EXPECT_NE(first, second);

    // Run by the library: the drivers know no such statement.
    SQLINTEGER bound = first;
    SQLHSTMT freeing = connection_.statement();
    // The variable is bound, not its value: setting `bound` to another locator later changes what
    // the next run frees, with no new bind.
    ASSERT_EQ(SQLSetParam(freeing, 1, KVTCLI_C_CLOB_LOCATOR, KVTCLI_CLOB_LOCATOR, 0, 0, &bound, nullptr), SQL_SUCCESS);
    EXPECT_EQ(SQLExecDirect(freeing, sqlChars("FREE LOCATOR ?"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lengthFailure(first), KVTCLI_LOCATOR_NOT_VALID);
    // Freeing one locator leaves the other readable.
    EXPECT_EQ(lengthFailure(second), 0);
    EXPECT_EQ(SQLExecDirect(freeing, sqlChars("FREE LOCATOR ?"), SQL_NTS), SQL_ERROR) << "freed already";
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, freeing).native, KVTCLI_LOCATOR_NOT_VALID);

    bound = second;
    // The same statement through prepare and execute, in lower case, with a tab and blanks around
    // it: it is recognised whatever its case and spacing.
    ASSERT_EQ(SQLPrepare(freeing, sqlChars("  free\tlocator ? "), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(freeing), SQL_SUCCESS);
    EXPECT_EQ(lengthFailure(second), KVTCLI_LOCATOR_NOT_VALID);
    // Another statement takes no locator parameter.
    EXPECT_EQ(SQLExecDirect(freeing, sqlChars("SELECT ? FROM docs"), SQL_NTS), SQL_ERROR);

    // Both earlier locators are freed by now, yet the new one for the same row gets neither of
    // their numbers.
    const SQLINTEGER third = locatorOf(1);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(lengthFailure(12345), KVTCLI_LOCATOR_NOT_VALID) << "a number never handed out";
}

TEST_F(KvtCliLocator, AConnectionHoldsNoMoreThanItsCapAndNoneAfterItsDisconnect) {
    SQLLEN indicator = 0;
    // The null row comes first: it takes no place in the table, so three more locators still fit
    // under the cap.
    EXPECT_EQ(locatorOf(3, &indicator), 0);
    EXPECT_EQ(indicator, SQL_NULL_DATA) << "a null value gets no locator";
    std::vector<SQLINTEGER> held;
    for (int i = 0; i < 3; ++i) held.push_back(locatorOf(1));
    SQLHSTMT stmt = connection_.statement();
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT body FROM docs WHERE id = 2"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLINTEGER locator = 0;
    // The query and the fetch succeed; the fourth locator is what gets refused, with its own
    // native code.
    EXPECT_EQ(SQLGetData(stmt, 1, KVTCLI_C_CLOB_LOCATOR, &locator, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt).native, KVTCLI_TOO_MANY_LOCATORS);

    ASSERT_EQ(connection_.disconnect(), SQL_SUCCESS) << diagnostic(SQL_HANDLE_DBC, connection_.dbc()).message;
    ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS);
    // The numbers stay invalid on the new connection made with the same handle, and the last check
    // shows that the full table was emptied: a locator can be had again.
    for (SQLINTEGER h : held) EXPECT_EQ(lengthFailure(h), KVTCLI_LOCATOR_NOT_VALID);
    EXPECT_NE(locatorOf(1), 0);
}

}  // namespace
}  // namespace kvtclitest
