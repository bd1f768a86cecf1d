// TrigFunc: the program run after a step (object kind 14), a program
// instance (UDPInstance) whose uniqueKey is the owning step's id followed
// by "TrigFunc", registered for retrieval by kind, with the steps to start
// when it succeeds ("BV_TO_TriggeredFrom") and when it fails
// ("BV_TO_TrigFromFail"), each step the source of its row. Its other
// relations: its step ("BV_TO_TrigFunc", the step as source), its
// definition ("UDP_TO_TrigFuncs") and its parameters ("ProgParm_TO_TrigFunc").
//
// Not thread-safe; no sync_ wrappers of its own.
#pragma once

#include "RelationCollection.h"
#include "UDPInstance.h"
#include "ZQRC.h"

class BusinessView;

class TrigFunc : public UDPInstance {
public:
    TrigFunc();
    ~TrigFunc() override;
    TrigFunc(const TrigFunc&) = delete;
    TrigFunc& operator=(const TrigFunc&) = delete;

    // With destroyRel: loads it (its failure, with the comment, deletes
    // nothing), then its parameters and relation rows go; the row last
    // (none is success). All or nothing.
    static ZQRC destroyId(DIRId& ID, bool destroyRel);
    // The triggered program joined with its definition; 3142 when there is none.
    ZQRC retrieveId(DIRId& TrigFuncID);
    ZQRC listFirstByProgFunc(DIRId& refProgId);
    // Every triggered program, each joined with its definition as
    // retrieveId loads it (one without a definition is not listed).
    ZQRC listFirst();
    // 3116 no list open; 3142 at the end, which closes it.
    ZQRC listNext();

    // The step lists: 3104 while not stored, for no step or without an
    // owning step. Removing refuses with 3705 while the owning step is in
    // production; adding does not look at the state.
    ZQRC addTriggeredBV(BusinessView* bv);
    ZQRC removeTriggeredBV(BusinessView* bv);
    ZQRC addTriggeredBVFail(BusinessView* bv);
    ZQRC removeTriggeredBVFail(BusinessView* bv);

    RelationCollection<BusinessView>* getTriggeredBVList() { return &successList; }
    RelationCollection<BusinessView>* getTriggeredBVFailList() { return &failureList; }

private:
    // Adds bv to or removes it from a step list, after the checks.
    ZQRC changeStepList(RelationCollection<BusinessView>& stepList, BusinessView* bv, bool add,
                        const char* method);

    // Made in this order after the parameters (UDPInstance).
    RelationCollection<BusinessView> stepRelation{this, "BV_TO_TrigFunc", 1, BusinessViewType, 1};
    RelationCollection<ProgFunc> definitionRelation{this, "UDP_TO_TrigFuncs", 0, ProgFuncType, 1};
    RelationCollection<BusinessView> successList{this, "BV_TO_TriggeredFrom", 1,
                                                 BusinessViewType, 0};
    RelationCollection<BusinessView> failureList{this, "BV_TO_TrigFromFail", 1,
                                                 BusinessViewType, 0};
};
