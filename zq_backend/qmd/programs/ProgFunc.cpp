#include "ProgFunc.h"

#include "AgentSite.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<ProgFunc>(DIRBase::ProgFuncType);

constexpr const char* kModule = "QMDPPROG";
constexpr const char* kClass = "ProgFunc";

}  // namespace

ProgFunc::ProgFunc()
    : UDPBaseFunc(ProgFuncType, "PRGDesc"),
      agentSiteList(std::make_unique<RelationCollection<AgentSite>>(this, "UDP_TO_AgentSite", 0,
                                                                    AgentSiteType, 0)) {
    (void)registered;
    ++instCounter[type];
}

ProgFunc::~ProgFunc() {
    agentSiteList.reset();
    --instCounter[type];
}

ZQRC ProgFunc::create(int isNew) {
    uniqueKey = "ProgFunc";
    return UDPBaseFunc::create(isNew);
}

ZQRC ProgFunc::insertAgentSite(AgentSite* iAgentS) {
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kModule, "ProgFunc::insertAgentSite", {kClass, name});
    if (!iAgentS || !iAgentS->isValid())
        return qmd::failure(qmd::kNullObject, kModule, "ProgFunc::insertAgentSite",
                            {kClass, "insertAgentSite"});
    return agentSiteList->addDB(iAgentS, 0);
}
