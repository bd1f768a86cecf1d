// Whether a step may move from one state to another: the checks that the
// administration GUI asks before it changes a step's state. None of them
// changes the state; the general checks may store the step's atomic flag.
#include <algorithm>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Map.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kGeneral = "BusinessView::validateGeneral";
constexpr const char* kTestToProduction = "BusinessView::validateTestToProduction";
constexpr std::uint32_t kReplicationStep = 0x20000;

}  // namespace

ZQRC BusinessView::validateGeneral() {
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kGeneral, {kBVClass, name});
    // The maps that count below depend on the flag.
    if (ZQRC rc = adjustAtomicFlag(); rc != 0) return rc.AddComment(kGeneral);

    ZQRC rc;
    const int targets = rel->output.entries(rc);
    if (rc != 0) return rc.AddComment(kGeneral);
    if (targets > 0) {
        DataResource* target = rel->output.getFirst(rc);
        if (rc != 0 || !target) return rc.AddComment(kGeneral);
        if ((rc = target->validate()) != 0) return rc.AddComment(kGeneral);
    }

    const int sites = rel->agentSite.entries(rc);
    if (rc != 0) return rc.AddComment(kGeneral);
    if (sites == 0) return qmd::failure(qmd::kStepWithoutAgentSite, kBVModule, kGeneral, {name});

    const int programs = rel->aggreFunc.entries(rc);
    if (rc != 0) return rc.AddComment(kGeneral);
    if (programs > 0) {
        AggreFunc* program = rel->aggreFunc.getFirst(rc);
        if (rc != 0 || !program) return rc.AddComment(kGeneral);
        if ((rc = program->validate()) != 0) return rc.AddComment(kGeneral);
    }

    const int maps = rel->maps.entries(rc);
    if (rc != 0) return rc.AddComment(kGeneral);
    if (maps > 0) {
        const int runnable = checkMapsOK(rc);
        if (rc != 0) return rc.AddComment(kGeneral);
        if (!runnable) return qmd::failure(qmd::kMapsIncomplete, kBVModule, kGeneral, {name});
        for (Map* map = rel->maps.getFirst(rc); map; map = rel->maps.getNext(rc)) {
            if (ZQRC checked = map->validate(); checked != 0) return checked.AddComment(kGeneral);
        }
        // A failed lookup of the next map ends the walk with its code.
        if (rc != 0) return rc;
    } else if (getBVType() == kReplicationStep) {
        // A replication step copies columns through its maps only.
        return qmd::failure(qmd::kMapsIncomplete, kBVModule, kGeneral, {name});
    }
    return ZQRC();
}

ZQRC BusinessView::validateDevToTest() { return validateGeneral(); }

ZQRC BusinessView::validateProductionToTest() { return ZQRC(); }

ZQRC BusinessView::validateTestToDev() { return ZQRC(); }

ZQRC BusinessView::validateTestToProduction() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return rc;
    const bool persistent = target && target->isPersistent();
    RelationCollection<BusinessView>* const cascades[] = {&rel->preTo,   &rel->postTo,   &rel->postFailTo,
                                                          &rel->preFrom, &rel->postFrom, &rel->postFailFrom};
    // Whether any cascade collection (in the order above) or the schedules
    // has a row; a failed count ends the check.
    auto anyRow = [&](bool withSchedules, bool& found) -> ZQRC {
        found = false;
        ZQRC counted;
        for (auto* collection : cascades) {
            if (collection->entries(counted) > 0) found = true;
            if (counted != 0) return counted;
            if (found) return ZQRC();
        }
        if (withSchedules) found = rel->schedules.entries(counted) > 0;
        return counted;
    };

    // Rule 1: a step that fills a persistent table must be started by
    // something: a cascade, a schedule or a request.
    if (persistent) {
        bool cascaded = false;
        if ((rc = anyRow(false, cascaded)) != 0) return rc;
        if (!cascaded && row.byRequestSchedule == 0) {
            const int schedules = rel->schedules.entries(rc);
            if (rc != 0) return rc;
            if (schedules == 0) return qmd::failure(qmd::kNothingStartsStep, kBVModule, kTestToProduction, {name});
        }
    }
    // Rule 2.
    if ((rc = validateGeneral()) != 0) return rc;
    // Rule 3: a transient table is emptied after each run, so its step
    // cannot run on its own, nor take part in cascades.
    if (target && !target->isPersistent()) {
        bool used = false;
        if ((rc = anyRow(true, used)) != 0) return rc;
        if (used) return qmd::failure(qmd::kTransientInCascade, kBVModule, kTestToProduction, {name});
    }
    // Rules 4 and 5: a step started on success only or on failure only
    // must not fill a transient table. A failed list ends the check with
    // its failure, so that no failed query lets the step through.
    using ListFirst = ZQRC (BusinessView::*)(BusinessView*);
    for (ListFirst listFirst : {&BusinessView::listFirstByPostCascadeGUI, &BusinessView::listFirstByPostCascadeFailGUI}) {
        BusinessView started;
        for (rc = (started.*listFirst)(this); rc == 0; rc = started.listNext()) {
            ZQRC looked;
            DataResource* startedTarget = started.getTargetResource(looked);
            if (looked != 0) return looked;
            if (startedTarget && !startedTarget->isPersistent())
                return qmd::failure(qmd::kTransientInCascade, kBVModule, kTestToProduction, {name});
        }
        if (!DIRBase::isNotFound(rc)) return rc;
    }
    return ZQRC();
}

ZQRC BusinessView::validateParentProduction() {
    std::vector<DIRId> visited{getDIRId()};
    return validateParentProductionRec(visited);
}

// Depth first in collection order; a consumer's state is checked before
// its own consumers are walked. A step met again ends its branch with 0:
// its state was checked and its consumers are walked from its first
// visit, and a cycle of consumers could otherwise run without end.
ZQRC BusinessView::validateParentProductionRec(std::vector<DIRId>& visited) {
    ZQRC rc;
    for (BusinessView* consumer = rel->childFrom.getFirst(rc); consumer; consumer = rel->childFrom.getNext(rc)) {
        const DIRId id = consumer->getDIRId();
        if (std::find(visited.begin(), visited.end(), id) != visited.end()) continue;
        visited.push_back(id);
        if (consumer->getStatus() == Production)
            return qmd::failure(qmd::kConsumerInProduction, kBVModule, "BusinessView::validateParentProduction",
                                {name, consumer->getName()});
        if (ZQRC deeper = consumer->validateParentProductionRec(visited); deeper != 0) return deeper;
    }
    return rc;
}
