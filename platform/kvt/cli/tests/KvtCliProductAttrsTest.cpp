// The product's attributes and options: kept by the library, answered back,
// never handed to a driver (which would refuse them); and the undefined
// object's name as the sqlca's token after -204.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "clitesting.h"
#include "kvtfault.h"

namespace kvtclitest {
namespace {

// Sets the product's own attributes through the standard ODBC calls and reads them back, then
// looks at how failures reach a caller as sqlca fields and diagnostic chains. Integer values come
// back through product(), the accounting string through accounting(); both go to the library
// afresh, so a test sees what was kept and not what it passed in. The tests share one live
// connection made in SetUp, and some run a plain query afterwards to show that it still works.
class CliProductAttrs : public CliTest {
protected:
    CliDatabase db_;
    Connection connection_;

    void SetUp() override { ASSERT_EQ(connection_.connect(db_), SQL_SUCCESS); }

    SQLINTEGER product(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER attribute) {
        // Starts at -1, a value no test here expects, so a call that wrote nothing would show.
        SQLINTEGER value = -1;
        EXPECT_EQ(kvtcliGetProductAttribute(type, handle, attribute, &value), SQL_SUCCESS);
        return value;
    }
    std::string accounting() {
        // One byte more than the longest string, so that a string of full length comes back with
        // its terminator and uncut. The length reported leaves the terminator out.
        char text[KVTCLI_MAX_ACCOUNTING + 1] = {};
        SQLINTEGER length = -1;
        EXPECT_EQ(SQLGetConnectAttr(connection_.dbc(), KVTCLI_ATTR_ACCOUNTING, text, sizeof text, &length),
                  SQL_SUCCESS);
        EXPECT_EQ(length, static_cast<SQLINTEGER>(std::strlen(text)));
        return text;
    }
};

TEST_F(CliProductAttrs, TheProcessControlIsKeptOnTheNullEnvironment) {
    // The integer travels in the pointer argument itself, as ODBC does for integer attributes. No
    // environment exists for this call: the value is set and read with a null handle.
    EXPECT_EQ(SQLSetEnvAttr(SQL_NULL_HENV, KVTCLI_ATTR_PROCESS_CONTROL, reinterpret_cast<SQLPOINTER>(1), SQL_IS_INTEGER),
              SQL_SUCCESS);
    EXPECT_EQ(product(SQL_HANDLE_ENV, SQL_NULL_HANDLE, KVTCLI_ATTR_PROCESS_CONTROL), 1);
}

TEST_F(CliProductAttrs, TheAccountingStringIsKeptWholeOrRefused) {
    EXPECT_EQ(accounting(), "") << "none until set";
    char text[] = "dept 42";
    ASSERT_EQ(SQLSetConnectAttr(connection_.dbc(), KVTCLI_ATTR_ACCOUNTING, text, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(accounting(), "dept 42");
    // Four bytes of "dept 42" are given, so "dept" is kept: an explicit length ends the string
    // before its terminator does.
    ASSERT_EQ(SQLSetConnectAttr(connection_.dbc(), KVTCLI_ATTR_ACCOUNTING, text, 4), SQL_SUCCESS);
    EXPECT_EQ(accounting(), "dept") << "a given length counts";

    std::string longest(KVTCLI_MAX_ACCOUNTING, 'a');
    ASSERT_EQ(SQLSetConnectAttr(connection_.dbc(), KVTCLI_ATTR_ACCOUNTING, longest.data(), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(accounting(), longest);
    // One character over the limit is refused with HY090, and the longest string set just before
    // is still there.
    std::string tooLong(KVTCLI_MAX_ACCOUNTING + 1, 'b');
    EXPECT_EQ(SQLSetConnectAttr(connection_.dbc(), KVTCLI_ATTR_ACCOUNTING, tooLong.data(), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection_.dbc()).sqlstate, "HY090");
    EXPECT_EQ(accounting(), longest) << "a refused string changes nothing and is never cut";
}

TEST_F(CliProductAttrs, TheWrapperAttributeAndTheTwoPhaseOptionAreKept) {
    EXPECT_EQ(SQLSetConnectAttr(connection_.dbc(), KVTCLI_ATTR_WRAPPER_CONNECTION, reinterpret_cast<SQLPOINTER>(1),
                                SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(product(SQL_HANDLE_DBC, connection_.dbc(), KVTCLI_ATTR_WRAPPER_CONNECTION), 1);

    struct Case {
        SQLULEN value;
        SQLRETURN rc;
        SQLINTEGER kept;
    };
    // The order matters, since `kept` carries over from case to case: 1 and 2 are accepted, then 0
    // and 3 are refused with HY024 and leave the 2 in place.
    for (const Case c : {Case{1, SQL_SUCCESS, 1}, Case{2, SQL_SUCCESS, 2}, Case{0, SQL_ERROR, 2}, Case{3, SQL_ERROR, 2}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SQLSetConnectOption(connection_.dbc(), KVTCLI_CONNECT_TWO_PHASE, c.value), c.rc);
        if (c.rc == SQL_ERROR) {
            EXPECT_EQ(diagnostic(SQL_HANDLE_DBC, connection_.dbc()).sqlstate, "HY024");
        }
        EXPECT_EQ(product(SQL_HANDLE_DBC, connection_.dbc(), KVTCLI_CONNECT_TWO_PHASE), c.kept);
        SQLINTEGER attribute = 0;
        // The same value through the standard call, which must agree with product().
        EXPECT_EQ(SQLGetConnectAttr(connection_.dbc(), KVTCLI_CONNECT_TWO_PHASE, &attribute, 0, nullptr), SQL_SUCCESS);
        EXPECT_EQ(attribute, c.kept);
    }
    EXPECT_EQ(connection_.single("SELECT 7"), "7") << "the connection still works";
}

TEST_F(CliProductAttrs, TheCursorHoldOptionIsKeptOnTheStatement) {
    SQLHSTMT stmt = connection_.statement();
    // A new statement answers 0, so the option is off until it is set.
    EXPECT_EQ(product(SQL_HANDLE_STMT, stmt, KVTCLI_STMT_CURSOR_HOLD), 0);
    ASSERT_EQ(SQLSetStmtOption(stmt, KVTCLI_STMT_CURSOR_HOLD, 1), SQL_SUCCESS);
    EXPECT_EQ(product(SQL_HANDLE_STMT, stmt, KVTCLI_STMT_CURSOR_HOLD), 1);
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 1"), SQL_NTS), SQL_SUCCESS) << "the driver never saw the option";
    SQLINTEGER value = 0;
    // An attribute number the library does not know is an error, not a silent 0.
    EXPECT_EQ(kvtcliGetProductAttribute(SQL_HANDLE_STMT, stmt, 9999, &value), SQL_ERROR);
}

TEST_F(CliProductAttrs, AnUndefinedTableIsTheTokenOfItsSqlca) {
    SQLHSTMT stmt = connection_.statement();
    ASSERT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 1 FROM NO_SUCH_TABLE_X"), SQL_NTS), SQL_ERROR);
    sqlca ca{};
    // The failed statement's handle is given and the other two are null, so the sqlca is filled
    // from that statement's diagnostics.
    ASSERT_EQ(kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, stmt, &ca), SQL_SUCCESS);
    EXPECT_EQ(ca.sqlcode, -204);
    // The token's end is given by sqlerrml, since sqlerrmc is a fixed field that need not be
    // terminated.
    std::string token(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml));
    // Compared in upper case because databases fold unquoted names differently; PostgreSQL, for
    // one, makes them lower case. The lambda takes unsigned char because toupper is undefined for
    // negative values.
    std::transform(token.begin(), token.end(), token.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(token, "NO_SUCH_TABLE_X");
}

}  // namespace
}  // namespace kvtclitest

namespace kvtclitest {
namespace {

// The fault hook's two forms for the error mapping: a call that runs and
// then answers success with one warning, and a chain of records for one
// failure.
TEST_F(CliProductAttrs, TheFaultHookGivesInformationAndChains) {
    SQLHSTMT stmt = connection_.statement();
    ASSERT_EQ(kvtFaultSet("cli:1:SQLExecDirect:01S02:0:info"), 0);
    EXPECT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 5"), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt).sqlstate, "01S02");
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, 2).sqlstate, "");
    // The warning was added to a real run: the row can be fetched, which a call failed by the hook
    // would not allow.
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS) << "the statement ran";
    // The cursor has to be closed before the handle executes again.
    SQLCloseCursor(stmt);

    // Two warnings stand ahead of the error, so the call must fail as a whole though its first
    // record is of class 01, and all three records must keep their order.
    const kvt_fault_cli_record chain[] = {{"01004", 0}, {"01S02", 0}, {"42601", -104}};
    kvtFaultFailCliChain("SQLExecDirect", 1, chain, 3, 1);
    EXPECT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 6"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, 1).sqlstate, "01004");
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, 2).sqlstate, "01S02");
    const Record error = diagnostic(SQL_HANDLE_STMT, stmt, 3);
    EXPECT_EQ(error.sqlstate, "42601");
    EXPECT_EQ(error.native, -104);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt, 4).sqlstate, "");
    // The chain is used up by one call; the next runs as usual.
    EXPECT_EQ(SQLExecDirect(stmt, sqlChars("SELECT 7"), SQL_NTS), SQL_SUCCESS) << "one failure";
}

}  // namespace
}  // namespace kvtclitest
