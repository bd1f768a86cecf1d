/*
 * Stands in the tree for a step whose existing data is used as it is. Every operation that would
 * run, cancel, purge or link it answers 0 and does nothing, so a parent can treat it like its
 * other children. The one real answer comes from the currency check.
 */
#include "ZQPersistentChildDependency.h"

#include <string>

#include "ZQBusinessEdition.h"
#include "kerneltrace.h"

ZQPersistentChildDependency::ZQPersistentChildDependency(const BusinessView* step) : ZQabsDependency(step) {}

ZQRC ZQPersistentChildDependency::Populate(const ZQMessageQ&) { return ZQRC(); }

ZQRC ZQPersistentChildDependency::Cancel(const ZQMessageQ&) { return ZQRC(); }

ZQRC ZQPersistentChildDependency::CleanUp(const ZQMessageQ&, const ZQabsDependency*) { return ZQRC(); }

ZQRC ZQPersistentChildDependency::HandleCompletion(const ZQSTRING&, ZQRC, const ZQMessageQ&) { return ZQRC(); }

ZQRC ZQPersistentChildDependency::HandlePurgeReply(const ZQSTRING&) { return ZQRC(); }

ZQRC ZQPersistentChildDependency::UpdateParentEdition(int) { return ZQRC(); }

// The arguments identify the run that asks, not this node: the step checked is the node's own.
ZQRC ZQPersistentChildDependency::isCurrent(const ZQSTRING& runStep, int runEdition) {
    KernelTrace trace("ZQPersistentChildDependency::isCurrent");
    traceCurrencyPath(runStep);
    // A node without a step has no data of its own to check.
    const ZQRC rc = step ? ZQBusinessEdition::isCurrent(step.get(), runStep, runEdition) : ZQRC();
    if (kernelTraceLevel() > 3) kernelTidLine("\tisCurrent RC = " + std::to_string(rc.GetCode()));
    return rc;
}
