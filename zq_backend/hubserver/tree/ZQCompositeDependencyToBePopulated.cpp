/*
 * Gives the composite node its public operations by handing each one to a shared routine of the
 * base class, inside a trace scope of its own name. The order of children and parent is kept in
 * those routines, so a change there also reaches the atomic node.
 */
#include "ZQCompositeDependencyToBePopulated.h"

#include "kerneltrace.h"

ZQCompositeDependencyToBePopulated::ZQCompositeDependencyToBePopulated(const BusinessView* step, NodeEdition edition,
                                                                       ZQSTRING parentId, int parentBVEdition,
                                                                       int processStepEdition, int replace,
                                                                       int rowLimit)
    : ZQabsDependencyToBePopulated(step, std::move(edition), replace, std::move(parentId), parentBVEdition,
                                   processStepEdition, rowLimit) {}

ZQRC ZQCompositeDependencyToBePopulated::Populate(const ZQMessageQ& queue) {
    KernelTrace trace("ZQCompositeDependencyToBePopulated::Populate");
    return populateChildrenFirst(queue);
}

ZQRC ZQCompositeDependencyToBePopulated::Cancel(const ZQMessageQ& queue) {
    KernelTrace trace("ZQCompositeDependencyToBePopulated::Cancel");
    return cancelWithChildren(queue);
}

ZQRC ZQCompositeDependencyToBePopulated::HandleCompletion(const ZQSTRING& stepName, ZQRC completion,
                                                          const ZQMessageQ& queue) {
    KernelTrace trace("ZQCompositeDependencyToBePopulated::HandleCompletion");
    // True keeps the first failure: a node that holds 5 and completes with 7 stays at 5, where the
    // atomic node would take 7.
    return handleCompletion(stepName, completion, queue, true);
}

bool ZQCompositeDependencyToBePopulated::isClean() const {
    KernelTrace trace("ZQCompositeDependencyToBePopulated::isClean");
    return isCleanWithChildren();
}

ZQRC ZQCompositeDependencyToBePopulated::UpdateChildEditionNumbers() {
    KernelTrace trace("ZQCompositeDependencyToBePopulated::UpdateChildEditionNumbers");
    return linkChildEditions();
}
