// The tables that the step's program manages, and the step's cascades to
// other steps (concurrent, on success, on failure): one relation row each,
// the step as source. The method names of the codes keep their historical
// spelling ("...ToBv").
#include "BusinessView.h"
#include "DataResource.h"
#include "qmdfailure.h"

namespace {

// A link held already is what the caller asked for: success.
ZQRC heldIsSuccess(ZQRC rc) {
    if (rc == qmd::kDuplicateTarget) rc.SetCode(0);
    return rc;
}

}  // namespace

ZQRC BusinessView::insertUDPManagedDR(DataResource* newDR) {
    return addLink(rel->managed, newDR, {"BusinessView::insertUDPManagedDR", "insertUDPManagedDR"});
}

ZQRC BusinessView::insertUDPManagedDRCascade(DataResource* newDR) {
    return addLink(rel->managedCascade, newDR,
                   {"BusinessView::insertUDPManagedDRCascade", "insertUDPManagedDRCascade"});
}

ZQRC BusinessView::removeUDPManagedDR(DataResource* oldDR) {
    return removeLink(rel->managed, oldDR, {"BusinessView::removeUDPManagedDR", "removeUDPManagedDR"});
}

ZQRC BusinessView::removeUDPManagedDRCascade(DataResource* oldDR) {
    return removeLink(rel->managedCascade, oldDR,
                      {"BusinessView::removeUDPManagedDRCascade", "removeUDPManagedDRCascade"});
}

ZQRC BusinessView::insertPreCascadeToBV(BusinessView* pcBVP) {
    return addLink(rel->preTo, pcBVP, {"BusinessView::insertPreCascadeToBv", "insertPreCascadeToBV"});
}

ZQRC BusinessView::removePreCascadeToBV(BusinessView* oldBV) {
    return removeLink(rel->preTo, oldBV, {"BusinessView::removePreCascadeToBv", "removePreCascadeToBV"});
}

ZQRC BusinessView::insertPostCascadeToBV(BusinessView* pcBVP) {
    return heldIsSuccess(
        addLink(rel->postTo, pcBVP, {"BusinessView::insertPostCascadeToBv", "insertPostCascadeToBV"}));
}

ZQRC BusinessView::insertPostCascadeToBVFail(BusinessView* pcBVP) {
    return heldIsSuccess(addLink(rel->postFailTo, pcBVP,
                                 {"BusinessView::insertPostCascadeToBvFail", "insertPostCascadeToBVFail"}));
}

ZQRC BusinessView::removePostCascadeToBV(BusinessView* pcBVP) {
    return removeLink(rel->postTo, pcBVP, {"BusinessView::removePostCascadeToBv", "removePostCascadeToBV"});
}

ZQRC BusinessView::removePostCascadeToBVFail(BusinessView* pcBVP) {
    // The refusal in Production is spelled differently from the other codes.
    if (ZQRC rc = checkLink(pcBVP, {"BusinessView::removePostCascadeToBvFail", "removePostCascadeToBVFail"});
        rc != 0)
        return rc;
    if (ZQRC rc = checkLink(pcBVP, {"BusinessView::removePostCascadeToBVFail", "removePostCascadeToBVFail", true});
        rc != 0)
        return rc;
    return rel->postFailTo.destroyDB(pcBVP);
}
