/*
 * Decides whether a job may run beside one running job, and reports the refusal through one of two
 * helpers whose code becomes the result.
 */
#include "jobconflicts.h"

#include <string>

#include "kernelreport.h"
#include "servercodes.h"

namespace {

constexpr int kPurgeStepKind = 9;

}  // namespace

ZQRC reportSameJobRunning(ZQabsJob& job, const char* method) {
    ZQRC rc;
    logKernelError(rc, method, srvcode::kSameJobRunning, job.getName(), job.getEditionNumber(), {job.GetShortName()});
    return rc;
}

ZQRC reportExcludingJob(ZQabsJob& job, const ZQabsJob& running, const char* method) {
    ZQRC rc;
    logKernelError(rc, method, srvcode::kWaitsOutConflict, job.getName(), job.getEditionNumber(),
                   {job.GetShortName(), running.getName(), ZQSTRING(std::to_string(running.getEditionNumber())),
                    running.GetShortName()});
    return rc;
}

ZQRC checkEditionConflict(ZQabsJob& job, const ZQabsJob& running, const EditionConflictRule& rule,
                          const char* method) {
    const int kind = running.GetJobKind();
    const bool sameStep = running.getName() == job.getName();
    const bool sameEdition = running.getEditionNumber() == job.getEditionNumber();
    // Must precede the wider test below, which would also match the same edition and report 7313
    // instead of 7312.
    if (kind == rule.ownKind && sameStep && sameEdition) return reportSameJobRunning(job, method);
    // An empty exemptKind differs from every kind, so then any job on the edition conflicts. The
    // step name is not compared for that half; a purge of the same step conflicts even with
    // editions 8 and 12.
    if ((sameEdition && kind != rule.exemptKind) || (kind == kPurgeStepKind && sameStep))
        return reportExcludingJob(job, running, method);
    return ZQRC();
}
