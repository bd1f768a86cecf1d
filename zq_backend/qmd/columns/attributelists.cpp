// The listings' common course (open, first row, next row, end) and the
// listing of a table's columns in sequence order with its locked forms.
// A listing keeps its cursor, row buffer and select in the object, so that
// each next row is one fetch into the same buffer.
#include <vector>

#include "Attribute.h"
#include "DataResource.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kListNext = "Attribute::listNext";

}  // namespace

void Attribute::closeListing() {
    listing.close();  // before the buffer it binds
    listCols.reset();
}

void Attribute::startListing() {
    listing.close();  // the old statement goes before its buffer is bound again
    if (!listCols) listCols = std::make_unique<AKVT2Cols_t>();
}

// With a select, DIRBase reads the common columns from its buffers; the
// map-order listings select them into the row buffer themselves.
int Attribute::fetchListed(ZQRC& rc) {
    const bool withSelect = listing.hasSelect();
    if (listing.next(*this, rc) != 1) return 0;
    if (withSelect)
        populateProxy(*listCols);
    else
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

ZQRC Attribute::openTableListing(DataResource* assocDR, const ZQSTRING& where, std::span<const ZQSTRING> extra,
                                 const char* method) {
    const ZQSTRING endToken = row.largeName;
    startListing();
    // The table's names as it holds them: no split, no case rule.
    std::vector<qmd::ListParameter> parameters{assocDR->getIRName(), assocDR->getSchemaName(),
                                               assocDR->getTableName()};
    parameters.insert(parameters.end(), extra.begin(), extra.end());
    if (ZQRC rc = listing.open(
            attrcol::listTable(), where, std::move(parameters),
            [this](DIRSelect& select) { return addAAttributesSelect(select, *listCols); }, method);
        rc != 0)
        return rc;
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
    if (ZQRC rc = listing.checkOpen(kAttrModule, kListNext); rc != 0) return rc;
    // A map-order listing goes on with its own next only.
    if (!listing.hasSelect()) return qmd::failure(qmd::kNoListSelect, kAttrModule, kListNext);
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
