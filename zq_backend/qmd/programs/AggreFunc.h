// AggreFunc: the program instance that populates a step (object kind 13),
// a program row of prefix.PROGFUNC2 (UDPBaseFunc) tied to its definition
// ("UDP_TO_AggreFuncs", the instance as source) and to its step
// ("BV_TO_AggregFunc", the step as source), registered for retrieval by
// kind. This first slice loads it and deletes it with its parameters and
// relation rows; the programs' family completes the class.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "RelationCollection.h"
#include "UDPBaseFunc.h"

class BusinessView;
class ProgFunc;

class AggreFunc : public UDPBaseFunc {
public:
    AggreFunc();
    ~AggreFunc() override;
    AggreFunc(const AggreFunc&) = delete;
    AggreFunc& operator=(const AggreFunc&) = delete;

    // Deletes the instance of the id (programinstance.h), with the comment
    // "AggreFunc::destroyId" on a failed load or removal.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    ZQRC removeLongDescription() const { return longDescription.removeDB(); }

private:
    RelationCollection<ProgFunc> definitionRel{this, "UDP_TO_AggreFuncs", 0, ProgFuncType, 1};
    RelationCollection<BusinessView> stepRel{this, "BV_TO_AggregFunc", 1, BusinessViewType, 1};
};
