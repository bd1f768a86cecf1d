// What the step's programs ask of the step: the agent site it runs on.
#include "AgentSite.h"
#include "BusinessView.h"
#include "qmdfailure.h"

AgentSite* BusinessView::getAgentSite(ZQRC& rc) {
    if (stored == 0) {
        rc = qmd::failure(qmd::kNotStored, "QMDPBUSV", "BusinessView::getAgentSite",
                          {"BusinessView", name});
        return nullptr;
    }
    return agentSiteRel.getFirst(rc);
}
