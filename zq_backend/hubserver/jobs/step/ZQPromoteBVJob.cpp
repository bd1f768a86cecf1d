#include "ZQPromoteBVJob.h"

#include "AggreFunc.h"
#include "ControlWork.h"
#include "DataResource.h"
#include "Process.h"
#include "ZQJobTable.h"
#include "ZQLogStatistics.h"
#include "ZQPromoteCommandList.h"
#include "ZQPromoteCompositeCommandList.h"
#include "ZQPromoteFTPCommandList.h"
#include "ZQPromoteFlatFileCommandList.h"
#include "ZQPromoteJRCommandList.h"
#include "ZQPromoteUDPCommandList.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kKind = 5;

// The program type of the replication program, and the step type of the
// steps that fill a replication target.
constexpr int kReplicationProgram = 7;
constexpr std::uint32_t kReplicationStep = 0x20000;

const bool registered = registerJobClass<ZQPromoteBVJob, CREATE_BV_TABLE>();

}  // namespace

ZQPromoteBVJob::ZQPromoteBVJob(const ZQAddress& address, const ZQSTRING& stepName, ZQRequest* request)
    : ZQabsJob(address, stepName, 0, request) {}

ZQPromoteBVJob::~ZQPromoteBVJob() { KernelTrace trace("ZQPromoteBVJob::Destructor"); }

int ZQPromoteBVJob::GetJobKind() const { return kKind; }

ZQSTRING ZQPromoteBVJob::GetShortName() const { return ZQSTRING(jobShortName(kKind)); }

ZQPromoteBVJob& ZQPromoteBVJob::operator=(const ZQPromoteBVJob& other) {
    AssignmentOperator(other);
    if (&other != this) sides = other.sides;
    return *this;
}

ZQRC ZQPromoteBVJob::Validate() {
    static constexpr const char* kMethod = "ZQPromoteBVJob::Validate";
    KernelTrace trace(kMethod);
    ZQRC rc = readFreshly(step, name);
    if (rc != 0) {
        logQMDError(rc, kMethod, srvcode::kStepNotRead, name, 0, {GetShortName()});
        return rc;
    }
    if (step.getStatus() != BusinessView::Development) {
        logKernelError(rc, kMethod, srvcode::kPromoteNotInDevelopment, name, 0,
                       {ZQSTRING(std::to_string(step.getStatus())), GetShortName()});
        return rc;
    }
    tableCreated = 0;
    const DataResource* table = step.sync_getTargetResource(rc);
    if (rc != 0 || !table) return rc;  // a step without a target table meets no conflict
    tableCreated = DIRBase::syncQuiet([&] { return table->getTableCreated(); });
    return ZQJobTable::Instance()->CheckConflicts(this);
}

ZQRC ZQPromoteBVJob::CheckConflict(ZQabsJob& running) {
    ZQRC rc;
    if (running.GetJobKind() == GetJobKind() && running.getName() == name)
        logKernelError(rc, "ZQPromoteBVJob::CheckConflict", srvcode::kSameJobRunning, name, editionNumber,
                       {GetShortName()});
    return rc;
}

ZQRC ZQPromoteBVJob::GatherIRData() {
    KernelTrace trace("ZQPromoteBVJob::GatherIRData");
    return gatherStepSides(step, sides, "ZQPromoteBVJob::GatherIRData", GetShortName());
}

ZQPromoteBVJob::ListChoice ZQPromoteBVJob::ChooseList(int programType, const StepSides& sides) {
    if (programType == kReplicationProgram) return ListChoice::Replication;
    if (programType != kNoProgram) return ListChoice::Program;
    if (sides.sourceSubType == IR_SDBTYPE_FFLOCAL) return ListChoice::LocalFile;
    if (sides.sourceSubType == IR_SDBTYPE_FFREMOTE) return ListChoice::FtpFile;
    if (sides.sourceName == sides.targetName && sides.sourceSubType == sides.targetSubType)
        return ListChoice::SameDatabase;
    return ListChoice::Other;
}

