// ZQPersistentChildDependency: a child step that is persistent. The run never
// populates it: it is completed and clean from the start, and its only
// question is whether its data is current for the tree job's run.
#pragma once

#include "ZQabsDependency.h"

class ZQPersistentChildDependency : public ZQabsDependency {
public:
    explicit ZQPersistentChildDependency(const BusinessView* step);

    ZQRC Populate(const ZQMessageQ& queue) override;
    ZQRC Cancel(const ZQMessageQ& queue) override;
    ZQRC CleanUp(const ZQMessageQ& queue, const ZQabsDependency* parent) override;
    ZQRC HandleCompletion(const ZQSTRING& stepName, ZQRC completion, const ZQMessageQ& queue) override;
    ZQRC HandlePurgeReply(const ZQSTRING& stepName) override;
    // ZQBusinessEdition::isCurrent of this step for the run (its step name
    // and edition number): 0 when the data may be used as it is.
    ZQRC isCurrent(const ZQSTRING& stepName, int editionNumber) override;
    bool isPopulating() const override { return false; }
    bool isCompleted() const override { return true; }
    bool isClean() const override { return true; }
    ZQRC UpdateParentEdition(int parentEdition) override;
};
