// The fixture data source (test data the library serves itself): a data
// source whose entry names KvtFixture answers the statements of its file
// with their columns, rows and diagnostic chains, through the calls a
// client makes (row arrays with their status and count, pieces of a value,
// the recorder), and refuses a malformed file at the connect with the
// line it stopped at.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "clitesting.h"

namespace kvtclitest {
namespace {

// Drives a data source backed by a small text file, from writing that file to reading its answers
// through ODBC calls. A test hands its text to connect(), which goes through source() to write the
// file and register an entry for it, then calls statement() for the handle that prepare() and the
// tests use. The three handles are shared by the helpers: SetUp makes the environment and the
// connection, and TearDown releases them, children before parents. statement() needs a connected
// dbc_, and prepare() needs a statement() before it.
class CliFakeDsn : public CliTest {
protected:
    void SetUp() override {
        // The result is dropped: the call is made for its effect, ahead of the first ODBC handle.
        zqtest::odbcFolder();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
    }
    void TearDown() override {
        // ODBC wants children freed before their parents, and a connection disconnected before its
        // handle is freed. A test that made no statement leaves stmt_ null and skips this step.
        if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        CliTest::TearDown();
    }
    // A data source over a fixture file of `text`.
    std::string source(const std::string& text) {
        // Names of their own in the process: the driver manager's installer
        // keeps what it read of an entry.
        static int sources = 0;
        // files_ starts at 0 for each test, so a test's first file is fixture1.txt in its own
        // folder; TheFileIsReadOnceAtTheConnect relies on that name. The number of the entry runs
        // on through the whole process instead.
        const std::string file = folder_.file("fixture" + std::to_string(++files_) + ".txt");
        std::ofstream(file) << text;
        const std::string name = "FIXTURE" + std::to_string(++sources);
        // The numbering begins again at FIXTURE1 in each process, so an entry of this name is
        // cleared before the new one is written.
        zqtest::removeDataSource(name);
        zqtest::addDataSource(name, {{"KvtFixture", file}});
        return name;
    }
    SQLRETURN connect(const std::string& text) {
        const std::string connect = "DSN=" + source(text) + ";UID=u;PWD=p";
        return SQLDriverConnect(dbc_, nullptr, sqlChars(connect), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    SQLHSTMT statement() {
        // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void.
        // The new handle replaces stmt_, so an earlier one has to be freed first or TearDown loses
        // sight of it.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_)));
        return stmt_;
    }
    SQLRETURN prepare(const std::string& sql) { return SQLPrepare(stmt_, sqlChars(sql), SQL_NTS); }

    zqtest::ScratchFolder folder_{"clifixture"};
    int files_ = 0;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};

// Two kinds of entry: `statement` is matched as text, `match` as a regular expression. In a row,
// `|` parts the values, `\|` is a bar inside a value and `\N` is null, so the first row's note
// reads first|one. The BINARY value is written in hex: 0002ff01 is the four bytes 00 02 ff 01.
constexpr const char* kCatalog =
    "# three rows of a catalog query\n"
    "statement select name, colno, note from cat where t = 'A''B'\n"
    "column NAME VARCHAR 128 0 nonnull\n"
    "column COLNO INTEGER 4 0 nullable\n"
    "column NOTE VARCHAR 20 0 nullable\n"
    "row ID|1|first\\|one\n"
    "row NAME|\\N|\\N\n"
    "row PRICE|3|x\n"
    "match select .* from keys where ix = '.*'\n"
    "column K BINARY 4 0 nullable\n"
    "row 0002ff01\n";

TEST_F(CliFakeDsn, RowArraysDeliverTheFilesRowsWithStatusAndCount) {
    ASSERT_EQ(connect(kCatalog), SQL_SUCCESS) << diagnostic(SQL_HANDLE_DBC, dbc_).message;
    // Manual commit, so that the SQLEndTran at the end of the test has a unit of work to close.
    EXPECT_EQ(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS);
    statement();
    ASSERT_EQ(prepare("select name, colno, note from cat where t = 'A''B'"), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(stmt_, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 3);
    SQLCHAR name[8] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // Eight bytes hold "COLNO" and its terminator, so plain SQL_SUCCESS is due; a name that did
    // not fit would give a truncation warning.
    ASSERT_EQ(SQLDescribeCol(stmt_, 2, name, sizeof name, &nameLength, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), "COLNO");
    EXPECT_EQ(type, SQL_INTEGER);
    EXPECT_EQ(nullable, SQL_NULLABLE);

    char names[2][129] = {};
    SQLINTEGER numbers[2] = {};
    char notes[2][21] = {};
    SQLLEN nameInd[2] = {}, numberInd[2] = {}, noteInd[2] = {};
    SQLUSMALLINT status[2] = {};
    SQLULEN fetched = 0;
    // Two rows a fetch over a file of three: the first fetch fills both slots, the second fills
    // one, the third finds no data.
    ASSERT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    // The buffer length is also the stride from one row's value to the next, so it is the size of
    // one element (128 characters and the terminator) and not of the whole array.
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, names, sizeof names[0], nameInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 2, SQL_C_LONG, numbers, 4, numberInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 3, SQL_C_CHAR, notes, sizeof notes[0], noteInd), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);

    ASSERT_EQ(SQLFetchScroll(stmt_, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
    EXPECT_EQ(status[1], SQL_ROW_SUCCESS);
    EXPECT_STREQ(names[0], "ID");
    EXPECT_EQ(numbers[0], 1);
    EXPECT_STREQ(notes[0], "first|one");
    // The escaped bar counts as one character: first|one is 9 long.
    EXPECT_EQ(noteInd[0], 9);
    EXPECT_STREQ(names[1], "NAME");
    EXPECT_EQ(numberInd[1], SQL_NULL_DATA);
    EXPECT_EQ(noteInd[1], SQL_NULL_DATA);

    ASSERT_EQ(SQLFetchScroll(stmt_, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
    // The count and the status array have to agree on a short rowset: one row fetched, and the
    // second slot marked as holding none. That slot's buffers are not looked at.
    EXPECT_EQ(status[1], SQL_ROW_NOROW);
    EXPECT_STREQ(names[0], "PRICE");
    EXPECT_EQ(SQLFetchScroll(stmt_, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
    EXPECT_EQ(SQLCloseCursor(stmt_), SQL_SUCCESS);
    // The first close ended the cursor, so a second one meets the invalid cursor state 24000.
    EXPECT_EQ(SQLCloseCursor(stmt_), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_).sqlstate, "24000");
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_SUCCESS);
}

TEST_F(CliFakeDsn, PatternsBinaryValuesAndUnregisteredTexts) {
    ASSERT_EQ(connect(kCatalog), SQL_SUCCESS);
    // Switched on before the first statement runs, so that both texts below are in the record.
    kvtcliRecordStatements(1);
    statement();
    ASSERT_EQ(SQLExecDirect(stmt_, sqlChars("select k from keys where ix = 'IX1'"), SQL_NTS), SQL_SUCCESS);
    unsigned char key[4] = {};
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_BINARY, key, sizeof key, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(indicator, 4);
    EXPECT_EQ(key[1], 0x02);
    EXPECT_EQ(key[2], 0xff);
    // The cursor of the select above is still open here. The state expected is 42S02, so the
    // prepare is refused over its unknown text and not over that cursor.
    ASSERT_EQ(prepare("select 1 from nowhere"), SQL_ERROR);
    const Record missing = diagnostic(SQL_HANDLE_STMT, stmt_);
    EXPECT_EQ(missing.sqlstate, "42S02");
    EXPECT_EQ(missing.native, -204);
    // The recorder sees the fixture's texts like any other.
    std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
    // The call above, given no buffer, answered the count that sized the vector; this one fills
    // it. Two records are due, the direct execution and the prepare that failed; the bind and the
    // fetch leave none.
    kvtcliRecordedStatements(records.data(), records.size());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].call, "SQLExecDirect");
    EXPECT_STREQ(records[1].text, "select 1 from nowhere");
}

TEST_F(CliFakeDsn, InjectedChainsAtPrepareExecuteAndFetch) {
    // An `error` line names the call that fails, the state, the native code and the message.
    // Several lines for one call form a chain in file order, as for p, where the error comes first
    // and the warning second.
    ASSERT_EQ(connect("statement p\n"
                      "error prepare 42601 -104 bad syntax\n"
                      "error prepare 01000 0 and a warning\n"
                      "statement e\n"
                      "error execute 57011 -904 out of room\n"
                      "statement w\n"
                      "column A CHAR 1 0 nullable\n"
                      "row a\n"
                      "error execute 01004 0 cut\n"
                      "statement f\n"
                      "column A CHAR 1 0 nullable\n"
                      "row a\n"
                      "error fetch 08S01 -30081 the line went\n"
                      "statement n\n"
                      "column A INTEGER 4 0 nullable\n"
                      "row seven\n"
                      "count 5\n"),
              SQL_SUCCESS);
    statement();
    EXPECT_EQ(prepare("p"), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_, 1).native, -104);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_, 2).sqlstate, "01000");
    // An empty state means there is no such record: the chain ends after its two lines.
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_, 3).sqlstate, "");
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR) << "nothing is prepared after a failed prepare";
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_).sqlstate, "HY010");

    // The error of e belongs to the execute, so its prepare succeeds.
    ASSERT_EQ(prepare("e"), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_).native, -904);

    ASSERT_EQ(prepare("w"), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt_), SQL_SUCCESS_WITH_INFO) << "class 01 only warns";

    ASSERT_EQ(prepare("f"), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);
    char a[2] = {};
    SQLLEN indicator = 0;
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, a, sizeof a, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt_), SQL_SUCCESS) << "the rows come first";
    // The injected error takes the place of the end of data: one row is delivered, then the second
    // fetch fails.
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_).sqlstate, "08S01");

    // Bindings stay on a handle through a new prepare, so without this column 1 would still point
    // at `a` until it is bound again.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(prepare("n"), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS);
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCount(stmt_, &count), SQL_SUCCESS);
    // The number is taken from the `count` line, not from the rows, of which the file has one.
    EXPECT_EQ(count, 5);
    SQLINTEGER n = 0;
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_LONG, &n, 4, &indicator), SQL_SUCCESS);
    // The connect accepted `seven` under an INTEGER column: the text is converted when the row is
    // fetched into the bound integer, and fails there with 22018.
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR) << "a text that is no number";
    EXPECT_EQ(diagnostic(SQL_HANDLE_STMT, stmt_).sqlstate, "22018");
}