std::unique_ptr<ZQabsBVCommandList> ZQPromoteBVJob::GetCommandListType(ZQRC& rc) {
    static constexpr const char* kMethod = "ZQPromoteBVJob::GetCommandListType";
    KernelTrace trace(kMethod);
    const int noCreate = step.sync_getCreateTarTab() == 0 ? 1 : 0;
    int programType = kNoProgram;
    rc = ZQRC();
    if (AggreFunc* program = step.sync_getAggreFunc(rc); rc == 0 && program)
        programType = static_cast<int>(program->sync_getProgType(rc));
    // A replication step: whether its source is the replication control
    // database, and the index that its kind of target table takes. The
    // target table's lookup counts as the program's does.
    int controlDatabase = 0;
    ZQSTRING indexStatement;
    if (rc == 0 && step.getBVType() == kReplicationStep) {
        controlDatabase = sides.sourceName == step.sync_getJRControlDbName() ? 1 : 0;
        const auto kind = static_cast<replTargetTableType>(step.sync_getJRxTargetTableType());
        if (DataResource* table = step.sync_getTargetResource(rc); rc == 0 && table)
            indexStatement = table->sync_getCreateJRIndexStatement(kind);
    }
    if (rc != 0) {
        // Without the program the step's list cannot be known: choosing none
        // would promote the step without its target table.
        logQMDError(rc, kMethod, srvcode::kProgramNotRead, name, editionNumber, {GetShortName()});
        return nullptr;
    }
    switch (ChooseList(programType, sides)) {
    case ListChoice::Replication:
        // The last argument is the created flag, as for every promote list:
        // a table already there is not created again.
        return std::make_unique<ZQPromoteJRCommandList>(noCreate, controlDatabase, indexStatement, tableCreated);
    case ListChoice::Program: return std::make_unique<ZQPromoteUDPCommandList>(programType, noCreate, tableCreated);
    case ListChoice::LocalFile: return std::make_unique<ZQPromoteFlatFileCommandList>(noCreate, tableCreated);
    case ListChoice::FtpFile: return std::make_unique<ZQPromoteFTPCommandList>(noCreate, tableCreated);
    case ListChoice::SameDatabase: return std::make_unique<ZQPromoteCompositeCommandList>(noCreate, tableCreated);
    case ListChoice::Other: break;
    }
    return std::make_unique<ZQPromoteCommandList>(noCreate, tableCreated);
}

ZQRC ZQPromoteBVJob::Run() {
    KernelTrace trace("ZQPromoteBVJob::Run");
    ZQRC rc = GatherIRData();
    if (rc != 0) return rc;
    std::unique_ptr<ZQabsBVCommandList> list = GetCommandListType(rc);
    if (rc != 0) return rc;
    ZQBusinessEdition record;
    if (sides.sourceSubType == IR_SDBTYPE_FFREMOTE) rc = drawCopyEdition(record);
    if (rc == 0) rc = buildAndRun(*list, record);
    list.reset();
    // The row only named the agent's copy: it goes with the job.
    if (record.getEditionNumber() != 0) (void)record.Delete();
    return rc == 0 ? promote() : rc;
}

ZQRC ZQPromoteBVJob::drawCopyEdition(ZQBusinessEdition& record) {
    record.setSourceIRType(IR_SDBTYPE_FFREMOTE);
    record.setNumberOfRetries(0);
    record.setRetryDelay(0);
    ZQRC rc = record.Create();
    if (rc != 0) {
        // Without its own number every such job would share one copy's name.
        logQMDError(rc, "ZQPromoteBVJob::Run", srvcode::kJobEditionNotStored, name, 0, {GetShortName()});
        return rc;
    }
    editionNumber = record.getEditionNumber();
    return rc;
}

ZQRC ZQPromoteBVJob::buildAndRun(ZQabsBVCommandList& list, ZQBusinessEdition& record) {
    static constexpr const char* kMethod = "ZQPromoteBVJob::Run";
    ZQRC rc = list.Build(&step, &record);
    if (rc != 0) {
        logKernelContext(rc, kMethod, srvcode::kListNotBuilt, name, editionNumber, {GetShortName()});
        return rc;
    }
    rc = GetAgentForJob(list.GetAgentSite());
    if (rc == 0) {
        rc = list.Execute(&queue, agent);
        if (rc == 0) {
            ControlWork work;
            rc = work.start();
            if (rc == 0) {
                step.sync_createTableSuccessful();
                rc = work.commit();
            }
            if (rc != 0) logQMDError(rc, kMethod, srvcode::kStepNotStored, name, editionNumber, {GetShortName()});
        }
        (void)ReleaseAgentForJob();
    }
    if (rc != 0) logKernelContext(rc, kMethod, srvcode::kListFailed, name, editionNumber, {GetShortName()});
    return rc;
}

ZQRC ZQPromoteBVJob::promote() {
    static constexpr const char* kMethod = "ZQPromoteBVJob::Run";
    ZQRC rc = storeStepStatus(step, BusinessView::Test, kMethod, GetShortName());
    if (rc != 0) return rc;
    ZQSTRING processName;
    DIRBase::syncQuiet([&] {
        ZQRC read;
        if (const Process* process = step.getProcess(read); read == 0 && process) processName = process->getName();
    });
    ZQRC added = ZQLogStatistics().AddBVInfo(
        name, InformationResource::sync_sdbTypeToString(static_cast<sdbType>(sides.sourceSubType)), sides.sourceName,
        InformationResource::sync_sdbTypeToString(static_cast<sdbType>(sides.targetSubType)), sides.targetName,
        step.getStepType(), processName);
    if (added != 0) logRunTimeError(added, kMethod, srvcode::kStatisticsNotAdded, name, 0, {GetShortName()});
    return rc;
}
