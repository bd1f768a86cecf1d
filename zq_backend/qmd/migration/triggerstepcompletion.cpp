// The steps that the release-6 conversion made of trigger programs take
// what their parent step has and they lack: its source and target
// resources, source tables, target table and program-managed tables.
#include <algorithm>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "migrationsteps.h"
#include "qmdfailure.h"
#include "releaseseventwoparts.h"

namespace {

// A step whose program manages its target.
constexpr long kProgramManaged = 11;

// The ids of the tables that a listing gives.
template <class First>
std::vector<DIRId> listedTables(First first) {
    DataResource table;
    std::vector<DIRId> ids;
    (void)qmd::eachListed(table, first(table), [&ids](DataResource& listed) {
        ids.push_back(listed.getDIRId());
        return ZQRC();
    });
    return ids;
}

bool holds(const std::vector<DIRId>& ids, const DataResource& table) {
    return std::find(ids.begin(), ids.end(), table.getDIRId()) != ids.end();
}

using Getter = InformationResource* (BusinessView::*)(ZQRC&);
using Setter = ZQRC (BusinessView::*)(InformationResource*);

// The parent's source or target resource, where the step has none (none:
// the code `none` of the getter).
ZQRC takeResource(BusinessView& step, BusinessView& parent, Getter get, Setter set, int none) {
    ZQRC rc;
    (void)(step.*get)(rc);
    if (rc != none) return rc;
    InformationResource* parents = (parent.*get)(rc);
    if (rc == none) return ZQRC();
    return rc == 0 ? (step.*set)(parents) : rc;
}

ZQRC takeSourceTables(BusinessView& step, BusinessView& parent) {
    const std::vector<DIRId> own =
        listedTables([&step](DataResource& t) { return t.listFirstByBVSourceTables(&step); });
    DataResource table;
    return qmd::eachListed(table, table.listFirstByBVSourceTables(&parent), [&](DataResource& listed) {
        return holds(own, listed) ? ZQRC() : step.insertSourceResource(&listed);
    });
}

std::vector<DIRId> managedTables(BusinessView& step) {
    DIRId id = step.getDIRId();
    return listedTables([&id](DataResource& t) { return t.listFirstUDPManaged(id); });
}

// The parent's target table: a program-managed table of a step whose
// program manages its target, else the step's target where it has none.
ZQRC takeTargetTable(BusinessView& step, BusinessView& parent) {
    ZQRC rc;
    DataResource* target = parent.getTargetResource(rc);
    if (rc != 0 || target == nullptr) return rc;
    if (step.getStepType() == kProgramManaged)
        return holds(managedTables(step), *target) ? ZQRC() : step.insertUDPManagedDR(target);
    const DataResource* own = step.getTargetResource(rc);
    if (rc != 0 || own != nullptr) return rc;
    return step.setTargetResource(target);
}

ZQRC takeManagedTables(BusinessView& step, BusinessView& parent) {
    const std::vector<DIRId> own = managedTables(step);
    DIRId parentId = parent.getDIRId();
    DataResource table;
    return qmd::eachListed(table, table.listFirstUDPManaged(parentId), [&](DataResource& listed) {
        return holds(own, listed) ? ZQRC() : step.insertUDPManagedDR(&listed);
    });
}

ZQRC completeStep(BusinessView& step) {
    BusinessView parent;
    ZQRC rc = parent.listFirstByPostCascadeFrom(&step);
    if (rc == 0)
        rc = takeResource(step, parent, &BusinessView::getSourceIR, &BusinessView::setSourceIR, qmd::kNoSourceSource);
    if (rc == 0) rc = takeSourceTables(step, parent);
    if (rc == 0)
        rc = takeResource(step, parent, &BusinessView::getTargetIR, &BusinessView::setTargetIR, qmd::kNoTargetSource);
    if (rc == 0) rc = takeTargetTable(step, parent);
    if (rc == 0) rc = takeManagedTables(step, parent);
    return rc;
}

}  // namespace

namespace qmd {

// The listing rule on the list of its own that the trigger steps have.
ZQRC completeTriggerSteps() {
    BusinessView step;
    for (ZQRC listed = step.listFirstTrigFuncMigrated(); listed == 0; listed = step.listNextTrigFuncMigrated())
        if (ZQRC rc = completeStep(step); rc != 0) return rc;
    return ZQRC();
}

}  // namespace qmd
