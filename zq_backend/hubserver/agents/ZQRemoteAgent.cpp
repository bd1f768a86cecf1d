/*
 * Starts and stops an agent on another host by sending requests to that host's daemon. Initialize
 * sends the spawn request, then takes messages from the job's queue until both the daemon's reply
 * and the agent's own start notice are in, in either order. The reply supplies processId, which
 * the later shutdown and terminate requests carry; the notice supplies the agent's own port.
 * Shutdown first asks the agent through the base class and then turns to the daemon.
 */
#include "ZQRemoteAgent.h"

#include "ComponentEnum.h"
#include "ZQAgentMessage.h"
#include "ZQConfiguration.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "ZQSocket.h"
#include "agentwait.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr const char* kDaemonServiceRow = "DAEMONSERVICENAME";
constexpr const char* kInitialize = "ZQRemoteAgent::Initialize";

FailureTokens commandTokens(const ZQBaseMessage& m) {
    return {ZQSTRING::number(m.GetCommand()), ZQSTRING::number(m.GetSubCommand())};
}

// Takes the message at the head of the queue: 7180 when it cannot be taken.
ZQRC take(ZQMessageQ& queue, ZQBaseMessage& message) {
    ZQRC rc = queue.Receive(message, 0);
    if (rc != 0) logRunTimeError(rc, kInitialize, srvcode::kStartNoticeMissing, ZQSTRING(), 0);
    return rc;
}

}  // namespace

ZQRemoteAgent::ZQRemoteAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword)
    : ZQDBAgent(address, siteUserId, sitePassword) {
    KernelTrace trace("ZQRemoteAgent::Constructor");
}

ZQRemoteAgent::~ZQRemoteAgent() { KernelTrace trace("ZQRemoteAgent::Destructor"); }

// The configuration holds a service name rather than a port number, so two lookups are needed, and
// each failure is reported with the name that was looked up.
ZQRC ZQRemoteAgent::GetDaemonPort(unsigned int& port) {
    static constexpr const char* kMethod = "ZQRemoteAgent::GetDaemonPort";
    KernelTrace trace(kMethod);
    ZQRC rc;
    const ZQSTRING service = ZQConfiguration::getValueString(COMP_RTK, kDaemonServiceRow, rc);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kDaemonServiceRow});
        return rc;
    }
    rc = ZQSocket().GetPortByName(service, port);
    if (rc != 0) logRunTimeError(rc, kMethod, srvcode::kDaemonServiceUnknown, ZQSTRING(), 0, {service});
    return rc;
}

// Addresses the request to the daemon on the agent's host, with the queue's port as its origin so
// that an answer comes back to that queue. Callers fill in the request afterwards, because it is
// reset here first. notAddressed and method let the report name the calling step.
ZQRC ZQRemoteAgent::routeToDaemon(ZQAgentMessage& request, const ZQMessageQ& queue, int replyNeeded,
                                  int notAddressed, const char* method) {
    unsigned int port = 0;
    ZQRC rc = GetDaemonPort(port);
    if (rc != 0) return rc;
    request.Reset();
    rc = request.SetRouting(ZQCharUnicode, 0, queue.GetPort(), agentAddress.getHostName(), port, replyNeeded);
    if (rc != 0) logRunTimeError(rc, method, notAddressed, ZQSTRING(), 0, {agentAddress.getHostName()});
    return rc;
}

ZQRC ZQRemoteAgent::SendSpawnMessage(ZQMessageQ& queue, const ZQSTRING& moduleName) {
    static constexpr const char* kMethod = "ZQRemoteAgent::SendSpawnMessage";
    KernelTrace trace(kMethod);
    ZQSTRING module;
    ZQRC rc = AgentModule(moduleName, module, kMethod);
    if (rc != 0) return rc;
    ZQAgentMessage request;
    rc = routeToDaemon(request, queue, 1, srvcode::kSpawnNotAddressed, kMethod);
    if (rc != 0) return rc;
    request.SetSpawnRequest(startArguments, siteUserId, sitePassword, module);
    rc = request.Send();
    if (rc != 0) logRunTimeError(rc, kMethod, srvcode::kSpawnNotSent, ZQSTRING(), 0, {agentAddress.getHostName()});
    return rc;
}

ZQRC ZQRemoteAgent::Initialize(ZQMessageQ& queue, const ZQSTRING& moduleName) {
    KernelTrace trace(kInitialize);
    // The time-out is read before the spawn request goes out: an agent
    // spawned without a wait for it would run on unseen.
    AgentWait wait;
    ZQRC rc = wait.begin(kInitialize, AgentWait::Reporter::Kernel);
    if (rc == 0) rc = SendSpawnMessage(queue, moduleName);
    if (rc != 0) return rc;
    bool spawnReplied = false, started = false;
    // Each round handles one message. The daemon and the agent send independently, so both flags
    // are needed: if the notice arrives first, started is true and spawnReplied false, and the
    // loop goes round again for the reply. A failure ends it at once.
    while (rc == 0 && !(spawnReplied && started)) {
        rc = takeStartMessage(queue, wait.left(), spawnReplied, started);
        wait.step();
    }
    if (rc != 0) (void)Terminate(queue);
    return rc;
}

