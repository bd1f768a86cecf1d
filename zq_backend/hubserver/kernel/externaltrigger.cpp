// The requests of outside trigger programs: the user they name is checked
// against the warehouse users before a job is built, only a few commands
// are accepted, and the promotion or demotion of a replication step runs
// the replication step handler first.
#include <string>

#include "BusinessView.h"
#include "ZQKernel.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "commandcodes.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kMethod = "ZQKernel::CreateJob";
constexpr std::uint32_t kReplicationStep = 0x20000;

void traceAt4(std::string_view text) {
    if (kernelTraceLevel() > 3) kernelTidLine(text);
}

// What differs between the promotion to test and the demotion to development.
struct StatusChange {
    std::string_view received;
    int fromStatus;
    const char* direction;
    int refusal;
    const char* validator;
    const char* token;
    std::string_view starting;
};

constexpr StatusChange kPromotion{
    .received = "CreateJobXTReq:Recieved XT request for promoting to Test",
    .fromStatus = BusinessView::Development,
    .direction = "1",
    .refusal = srvcode::kPromoteNotInDevelopment,
    .validator = "ZQPromoteBVJob::Validate",
    .token = "CrBusViewTbl",
    .starting = "CreateJobXTReq:start promoting",
};

constexpr StatusChange kDemotion{
    .received = "CreateJobXTReq:Recieved XT request for demoting to Development",
    .fromStatus = BusinessView::Test,
    .direction = "0",
    .refusal = srvcode::kDemoteNotInTest,
    .validator = "ZQPurgeBVJob::Validate",
    .token = "DrpBusViewTbl",
    .starting = "CreateJobXTReq:start demoting",
};

}  // namespace

std::unique_ptr<ZQabsJob> ZQKernel::CreateTriggeredJob(const ZQAddress& address, const ZQKernelMessage& request,
                                                       ZQRequest* reply, ZQRC& rc) {
    const ZQSTRING user = request.GetUserid();
    const int command = request.GetCommand();
    if (command == POPULATE_BV || command == POPULATE_PROCESS) {
        // A population needs the user's right to run operations, not an
        // authority on the step.
        ZQUser person;
        if ((rc = person.sync_retrieveByUserID(user)) != 0) {
            logQMDError(rc, kMethod, srvcode::kUserNotRead, ZQSTRING(), 0, {user, request.GetOriginQueueHost()});
            return nullptr;
        }
        if (person.sync_canUserAccessFunction(kOperationsFunction, rc) != 1) {
            logRunTimeError(rc, kMethod, srvcode::kNotAuthorised, ZQSTRING(), 0);
            return nullptr;
        }
        return makeJob(address, request, reply);
    }
    const ZQSTRING stepName = request.GetBVName();
    BusinessView step;
    if ((rc = step.sync_retrieve(stepName)) != 0) {
        logQMDError(rc, kMethod, srvcode::kStepNotRead, stepName, 0);
        return nullptr;
    }
    int read = 0, update = 0;
    if ((rc = step.sync_getAuthority(user, read, update)) != 0) {
        logQMDError(rc, kMethod, srvcode::kAuthorityNotRead, stepName, 0, {user});
        return nullptr;
    }
    if (update != 1) {
        logRunTimeError(rc, kMethod, srvcode::kNotAuthorised, ZQSTRING(), 0);
        return nullptr;
    }
    switch (command) {
    case CREATE_BV_TABLE:
    case DROP_BV_TABLE:
        return CreateStatusChangeJob(address, request, step, reply, rc);
    case ACTIVATE_BV_SCHEDULES:
    case SUSPEND_BV_SCHEDULES:
        return makeJob(address, request, reply);
    default:
        return nullptr;  // no other command is taken from a trigger
    }
}

std::unique_ptr<ZQabsJob> ZQKernel::CreateStatusChangeJob(const ZQAddress& address, const ZQKernelMessage& request,
                                                          BusinessView& step, ZQRequest* reply, ZQRC& rc) {
    const StatusChange& change = request.GetCommand() == CREATE_BV_TABLE ? kPromotion : kDemotion;
    traceAt4(change.received);
    if (step.getBVType() != kReplicationStep) return makeJob(address, request, reply);
    traceAt4("CreateJobXTReq:RepStep");
    const ZQSTRING stepName = request.GetBVName();
    if (step.getStatus() != change.fromStatus) {
        if (&change == &kPromotion) traceAt4("CreateJobXTReq:The step is not in Development");
        logKernelError(rc, change.validator, change.refusal, stepName, 0,
                       {ZQSTRING(std::to_string(step.getStatus())), change.token});
        return nullptr;
    }
    traceAt4("CreateJobXTReq:Ready to run ReplStepHandeler");
    rc = RunReplStepHandeler(address, stepName, change.direction);
    traceAt4("ReplStepHandeler return zqrc = " + std::to_string(rc.GetCode()));
    // A launch that failed is a non-zero code as well.
    if (rc != 0) return nullptr;
    traceAt4(change.starting);
    return makeJob(address, request, reply);
}
