/*
 * Gives the atomic node its public operations by handing each one to a shared routine of the base
 * class, inside a trace scope of its own name. The node differs from the composite one in the flag
 * it passes when a completion arrives and in the extra trace lines written there.
 */
#include "ZQAtomicDependencyToBePopulated.h"

#include <string>

#include "kerneltrace.h"

ZQAtomicDependencyToBePopulated::ZQAtomicDependencyToBePopulated(const BusinessView* step, NodeEdition edition,
                                                                 ZQSTRING parentId, int parentBVEdition,
                                                                 int processStepEdition, int replace, int rowLimit)
    : ZQabsDependencyToBePopulated(step, std::move(edition), replace, std::move(parentId), parentBVEdition,
                                   processStepEdition, rowLimit) {}

ZQRC ZQAtomicDependencyToBePopulated::Populate(const ZQMessageQ& queue) {
    KernelTrace trace("ZQAtomicDependencyToBePopulated::Populate");
    return populateChildrenFirst(queue);
}

ZQRC ZQAtomicDependencyToBePopulated::Cancel(const ZQMessageQ& queue) {
    KernelTrace trace("ZQAtomicDependencyToBePopulated::Cancel");
    return cancelWithChildren(queue);
}

ZQRC ZQAtomicDependencyToBePopulated::HandleCompletion(const ZQSTRING& stepName, ZQRC completion,
                                                       const ZQMessageQ& queue) {
    KernelTrace trace("ZQAtomicDependencyToBePopulated::HandleCompletion");
    if (kernelTraceLevel() > 3) {
        // The traced name is this node's own step. The stepName argument names the step whose
        // reply arrived, which may be another node's.
        kernelTidLine("ZQAtomicDependencyToBePopulated::HandleCompletion for: " + this->stepName().toAscii());
        kernelTidLine("\t Completion RC = " + std::to_string(completion.GetCode()));
    }
    // False lets a failure that ends the run replace the one already held: holding 5 and
    // completing with 7, the node ends with 7.
    return handleCompletion(stepName, completion, queue, false);
}

bool ZQAtomicDependencyToBePopulated::isClean() const {
    KernelTrace trace("ZQAtomicDependencyToBePopulated::isClean");
    return isCleanWithChildren();
}

ZQRC ZQAtomicDependencyToBePopulated::UpdateChildEditionNumbers() {
    KernelTrace trace("ZQAtomicDependencyToBePopulated::UpdateChildEditionNumbers");
    return linkChildEditions();
}
