// ZQCompositeDependencyToBePopulated: a tree node of a step whose atomic flag
// is clear. Children first: its Populate starts every child that is neither
// completed nor populating, and sends its own request once none is pending;
// its Cancel cancels itself and then its children. A completion that ends
// its run with a failure keeps the first failure it holds.
#pragma once

#include "ZQabsDependencyToBePopulated.h"

class ZQCompositeDependencyToBePopulated : public ZQabsDependencyToBePopulated {
public:
    ZQCompositeDependencyToBePopulated(const BusinessView* step, NodeEdition edition, ZQSTRING parentId,
                                       int parentBVEdition, int processStepEdition, int replace, int rowLimit);

    ZQRC Populate(const ZQMessageQ& queue) override;
    ZQRC Cancel(const ZQMessageQ& queue) override;
    ZQRC HandleCompletion(const ZQSTRING& stepName, ZQRC completion, const ZQMessageQ& queue) override;
    bool isClean() const override;
    ZQRC UpdateChildEditionNumbers() override;
};
