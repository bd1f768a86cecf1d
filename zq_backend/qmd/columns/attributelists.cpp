// The listings' common course (open, first row, next row, end) and the
// listing of a table's columns in sequence order with its locked forms.
// A listing keeps its cursor, row buffer and select in the object, so that
// each next row is one fetch into the same buffer.
#include <sqlext.h>

#include <algorithm>

#include "Attribute.h"
#include "DataResource.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kListNext = "Attribute::listNext";

// A text parameter's column size: its own length in units, at least 1.
SQLULEN sizeOf(const WideParameter& p) {
    return std::max<SQLULEN>(1, static_cast<SQLULEN>(p.length()) / sizeof(char16_t));
}

}  // namespace

void Attribute::closeListing() {
    listCursor.reset();  // before the buffers it binds
    listCols.reset();
    listSelect.reset();
}

void Attribute::startListing(std::unique_ptr<DIRSelect> select) {
    listCursor.reset();  // the old statement goes before its buffers are bound again
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    if (!listCols) listCols = std::make_unique<AKVT2Cols_t>();
    listSelect = std::move(select);
}

// With a select, DIRBase reads the common columns from its buffers; the
// map-order listings select them into the row buffer themselves.
int Attribute::fetchListed(ZQRC& rc) {
    if (listSelect) {
        if (SQLFetch(*listSelect, *listCursor, rc) != 1) return 0;
        populateProxy(*listCols);
        return 1;
    }
    if (listCursor->fetch(rc) != 1) return 0;
    populateWithCommon(*listCols);
    return 1;
}

ZQRC Attribute::firstListed(const char* method, const ZQSTRING& endToken) {
    ZQRC rc;
    if (fetchListed(rc) == 1 || rc != 0) return rc;  // a failed fetch leaves the listing open
    closeListing();
    return qmd::failure(qmd::kNotFound, kAttrModule, method, {kAttrClass, endToken});
}

ZQRC Attribute::nextListed(const char* endMethod) {
    resetForNextRow();
    ZQRC rc;
    if (fetchListed(rc) == 1 || rc != 0) return rc;
    closeListing();
    return qmd::failure(qmd::kNotFound, kAttrModule, endMethod);
}

ZQRC Attribute::openTableListing(DataResource* assocDR, const ZQSTRING& where,
                                 std::span<WideParameter> extra, const char* method) {
    const ZQSTRING endToken = row.largeName;
    startListing(std::make_unique<DIRSelect>(attrcol::listTable(), where));
    // The table's names as it holds them: no split, no case rule.
    WideParameter owner(assocDR->getIRName()), schema(assocDR->getSchemaName()),
        table(assocDR->getTableName());
    unsigned number = 1;
    ZQRC rc;
    for (WideParameter* p : {&owner, &schema, &table})
        if (rc == 0) rc = listSelect->addParm(number++, *p, SQL_VARCHAR, sizeOf(*p));
    for (WideParameter& p : extra)
        if (rc == 0) rc = listSelect->addParm(number++, p, SQL_VARCHAR, sizeOf(p));
    if (rc == 0) rc = addAAttributesSelect(*listSelect, *listCols);
    if (rc == 0) rc = SQLSelect(*listSelect, *listCursor);
    if (rc != 0) return rc.AddComment(method);
    return firstListed(method, endToken);  // runs the statement while the parameters live
}

ZQRC Attribute::listFirstDR(DataResource* assocDR) {
    QmdTrace trace("Attribute::listFirstDR(DataResource * assocDR)");
    constexpr const char* kMethod = "Attribute::listFirstDR";
    if (!assocDR) return qmd::failure(qmd::kNotStored, kAttrModule, kMethod);
    return openTableListing(
        assocDR, " where irname = ? and largedrschemaname = ? and largedrtablename = ? ORDER BY seqno ",
        {}, kMethod);
}

ZQRC Attribute::listNext() {
    QmdTrace trace("Attribute::listNext()");
    if (!listCursor) return qmd::failure(qmd::kNoListing, kAttrModule, kListNext);
    if (!listCols) return qmd::failure(qmd::kNoListCursorBuffer, kAttrModule, kListNext);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kAttrModule, kListNext);
    return nextListed("Attribute::ListNext");
}

ZQRC Attribute::sync_listFirstDR(DataResource* assocDR) {
    QmdTrace trace("Attribute::sync_listFirstDR(DataResource * assocDR)");
    return sync("Attribute::sync_listFirstDR", [&] { return listFirstDR(assocDR); });
}

ZQRC Attribute::sync_listNext() {
    QmdTrace trace("Attribute::sync_listNext()");
    return sync("Attribute::sync_listNext", [&] { return listNext(); });
}
