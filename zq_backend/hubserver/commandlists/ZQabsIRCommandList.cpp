/*
 * Binds a list to a source or target: Build picks the first of the resource's agent sites, then
 * has the resource commands built from the resource. It must run after the constructor has
 * appended the commands and before Execute.
 */
#include "ZQabsIRCommandList.h"

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQabsIRCommand.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {
constexpr const char* kBuild = "ZQabsIRCommandList::Build";
}

ZQabsIRCommandList::ZQabsIRCommandList() { KernelTrace trace("ZQabsIRCommandList::Constructor"); }

ZQabsIRCommandList::~ZQabsIRCommandList() { KernelTrace trace("ZQabsIRCommandList::Destructor"); }

ZQRC ZQabsIRCommandList::Build(InformationResource* resource) {
    KernelTrace trace(kBuild);
    ZQRC rc;
    const ZQSTRING name = resource ? resource->getName() : ZQSTRING();
    const FailureTokens tokens{name};
    RelationCollection<AgentSite>* sites = resource ? resource->sync_getAgentSiteList(rc) : nullptr;
    // A null resource also ends here, reported with an empty name.
    if (!sites || rc != 0) {
        logQMDError(rc, ZQSTRING(kBuild), srvcode::kResourceSitesNotRead, ZQSTRING(), 0, tokens);
        return rc;
    }
    agentSite = DIRBase::sync({kBuild, DIRBase::SyncName::AcquireOnly}, rc, [&] { return sites->getFirst(rc); });
    if (!agentSite || rc != 0) {
        logQMDError(rc, ZQSTRING(kBuild), srvcode::kResourceHasNoSite, ZQSTRING(), 0, tokens);
        return rc;
    }
    for (const auto& command : commands) {
        auto* irCommand = dynamic_cast<ZQabsIRCommand*>(command.get());
        // Skipped without a report, so a command of another type appended by mistake reaches
        // Execute unbuilt.
        if (!irCommand) continue;
        rc = irCommand->Build(resource);
        if (rc != 0) {
            // Commands before the failing one stay built and those after it do not, so the list
            // must not be run.
            logKernelContext(rc, ZQSTRING(kBuild), srvcode::kResourceCommandNotBuilt, ZQSTRING(), 0, tokens);
            break;
        }
    }
    return rc;
}
