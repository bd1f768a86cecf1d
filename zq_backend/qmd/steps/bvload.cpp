// Loading a step: the one row format of the step table (buildSelect,
// populate), by name and by id.
#include <sqlext.h>

#include "BusinessView.h"
#include "bvcolumns.h"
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

void BusinessView::RowBufferFree::operator()(BVBuffer* buffer) const { delete buffer; }

BusinessView::RowBuffer BusinessView::newRowBuffer() { return RowBuffer(new BVBuffer()); }

void BusinessView::populate(BVBuffer& buffer) {
    row = bvcol::record(buffer.capture(), newRecord());
    valid = 1;
    previousStatus = row.status;
    unloadLongValues();
}

void BusinessView::unloadLongValues() {
    longDescription.unload();
    for (DIRString* text : {&createStmt, &selectStmt, &insertStmt, &deleteStmt, &alterStmt, &groupByClause,
                            &euiJoinXY, &fromPartOfSelect, &updateStmt})
        text->unload();
    blobData.unload();
}

template <class Fetch>
int BusinessView::loadFetched(BVBuffer& buffer, Fetch&& fetch) {
    // The common columns of the row start empty too: a NULL one must not
    // show the value of the step held before. Without a row they stay.
    ZQSTRING heldBy = std::move(updatedBy), heldDescription = std::move(shortDescription);
    updatedBy = ZQSTRING();
    shortDescription = ZQSTRING();
    if (fetch() == 1) {
        populate(buffer);
        return 1;
    }
    updatedBy = std::move(heldBy);
    shortDescription = std::move(heldDescription);
    return 0;
}

int BusinessView::loadRow(DIRSelect& select, ZQOdbcCursor& cursor, BVBuffer& buffer, ZQRC& rc) {
    return loadFetched(buffer, [&] { return SQLFetch(select, cursor, rc); });
}

int BusinessView::loadRow(qmd::ListCursor& rows, BVBuffer& buffer, ZQRC& rc) {
    return loadFetched(buffer, [&] { return rows.next(*this, rc); });
}

ZQRC BusinessView::bindRow(ZQOdbcCursor& cursor, BVBuffer& buffer, unsigned first, const char* method) {
    if (ZQRC rc = bindCommonRow(cursor, buffer.common, first); rc != 0) return rc;
    // buildSelect records the bindings of the step's columns; the select
    // itself is not run, so its table and common row go unused.
    DIRSelect columns(bvcol::table(), "");
    if (ZQRC rc = buildSelect(columns, buffer); rc != 0) return rc.AddComment(method);
    unsigned number = first + 5;
    for (const DIRSelectCol& c : columns.columns)
        if (ZQRC rc = cursor.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue); rc != 0)
            return rc;
    return ZQRC();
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
    if (loadRow(select, cursor, buffer, rc) != 1)
        return rc != 0 ? rc : qmd::failure(qmd::kNotFound, kBVModule, kMethod, {kBVClass, wanted});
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
    if (loadRow(select, cursor, buffer, rc) != 1)
        return rc != 0 ? rc : qmd::failure(qmd::kNotFound, kBVModule, kMethod, {kBVClass, wanted.toString()});
    if (!sameStep) renewRelations();
    return rc;
}
