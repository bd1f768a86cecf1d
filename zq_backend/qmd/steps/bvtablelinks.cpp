// The step's source tables, hidden tables and OLAP cubes: one relation row
// each. Removing a source table also removes what of the step refers to it.
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "OLAPCube.h"

ZQRC BusinessView::insertSourceResource(DataResource* newDR) {
    return addLink(rel->inputs, newDR, {"BusinessView::insertSourceResource", "insertSourceResource"}, true);
}

ZQRC BusinessView::removeSourceResource(DataResource* oldDR, ZQLIST<AttributeLink*>* links,
                                        ZQLIST<Map*>* maps) {
    if (ZQRC rc = checkLink(oldDR, {"BusinessView::removeSourceResource", "removeSourceResource"}); rc != 0)
        return rc;
    // In this order; what an earlier step deleted stays deleted on a failure.
    if (links && links->entries() != 0) {
        if (ZQRC rc = AttributeLink::removeAttLBVDR(this, oldDR, links); rc != 0) return rc;
    }
    if (maps && maps->entries() != 0) {
        if (ZQRC rc = Map::removeTargetMapsBVDR(this, oldDR, maps); rc != 0) return rc;
    }
    if (ZQRC rc = oldDR->destroyCorrelations(this); rc != 0) return rc;
    return rel->inputs.destroyDB(oldDR);
}

ZQRC BusinessView::insertHiddenDR(DataResource* newDR) {
    return addLink(rel->hidden, newDR, {"BusinessView::insertHiddenDR", "insertHiddenDR"});
}

ZQRC BusinessView::removeHiddenDR(DataResource* oldDR) {
    return removeLink(rel->hidden, oldDR, {"BusinessView::removeHiddenDR", "removeHiddenDR"});
}

ZQRC BusinessView::removeAllHiddenDRs() {
    // No argument: only the stored check applies.
    if (ZQRC rc = checkLink(this, {"BusinessView::removeAllHiddenDRs()", "removeAllHiddenDRs"}); rc != 0)
        return rc;
    DIRId stepId = id;
    const ZQRC rc = rel->hidden.destroyDBAll(stepId);
    // Whatever the deletion did, every relation is read anew on next use.
    renewRelations();
    return rc;
}

ZQRC BusinessView::insertOLAPCube(OLAPCube* newCube) {
    // The method name keeps the leading blank it has always had.
    return addLink(rel->cubes, newCube, {" BusinessView::insertOLAPCube", "insertOLAPCube"});
}

ZQRC BusinessView::removeOLAPCube(OLAPCube* oldCube) {
    return removeLink(rel->cubes, oldCube, {"BusinessView::removeOLAPCube", "removeOLAPCube"});
}
