// The listings of a step's correlations and of a table's within a step. A
// listing keeps its cursor, select, row buffer and parameters in the
// object; each next row is one fetch into the same buffer.
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "correlationsql.h"
#include "qmdfailure.h"

void DRCorrelation::closeListing() {
    listCursor.reset();  // before the buffers it binds
    listSelect.reset();
    listColumns.reset();
    listIds.clear();
}

ZQRC DRCorrelation::openListing(const ZQSTRING& where, std::vector<DIRId> ids, const char* method) {
    listCursor.reset();
    listSelect.reset();
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    if (!listColumns) listColumns = std::make_unique<CorrelationTableColumns>();
    listSelect = std::make_unique<DIRSelect>(correlationsql::listTable(), where);
    listIds = std::move(ids);
    ZQRC rc;
    if (selectFirst(*listSelect, *listCursor, *listColumns, listIds, rc) == 1) return rc;
    if (rc != 0) return rc.AddComment(method);  // the listing stays for the next start to discard
    closeListing();
    return qmd::failure(qmd::kNotFound, kCorrelationModule, method, {kCorrelationClass, name});
}

ZQRC DRCorrelation::listFirstByBV(BusinessView* ibv) {
    constexpr const char* kMethod = "DRCorrelation::listFirstByBV";
    if (!ibv) return qmd::failure(qmd::kNotStored, kCorrelationModule, kMethod);
    return openListing(correlationsql::byRelations({"BV_TO_Correlation"}), {ibv->getDIRId()},
                       kMethod);
}

ZQRC DRCorrelation::listFirstByBVDR(BusinessView* ibv, DataResource* idr) {
    constexpr const char* kMethod = "DRCorrelation::listFirstByBVDR";
    if (!ibv || !idr) return qmd::failure(qmd::kNotStored, kCorrelationModule, kMethod);
    return openListing(correlationsql::byRelations({"BV_TO_Correlation", "DR_TO_Correlation"}),
                       {ibv->getDIRId(), idr->getDIRId()}, kMethod);
}

ZQRC DRCorrelation::listNext() {
    constexpr const char* kMethod = "DRCorrelation::listNext";
    if (!listCursor) return qmd::failure(qmd::kNoListing, kCorrelationModule, kMethod);
    if (!listColumns) return qmd::failure(qmd::kNoListCursorBuffer, kCorrelationModule, kMethod);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kCorrelationModule, kMethod);
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listColumns);
        return rc;
    }
    if (rc != 0) return rc;
    closeListing();
    return qmd::failure(qmd::kNotFound, kCorrelationModule, kMethod);
}
