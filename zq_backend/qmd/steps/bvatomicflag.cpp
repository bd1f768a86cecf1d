// Names that stand in SQL literals, and whether a step has a column map
// that it can run (the promotion check's question, which follows the
// step's atomic flag; adjustAtomicFlag is in bvtarget.cpp).
#include <sqlext.h>

#include "BusinessView.h"
#include "controlsql.h"
#include "textbinding.h"

ZQSTRING BusinessView::getNameSingleQ(const ZQSTRING& name) {
    ZQSTRING doubled;
    (void)DIRBase::getNameSingleQ(name, doubled);
    return doubled;
}

int BusinessView::checkMapsOK(ZQRC& rc) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING maps;
    if ((rc = qmd::controlTable(c, "map", maps)) != 0) return 0;
    // Token maps count only for a step that is not atomic.
    const char* kinds = row.atomicFlag != 0
                            ? " (typeofmap = 'Attribute' or typeofmap = 'Literal') "
                            : " (typeofmap = 'Attribute' or typeofmap = 'Literal' or typeofmap = 'Token') ";
    qmd::Statement statement(c);
    // The name is bound: pasted as a literal, a name that holds two quotes
    // in a row would not match its own maps.
    WideParameter stepName(name);
    char found[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    rc = statement.prepare("SELECT rztid from " + maps + " where " + kinds + " and bvname = ?" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = stepName.bind(statement, 1, SQL_VARCHAR);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &indicator);
    if (rc != 0) return 0;
    return statement.fetch(rc) == 1 ? 1 : 0;
}
