#include "ZQabsEditionJob.h"

#include <algorithm>
#include <optional>

#include "AggreFunc.h"
#include "RelationCollectionBase.h"
#include "ZQAgentMessage.h"
#include "ZQabsCommand.h"
#include "ZQKernelMessage.h"
#include "commandcodes.h"
#include "failure.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kStepTypeWithoutEditions = 3;
constexpr int kStepTypeReplacing = 2;

// The end of a cancelled run that failed: 7500, what failed as secondary code.
ZQRC cancelledEnd(const ZQRC& failure, const char* method) {
    return makeFailure({.code = srvcode::kEditionCancelled, .secondary = failure.GetCode(), .method = method});
}

// The editions of the list that Mark put into status 10 (it stops at its
// first failure, leaving the later ones as they were).
ZQabsJob::EditionList markedOf(const ZQabsJob::EditionList& editions) {
    ZQabsJob::EditionList marked;
    for (const ZQBusinessEdition& e : editions)
        if (e.getStatus() == ZQBusinessEdition::kPurging) marked.append(e);
    return marked;
}

}  // namespace

int ZQabsEditionJob::RunType() {
    const int bvType = static_cast<int>(step.getBVType());
    if (bvType == kStepTypeWithoutEditions) return bvType;
    if (step.sync_getCreateTarTab() != 0) return static_cast<int>(step.sync_getBVTypeKernel());
    if (bvType == kStepTypeReplacing && step.sync_getMaxEditions() > 0) return 0;
    return bvType;
}

ZQRC ZQabsEditionJob::Run() {
    const std::string m = method("Run");
    KernelTrace trace(m.c_str());
    // Up to the agent's start the run reads the step's links again and again
    // (its tables, program, site): each is read once. The scope ends before
    // the commands run, which may take long.
    std::optional<RelationCollectionBase::KeptReads> keptReads(std::in_place);
    const int runType = RunType();
    EditionList collected;
    ZQRC rc = GetEditionsToBeDeleted(collected, runType);
    if (rc != 0) {
        collectFailed(rc);
        return rc;
    }
    const bool keptOut = keepsEditionsOutOfList(runType);
    const EditionList none;
    std::unique_ptr<ZQabsBVCommandList> list = GetCommandListType(keptOut ? none : collected, rc);
    if (!list) return rc;
    if ((rc = list->Build(&step, &edition)) != 0) {
        logKernelContext(rc, m.c_str(), srvcode::kListNotBuilt, name, editionNumber, {GetShortName()});
        return rc;
    }
    EditionList marked;
    if (!keptOut) {
        rc = MarkEditionsToBeDeleted(collected);
        marked = markedOf(collected);
        if (rc != 0) {
            (void)CleanUpEditionTable(rc, runType, marked);
            return rc;
        }
    }
    rc = GetAgentForJob(list->GetAgentSite());
    keptReads.reset();
    endDispatch();
    if (rc == 0) {
        if ((rc = list->Execute(&queue, agent)) != 0)
            logKernelContext(rc, m.c_str(), srvcode::kListFailed, name, editionNumber, {GetShortName()});
        (void)ReleaseAgentForJob();
        keepMoved(*list);
    }
    if (rc != 0 && isCancelled()) rc = cancelledEnd(rc, m.c_str());
    // A success deletes every collected edition; a failure gives back only
    // those that were marked (an unmarked one has no saved status).
    (void)CleanUpEditionTable(rc, runType, rc == 0 ? collected : marked);
    return rc;
}

void ZQabsEditionJob::keepMoved(const ZQabsBVCommandList& list) {
    const ZQabsCommand* data = list.GetDataCommand();
    if (!data) return;
    const ZQAgentMessage& reply = data->GetAgentMessage();
    edition.setMoved(reply.BERowCountSoFar, reply.BEByteCountSoFar);
    // The tree job that asked for the run carries them to the edition it completes.
    if (request)
        request->SetRowAndByteCount(static_cast<std::uint32_t>(std::max(0, reply.BERowCountSoFar)),
                                    static_cast<std::uint32_t>(std::max(0, reply.BEByteCountSoFar)));
}

ZQRC ZQabsEditionJob::Cancel() {
    const std::string m = method("Cancel");
    KernelTrace trace(m.c_str());
    ZQRC rc;
    if (isCancelled()) {
        logKernelError(rc, m.c_str(), srvcode::kAlreadyCancelled, name, editionNumber);
        return rc;
    }
    // To the job's own queue, where the agent command that waits takes it.
    ZQKernelMessage cancel;
    rc = cancel.SetRouting(ZQCharUnicode, 0, 0, address.getHostName(), static_cast<std::uint32_t>(queue.GetPort()), 0);
    if (rc != 0) {
        logRunTimeError(rc, m.c_str(), srvcode::kCancelNotAddressed, name, editionNumber);
        return rc;
    }
    cancel.SetCommand(CANCEL_BE);
    cancel.SetBVName(name);
    cancel.SetBENumber(static_cast<std::uint32_t>(editionNumber));
    if ((rc = cancel.Send()) != 0) {
        logRunTimeError(rc, m.c_str(), srvcode::kCancelNotSent, name, editionNumber);
        return rc;
    }
    cancelled.store(1);
    edition.ChangeStatus(ZQBusinessEdition::kCancelRequested);
    (void)edition.Update();
    edition.ChangeStatus();
    return rc;
}

ZQRC ZQabsEditionJob::CheckConflict(ZQabsJob& running) {
    return checkEditionConflict(*this, running, conflictRule(), method("CheckConflict").c_str());
}

ZQabsEditionJob& ZQabsEditionJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsJob::AssignmentOperator(other);
    if (const auto* same = dynamic_cast<const ZQabsEditionJob*>(&other); same && same != this)
        cancelled.store(same->cancelled.load());
    return *this;
}

ZQRC ZQabsEditionJob::programTypeOf(std::optional<int>& type, const char* operation) {
    const std::string m = method(operation);
    ZQRC rc;
    AggreFunc* program = step.sync_getAggreFunc(rc);
    if (rc != 0) {
        logQMDError(rc, m.c_str(), srvcode::kProgramNotRead, name, editionNumber, {GetShortName()});
        return rc;
    }
    type.reset();
    if (!program) return rc;
    const int read = static_cast<int>(program->sync_getProgType(rc));
    if (rc != 0) {
        logQMDError(rc, m.c_str(), srvcode::kProgramTypeNotRead, name, editionNumber,
                    {GetShortName(), ZQSTRING(std::to_string(read))});
        return rc;
    }
    type = read;
    return rc;
}

std::unique_ptr<ZQabsBVCommandList> ZQabsEditionJob::listOrReport(std::string_view className,
                                                                  const EditionListValues& values, ZQRC& rc,
                                                                  const char* operation) {
    std::unique_ptr<ZQabsBVCommandList> list = makeEditionList(className, values);
    if (!list) {
        rc = ZQRC();
        rc.SetComment(ZQSTRING("no command list " + std::string(className) + " in this build"));
        logKernelError(rc, method(operation).c_str(), srvcode::kListNotBuilt, name, editionNumber, {GetShortName()});
    }
    return list;
}
