/*
 * Turns a step's schedules into stored, scheduled editions and then moves the step from test to
 * production. Validate fills step, GatherIRData fills sides from it, and fillEdition copies both
 * into each edition, so the calls must keep that order. Editions that were fully made are
 * collected in a local list, which serves as the undo record when a later schedule fails. Errors
 * travel upward in rc, each reporting level replacing the code with its own.
 */
#include "ZQActivateBVJob.h"

#include "AgentSite.h"
#include "BVSchedule.h"
#include "DataResource.h"
#include "Process.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 6;
// The drop of a step's target table, which an activation of the step must not meet.
constexpr int kDropTableKind = 9;
constexpr const char* kSchedule = "ZQActivateBVJob::ScheduleBusinessEditions";

// The initializer does the work: it registers the class for ACTIVATE_BV_SCHEDULES while the
// program's static objects are set up.
const bool registered = registerJobClass<ZQActivateBVJob, ACTIVATE_BV_SCHEDULES>();

}  // namespace

ZQActivateBVJob::ZQActivateBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : ZQabsJob(address, stepName, 0, request) {}

ZQActivateBVJob::~ZQActivateBVJob() { KernelTrace trace("ZQActivateBVJob::Destructor"); }

int ZQActivateBVJob::GetJobKind() const { return kKind; }

ZQSTRING ZQActivateBVJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQActivateBVJob& ZQActivateBVJob::operator=(const ZQActivateBVJob& other) {
    AssignmentOperator(other);
    if (&other != this) sides = other.sides;
    return *this;
}

ZQRC ZQActivateBVJob::Validate() {
    static constexpr const char* kMethod = "ZQActivateBVJob::Validate";
    KernelTrace trace(kMethod);
    ZQRC rc = validateStepStatus(*this, step, BusinessView::Test, srvcode::kActivateNotInTest, kMethod);
    if (kernelTraceLevel() > 2) kernelTraceLine(std::string(kMethod) + " " + name.toAscii() + " rc = ", rc.GetCode());
    return rc;
}

// Only two kinds stand in the way, and only on the same step: another activation (6) gives 7312
// and a drop of the target table (9) gives 7313. Any other running job leaves rc at success.
ZQRC ZQActivateBVJob::CheckConflict(ZQabsJob& running) {
    static constexpr const char* kMethod = "ZQActivateBVJob::CheckConflict";
    ZQRC rc;
    if (running.getName() != name) return rc;
    if (running.GetJobKind() == kKind) {
        logKernelError(rc, kMethod, srvcode::kSameJobRunning, name, editionNumber, {GetShortName()});
    } else if (running.GetJobKind() == kDropTableKind) {
        logKernelError(rc, kMethod, srvcode::kWaitsOutConflict, name, editionNumber,
                       {GetShortName(), running.getName(), ZQSTRING(std::to_string(running.getEditionNumber())),
                        running.GetShortName()});
    }
    return rc;
}

ZQRC ZQActivateBVJob::Run() {
    static constexpr const char* kMethod = "ZQActivateBVJob::Run";
    KernelTrace trace(kMethod);
    ZQRC rc = GatherIRData();
    if (rc == 0) rc = ScheduleBusinessEditions();
    // The status is stored last, so a failure in gathering or scheduling leaves the step in test
    // and the activation can be requested again. A step without schedules passes the loop
    // untouched and still goes to production.
    if (rc == 0) rc = storeStepStatus(step, BusinessView::Production, kMethod, GetShortName());
    return rc;
}

ZQRC ZQActivateBVJob::GatherIRData() {
    KernelTrace trace("ZQActivateBVJob::GatherIRData");
    return gatherStepSides(step, sides, "ZQActivateBVJob::GatherIRData", GetShortName());
}

