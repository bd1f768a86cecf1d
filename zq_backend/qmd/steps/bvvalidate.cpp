// The check of a step's relations before it is stored or imported: its
// target table against its schedules, its warehouse target, and its
// source tables against its warehouse source.
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "bvmodule.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

// The population type of a step whose program belongs to a user-defined
// program group: its source tables may lie anywhere.
constexpr int kUserDefinedGroup = 11;

// Database name, host name and sub-type, in this order; names exactly,
// letter case included.
bool sameSource(const InformationResource& a, const InformationResource& b) {
    return a.getDbName() == b.getDbName() && a.getHostName() == b.getHostName() &&
           a.getSubdbType() == b.getSubdbType();
}

}  // namespace

ZQRC BusinessView::validateRelationships() {
    constexpr const char* kMethod = "BusinessView::validateRelationships";
    QmdTrace trace("BusinessView::validateRelationships()");
    ZQRC rc;
    InformationResource* targetIR = getTargetIR(rc);
    if (rc == qmd::kNoTargetSource) {
        targetIR = nullptr;
    } else if (rc != 0) {
        return rc.AddComment(kMethod);
    }
    InformationResource* sourceIR = getSourceIR(rc);
    if (rc == qmd::kNoSourceSource) {
        sourceIR = nullptr;
    } else if (rc != 0) {
        return rc.AddComment(kMethod);
    }
    DataResource* target = getTargetResource(rc);
    if (rc != 0) return rc;

    // A transient table is emptied after each run: a schedule could not
    // start the step on its own.
    if (target && !target->isPersistent()) {
        const int schedules = rel->schedules.entries(rc);
        if (rc != 0) return rc.AddComment(kMethod);
        if (schedules > 0) return qmd::failure(qmd::kTransientInCascade, kBVModule, kMethod, {name});
    }
    if (targetIR && targetIR->getisWarehouse() == 0)
        return qmd::failure(qmd::kTargetNotWarehouse, kBVModule, kMethod, {name});

    if (sourceIR && row.populationType != kUserDefinedGroup) {
        DataResource table;
        for (rc = table.listFirstByBVSourceTables(this); rc == 0; rc = table.listNext()) {
            InformationResource* owner = table.getInformationResource(rc);
            // A source whose warehouse source cannot be read cannot be
            // vouched for: its failure ends the check.
            if (rc != 0) return rc;
            if (!owner || !sameSource(*owner, *sourceIR))
                return qmd::failure(qmd::kSourceOnOtherDatabase, kBVModule, kMethod, {name});
        }
        if (!DIRBase::isNotFound(rc)) return rc;
    }
    return ZQRC();
}
