// The listings of a step's correlations and of a table's within a step,
// through the list frame: each next row is one fetch into the same buffer.
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "correlationsql.h"
#include "qmdfailure.h"

ZQRC DRCorrelation::openListing(const ZQSTRING& where, std::vector<DIRId> ids, const char* method) {
    return loadListed(listing.first(
        *this, correlationsql::listTable(), where, {ids.begin(), ids.end()},
        [this](CorrelationTableColumns& row, DIRSelect& select) { return addColumnsSelect(select, row); },
        {.module = kCorrelationModule, .method = method, .tokens = {kCorrelationClass, name}}, method));
}

ZQRC DRCorrelation::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row());
    return rc;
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
    if (ZQRC rc = listing.checkOpen(kCorrelationModule, kMethod); rc != 0) return rc;
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    return loadListed(listing.next(*this, {.module = kCorrelationModule, .method = kMethod}));
}
