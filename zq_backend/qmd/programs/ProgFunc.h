// ProgFunc: a program definition, one row of the program table
// prefix.PROGFUNC2 whose uniqueKey is "ProgFunc" (object kind 17),
// registered for retrieval by kind. This first slice holds the row
// (UDPBaseFunc), its create, its parameters (relation
// "ProgParm_TO_ProgFunc", the definition as source) and the agent sites on
// which the program may run (relation UDP_TO_AgentSite, the definition as
// source); the programs' own family completes the class.
//
// Not thread-safe; there are no sync_ wrappers.
#pragma once

#include <memory>

#include "RelationCollection.h"
#include "UDPBaseFunc.h"
#include "ZQRC.h"

class AgentSite;

class ProgFunc : public UDPBaseFunc {
public:
    ProgFunc();
    ~ProgFunc() override;
    ProgFunc(const ProgFunc&) = delete;
    ProgFunc& operator=(const ProgFunc&) = delete;

    // Stores the definition as a new row (isNew 0 keeps the object's id);
    // 3812 for no name, 3105 for a name another definition has.
    ZQRC create(int isNew);
    // Writes a UDP_TO_AgentSite row to the site at once: 3104 while the
    // definition is not stored, 3106 for no site or one not stored, 3102
    // for a site linked already.
    ZQRC insertAgentSite(AgentSite* iAgentS);

private:
    std::unique_ptr<RelationCollection<AgentSite>> agentSiteList;
};
