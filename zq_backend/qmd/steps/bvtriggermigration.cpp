// The steps that the migration of the control database made from the
// triggered programs of an older release: each is named after the step
// that owned the trigger, " - " and the program's name, runs the program
// and is cascaded to on success by that step. The migration walks them to
// complete each from its parent. The list writes its own statement over
// two copies of the step table and the program table, on a cursor and row
// buffer of its own (bvownlist.h), and is continued by
// listNextTrigFuncMigrated only.
#include <sqlext.h>

#include "BusinessView.h"
#include "SqlDialect.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "bvownlist.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// One row per program instance (tr), parent (p) and step (t): the program
// and the parent's ids, then the step's row as the frame loads it.
ZQSTRING migratedStatement(const SqlDialect& d) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    // The parent is the step named by the text before the first " - ": the
    // name up to and with that first " - " is the parent's name and " - ".
    // The length asked for is at least 2 even for a name without " - "
    // (locate gives 0), where a length of locate - 1 would be negative,
    // which PostgreSQL refuses whatever order it tests the conditions in.
    const ZQSTRING parentNamed = "substr(t.name, 1, " + d.locate("' - '", "t.name") + " + 2) = p.name || ' - '";
    return "SELECT tr.rztid, p.rztid, t.rztid, t.updated_by, t.update_ts, t.name, t.short_description, " +
           bvcol::selectColumns(d, "t.") + " FROM " + prefix + ".businessview p, " + prefix + ".businessview t, " +
           prefix + ".progfunc2 tr WHERE " + parentNamed +
           " and t.name like '% - %' and tr.rztid in (select target_rztid from " + prefix +
           ".RELATIONSHIP WHERE relation_name='BV_TO_AggregFunc' and source_rztid = t.rztid and source_rztid in "
           "(select target_rztid from " +
           prefix + ".relationship where relation_name='BV_POSTCASCADE_TO_BV' and source_rztid=p.rztid))";
}

}  // namespace

ZQRC BusinessView::listFirstTrigFuncMigrated() {
    constexpr const char* kMethod = "BusinessView::listFirstTrigFuncMigrated";
    QmdTrace trace(kMethod);
    // A new list on a new statement, replacing whatever list the step held.
    closeList();
    migratedList.reset(new OwnList);
    OwnList& l = *migratedList;
    BVBuffer& b = l.buffer;
    if (ZQRC rc = l.rows.openStatement(
            migratedStatement(qmd::controlConnection().dialect()), {},
            [&](ZQOdbcCursor& statement) {
                for (unsigned column = 1; column <= 2; ++column)
                    if (ZQRC bound = statement.bindCol(column, SQL_C_CHAR, b.furtherId[column - 1],
                                                       sizeof b.furtherId[0], &b.furtherIdInd[column - 1]);
                        bound != 0)
                        return bound;
                return bindRow(statement, b, 3, kMethod);
            },
            &b.common);
        rc != 0)
        return rc;
    ZQRC rc = loadMigratedRow(kMethod);
    // The first step, as every other, comes without the relations read for
    // the step held before.
    if (rc == 0) renewRelations();
    return rc;
}

ZQRC BusinessView::listNextTrigFuncMigrated() {
    constexpr const char* kMethod = "BusinessView::listNextTrigFuncMigrated";
    QmdTrace trace(kMethod);
    // Only this list reads on in its statement: another list's row would
    // load one step's id with another's columns.
    if (!migratedList) return qmd::failure(qmd::kNoListing, kBVModule, kMethod);
    // Nothing of the previous step is read for the next one.
    startNextRow();
    return loadMigratedRow(kMethod);
}

ZQRC BusinessView::loadMigratedRow(const char* method) {
    ZQRC rc;
    if (loadRow(migratedList->rows, migratedList->buffer, rc) == 1 || rc != 0) return rc;
    migratedList.reset();
    return qmd::failure(qmd::kNotFound, kBVModule, method, {kBVClass, name});
}
