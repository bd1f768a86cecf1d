// The walk of a step's cascades: every step that a cascade links to the
// parent step, in either direction, one level deep, each marked with its
// cascade condition. Walking further is the caller's business (it opens the
// walk again on a listed step); nothing here remembers visited steps, and
// one walk cannot loop since it reads the rows of one statement.
//
// The walk is one statement of six branches joined by UNION, one per
// condition, whose first column is the branch's number; it is built here
// rather than through the list frame's select, as a statement with a row
// buffer of its own (bvownlist.h), which only listNextAllCascades reads on in.
#include <sqlext.h>

#include <vector>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "bvownlist.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "trace.h"

namespace {

constexpr const char* kFirstMethod = "BusinessView::listFirstAllCascades";
constexpr const char* kNextMethod = "BusinessView::listNextAllCascades";
constexpr const char* kFilteredSignature = "BusinessView::listFirstAllCascades(BusinessView * parentBV)";
constexpr const char* kFirstSignature =
    "BusinessView::listFirstAllCascades(BusinessView * parentBV,const ZQBOOL filterPublication)";
constexpr const char* kNextSignature = "BusinessView::listNextAllCascades()";

void traceWalk(bool enter, const char* signature) {
    if (getDebugQMD() <= 3) return;
    if (enter)
        traceEnter(kQmdTs, signature);
    else
        traceExit(kQmdTs, signature);
}

// The markers of the statement, each bound to the parent's id.
constexpr unsigned kMarkers = 12;

// The statement of the walk over the step's own columns as own lists them.
// Branch n lists the steps of cascade condition n; each binds the parent's
// id twice. Notification steps (population type 12) never come, metadata
// publication steps (13) not when filtered.
ZQRC walkStatement(const SqlDialect& d, const DIRSelect& own, bool filterPublication, ZQSTRING& sql) {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    ZQSTRING table, rel, relLower;
    ZQRC rc = d.qualify(prefix, "businessview", table);
    if (rc == 0) rc = d.qualify(prefix, "RELATIONSHIP", rel);
    if (rc == 0) rc = d.qualify(prefix, "relationship", relLower);
    ZQSTRING columns = " rztid, updated_by, update_ts, name, short_description";
    for (const DIRSelectCol& c : own.columns) {
        if (rc != 0) break;
        ZQSTRING column;
        rc = d.identifier(c.colName, column);
        columns += "," + column;
    }
    if (rc != 0) return rc;
    columns += " FROM " + table;
    const ZQSTRING filter =
        filterPublication ? " populationType <> 12 and populationType <>13" : " populationType <>12";
    const ZQSTRING where[6] = {
        // 1: the parent starts the step on success only.
        " WHERE rztid in (select target_rztid from " + rel +
            " WHERE source_rztid = ? and relation_name = 'BV_POSTCASCADE_TO_BV' and target_rztid NOT IN "
            "(select target_rztid from " +
            relLower + " where relation_name='BV_POSTCAS_TO_BVFAIL' and source_rztid=?)) and ",
        // 2: on failure only.
        " WHERE rztid in (select target_rztid from " + rel +
            " WHERE source_rztid = ? and relation_name = 'BV_POSTCAS_TO_BVFAIL' and target_rztid not in "
            "(select target_rztid from " +
            relLower + " where source_rztid=? and relation_name='BV_POSTCASCADE_TO_BV'))  and ",
        // 3: on both.
        " WHERE rztid in (select target_rztid from " + rel +
            " WHERE source_rztid = ? and relation_name = 'BV_POSTCAS_TO_BVFAIL' and target_rztid in "
            "(select target_rztid from " +
            relLower + " where source_rztid=? and relation_name='BV_POSTCASCADE_TO_BV')) and ",
        // 4: the step starts the parent on success only.
        " WHERE rztid in (select source_rztid from " + rel +
            " WHERE target_rztid = ? and relation_name = 'BV_POSTCASCADE_TO_BV' and source_rztid NOT IN "
            "(select source_rztid from " +
            relLower + " where target_rztid=? and relation_name='BV_POSTCAS_TO_BVFAIL')) and ",
        // 5: on failure only.
        " WHERE rztid in (select source_rztid from " + rel +
            " WHERE target_rztid = ? and relation_name = 'BV_POSTCAS_TO_BVFAIL' and source_rztid NOT IN "
            "(select source_rztid from " +
            rel + " WHERE target_rztid = ? and relation_name = 'BV_POSTCASCADE_TO_BV')) and ",
        // 6: on both.
        " WHERE rztid in (select source_rztid from " + rel +
            " WHERE target_rztid = ? and relation_name = 'BV_POSTCAS_TO_BVFAIL' and source_rztid in "
            "(select source_rztid from " +
            relLower + " where target_rztid=? and relation_name='BV_POSTCASCADE_TO_BV'))  and ",
    };
    // Plain operands: not every back end takes a parenthesised one.
    static constexpr const char* kOpening[6] = {"SELECT 1,", "SELECT 2,", "SELECT 3,",
                                                "SELECT 4,", "SELECT 5,", "SELECT 6,"};
    static constexpr int kOrder[6] = {1, 3, 2, 4, 5, 6};
    sql = ZQSTRING();
    for (int n : kOrder) {
        if (n != kOrder[0]) sql += u" UNION ";
        sql += kOpening[n - 1] + columns + where[n - 1] + filter;
    }
    return ZQRC();
}

}  // namespace

