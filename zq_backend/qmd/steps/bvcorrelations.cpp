// The step's multiple-link flag, which follows its correlations.
#include <sqlext.h>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "controlsql.h"

namespace {

// Runs the flag's UPDATE with the step's id as every parameter; changed
// tells whether it touched the row (no row is no failure).
ZQRC setFlag(const ZQSTRING& sql, DIRId& id, int parameters, bool& changed) {
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = statement.prepare(sql);
    for (int i = 1; i <= parameters && rc == 0; ++i)
        rc = qmd::bindChars(statement, static_cast<unsigned>(i), id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.execute();
    changed = rc == 0;
    if (rc.GetCode() != 0 && rc.GetSecondaryCode() == SQL_NO_DATA) rc = ZQRC();
    return rc;
}

}  // namespace

ZQRC BusinessView::adjustMultiDRLink() {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    const ZQSTRING step = prefix + ".BUSINESSVIEW";
    const ZQSTRING rel = prefix + ".relationship";
    bool changed = false;
    ZQRC rc = setFlag("UPDATE " + step + " SET multiDRLinkflag=0 where rztid = ?", id, 1, changed);
    if (rc != 0) return rc;
    row.multiDRLinkFlag = 0;
    // The step's source tables that have more than one of its correlations.
    rc = setFlag("UPDATE " + step +
                     " SET multiDRLinkflag=1 where rztid = ? and rztid in"
                     " (select source_rztid from " +
                     rel +
                     " where relation_name='BV_TO_Input_DR' and"
                     " target_rztid in (select source_rztid from " +
                     rel +
                     " where relation_name='DR_TO_Correlation' and target_rztid in"
                     " (select target_rztid from " +
                     rel +
                     " where relation_name='BV_TO_Correlation' and source_rztid = ?)"
                     " group by source_rztid having count(*) > 1))",
                 id, 2, changed);
    if (rc == 0 && changed) row.multiDRLinkFlag = 1;
    return rc;
}