ZQRC ZQActivateBVJob::ScheduleBusinessEditions() {
    KernelTrace trace(kSchedule);
    ZQRC rc;
    ZQLIST<BVSchedule*>* schedules = step.sync_getBVScheduleListOrdered(rc);
    // Holds only editions that were both stored and scheduled. scheduleOne deletes its own
    // half-made edition, so the clean-up after the loop needs nothing but this list.
    std::vector<ZQBusinessEdition> made;
    // Two schedules next to each other that give the same run make one edition.
    TimeStamp previous;
    // The test of rc ends the loop at the first failure, including a failure to read the list
    // itself, and all of them end in the 7015 report below.
    for (std::size_t i = 0; rc == 0 && schedules && i < schedules->entries(); ++i) {
        const BVSchedule& schedule = *schedules->at(i);
        const TimeStamp now;
        const TimeStamp next = schedule.sync_calcNextSchedule(now, rc);
        if (kernelTraceLevel() > 2) {
            kernelTraceLine(std::string(kSchedule) + " previousTS = ", previous.toString().toAscii());
            kernelTraceLine(std::string(kSchedule) + " nextScheduleTS = ", next.toString().toAscii());
        }
        if (rc != 0) {
            // A next run that is not later than now makes no edition and is no error. Only the
            // last accepted run is remembered: next runs of 10:00, 10:00, 12:00 and 10:00, all
            // ahead, make three editions, because the final 10:00 is compared with 12:00.
            logQMDError(rc, kSchedule, srvcode::kNextRunNotCalculated, name, 0, {GetShortName()});
        } else if (now < next && !(next == previous)) {
            previous = next;
            rc = scheduleOne(schedule, next, made);
        }
    }
    if (rc != 0) {
        // None of this run's editions stays: the step stays in test with none.
        for (ZQBusinessEdition& edition : made) (void)edition.Delete();
        logQMDError(rc, kSchedule, srvcode::kStepEditionsNotScheduled, name, 0, {GetShortName()});
    }
    return rc;
}

ZQRC ZQActivateBVJob::scheduleOne(const BVSchedule& schedule, const TimeStamp& nextRun,
                                  std::vector<ZQBusinessEdition>& made) {
    ZQBusinessEdition edition;
    ZQRC rc = fillEdition(edition);
    if (rc == 0) rc = edition.Create();
    // The code tells where the failure arose. If the retry count cannot be read, fillEdition has
    // already turned rc into 7010, so no 7050 is added; ScheduleBusinessEditions then answers with
    // 7015.
    if (rc != 0) {
        // 7010 and 7011 are reported where they were found.
        if (rc.GetCode() != srvcode::kRetryCountNotRead && rc.GetCode() != srvcode::kRetryIntervalNotRead)
            logQMDError(rc, kSchedule, srvcode::kJobEditionNotStored, name, edition.getEditionNumber(),
                        {GetShortName()});
        return rc;
    }
    rc = edition.Schedule(nextRun, schedule);
    if (rc != 0) {
        (void)edition.Delete();  // stored, never scheduled
        logQMDError(rc, kSchedule, srvcode::kEditionNotScheduled, name, edition.getEditionNumber(), {GetShortName()});
        return rc;
    }
    made.push_back(edition);
    return rc;
}

// The two retry values are read ahead of the other fields because each has a report of its own.
// The other fields come from step and from sides, which GatherIRData must have filled before.
ZQRC ZQActivateBVJob::fillEdition(ZQBusinessEdition& edition) {
    ZQRC rc;
    const long retries = step.sync_getRetryCount(rc);
    if (rc != 0) {
        logQMDError(rc, kSchedule, srvcode::kRetryCountNotRead, name, 0, {GetShortName()});
        return rc;
    }
    const long delay = step.sync_getRetryInterval(rc);
    if (rc != 0) {
        logQMDError(rc, kSchedule, srvcode::kRetryIntervalNotRead, name, 0, {GetShortName()});
        return rc;
    }
    DIRBase::syncQuiet([&] {
        edition.SetBusinessView(step);
        edition.setNumberOfRetries(static_cast<std::int32_t>(retries));
        edition.setRetryDelay(static_cast<std::int32_t>(delay));
        edition.setSourceIRName(sides.sourceName);
        edition.setSourceIRType(sides.sourceSubType);
        edition.setTargetIRName(sides.targetName);
        edition.setTargetIRType(sides.targetSubType);
        edition.setTargetIRQMDName(sides.targetObjectName);
        edition.setBVType(static_cast<std::int32_t>(step.getBVType()));
        edition.setStepGroupType(step.getStepType());
        // Each lookup writes its outcome into rc, one after the other.
        if (const Process* process = step.getProcess(rc); process) edition.setProcessName(process->getName());
        if (const DataResource* table = step.getTargetResource(rc); table)
            edition.setTargetTableID(table->getDIRId().toString());
        if (const AgentSite* site = step.getAgentSite(rc); site) edition.setAgentSiteName(site->getName());
    });
    return rc;
}
