// ProgFunc: a program definition, one row of the program table
// prefix.PROGFUNC2 whose uniqueKey is "ProgFunc" (object kind 17),
// registered for retrieval by kind. This first slice holds the row, its
// create and its load by id, and the agent sites on which the program may
// run (relation UDP_TO_AgentSite, the definition as source); the programs'
// own family completes the class.
//
// Not thread-safe; there are no sync_ wrappers.
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class AgentSite;

class ProgFunc : public DIRBase {
public:
    ProgFunc();
    ~ProgFunc() override;
    ProgFunc(const ProgFunc&) = delete;
    ProgFunc& operator=(const ProgFunc&) = delete;

    // Stores the definition as a new row (isNew 0 keeps the object's id);
    // 3105 for a name another definition has.
    ZQRC create(int isNew);
    // The definition of the id; 3142 when there is none.
    ZQRC retrieveId(DIRId& ID);
    // Writes a UDP_TO_AgentSite row to the site at once: 3104 while the
    // definition is not stored, 3106 for no site or one not stored, 3102
    // for a site linked already.
    ZQRC insertAgentSite(AgentSite* iAgentS);

    int isValid() const { return valid; }
    ZQSTRING getProgramName() const { return programName; }
    ZQSTRING getUniqueKey() const { return uniqueKey; }
    std::int32_t getJQZDefined() const { return JQZDefined; }

private:
    ZQSTRING programName;
    ZQSTRING funcName;
    ZQSTRING uniqueKey;
    ZQSTRING contact;
    ZQSTRING userid;
    ZQSTRING VBForm;
    std::int32_t JQZDefined = 0;
    ZQSTRING beanClassName;
    int valid = 0;
    std::unique_ptr<RelationCollection<AgentSite>> agentSiteList;
};
