// The agent sites and security groups of a source or target: the
// collections, and the links made and removed. Linked objects stay the
// caller's (relationOwnedFlag 0).
#include "AgentSite.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "irmodule.h"

namespace {

// The collection of a stored definition, else null with 3104.
template <class T>
RelationCollection<T>* ifStored(int stored, RelationCollection<T>* collection, const char* method,
                                const ZQSTRING& name, ZQRC& rc) {
    rc = stored ? ZQRC() : ir::notStored(method, name);
    return stored ? collection : nullptr;
}

}  // namespace

RelationCollection<AgentSite>* InformationResource::getAgentSiteList(ZQRC& rc) {
    return ifStored(stored, agentSiteList.get(), "InformationResource::getAgentSiteList", name, rc);
}

RelationCollection<SecurityGroup>* InformationResource::getSecurityGroupSourceList(ZQRC& rc) {
    return ifStored(stored, securityGroupSourceList.get(), "InformationResource::getSecurityGroupSourceList",
                    name, rc);
}

RelationCollection<SecurityGroup>* InformationResource::getSecurityGroupTargetList(ZQRC& rc) {
    return ifStored(stored, securityGroupTargetList.get(), "InformationResource::getSecurityGroupTargetList",
                    name, rc);
}

RelationCollection<BlackOutPeriod>* InformationResource::getBlackOutPeriodList(ZQRC& rc) {
    return ifStored(stored, blackOutPeriodList, "InformationResource::getBlackOutPeriodList", name, rc);
}

ZQRC InformationResource::changeGroup(RelationCollection<SecurityGroup>& groups, SecurityGroup* group,
                                      bool add, const char* operation) {
    const ZQSTRING method = ZQSTRING("InformationResource::") + operation;
    if (stored == 0) return ir::notStored(method.toAscii().c_str(), name);
    if (!group) return ir::noObject(operation);
    if (group->isValid() == 0) return ir::notStored(method.toAscii().c_str(), name);
    return add ? groups.addDB(group, 0) : groups.destroyDB(group);
}

ZQRC InformationResource::addSourceSecurityGroup(SecurityGroup* secGrp) {
    return changeGroup(*securityGroupSourceList, secGrp, true, "addSourceSecurityGroup");
}

ZQRC InformationResource::removeSourceSecurityGroup(SecurityGroup* secGrp) {
    return changeGroup(*securityGroupSourceList, secGrp, false, "removeSourceSecurityGroup");
}

ZQRC InformationResource::addTargetSecurityGroup(SecurityGroup* secGrp) {
    return changeGroup(*securityGroupTargetList, secGrp, true, "addTargetSecurityGroup");
}

ZQRC InformationResource::removeTargetSecurityGroup(SecurityGroup* secGrp) {
    return changeGroup(*securityGroupTargetList, secGrp, false, "removeTargetSecurityGroup");
}

ZQRC InformationResource::addAgentSite(AgentSite* agentSite) {
    if (stored == 0) return ir::notStored("InformationResrc::addAgentSite", name);
    if (!agentSite) return ir::noObject("addAgentSite");
    // The collection refuses a site that was never stored (3103).
    return agentSiteList->addDB(agentSite, 0);
}

ZQRC InformationResource::removeAgentSite(AgentSite* agentSite) {
    if (stored == 0) return ir::notStored("InformationResource::removeaAgentSite", name);
    if (!agentSite) return ir::noObject("removeAgentSite");
    if (ZQRC rc = checkAgentSourceUsed(agentSite); rc != 0)
        return rc.AddComment("InformationResource::removeAgentSite");
    return agentSiteList->destroyDB(agentSite);
}
