// Prepared queries of a store connection, on SQLite and on PostgreSQL: a
// query runs as it was prepared (again after its cursor closed, described
// before its execution, a question mark inside a literal read as text,
// parameters taken); on PostgreSQL its first run leaves no statement
// prepared on the server, and a query run again stays prepared there.
#include "SqlStoreTesting.h"

namespace {

using namespace kvtstoretest;

SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class SqlFrontPreparedQuery : public StoreDatabase {
protected:
    void SetUp() override {
        StoreDatabase::SetUp();
        ASSERT_EQ(m_session.run("CREATE TABLE ADM.Q (ID INTEGER NOT NULL, NAME VARCHAR(20))"), 0)
            << m_session.lastMessage();
        ASSERT_EQ(m_session.run("INSERT INTO ADM.Q VALUES (1, 'one'), (2, 'why?'), (3, 'it''s')"), 0)
            << m_session.lastMessage();
        SQLAllocHandle(SQL_HANDLE_STMT, m_session.dbc(), &m_stmt);
    }
    void TearDown() override {
        if (m_stmt) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        StoreDatabase::TearDown();
    }
    // The rows of the executed statement's first column, joined by ','.
    std::string fetched() {
        std::string out;
        char value[64];
        SQLLEN indicator = 0;
        while (SQL_SUCCEEDED(SQLFetch(m_stmt))) {
            SQLGetData(m_stmt, 1, SQL_C_CHAR, value, sizeof value, &indicator);
            out += (out.empty() ? "" : ",") + std::string(indicator == SQL_NULL_DATA ? "-" : value);
        }
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        return out;
    }
    // Statements prepared on the PostgreSQL server for this connection.
    std::string serverPlans() { return m_session.rows("SELECT COUNT(*) FROM pg_catalog.pg_prepared_statements"); }

    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

TEST_F(SqlFrontPreparedQuery, AQueryWithoutMarkersRunsAsPreparedAgainAndDescribedFirst) {
    struct Case {
        const char* what;
        std::string sql, rows;
    } const cases[] = {
        {"a literal", "SELECT ID FROM ADM.Q WHERE NAME = 'one'", "1"},
        {"a question mark in a literal", "SELECT ID FROM ADM.Q WHERE NAME = 'why?'", "2"},
        {"a doubled quote", "SELECT NAME FROM ADM.Q WHERE NAME = 'it''s' OR ID = 1 ORDER BY ID", "one,it's"},
        {"no literal", "SELECT ID FROM ADM.Q WHERE ID > 1 ORDER BY ID DESC", "3,2"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, chars(c.sql), SQL_NTS))) << c.what;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(m_stmt))) << c.what << ": " << m_session.lastMessage();
        if (!onSqlite()) {
            EXPECT_EQ(serverPlans(), "0\n") << c.what << ": nothing prepared on the server";
        }
        EXPECT_EQ(fetched(), c.rows) << c.what;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(m_stmt))) << c.what << ": again after the cursor closed";
        EXPECT_EQ(fetched(), c.rows) << c.what << " again";
    }

    // Described before its execution: the columns as the query names them.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, chars("SELECT NAME, ID FROM ADM.Q WHERE ID = 2"), SQL_NTS)));
    SQLSMALLINT count = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(m_stmt, &count)));
    EXPECT_EQ(count, 2);
    SQLCHAR name[32] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDescribeCol(m_stmt, 2, name, sizeof name, &length, &type, &size, &digits, &nullable)));
    EXPECT_STRCASEEQ(reinterpret_cast<char*>(name), "ID");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(m_stmt)));
    EXPECT_EQ(fetched(), "why?");

    // A query the back end refuses still fails: at the prepare or at the execution.
    const SQLRETURN prepared = SQLPrepare(m_stmt, chars("SELECT NOSUCH FROM ADM.Q"), SQL_NTS);
    EXPECT_TRUE(prepared == SQL_ERROR || SQLExecute(m_stmt) == SQL_ERROR);
}

TEST_F(SqlFrontPreparedQuery, AQueryWithMarkersRunsDirectlyOnceThenStaysPreparedWithItsParameters) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(m_stmt, chars("SELECT NAME FROM ADM.Q WHERE ID = ?"), SQL_NTS)));
    SQLINTEGER id = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, nullptr)));
    for (const auto& [key, rows] : {std::pair{1, "one"}, std::pair{3, "it's"}, std::pair{9, ""}}) {
        id = key;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(m_stmt))) << key;
        // The first run is direct; from the second on the server keeps it prepared.
        if (!onSqlite()) {
            EXPECT_EQ(serverPlans(), key == 1 ? "0\n" : "1\n") << key;
        }
        EXPECT_EQ(fetched(), rows) << key;
    }
}

}  // namespace
