// The agent site on which a step runs (one "BV_TO_AgentSite" row, the site
// as its source) and the sites that suit the step: those that both its
// source and its target warehouse source know.
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "bvmodule.h"
#include "RelationElement.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kAvailable = "BusinessView::getAvailableAgentSites";

// The agent sites of a warehouse source ("IR_TO_AgentSite", the site as source).
RelationCollectionBase* sitesOf(InformationResource& ir) { return ir.getCollection("IR_TO_AgentSite", 1); }

// The ids of the source's agent sites, in collection order.
std::vector<DIRId> siteIds(InformationResource& ir, ZQRC& rc) {
    std::vector<DIRId> ids;
    if (RelationCollectionBase* sites = sitesOf(ir))
        for (RelationElement* e = sites->getFirstElement(rc); e && rc == 0; e = sites->getNextElement(rc))
            ids.push_back(e->getId());
    return ids;
}

}  // namespace

AgentSite* BusinessView::getAgentSite(ZQRC& rc) {
    rc = ZQRC();
    if (!valid) {
        rc = qmd::failure(qmd::kNotStored, kBVModule, "BusinessView::getAgentSite", {kBVClass, name});
        return nullptr;
    }
    return rel->agentSite.getFirst(rc);
}

ZQRC BusinessView::setAgentSite(AgentSite* newagst) { return linkSingle(rel->agentSite, newagst, "setAgentSite"); }

ZQLIST<AgentSite*>* BusinessView::getAvailableAgentSites(ZQRC& rc) {
    availableAgentSites.clear();  // links only: the sites belong to the sources' collections
    rc = ZQRC();
    if (!valid) {
        rc = qmd::failure(qmd::kNotStored, kBVModule, kAvailable, {kBVClass, name});
        return &availableAgentSites;
    }
    InformationResource* target = getTargetIR(rc);
    InformationResource* source = rc == 0 ? getSourceIR(rc) : nullptr;
    if (rc != 0) {
        rc.AddComment(kAvailable);
        return &availableAgentSites;
    }
    if (!target || !source) {
        rc = qmd::failure(qmd::kNotStored, kBVModule, kAvailable);
        return &availableAgentSites;
    }
    // The target's ids first: source and target may be one source with one collection.
    const std::vector<DIRId> targetIds = siteIds(*target, rc);
    RelationCollectionBase* sourceSites = sitesOf(*source);
    // In the order of the source's sites; a site the target knows twice comes twice.
    for (DIRBase* site = rc == 0 && sourceSites ? sourceSites->getFirstBase(rc) : nullptr; site && rc == 0;
         site = sourceSites->getNextBase(rc))
        for (const DIRId& known : targetIds)
            if (known == site->getDIRId()) availableAgentSites.append(static_cast<AgentSite*>(site));
    if (rc != 0) rc.AddComment(kAvailable);
    return &availableAgentSites;
}
