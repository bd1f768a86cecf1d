// ZQAtomicDependencyToBePopulated: a tree node of a step whose atomic flag is
// set. It runs as the composite node does, children first; a completion
// that ends its run with a failure takes that failure, whatever it held,
// and its handling is traced with the completion's code.
#pragma once

#include "ZQabsDependencyToBePopulated.h"

class ZQAtomicDependencyToBePopulated : public ZQabsDependencyToBePopulated {
public:
    ZQAtomicDependencyToBePopulated(const BusinessView* step, NodeEdition edition, ZQSTRING parentId,
                                    int parentBVEdition, int processStepEdition, int replace, int rowLimit);

    ZQRC Populate(const ZQMessageQ& queue) override;
    ZQRC Cancel(const ZQMessageQ& queue) override;
    ZQRC HandleCompletion(const ZQSTRING& stepName, ZQRC completion, const ZQMessageQ& queue) override;
    bool isClean() const override;
    ZQRC UpdateChildEditionNumbers() override;
};
