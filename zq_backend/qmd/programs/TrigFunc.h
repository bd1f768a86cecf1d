// TrigFunc: the program triggered after a step (object kind 14), a program
// row of prefix.PROGFUNC2 (UDPBaseFunc) tied to its definition
// ("UDP_TO_TrigFuncs", the instance as source), to its step
// ("BV_TO_TrigFunc") and to the steps it starts on its success and failure
// ("BV_TO_TriggeredFrom", "BV_TO_TrigFromFail"; the steps as sources),
// registered for retrieval by kind. This first slice loads it and deletes
// it with its parameters and relation rows; the programs' family completes
// the class.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "RelationCollection.h"
#include "UDPBaseFunc.h"

class BusinessView;
class ProgFunc;

class TrigFunc : public UDPBaseFunc {
public:
    TrigFunc();
    ~TrigFunc() override;
    TrigFunc(const TrigFunc&) = delete;
    TrigFunc& operator=(const TrigFunc&) = delete;

    // Deletes the instance of the id (programinstance.h), with the comment
    // "TrigFunc::destroyId" on a failed load or removal.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    ZQRC removeLongDescription() const { return longDescription.removeDB(); }

private:
    RelationCollection<ProgFunc> definitionRel{this, "UDP_TO_TrigFuncs", 0, ProgFuncType, 1};
    RelationCollection<BusinessView> stepRel{this, "BV_TO_TrigFunc", 1, BusinessViewType, 1};
    RelationCollection<BusinessView> onSuccessRel{this, "BV_TO_TriggeredFrom", 1, BusinessViewType, 0};
    RelationCollection<BusinessView> onFailureRel{this, "BV_TO_TrigFromFail", 1, BusinessViewType, 0};
};
