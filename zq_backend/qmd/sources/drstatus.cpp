// The highest state of the steps that write a table, read from their rows.
#include <sqlext.h>

#include "DataResource.h"
#include "bvcolumns.h"
#include "controlsql.h"
#include "drmodule.h"
#include "qmdfailure.h"
#include "textbinding.h"

BusinessView::statusEnum DataResource::getHighestStatusKVT(ZQRC& rc) {
    rc = ZQRC();
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kDRModule, "DataResource::getHighestStatusKVT",
                          {kDRClass, row.tableName});
        return BusinessView::Development;
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING steps, relationship;
    if (rc = qmd::controlTable(c, "businessview", steps); rc != 0) return BusinessView::Development;
    if (rc = qmd::controlTable(c, "relationship", relationship); rc != 0) return BusinessView::Development;
    qmd::Statement statement(c);
    WideColumn status(15);
    rc = statement.prepare("SELECT status FROM " + steps +
                           " WHERE rztid IN (SELECT source_rztid FROM " + relationship +
                           " WHERE relation_name = 'BV_TO_Output_DR' AND target_rztid = ?)" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = status.bind(statement, 1);
    int highest = BusinessView::Development;
    // Production ranks above Test, Test above Development.
    auto rank = [](int s) { return s == BusinessView::Production ? 3 : s == BusinessView::Test ? 2 : 1; };
    while (rc == 0 && statement.fetch(rc) == 1) {
        const int s = bvcol::statusFromText(status.value());
        if (rank(s) > rank(highest)) highest = s;
    }
    return static_cast<BusinessView::statusEnum>(highest);
}
