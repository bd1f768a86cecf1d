// The objects that exist only for one step (schedules, column maps,
// conditions, the triggered program): each made and linked to the step in
// one call, and deleted with its links.
#include "AttributeLink.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "Map.h"
#include "ProgFunc.h"
#include "TrigFunc.h"
#include "bvmodule.h"
#include "qmdfailure.h"

ZQRC BusinessView::createBVSchedule(BVSchedule* newSchedule) {
    constexpr const char* kMethod = "BusinessView::createBVSchedule";
    // No schedule is answered as a step not stored, with the step's name.
    if (!valid || !newSchedule) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});
    if (ZQRC rc = newSchedule->create(1); rc != 0) return rc;
    if (ZQRC rc = rel->schedules.addDB(newSchedule, 0); rc != 0) return rc;
    row.schedulesFlag = 1;
    return update();
}

ZQRC BusinessView::deleteBVSchedule(BVSchedule* oldSchedule) {
    constexpr const char* kMethod = "BusinessView::deleteBVSchedule";
    if (ZQRC rc = checkLink(oldSchedule, {kMethod, "deleteBVSchedule", true}); rc != 0) return rc;
    DIRId scheduleId = oldSchedule->getDIRId();
    if (ZQRC rc = BVSchedule::destroyId(scheduleId, 1); rc != 0) return rc;
    // The row went with the schedule's relations: forgetting it in memory
    // cannot undo the deletion, so its failure does not stop the upkeep.
    (void)rel->schedules.destroyDB(oldSchedule);
    BVSchedule remaining;
    const ZQRC listed = remaining.listFirstbyBV(this);
    if (listed == 0) {
        row.schedulesFlag = 1;
    } else if (isNotFound(listed)) {
        row.schedulesFlag = 0;
    } else {
        return listed;
    }
    return update();
}

ZQRC BusinessView::createMap(Map* newMap) {
    constexpr const char* kMethod = "BusinessView::createMap";
    if (ZQRC rc = checkLink(newMap, {kMethod, "createMap"}); rc != 0) return rc;
    if (ZQRC rc = newMap->create(name, 1); rc != 0) return rc;
    return rel->maps.addDB(newMap, 0);
}

ZQRC BusinessView::destroyMap(Map* oldMap) {
    constexpr const char* kMethod = "BusinessView::destroyMap";
    if (ZQRC rc = checkLink(oldMap, {kMethod, "destroyMap"}); rc != 0) return rc;
    DIRId mapId = oldMap->getDIRId();
    if (ZQRC rc = Map::destroyId(mapId, 1); rc != 0) return rc;
    return rel->maps.destroyDB(oldMap);
}

ZQRC BusinessView::createAttributeLink(AttributeLink* newLink) {
    constexpr const char* kMethod = "BusinessView::createAttributeLink";
    if (ZQRC rc = checkLink(newLink, {kMethod, "createAttributeLink", true}); rc != 0) return rc;
    if (ZQRC rc = newLink->create(1); rc != 0) return rc;
    return rel->links.addDB(newLink, 0);
}

ZQRC BusinessView::destroyAttributeLink(AttributeLink* oldLink) {
    constexpr const char* kMethod = "BusinessView::destroyAttributeLink";
    if (ZQRC rc = checkLink(oldLink, {kMethod, "destroyAttributeLink", true}); rc != 0) return rc;
    DIRId linkId = oldLink->getDIRId();
    if (ZQRC rc = AttributeLink::destroyId(linkId, 1); rc != 0) return rc;
    return rel->links.destroyDB(oldLink);
}

ZQRC BusinessView::createTrigFunc(TrigFunc* newTrigFunc, ProgFunc* progFunc) {
    constexpr const char* kMethod = "BusinessView::createTrigFunc";
    if (ZQRC rc = checkLink(newTrigFunc, {kMethod, "createTrigFunc"}); rc != 0) return rc;
    // A null definition is the instance's own refusal (3106 "UDPInstance").
    DIRId stepId = id;
    if (ZQRC rc = newTrigFunc->create(progFunc, stepId, 1); rc != 0) return rc.AddComment(kMethod);
    return rel->trigFunc.addDB(newTrigFunc, 0);
}

ZQRC BusinessView::destroyTrigFunc(TrigFunc* oldTrigFunc) {
    constexpr const char* kMethod = "BusinessView::destroyTrigFunc";
    if (ZQRC rc = checkLink(oldTrigFunc, {kMethod, "destroyTrigFunc", true}); rc != 0) return rc;
    DIRId trigFuncId = oldTrigFunc->getDIRId();
    if (ZQRC rc = TrigFunc::destroyId(trigFuncId, true); rc != 0) return rc;
    return rel->trigFunc.destroyDB(oldTrigFunc);
}
