#include "TestReader.h"

#include "clirule.h"
#include "cliwork.h"
#include "kvtsqlcli.h"

namespace mgmtprovtest {

int16_t testReader(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    auto* query = static_cast<TestQuery*>(data);
    SQLHSTMT statement = SQL_NULL_HSTMT;
    int16_t rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), u"SQLAllocHandle",
                               SQL_HANDLE_DBC, connection, ca, err);
    if (rc < 0) return rc;
    rc = wmiCliOutcome(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query->select)), SQL_NTS),
                       u"SQLExecDirect", SQL_HANDLE_STMT, statement, ca, err);
    if (rc >= 0) {
        SQLLEN* indicator = reinterpret_cast<SQLLEN*>(&query->indicator);
        rc = wmiCliOutcome(SQLBindCol(statement, 1, SQL_C_LONG, &query->value, sizeof query->value, indicator),
                           u"SQLBindCol", SQL_HANDLE_STMT, statement, ca, err);
    }
    if (rc >= 0) rc = wmiCliOutcome(SQLFetch(statement), u"SQLFetch", SQL_HANDLE_STMT, statement, ca, err);
    if (rc < 0) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rc;
    }
    query->statement = statement;
    return rc;
}

int16_t testBlockReader(void* connection, void* data, struct sqlca*, wmiErrorRecord*) {
    auto* query = static_cast<TestBlockQuery*>(data);
    auto block = std::make_shared<wmiTextBlock>();
    if (!wmiReadTextBlock(connection, query->select, 2, query->width, *block)) return -1;
    const wmiColumnBinding text{SQL_C_CHAR, query->text, sizeof query->text, &query->indicator};
    const size_t rows = block->rows();
    return wmiOpenBlockCursor(connection, std::move(block), 0, rows, 1, &text, 1, &query->statement);
}

int16_t statementHandleType() { return SQL_HANDLE_STMT; }

}  // namespace mgmtprovtest
