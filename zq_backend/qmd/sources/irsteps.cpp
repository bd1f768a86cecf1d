// After a change of host: the steps in test or production that read from
// the definition or write to its tables compute their atomic flags again.
#include <vector>

#include "BusinessView.h"
#include "InformationResource.h"

namespace {

// The steps in test or production of a list, collected before any of them
// changes; the list's end is success.
template <class Open>
ZQRC liveSteps(Open open, std::vector<DIRId>& steps) {
    BusinessView step;
    ZQRC rc;
    for (rc = open(step); rc == 0; rc = step.listNext())
        if (step.getStatus() == BusinessView::Test || step.getStatus() == BusinessView::Production)
            steps.push_back(step.getDIRId());
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC InformationResource::adjustSteps() {
    std::vector<DIRId> steps;
    DIRId self = id;
    const ZQRC readers = liveSteps([&](BusinessView& s) { return s.listFirstSourceIR(self); }, steps);
    const ZQRC writers = liveSteps([&](BusinessView& s) { return s.listFirstTargetIR(this); }, steps);
    for (DIRId& stepId : steps) {
        BusinessView step;
        // A step whose flag cannot be adjusted does not stop the others.
        if (step.retrieveId(stepId) == 0) (void)step.adjustAtomicFlag();
    }
    // Either walk's failure: one that succeeds does not hide the other's.
    return writers != 0 ? writers : readers;
}
