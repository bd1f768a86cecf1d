/*
 * Loads a node's own copy of its step, answers name lookups from it, and on destruction takes the
 * node out of each parent's child list.
 */
#include "ZQabsDependency.h"

#include <algorithm>

#include "ZQabsDependencyToBePopulated.h"
#include "kerneltrace.h"

ZQabsDependency::ZQabsDependency(const BusinessView* given) {
    if (!given) return;
    const ZQSTRING name = given->getName();
    step = std::make_unique<BusinessView>();
    stepLoad = step->sync_retrieve(name);
    // A failed load leaves a new step; the name keeps the node findable.
    if (stepLoad != 0) (void)step->setName(name);
}

ZQabsDependency::~ZQabsDependency() {
    // forgetChild erases only from the parent's children, so parents does not change under this
    // loop; without it a surviving parent would keep a dangling pointer.
    for (ZQabsDependencyToBePopulated* parent : parents) parent->forgetChild(this);
}

ZQabsDependency* ZQabsDependency::FindDependency(const ZQSTRING& name) {
    return stepName() == name ? this : nullptr;
}

ZQSTRING ZQabsDependency::stepName() const { return step ? step->getName() : ZQSTRING(); }

void ZQabsDependency::traceCurrencyPath(const ZQSTRING& name) const {
    if (kernelTraceLevel() < 4) return;
    kernelTidLine((name.empty() ? std::string("..") : name.toAscii()) + "->" + stepName().toAscii());
}
