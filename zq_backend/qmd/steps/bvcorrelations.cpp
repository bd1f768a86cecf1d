// The step's multiple-link flag, which follows its correlations.
#include <sqlext.h>

#include "BusinessView.h"
#include "ZQConfiguration.h"
#include "controlsql.h"

namespace {

// Runs one of the flag's UPDATEs with the step's id bound to its marker;
// changed tells whether it touched the step's row.
ZQRC setFlag(const ZQSTRING& sql, DIRId& id, bool& changed) {
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.execute();
    changed = rc == 0;
    return rc;
}

bool isNoRow(const ZQRC& rc) { return rc.GetCode() != 0 && rc.GetSecondaryCode() == SQL_NO_DATA; }

}  // namespace

ZQRC BusinessView::adjustMultiDRLink() {
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    const ZQSTRING step = prefix + ".BUSINESSVIEW";
    const ZQSTRING rel = prefix + ".relationship";
    bool changed = false;
    // The step's own row must be there: a step never stored fails here.
    ZQRC rc = setFlag("UPDATE " + step + " SET multiDRLinkflag=0 where rztid = ?", id, changed);
    if (rc != 0) return rc;
    if (rc = setHasMultiDRLink(0); rc != 0) return rc;
    // 1 when one of the step's source tables holds more than one of the
    // step's correlations. The relationship table has no rztid column, so
    // the innermost rztid is the updated step row's.
    rc = setFlag("UPDATE " + step +
                     " SET multiDRLinkflag=1 where rztid = ? and rztid in"
                     " (select source_rztid from " +
                     rel +
                     " where relation_name='BV_TO_Input_DR' and"
                     " target_rztid in (select source_rztid from " +
                     rel +
                     " where relation_name='DR_TO_Correlation' and target_rztid in"
                     "    (select target_rztid from " +
                     rel +
                     " where relation_name='BV_TO_Correlation' and source_rztid=rztid)"
                     "  group by source_rztid having count(*) >1))",
                 id, changed);
    if (isNoRow(rc)) return ZQRC();  // no table read under two correlations
    if (rc == 0 && changed) rc = setHasMultiDRLink(1);
    return rc;
}