ZQRC BusinessView::listFirstAllCascades(BusinessView* parentBV) {
    traceWalk(true, kFilteredSignature);
    ZQRC rc = listFirstAllCascades(parentBV, 1);
    traceWalk(false, kFilteredSignature);
    return rc;
}

ZQRC BusinessView::listFirstAllCascades(BusinessView* parentBV, int filterPublication) {
    traceWalk(true, kFirstSignature);
    if (!parentBV) return qmd::failure(qmd::kNotStored, kBVModule, kFirstMethod);
    // Taken before the step changes: the parent may be this step.
    const DIRId parent = parentBV->getDIRId();
    // The walk replaces whatever list the step held.
    closeList();
    cascadeWalk.reset(new OwnList);
    OwnList& walk = *cascadeWalk;
    // Only the bindings of the step's own columns are taken from it.
    DIRSelect own(bvcol::table(), ZQSTRING());
    ZQRC rc = buildSelect(own, walk.buffer);
    if (rc != 0) return rc.AddComment(kFirstMethod);
    ZQSTRING sql;
    rc = walkStatement(qmd::controlConnection().dialect(), own, filterPublication != 0, sql);
    if (rc == 0)
        rc = walk.rows.openStatement(
            sql, std::vector<qmd::ListParameter>(kMarkers, parent),
            [&](ZQOdbcCursor& statement) {
                ZQRC bound = statement.bindCol(1, SQL_C_SSHORT, &walk.condition, sizeof walk.condition,
                                               &walk.conditionInd);
                if (bound == 0) bound = bindCommonRow(statement, walk.buffer.common, 2);
                unsigned number = 7;
                for (const DIRSelectCol& c : own.columns) {
                    if (bound != 0) break;
                    bound = statement.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue);
                }
                return bound;
            },
            &walk.buffer.common);
    if (rc != 0) return rc;
    if (loadCascadeRow(rc) == 1) {
        // The first row starts from a new step's state as every further one.
        renewRelations();
    } else if (rc == 0) {
        cascadeWalk.reset();
        rc = qmd::failure(qmd::kNotFound, kBVModule, kFirstMethod, {kBVClass, name});
    }
    traceWalk(false, kFirstSignature);
    return rc;
}

ZQRC BusinessView::listNextAllCascades() {
    traceWalk(true, kNextSignature);
    // Only an open walk reads on: another list's row is no cascade.
    if (!cascadeWalk) return qmd::failure(qmd::kNoListing, kBVModule, kNextMethod);
    startNextRow();
    ZQRC rc;
    if (loadCascadeRow(rc) != 1 && rc == 0) {
        cascadeWalk.reset();
        rc = qmd::failure(qmd::kNotFound, kBVModule, kNextMethod, {kBVClass, name});
    }
    traceWalk(false, kNextSignature);
    return rc;
}

int BusinessView::loadCascadeRow(ZQRC& rc) {
    OwnList& walk = *cascadeWalk;
    if (loadRow(walk.rows, walk.buffer, rc) != 1) return 0;
    if (walk.conditionInd != SQL_NULL_DATA) cascadeCondition = walk.condition;
    return 1;
}
