// A client of the SQL-store tests that never stops on its own: connects to
// the data source named by its first argument and makes and drops tables
// of schema ADM (each with a key, so that every statement writes rows of
// several catalog tables), picked by a random sequence seeded by its second
// argument, until it is killed.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "kvtsqlcli.h"

namespace {

SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

bool run(SQLHDBC dbc, const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const SQLRETURN rc = SQLExecDirect(stmt, chars(sql), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return SQL_SUCCEEDED(rc);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s data-source seed\n", argv[0]);
        return 1;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, chars(argv[1]), SQL_NTS, nullptr, 0, nullptr, 0))) {
        std::fprintf(stderr, "cannot connect to %s\n", argv[1]);
        return 2;
    }
    std::mt19937 random(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    for (;;) {
        const std::string table = "ADM.K" + std::to_string(random() % 6);
        if (!run(dbc, "CREATE TABLE " + table + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))"))
            run(dbc, "DROP TABLE " + table);
    }
}
