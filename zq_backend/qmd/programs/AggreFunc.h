// AggreFunc: the program that populates a step (object kind 13), a program
// instance (UDPInstance) whose uniqueKey is the step's id followed by
// "AggreFunc", registered for retrieval by kind. Its relations: its
// parameters ("ProgParm_TOAggreFunc"), its step ("BV_TO_AggregFunc", the
// step as source) and its definition ("UDP_TO_AggreFuncs").
//
// Not thread-safe; no sync_ wrappers of its own.
#pragma once

#include "RelationCollection.h"
#include "UDPInstance.h"
#include "ZQRC.h"

class BusinessView;

class AggreFunc : public UDPInstance {
public:
    AggreFunc();
    ~AggreFunc() override;
    AggreFunc(const AggreFunc&) = delete;
    AggreFunc& operator=(const AggreFunc&) = delete;

    // With destroyRel: loads it (3142 with the comment when it cannot be
    // read with its definition), then its parameters and relation rows go;
    // the row last (none is success). All or nothing. Its long texts stay.
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // The step program joined with its definition; 3142 when there is none.
    ZQRC retrieveId(DIRId& ID);
    // The step programs made from the definition, in no order.
    ZQRC listFirstByProgFunc(DIRId& refProgId);
    // The step programs of user-defined definitions whose number of
    // parameters differs from their definition's.
    ZQRC listFirstNotMatchProgFunc();
    // 3116 no list open; 3142 at the end, which closes it.
    ZQRC listNext();

private:
    RelationCollection<BusinessView> stepRelation{this, "BV_TO_AggregFunc", 1, BusinessViewType, 1};
    RelationCollection<ProgFunc> definitionRelation{this, "UDP_TO_AggreFuncs", 0, ProgFuncType, 1};
};
