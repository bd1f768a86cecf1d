/*
 * Takes a step in test back to development, dropping its target table first where the step creates
 * it and no other step needs it. Validate fills the inherited step object that Run and its helpers
 * work on, so it must succeed before Run. Run goes through dropTable, which asks findOtherWriter
 * about the table's other writers, and then demote, which changes editions and status in one unit.
 * A failure in dropTable ends the job before demote, so the step keeps its status and can be
 * demoted again.
 */
#include "ZQPurgeBVJob.h"

#include <memory>
#include <string>

#include "ControlWork.h"
#include "DataResource.h"
#include "ZQJobTable.h"
#include "ZQLogStatistics.h"
#include "ZQPurgeBVCommandList.h"
#include "ZQPurgeJRCommandList.h"
#include "jobmakers.h"
#include "jobstepstate.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "qmdfailure.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr int kKind = 9;
constexpr const char* kRun = "ZQPurgeBVJob::Run";
// The step type of the steps that fill a replication target.
constexpr std::uint32_t kReplicationStep = 0x20000;

// Evaluated for its side effect during static initialisation: it ties the class to the
// DROP_BV_TABLE request.
const bool registered = registerJobClass<ZQPurgeBVJob, DROP_BV_TABLE>();

}  // namespace

ZQPurgeBVJob::ZQPurgeBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : StepListJob(address, stepName, request) {}

ZQPurgeBVJob::~ZQPurgeBVJob() { KernelTrace trace("ZQPurgeBVJob::Destructor"); }

int ZQPurgeBVJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPurgeBVJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQPurgeBVJob& ZQPurgeBVJob::operator=(const ZQPurgeBVJob& other) {
    AssignmentOperator(other);
    return *this;
}

ZQRC ZQPurgeBVJob::Validate() {
    static constexpr const char* kMethod = "ZQPurgeBVJob::Validate";
    KernelTrace trace(kMethod);
    ZQRC rc = readFreshly(step, name);
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kStepNotRead, name, 0, {GetShortName()});
        return rc;
    }
    // rc is still 0 here; logKernelError puts the refusal into it, so the return below is a
    // failure.
    if (step.getStatus() != BusinessView::Test) {
        logKernelError(rc, kMethod, srvcode::kDemoteNotInTest, name, 0,
                       {ZQSTRING(std::to_string(step.getStatus())), GetShortName()});
        return rc;
    }
    (void)step.sync_getTargetResource(rc);
    // Only readability counts, so the pointer is discarded. A step with no target table passes
    // with rc 0, and dropTable copes with the null.
    if (rc != 0) return rc;
    return ZQJobTable::Instance()->CheckConflicts(this);
}

ZQRC ZQPurgeBVJob::CheckConflict(ZQabsJob& running) {
    return excludeEveryJobOfTheStep(running, "ZQPurgeBVJob::CheckConflict");
}

ZQRC ZQPurgeBVJob::Run() {
    KernelTrace trace(kRun);
    const bool createsTable = step.sync_getCreateTarTab() != 0;
    const bool replication = step.getBVType() == kReplicationStep;
    // A step that neither creates its table nor is a replication step has nothing to drop and goes
    // straight to demote.
    if (createsTable || replication) {
        if (ZQRC rc = dropTable(createsTable, replication); rc != 0) return rc;
    }
    return demote();
}

ZQRC ZQPurgeBVJob::listWriter(BusinessView& writer, DataResource& table, bool first) {
    // The position of the listing lives in writer, so the same object must be passed from the
    // first call to the last; table matters only to the first.
    return first ? writer.sync_listFirstByTargetDR(&table) : writer.sync_listNext();
}

ZQRC ZQPurgeBVJob::findOtherWriter(DataResource& table, bool& used) {
    used = false;
    // On a transaction of its own: a step promoted by another process since
    // an earlier read of this connection is seen.
    ControlWork work;
    ZQRC rc = work.start();
    if (rc != 0) return rc;
    BusinessView writer;
    for (rc = listWriter(writer, table, true); rc == 0; rc = listWriter(writer, table, false)) {
        const int status = writer.getStatus();
        // The step being demoted is itself still in test and writes this table, so without the
        // comparison of ids it would count as its own other writer and the table would never be
        // dropped.
        if (!(writer.getDIRId() == step.getDIRId()) &&
            (status == BusinessView::Test || status == BusinessView::Production))
            used = true;
    }
    if (rc.GetCode() != qmd::kNotFound) return rc;  // the listing failed: nothing is known
    return work.commit();
}

ZQRC ZQPurgeBVJob::dropTable(bool createsTable, bool replication) {
    ZQRC rc;
    DataResource* table = step.sync_getTargetResource(rc);
    if (rc != 0) return rc;
    if (table) {
        bool used = false;
        rc = findOtherWriter(*table, used);
        // When another writer exists this returns rc 0, not a failure: the table stays and Run
        // still demotes the step.
        if (rc != 0 || used) return rc;
    }
    // A table recorded as not created was dropped by an earlier demotion
    // that failed after the drop: it is not dropped again, or the step could
    // never leave test.
    const bool dropped = table && DIRBase::syncQuiet([&] { return table->getTableCreated(); }) == 0;
    // Replication step that creates its table: first argument 0 normally, 1 if the table was
    // already dropped, so that the subscription is still handled. Any other step whose table is
    // already dropped needs no agent and succeeds at once.
    std::unique_ptr<ZQabsBVCommandList> list;
    if (replication)
        list = std::make_unique<ZQPurgeJRCommandList>(createsTable && !dropped ? 0 : 1, 0);
    else if (dropped)
        return ZQRC();
    else
        list = std::make_unique<ZQPurgeBVCommandList>();
    const ListRun run = runList(*list, kRun);
    rc = run.rc;
    // Committed apart from demote: if demote then fails, the next attempt reads 0 here and skips
    // the drop.
    if (rc == 0 && table) {
        // The table is gone from the target whatever the demotion does next.
        ControlWork work;
        rc = work.start();
        if (rc == 0) rc = table->sync_setTableCreated(0);
        if (rc == 0) rc = table->sync_update(0);
        if (rc == 0) rc = work.commit();
    }
    if (run.built && rc != 0) logKernelContext(rc, kRun, srvcode::kListFailed, name, 0, {GetShortName()});
    return rc;
}

ZQRC ZQPurgeBVJob::demote() {
    ZQLIST<ZQBusinessEdition> deleted;
    ControlWork work;
    ZQRC rc = work.start();
    if (rc != 0) return rc;
    rc = ZQBusinessEdition::DeleteAllForBV(step, deleted);
    if (rc != 0) {
        logQMDError(rc, kRun, srvcode::kStepEditionsNotDeleted, name, 0, {GetShortName()});
        return rc;
    }
    // storeStepStatus opens a unit inside this one, so its commit only releases a savepoint; the
    // commit below makes deletions and status permanent together. On an early return the
    // destructor of work rolls both back.
    rc = storeStepStatus(step, BusinessView::Development, kRun, GetShortName());
    if (rc != 0) return rc;
    rc = work.commit();
    if (rc != 0) {
        logQMDError(rc, kRun, srvcode::kStepNotStored, name, 0, {GetShortName()});
        return rc;
    }
    ZQBusinessEdition::AnnounceDeleted(deleted);
    // Last and on its own: its failure changes nothing of the demotion.
    if (ZQLogStatistics().DeleteBVInfo(name) != 0)
        traceDetail("ZQTrace: ts=", "In Demote: no stats deleted for bv named ", name.toAscii());
    return rc;
}