ZQRC ZQRemoteAgent::takeStartMessage(ZQMessageQ& queue, unsigned int timeout, bool& spawnReplied, bool& started) {
    EMSGTYPE type = ZQBaseMsg;
    // ReceiveType tells the kind of the next message but leaves it in the queue, so that each
    // branch can receive it into an object of the matching class.
    ZQRC rc = queue.ReceiveType(type, timeout);
    if (rc != 0) {
        logRunTimeError(rc, kInitialize, srvcode::kRemoteStartWaitFailed, ZQSTRING(), 0);
        return rc;
    }
    if (type == ZQAgentMsg) return takeSpawnReply(queue, spawnReplied);
    if (type == ZQKernelMsg) return takeKernelMessage(queue, started);
    ZQBaseMessage other;
    (void)queue.Receive(other, 0);
    logKernelError(rc, kInitialize, srvcode::kWrongMessageType, ZQSTRING(), 0,
                   {ZQSTRING::number(static_cast<long>(type))});
    return rc;
}

ZQRC ZQRemoteAgent::takeSpawnReply(ZQMessageQ& queue, bool& spawnReplied) {
    ZQAgentMessage reply;
    ZQRC rc = take(queue, reply);
    if (rc != 0) return rc;
    // Only an answer to a spawn request counts, so the subcommand must match and the request flag
    // must be 0; anything else fails the start.
    if (reply.GetSubCommand() != AGENT_DAEMON_SPAWN || reply.GetIsRequest() != 0) {
        logKernelError(rc, kInitialize, srvcode::kWrongStartMessage, ZQSTRING(), 0, commandTokens(reply));
        return rc;
    }
    // Set before the reply's own result is looked at: a reply that reports a failed spawn has
    // still arrived, and rc ends the loop.
    spawnReplied = true;
    (void)reply.GetRCFromReply(rc);
    if (rc != 0) {
        logAgentError(rc, kInitialize, srvcode::kSpawnFailed, ZQSTRING(), 0, {agentAddress.getHostName()});
        return rc;
    }
    // Kept only from a successful reply.
    processId = reply.ProcessId;
    return rc;
}

ZQRC ZQRemoteAgent::takeKernelMessage(ZQMessageQ& queue, bool& started) {
    ZQKernelMessage notice;
    ZQRC rc = take(queue, notice);
    if (rc != 0) return rc;
    switch (notice.GetCommand()) {
        // A cancel that reaches the queue during the start abandons it: the returned code makes
        // Initialize leave its loop and call Terminate.
        case CANCEL_BE:
            rc = ZQRC(srvcode::kEditionCancelled);
            logKernelWarning(rc, kInitialize, srvcode::kEditionCancelled, notice.GetBVName(),
                             static_cast<int>(notice.GetBENumber()));
            return rc;
        case STARTUP_AGENT:
            started = true;
            return AcceptStartNotice(notice, queue, kInitialize);
        default:
            logRunTimeError(rc, kInitialize, srvcode::kWrongStartMessage, ZQSTRING(), 0, commandTokens(notice));
            return rc;
    }
}

ZQRC ZQRemoteAgent::Shutdown(ZQMessageQ& queue, int waitForReply) {
    static constexpr const char* kMethod = "ZQRemoteAgent::Shutdown";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQDBAgent::Shutdown(queue, waitForReply);
    if (rc != 0) return rc;
    ZQAgentMessage request;
    // waitForReply doubles as the reply-needed flag, so the daemon is asked for an answer only
    // when this method goes on to wait for one.
    rc = routeToDaemon(request, queue, waitForReply, srvcode::kDaemonShutdownNotAddressed, kMethod);
    if (rc != 0) return rc;
    request.SetDaemonShutdownRequest(processId, siteUserId, sitePassword);
    rc = request.Send();
    // No connection to the daemon at all: nothing there to shut down.
    if (rc == zqcode::kSocketConnectRetries) return ZQRC();
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kDaemonShutdownNotSent, ZQSTRING(), 0, {agentAddress.getHostName()});
        return rc;
    }
    if (waitForReply) {
        ZQAgentMessage answer;
        // The wait has its own result variable: a missing answer is reported but does not change
        // the outcome, since the request was sent.
        ZQRC waited = ReceiveShutdownMessageReply(answer, queue);
        if (waited != 0)
            logRunTimeError(waited, kMethod, srvcode::kDaemonShutdownUnanswered, ZQSTRING(), 0,
                            {agentAddress.getHostName()});
    }
    return ZQRC();
}

ZQRC ZQRemoteAgent::Terminate(ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQRemoteAgent::Terminate";
    KernelTrace trace(kMethod);
    ZQAgentMessage request;
    // No reply is asked for, so success means that the request was sent, not that the process has
    // ended.
    ZQRC rc = routeToDaemon(request, queue, 0, srvcode::kTerminateNotAddressed, kMethod);
    if (rc != 0) return rc;
    request.SetDaemonTerminateRequest(processId, siteUserId, sitePassword);
    rc = request.Send();
    if (rc != 0) logRunTimeError(rc, kMethod, srvcode::kTerminateNotSent, ZQSTRING(), 0, {agentAddress.getHostName()});
    return rc;
}
