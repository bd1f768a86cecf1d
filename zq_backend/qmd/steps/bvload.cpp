// Loading a step: the one row format of the step table (buildSelect,
// populate), by name and by id, and the server's locked entries.
#include <sqlext.h>

#include "BusinessView.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "textbinding.h"

ZQRC BusinessView::buildSelect(DIRSelect& select, BVBuffer& buffer) {
    ZQRC rc = buffer.addTo(select);
    if (rc != 0) rc.AddComment("BusinessView::buildSelect");
    return rc;
}

void BusinessView::populate(BVBuffer& buffer) {
    row = bvcol::record(buffer.capture(), newRecord());
    valid = 1;
    previousStatus = row.status;
    longDescription.unload();
    for (DIRString* text : {&createStmt, &selectStmt, &insertStmt, &deleteStmt, &alterStmt, &groupByClause,
                            &euiJoinXY, &fromPartOfSelect, &updateStmt})
        text->unload();
    blobData.unload();
}

ZQRC BusinessView::loadRow(DIRSelect& select, ZQOdbcCursor& cursor, BVBuffer& buffer, bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) populate(buffer);
    return rc;
}

ZQRC BusinessView::retrieve(const ZQSTRING& wanted) {
    constexpr const char* kMethod = "BusinessView::retrieve";
    QmdTrace trace(kMethod);
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(bvcol::table(), " WHERE name = ?");
    BVBuffer buffer;
    WideParameter nameParm(wanted);
    ZQRC rc = select.addParm(1, nameParm, SQL_VARCHAR, kNameBytes + 1);
    if (rc == 0) rc = buildSelect(select, buffer);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from BusinessView::retrieve");
    bool found = false;
    if (rc = loadRow(select, cursor, buffer, found); rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kBVModule, kMethod, {kBVClass, wanted});
    renewRelations();
    return rc;
}

ZQRC BusinessView::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "BusinessView::retrieveId";
    QmdTrace trace(kMethod);
    // The step held already keeps what its collections loaded.
    const bool sameStep = valid != 0 && id == ID;
    const DIRId wanted = ID;  // ID may be this step's own id, which the fetch overwrites
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(bvcol::table(), "");
    BVBuffer buffer;
    ZQRC rc = buildSelect(select, buffer);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment("Called from BusinessView::retrieveId");
    bool found = false;
    if (rc = loadRow(select, cursor, buffer, found); rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kBVModule, kMethod, {kBVClass, wanted.toString()});
    if (!sameStep) renewRelations();
    return rc;
}

ZQRC BusinessView::sync_retrieve(const ZQSTRING& wanted) {
    return sync("BusinessView::sync_retrieve", [&] { return retrieve(wanted); });
}

ZQRC BusinessView::sync_retrieveId(DIRId& ID) {
    return sync("BusinessView::sync_retrieveId", [&] { return retrieveId(ID); });
}

ZQRC BusinessView::sync_update() {
    return sync("BusinessView::sync_update", [&] { return update(); });
}
