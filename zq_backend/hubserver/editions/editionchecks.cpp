// The edition table's checks before a run starts (isCurrent, isBVConflict,
// isProcessConflict) and the kernel's list of editions left in progress.
// Each query holds the table's lock only while it reads; the reports are
// made after it.
#include "BusinessView.h"
#include "ControlWork.h"
#include "DataResource.h"
#include "Process.h"
#include "ZQBusinessEdition.h"
#include "editionsql.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "trace.h"

namespace {

using Editions = ZQLIST<ZQBusinessEdition>;

constexpr const char* kIsCurrent = "ZQBusinessEdition::isCurrent";

// Work that blocks the table for another step: due (the time is the
// server's local time, bound like the stored ones), populating, purging or
// waiting to retry.
constexpr const char* kBlockingWork =
    " WHERE targetTableID = ? AND businessview != ? AND ((status = 1 AND schedulets <= ? ) OR status = 2"
    " OR status = 10 OR status = 3)";
// Completions of the table by another step, the latest first; one without a
// completion time counts as the oldest on both back ends.
constexpr const char* kCompletions =
    " WHERE targetTableID = ? AND businessview != ? AND status in (4,6,5,12)"
    " ORDER BY case when completedts is null then 1 else 0 end, completedts DESC";
constexpr const char* kStepConflict = " WHERE businessViewId = ? AND (status = 2 OR status = 10)";
constexpr const char* kProcessConflict =
    " WHERE PROCESSNAME = ? AND BVTYPE = 6 AND STEPGROUPTYPE = 17 AND (status = 2 OR status = 10)";
constexpr const char* kInProgress = " WHERE status = 2 OR status = 10 OR status = 3 OR status = 9";

// The first edition that the query finds, read under the table's lock.
ZQRC first(EditionSql& query, Editions& found) {
    ControlWork work(ControlWork::LockOnly);
    ZQRC rc = work.start();
    if (rc == 0) rc = query.select(found, 1);
    return rc;
}

// The report of an edition that blocks a run: its step and number.
ZQRC reportBlocking(const char* method, int message, const ZQBusinessEdition& blocking,
                    const FailureTokens& tokens = {}) {
    ZQRC rc;
    logKernelError(rc, method, message, blocking.getBusinessView(), blocking.getEditionNumber(), tokens);
    return rc;
}

ZQRC reportWorkOnTable(const ZQBusinessEdition& e) {
    switch (e.getStatus()) {
        case ZQBusinessEdition::kScheduled:
            return reportBlocking(kIsCurrent, srvcode::kTableScheduled, e, {e.getScheduleTS().toString()});
        case ZQBusinessEdition::kPopulating:
            return reportBlocking(kIsCurrent, srvcode::kEditionPopulating, e);
        case ZQBusinessEdition::kRetryPending:
            return reportBlocking(kIsCurrent, srvcode::kEditionRetryPending, e);
        default:
            return reportBlocking(kIsCurrent, srvcode::kEditionPurging, e);
    }
}

// The second stage: the latest completion of the table by another step.
ZQRC latestCompletion(const ZQSTRING& tableId, const ZQSTRING& dependent, int edition, const BusinessView& source) {
    Editions found;
    EditionSql query(ZQBusinessEdition::kSelectList, "edition", kCompletions);
    query.text(tableId).text(dependent);
    ZQRC rc = first(query, found);
    if (rc != 0) return rc.AddComment(kIsCurrent);
    if (found.isEmpty()) {
        logKernelError(rc, kIsCurrent, srvcode::kTableNeverCompleted, dependent, edition, {source.getName()});
        return rc;
    }
    const ZQBusinessEdition& latest = found[0];
    if (latest.getStatus() != ZQBusinessEdition::kFailed && latest.getStatus() != ZQBusinessEdition::kCancelled)
        return rc;
    logKernelError(rc, kIsCurrent, srvcode::kTableLastFailed, dependent, edition,
                   {latest.getBusinessView(), ZQSTRING::number(static_cast<long>(latest.getEditionNumber()))});
    if (kernelTraceLevel() > 3) traceDetail(kKernelTs, "ZQBusinessEdition::isCurrent returns", rc.GetCode());
    return rc;
}

// isBVConflict and isProcessConflict: a populating (7903) or purging (7905)
// edition that the query finds.
ZQRC conflict(const char* method, EditionSql& query) {
    KernelTrace trace(method);
    Editions found;
    ZQRC rc = first(query, found);
    if (rc != 0) return rc.AddComment(method);
    if (found.isEmpty()) return rc;
    const bool populating = found[0].getStatus() == ZQBusinessEdition::kPopulating;
    return reportBlocking(method, populating ? srvcode::kEditionPopulating : srvcode::kEditionPurging, found[0]);
}

}  // namespace

ZQRC ZQBusinessEdition::isCurrent(BusinessView* source, ZQSTRING dependentStep, int dependentEdition) {
    KernelTrace trace(kIsCurrent);
    if (kernelTraceLevel() > 3)
        traceDetail(kKernelTs, (dependentStep.empty() ? std::string("..") : dependentStep.toAscii()) + "->" +
                                   source->getName().toAscii());
    ZQRC rc;
    DataResource* table = source->sync_getTargetResource(rc);
    if (!table) return rc.AddComment(kIsCurrent);
    const ZQSTRING tableId = table->getDIRId().toString();

    Editions found;
    EditionSql blocking(kSelectList, "edition", kBlockingWork);
    blocking.text(tableId).text(dependentStep).stamp(TimeStamp());
    if ((rc = first(blocking, found)) != 0) return rc.AddComment(kIsCurrent);
    if (!found.isEmpty()) return reportWorkOnTable(found[0]);

    BusinessView dependent;
    if ((rc = dependent.sync_retrieve(dependentStep)) != 0) {
        logQMDError(rc, kIsCurrent, srvcode::kStepNotRead, dependentStep, dependentEdition);
        return rc;
    }
    if (dependent.getDependencyFlag() != 1) return rc;
    return latestCompletion(tableId, dependentStep, dependentEdition, *source);
}

ZQRC ZQBusinessEdition::isBVConflict(BusinessView* step) {
    EditionSql query(kSelectList, "edition", kStepConflict);
    query.text(step->getDIRId().toString());
    return conflict("ZQBusinessEdition::isBVConflict", query);
}

ZQRC ZQBusinessEdition::isProcessConflict(Process* process) {
    EditionSql query(kSelectList, "edition", kProcessConflict);
    query.text(process->getName());
    return conflict("ZQBusinessEdition::isProcessConflict", query);
}

ZQRC ZQBusinessEdition::GetInProgressEditions(ZQLIST<ZQBusinessEdition>& editions) {
    static constexpr const char* kMethod = "ZQBusinessEdition::GetInProgressEditions";
    KernelTrace trace(kMethod);
    {
        ControlWork work(ControlWork::LockOnly);
        ZQRC rc = work.start();
        if (rc == 0) rc = EditionSql(kSelectList, "edition", kInProgress).select(editions);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    (void)DeleteInvalidEditions();
    return ZQRC();
}
