// The server's run history that follows a step's name: whether an edition
// of the step runs, and the renames in the edition, statistics and log
// tables (the set-up program's tables beside the control tables).
#include <sqlext.h>

#include "BusinessView.h"
#include "controlsql.h"
#include "qmdtrace.h"
#include "textbinding.h"

namespace {

// Runs head + "prefix.table" + tail with the texts, then the ids, as its
// parameters on a statement of its own; a statement that touches no row
// succeeds.
ZQRC runOnTable(const char* head, const char* table, const ZQSTRING& tail,
                std::initializer_list<ZQSTRING> texts, std::initializer_list<const DIRId*> ids = {}) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING qualified;
    if (ZQRC rc = qmd::controlTable(c, table, qualified); rc != 0) return rc;
    qmd::Statement statement(c);
    if (ZQRC rc = statement.prepare(head + qualified + tail); rc != 0) return rc;
    std::vector<WideParameter> parms(texts.begin(), texts.end());
    unsigned number = 1;
    for (WideParameter& p : parms)
        if (ZQRC rc = p.bind(statement, number++, SQL_VARCHAR); rc != 0) return rc;
    for (const DIRId* id : ids)
        if (ZQRC rc = qmd::bindChars(statement, number++, id->getValue(), DIRId::kLength); rc != 0)
            return rc;
    return statement.executeIgnoreNDF();
}

}  // namespace

// A failed check answers "running" with its failure in rc, so that a
// caller that tests the result alone does not rename under a run.
int BusinessView::checkBVRunning(ZQRC& rc) {
    QmdTrace trace("BusinessView::checkBVRunning");
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING edition;
    if (rc = qmd::controlTable(c, "edition", edition); rc != 0) return 1;
    qmd::Statement statement(c);
    SQLINTEGER status = 0;
    SQLLEN indicator = 0;
    rc = statement.prepare("SELECT status FROM " + edition +
                           " where businessviewid = ? and (status=2 or status = 3 or status = 9 or status = 10)" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SLONG, &status, 0, &indicator);
    if (rc != 0) return 1;
    const int fetched = statement.fetch(rc);
    return rc != 0 || fetched == 1 ? 1 : 0;
}

ZQRC BusinessView::updateEditionTableBVName() {
    return runOnTable("UPDATE ", "edition", " SET businessview = ?  where businessviewid = ? ", {name}, {&id});
}

ZQRC BusinessView::updateStatisticsTableBVName() {
    return runOnTable("UPDATE ", "statistics", " SET bvname = ?  where bvname = ? ", {name, previousName});
}

ZQRC BusinessView::updateLogmsgsTableBVName() {
    return runOnTable("UPDATE ", "logmsgs", " SET msgbvname = ?  where msgbvname = ? ", {name, previousName});
}

// The step's maps carry its name.
ZQRC BusinessView::carryRename() {
    ZQSTRING relationship;
    if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", relationship); rc != 0) return rc;
    const ZQSTRING tail = ZQSTRING(" SET bvname = ? ") +
                          " where rztid in (select source_rztid from " + relationship +
                          " where relation_name='BV_TO_Map' and target_rztid=?)";
    if (ZQRC rc = runOnTable("UPDATE ", "map", tail, {name}, {&id}); rc != 0) return rc;
    if (row.status != Test && row.status != Production) return ZQRC();
    if (ZQRC rc = updateStatisticsTableBVName(); rc != 0) return rc;
    if (ZQRC rc = updateEditionTableBVName(); rc != 0) return rc;
    return updateLogmsgsTableBVName();
}
