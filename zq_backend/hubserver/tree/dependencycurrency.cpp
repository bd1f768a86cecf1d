// The currency check of a tree (ZQabsDependencyToBePopulated): before the
// tree job starts anything, the question whether the data that its steps
// read may be used is passed down the tree to the persistent children.
#include <memory>
#include <new>
#include <string>

#include "BusinessView.h"
#include "DataResource.h"
#include "ZQabsDependencyToBePopulated.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The BV type whose run needs no current persistent children unless another
// kind of step writes its target table.
constexpr std::uint32_t kCheckedType = 2;

// The answer: the step that decided it, empty for no.
struct Decision {
    bool needed = false;
    ZQSTRING decidedBy;
};

// Whether a step of another BV type writes the step's target table; walks
// the writers until the list ends or fails, or the first writer in
// development. The caller holds the metadata lock.
Decision anotherKindWrites(BusinessView& step, const ZQSTRING& stepName) {
    static constexpr const char* kMethod = "ZQabsDependencyToBePopulated::isCurrentCheckedNeeded";
    ZQRC rc;
    DataResource* target = step.getTargetResource(rc);
    if (rc != 0 || !target) return {};
    // The walk would meet the step alone and decide nothing, whatever its
    // status: no list is read.
    if (step.isKnownSoleFillerOf(target)) return {};
    std::unique_ptr<BusinessView> writers;
    try {
        writers = std::make_unique<BusinessView>();
    } catch (const std::bad_alloc&) {
        ZQRC failure;
        logRunTimeError(failure, kMethod, srvcode::kCurrencyListNotMade, stepName, 0, {stepName});
        return {};
    }
    for (rc = writers->listFirstByTargetDR(target); rc == 0; rc = writers->listNext()) {
        if (writers->getStatus() == BusinessView::Development) break;
        if (writers->getName() != stepName && writers->getBVType() != kCheckedType)
            return {.needed = true, .decidedBy = writers->getName()};
    }
    return {};
}

}  // namespace

bool ZQabsDependencyToBePopulated::isCurrentCheckedNeeded(const ZQSTRING& stepName) {
    KernelTrace trace("ZQabsDependencyToBePopulated::isCurrentCheckedNeeded");
    const Decision decision = DIRBase::syncQuiet([&]() -> Decision {
        BusinessView step;
        if (step.retrieve(stepName) != 0) return {};
        if (step.getBVType() != kCheckedType) return {.needed = true, .decidedBy = stepName};
        return anotherKindWrites(step, stepName);
    });
    if (kernelTraceLevel() > 3) {
        kernelTidLine("isCurrentCheckedNeeded for: " + stepName.toAscii() +
                      (decision.needed ? " = yes, decided by: " + decision.decidedBy.toAscii() : std::string(" = no")));
    }
    return decision.needed;
}

ZQRC ZQabsDependencyToBePopulated::isCurrent(const ZQSTRING& runStep, int runEdition) {
    KernelTrace trace("ZQabsDependencyToBePopulated::isCurrent");
    traceCurrencyPath(runStep);
    ZQRC rc;
    if (isCurrentCheckedNeeded(runStep)) {
        for (ZQabsDependency* child : children)
            if ((rc = child->isCurrent(runStep, runEdition)) != 0) break;
    }
    if (kernelTraceLevel() > 3) kernelTidLine("\tisCurrent RC = " + std::to_string(rc.GetCode()));
    return rc;
}
