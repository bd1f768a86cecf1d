#include "migrationstatement.h"

#include <algorithm>

#include "sqlerrors.h"

namespace qmd {

bool migrationTolerates(const ZQRC& rc, std::initializer_list<int> tolerated) {
    if (rc == 0) return true;
    const int code = rc.GetSecondaryCode();
    return code == kSqlNoData || std::find(tolerated.begin(), tolerated.end(), code) != tolerated.end();
}

ZQRC migrationTable(const ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& table,
                    ZQSTRING& sql) {
    return connection.dialect().qualify(prefix, table, sql);
}

}  // namespace qmd

ZQRC runMigrationStatement(ZQOdbcConnect& connection, const ZQSTRING& statement,
                           std::initializer_list<int> tolerated) {
    const ZQRC rc = connection.executeStmt(statement, 0);
    return qmd::migrationTolerates(rc, tolerated) ? ZQRC() : rc;
}
