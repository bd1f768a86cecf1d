/*
 * Supplies the hand-off benchmark with a SQLite data source, a request worker that leaves a
 * statement open for its caller, and a fetch on that statement without the connection thread.
 */
#include "mgmtprovhandoffcli.h"

#include <unistd.h>

#include "TestDataSources.h"
#include "clirule.h"
#include "kvtsqlcli.h"

namespace handoffbench {

std::string makeDataSource() {
    const std::string name = "HANDOFF" + std::to_string(getpid());
    const std::string file = zqtest::odbcFolder() + "/" + name + ".db";
    zqtest::addDataSource(name, {{"Driver", zqtest::kSqliteDriver}, {"Database", file}, {"Timeout", "10000"}});
    return name;
}

int16_t openRows(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
    // The rows are generated, so no table is needed, and 100,000,000 of them outlast the
    // benchmark's fetches.
    static char select[] = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100000000) SELECT x FROM c";
    SQLHSTMT statement = SQL_NULL_HSTMT;
    int16_t rc = wmiCliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), u"SQLAllocHandle",
                               SQL_HANDLE_DBC, connection, ca, err);
    if (rc < 0) return rc;
    rc = wmiCliOutcome(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(select), SQL_NTS), u"SQLExecDirect",
                       SQL_HANDLE_STMT, statement, ca, err);
    // On failure the statement is freed and data stays untouched.
    if (rc < 0) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rc;
    }
    *static_cast<void**>(data) = statement;
    return 0;
}

// The end of the rows also gives a non-zero result.
int16_t directFetch(void* statement) { return SQLFetch(statement); }

}  // namespace handoffbench