TEST_F(CliFakeDsn, GetDataReadsAValueInPieces) {
    ASSERT_EQ(connect("statement lob\ncolumn L LONGVARCHAR 100 0 nullable\nrow abcdefghij\n"), SQL_SUCCESS);
    statement();
    ASSERT_EQ(SQLExecDirect(stmt_, sqlChars("lob"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    std::string read;
    char piece[4];
    SQLLEN indicator = 0;
    std::vector<SQLLEN> left;
    SQLRETURN rc;
    // Four bytes take three characters and a terminator, so the value arrives as abc, def, ghi and
    // j. The indicator tells what was left before each call, hence 10, 7, 4 and 1. A cut piece
    // returns SQL_SUCCESS_WITH_INFO, which is why the check inside is SQL_SUCCEEDED.
    while ((rc = SQLGetData(stmt_, 1, SQL_C_CHAR, piece, sizeof piece, &indicator)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc));
        read += piece;
        left.push_back(indicator);
    }
    EXPECT_EQ(read, "abcdefghij");
    EXPECT_EQ(left, (std::vector<SQLLEN>{10, 7, 4, 1}));
}

TEST_F(CliFakeDsn, AMalformedFileIsRefusedAtTheConnectWithItsLine) {
    struct Case {
        const char* text;
        const char* why;
    };
    const Case cases[] = {
        {"row 1\n", "line 1: a row line before any statement"},
        {"statement s\ncolumn A INTEGER 4 0 nullable\nrow 1|2\n", "line 3: the row has 2 values for 1 columns"},
        {"# x\n\nstatement s\ncolumn A NUMBERS 4 0 nullable\n", "line 4: an unknown column type"},
        {"match (\n", "line 1: the pattern is not a regular expression"},
        {"match a{123456}\n", "line 1: a number in the pattern is too long"},
        {"statement s\nerror soon 42S02 -204 x\n", "line 2: an error's call is prepare, execute or fetch"},
        {"statement s\nfetch all\n", "line 2: an unknown directive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused connect leaves dbc_ unconnected, so the next case can use the same handle
        // without a disconnect. connect() writes a new file and entry each time.
        EXPECT_EQ(connect(c.text), SQL_ERROR);
        const Record record = diagnostic(SQL_HANDLE_DBC, dbc_);
        EXPECT_EQ(record.sqlstate, "08001");
        EXPECT_NE(record.message.find(c.why), std::string::npos) << record.message;
    }
    // A data source whose file is missing.
    const std::string gone = source("");
    // source() has just counted this file, so files_ is still its number: seven cases and this one
    // make fixture8.txt. The entry stays registered and points at nothing.
    std::remove(folder_.file("fixture" + std::to_string(files_) + ".txt").c_str());
    EXPECT_EQ(SQLConnect(dbc_, sqlChars(gone), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_NE(diagnostic(SQL_HANDLE_DBC, dbc_).message.find("cannot be read"), std::string::npos);
}

TEST_F(CliFakeDsn, TheFileIsReadOnceAtTheConnect) {
    const std::string name = source("statement a\ncolumn A CHAR 1 0 nullable\nrow x\n");
    ASSERT_EQ(SQLConnect(dbc_, sqlChars(name), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    // A file written again after the connect changes nothing for it.
    std::ofstream(folder_.file("fixture1.txt")) << "statement b\n";
    statement();
    // The first file's text still answers, and b, which is now on disk, is unknown to this
    // connection.
    EXPECT_EQ(prepare("a"), SQL_SUCCESS);
    EXPECT_EQ(prepare("b"), SQL_ERROR);
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt_), SQL_SUCCESS);
    // Cleared so that TearDown does not free the handle a second time if a later assertion ends
    // the test before statement() sets a new one.
    stmt_ = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
    ASSERT_EQ(SQLConnect(dbc_, sqlChars(name), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    statement();
    EXPECT_EQ(prepare("b"), SQL_SUCCESS) << "the next connect reads it again";
}

}  // namespace
}  // namespace kvtclitest
