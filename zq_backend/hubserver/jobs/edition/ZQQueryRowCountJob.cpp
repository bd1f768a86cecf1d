/*
 * Asks the agent of a running population how far it has got and hands the counts to the requester.
 * Validate finds the job and copies its agent's address into agentAddress, which is all that Run
 * needs from it. Run then brackets the exchange in askAgent with the start and halt of polling on
 * this job's own queue.
 */
#include "ZQQueryRowCountJob.h"

#include <climits>
#include <optional>

#include "ZQAgentMessage.h"
#include "ZQJobTable.h"
#include "commandcodes.h"
#include "jobmakers.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kValidate = "ZQQueryRowCountJob::Validate";
constexpr const char* kRun = "ZQQueryRowCountJob::Run";
constexpr int kKind = 15;
// The start and the halt of polling must use the same name.
constexpr const char* kPolledName = "AGENT";
constexpr unsigned kPollInterval = 60;

[[maybe_unused]] const bool registered = registerJobClass<ZQQueryRowCountJob, QUERY_ROW_COUNT>();

}  // namespace

ZQQueryRowCountJob::ZQQueryRowCountJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber,
                                       ZQRequest* request)
    : ZQabsJob(address, stepName, editionNumber, request) {}

ZQQueryRowCountJob::~ZQQueryRowCountJob() = default;

int ZQQueryRowCountJob::GetJobKind() const { return kKind; }

ZQSTRING ZQQueryRowCountJob::GetShortName() const { return jobShortName(kKind); }

ZQRC ZQQueryRowCountJob::Validate() {
    KernelTrace trace(kValidate);
    // Kept apart from the running flag, since a job can be found while it has no agent address to
    // give.
    std::optional<ZQAddress> found;
    bool running = false;
    // The replace job is looked up only when no populate job matches.
    for (const int kind : {jobkind::kPopulateEdition, jobkind::kReplaceEdition}) {
        running = ZQJobTable::Instance()->FindJob(kind, name, editionNumber,
                                                  [&](ZQabsJob& job) { found = job.GetAgentAddress(); });
        if (running) break;
    }
    ZQRC rc;
    if (!running) {
        logKernelError(rc, kValidate, srvcode::kNoRunningPopulation, name, editionNumber, {GetShortName()});
    } else if (!found) {
        // Same code as above, but logged through the other domain, so the requester can tell a job
        // without an agent from no job at all.
        logQMDError(rc, kValidate, srvcode::kNoRunningPopulation, name, editionNumber, {GetShortName()});
    } else {
        agentAddress = *found;
    }
    return rc;
}

ZQRC ZQQueryRowCountJob::Run() {
    KernelTrace trace(kRun);
    ZQRC rc;
    ZQAgentMessage query;
    rc = query.SetRouting(ZQCharUnicode, 0, static_cast<std::uint32_t>(queue.GetPort()), agentAddress.getHostName(),
                          static_cast<std::uint32_t>(agentAddress.getPort()), 1);
    if (rc != 0) {
        logRunTimeError(rc, kRun, srvcode::kStatusQueryNotAddressed, name, editionNumber);
        return rc;
    }
    // The command stays 0; the sub-command carries the question, and askAgent checks the reply
    // against it.
    query.SetCommand(0);
    query.SetBVName(name);
    query.SetBENumber(static_cast<std::uint32_t>(editionNumber));
    query.SetSubCommand(AGENT_QUERY_STATUS);
    // Polling has to begin before the query is sent: askAgent waits without a time limit, and
    // polling is what ends the wait if the agent stops answering.
    if ((rc = queue.PollClient(kPolledName, agentAddress.getHostName(),
                               static_cast<unsigned>(agentAddress.getPort()), kPollInterval)) != 0) {
        logRunTimeError(rc, kRun, srvcode::kAgentPollNotStarted, name, editionNumber);
        return rc;
    }
    // The result is held, not returned, so that the halt below runs after a failed exchange too.
    rc = askAgent(query);
    if (ZQRC halted = queue.HaltPollClient(kPolledName); halted != 0) {
        // A failed halt replaces the result of the exchange, even if the counts are already in the
        // request.
        rc = halted;
        logRunTimeError(rc, kRun, srvcode::kAgentPollNotHalted, name, editionNumber);
    }
    return rc;
}

ZQRC ZQQueryRowCountJob::askAgent(ZQAgentMessage& query) {
    ZQRC rc;
    if ((rc = query.Send()) != 0) {
        logRunTimeError(rc, kRun, srvcode::kStatusQueryNotSent, name, editionNumber);
        return rc;
    }
    ZQAgentMessage reply;
    if ((rc = queue.Receive(reply, UINT_MAX)) != 0) {
        logRunTimeError(rc, kRun, srvcode::kStatusReplyNotReceived, name, editionNumber);
        return rc;
    }
    // Both tests are needed: a message with the right sub-command that is itself a request is no
    // answer. It is refused before its counts are read.
    if (reply.GetSubCommand() != AGENT_QUERY_STATUS || reply.GetIsRequest() != 0) {
        logRunTimeError(rc, kRun, srvcode::kWrongStatusReply, name, editionNumber);
        return rc;
    }
    (void)reply.GetRCFromReply(rc);
    // No return here, so the counts that came with an agent error still reach the request.
    if (rc != 0) logAgentError(rc, kRun, srvcode::kStatusQueryFailed, name, editionNumber);
    if (request)
        request->SetRowAndByteCount(static_cast<std::uint32_t>(reply.BERowCountSoFar),
                                    static_cast<std::uint32_t>(reply.BEByteCountSoFar));
    return rc;
}

ZQQueryRowCountJob& ZQQueryRowCountJob::AssignmentOperator(const ZQabsJob& other) {
    ZQabsJob::AssignmentOperator(other);
    // A job of another class has no agent address to copy, so the present one stays;
    // self-assignment is skipped.
    if (const auto* same = dynamic_cast<const ZQQueryRowCountJob*>(&other); same && same != this)
        agentAddress = same->agentAddress;
    return *this;
}
