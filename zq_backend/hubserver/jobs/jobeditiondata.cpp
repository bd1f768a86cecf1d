// The job's edition record filled from a step: what the edition table keeps
// of the step, its sources and its agent site. Each read of the step holds
// the metadata lock: the sync_ entries take it themselves, and the objects
// they give (owned by the step) are read inside DIRBase::syncQuiet.
#include "AgentSite.h"
#include "ControlWork.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "ZQabsJob.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "qmdfailure.h"
#include "servercodes.h"

namespace {

constexpr const char* kGather = "ZQabsJob::GatherBusinessEditionData";

// The sub-type that stands for the source's real database type.
constexpr sdbType kRealTypeStandIn = IR_SDBTYPE_WEB;

}  // namespace

ZQRC ZQabsJob::GatherBusinessEditionData(ZQBusinessEdition& record, BusinessView& forStep) {
    KernelTrace trace(kGather);
    const FailureTokens tokens = {GetShortName()};
    const auto failed = [&](ZQRC rc, int messageNumber) {
        logQMDError(rc, kGather, messageNumber, name, editionNumber, tokens);
        return rc;
    };
    DIRBase::syncQuiet([&] { record.SetBusinessView(forStep); });

    ZQRC rc;
    const long retries = forStep.sync_getRetryCount(rc);
    if (rc != 0) return failed(rc, srvcode::kRetryCountNotRead);
    record.setNumberOfRetries(static_cast<std::int32_t>(retries));
    const long delay = forStep.sync_getRetryInterval(rc);
    if (rc != 0) return failed(rc, srvcode::kRetryIntervalNotRead);
    record.setRetryDelay(static_cast<std::int32_t>(delay));

    InformationResource* source = forStep.sync_getSourceIR(rc);
    if (rc.GetCode() == qmd::kNoSourceSource) {
        rc = ZQRC();
        record.setSourceIRName(ZQSTRING());
        record.setSourceIRType(0);
    } else if (rc != 0) {
        return failed(rc, srvcode::kSourceNotRead);
    } else if (source) {
        DIRBase::syncQuiet([&] {
            record.setSourceIRName(source->getDbName());
            const sdbType subType = source->getSubdbType();
            record.setSourceIRType(subType == kRealTypeStandIn ? source->getRealDBType() : subType);
        });
    }

    const DataResource* table = forStep.sync_getTargetResource(rc);
    DIRBase::syncQuiet([&] { record.setTargetTableID(table ? table->getDIRId().toString() : ZQSTRING()); });
    rc = ZQRC();  // a table that cannot be read counts as none

    InformationResource* target = forStep.sync_getTargetIR(rc);
    if (rc.GetCode() == qmd::kNoTargetSource) {
        rc = ZQRC();
        record.setTargetIRName(ZQSTRING());
        record.setTargetIRQMDName(ZQSTRING());
        record.setTargetIRType(0);
    } else if (rc != 0) {
        return failed(rc, srvcode::kTargetNotRead);
    } else if (target) {
        DIRBase::syncQuiet([&] {
            record.setTargetIRName(target->getDbName());
            record.setTargetIRType(target->getSubdbType());
            record.setTargetIRQMDName(target->getName());
        });
    }

    attachDefaultSite(forStep);
    const AgentSite* site = forStep.sync_getAgentSite(rc);
    if (rc != 0 || !site) return failed(rc, srvcode::kNoAgentSite);
    DIRBase::syncQuiet([&] {
        record.setAgentSiteName(site->getName());
        record.setBVType(static_cast<std::int32_t>(forStep.getBVType()));
        record.setStepGroupType(forStep.getStepType());
        ZQRC processRead;
        if (const Process* process = forStep.getProcess(processRead); processRead == 0 && process)
            record.setProcessName(process->getName());
    });
    return rc;
}

void ZQabsJob::attachDefaultSite(BusinessView& forStep) {
    ControlWork work;
    if (work.start() != 0) return;
    ZQRC rc;
    if (forStep.getStepType() != kDefaultSiteGroupType || forStep.getAgentSite(rc) != nullptr || rc != 0) return;
    // Neither the read of the default site nor the link is reported: the
    // read of the step's site that follows decides.
    auto site = std::make_unique<AgentSite>();
    if (site->retrieveDefault() != 0) return;
    // Kept from here on: the step may refer to it in memory even when its
    // row is not written, or not committed.
    attachedSites.push_back(std::move(site));
    if (forStep.setAgentSite(attachedSites.back().get()) == 0) (void)work.commit();
}
