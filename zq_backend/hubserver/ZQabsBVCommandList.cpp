#include "ZQabsBVCommandList.h"

#include "AgentSite.h"
#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "ZQDeleteEditionCommand.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {
constexpr const char* kBuild = "ZQabsBVCommandList::Build";
}

ZQabsBVCommandList::ZQabsBVCommandList() { KernelTrace trace("ZQabsBVCommandList::Constructor"); }

ZQabsBVCommandList::~ZQabsBVCommandList() { KernelTrace trace("ZQabsBVCommandList::Destructor"); }

ZQRC ZQabsBVCommandList::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace(kBuild);
    ZQRC rc;
    const ZQSTRING stepName = step ? step->getName() : ZQSTRING();
    const int editionNumber = edition ? edition->getEditionNumber() : 0;
    agentSite = step ? step->sync_getAgentSite(rc) : nullptr;
    if (rc != 0) {
        logRunTimeError(rc, ZQSTRING(kBuild), srvcode::kStepSiteNotRead, stepName, editionNumber);
        return rc;
    }
    if (!agentSite) {
        logKernelError(rc, ZQSTRING(kBuild), srvcode::kNoAgentSite, stepName, editionNumber);
        return rc;
    }
    for (const auto& command : commands) {
        rc = command->Build(step, edition);
        if (rc != 0) {
            logKernelContext(rc, ZQSTRING(kBuild), srvcode::kCommandNotBuilt, stepName, editionNumber);
            break;
        }
    }
    return rc;
}

void ZQabsBVCommandList::appendDeletions(const EditionList& editions, bool showEach) {
    for (std::size_t i = 0; i < editions.entries(); ++i) {
        const int number = editions.at(i).getEditionNumber();
        if (showEach) kernelTraceLine("   Current edition to be deleted = ", static_cast<long>(number));
        append(std::make_unique<ZQDeleteEditionCommand>(number, 0, 1));
    }
}

void ZQabsBVCommandList::appendDeleteCurrent() { append(std::make_unique<ZQDeleteEditionCommand>(0, 0, 1)); }
