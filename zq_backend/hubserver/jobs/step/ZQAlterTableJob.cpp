#include "ZQAlterTableJob.h"

#include "ControlWork.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ZQAlterTableCommandList.h"
#include "ZQJobTable.h"
#include "jobconflicts.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 25;

const bool registered = registerJobClass<ZQAlterTableJob, ALTER_TABLE>();

}  // namespace

ZQAlterTableJob::ZQAlterTableJob(const ZQAddress& address, const ZQSTRING& dataResourceId, ZQRequest* request)
    : ZQabsJob(address, dataResourceId, 0, request), dataResourceId(dataResourceId) {}

ZQAlterTableJob::~ZQAlterTableJob() { KernelTrace trace("ZQAlterTableJob::Destructor"); }

int ZQAlterTableJob::GetJobKind() const { return kKind; }

ZQSTRING ZQAlterTableJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQAlterTableJob& ZQAlterTableJob::operator=(const ZQAlterTableJob& other) {
    AssignmentOperator(other);
    if (&other != this) dataResourceId = other.dataResourceId;
    return *this;
}

ZQRC ZQAlterTableJob::Validate() {
    static constexpr const char* kMethod = "ZQAlterTableJob::Validate";
    KernelTrace trace(kMethod);
    table = std::make_unique<DataResource>();
    DIRId id(dataResourceId);
    // On a transaction of its own, so that a change committed by a client is seen.
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = table->sync_retrieveId(id);
    if (rc == 0) rc = work.commit();
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kAlterTableNotRead, name, 0, {GetShortName()});
        return rc;
    }
    return ZQJobTable::Instance()->CheckConflicts(this);
}

ZQRC ZQAlterTableJob::CheckConflict(ZQabsJob& running) {
    if (running.GetJobKind() == kKind && running.getName() == name)
        return reportSameJobRunning(*this, "ZQAlterTableJob::CheckConflict");
    return ZQRC();
}

ZQRC ZQAlterTableJob::Run() {
    static constexpr const char* kMethod = "ZQAlterTableJob::Run";
    KernelTrace trace(kMethod);
    ZQRC rc;
    InformationResource* resource = table->sync_getInformationResource(rc);  // the table's own
    if (rc != 0 || !resource) {
        logQMDError(rc, kMethod, srvcode::kSourceNotRead, name, 0, {GetShortName()});
        return rc;
    }
    ZQAlterTableCommandList list(dataResourceId);
    rc = list.Build(resource);
    if (rc != 0) {
        logKernelContext(rc, kMethod, srvcode::kListNotBuilt, name, 0, {GetShortName()});
        return rc;
    }
    rc = GetAgentForJob(list.GetAgentSite());
    if (rc != 0) return rc;
    rc = list.Execute(&queue, agent);
    (void)ReleaseAgentForJob();
    if (rc != 0) return rc;
    ControlWork work;
    rc = work.start();
    if (rc == 0) {
        table->sync_alterTableSuccessful();
        rc = work.commit();
    }
    if (rc != 0) logQMDError(rc, kMethod, srvcode::kStepNotStored, name, 0, {GetShortName()});
    return rc;
}
