#include "ZQDBAgent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "ZQAgentMessage.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "agentwait.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

constexpr int kTraceEveryRow = 99;

// A wait for the start notice looks this often whether the agent has ended.
constexpr unsigned kEndLookMs = 200;
// What an agent sent just before its end may still be on its way into the
// queue (read by the queue's receive thread): it is awaited this long.
constexpr unsigned kEndedAgentGraceMs = 1000;

unsigned millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<unsigned>(left) : 0;
}

// The value of one agent configuration row in the start arguments.
ZQSTRING optionValue(const ZQConfigurationElement& row, int traceLevel) {
    if (row.shortName == ZQSTRING(u"D") && traceLevel >= 0 && traceLevel != kTraceEveryRow)
        return ZQSTRING::number(traceLevel);
    if (traceLevel == kTraceEveryRow) return ZQSTRING::number(row.valueInt + 100L);
    return row.isString ? row.valueString : ZQSTRING::number(row.valueInt);
}

}  // namespace

ZQDBAgent::ZQDBAgent(const ZQAddress& address, const ZQSTRING& siteUserId, const ZQSTRING& sitePassword)
    : agentAddress(address), siteUserId(siteUserId), sitePassword(sitePassword) {
    KernelTrace trace("ZQDBAgent::Constructor");
}

ZQDBAgent::~ZQDBAgent() { KernelTrace trace("ZQDBAgent::Destructor"); }

ZQRC ZQDBAgent::CreateStartArguments(const ZQMessageQ& queue, int stepType, int dataNotPresent, int sqlWarning,
                                     int traceLevel) {
    KernelTrace trace("ZQDBAgent::CreateStartArguments");
    startArguments += u" -K" + ZQSTRING::number(static_cast<long>(queue.GetPort()));
    startArguments += u" -H" + ZQKernel::Instance()->ReachableHost();
    startArguments += u" -T" + ZQSTRING::number(stepType);
    startArguments += u" -P" + ZQSTRING::number(dataNotPresent);
    startArguments += u" -W" + ZQSTRING::number(sqlWarning);
    for (const ZQConfigurationElement& row : ZQConfiguration::getList(COMP_AGENT))
        startArguments += u" -" + row.shortName + optionValue(row, traceLevel);
    return ZQRC();
}

ZQRC ZQDBAgent::ReceiveStartMessageReply(ZQKernelMessage& message, ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQDBAgent::ReceiveStartMessageReply";
    KernelTrace trace(kMethod);
    AgentWait wait;
    ZQRC rc = wait.begin(kMethod, AgentWait::Reporter::Kernel);
    while (rc == 0) {
        rc = receiveWhileRunning(message, queue, wait.left());
        if (rc != 0) {
            logRunTimeError(rc, kMethod, srvcode::kStartNoticeMissing, ZQSTRING(), 0);
            return rc;
        }
        if (message.GetCommand() == CANCEL_BE) {
            rc = ZQRC(srvcode::kEditionCancelled);
            logKernelWarning(rc, kMethod, srvcode::kEditionCancelled, message.GetBVName(),
                             static_cast<int>(message.GetBENumber()));
            return rc;
        }
        if (message.GetCommand() == STARTUP_AGENT) return rc;
        ZQRC other;  // reported only; the wait goes on
        logKernelError(other, kMethod, srvcode::kOtherKernelCommand, ZQSTRING(), 0,
                       {ZQSTRING::number(message.GetCommand())});
        wait.step();
    }
    return rc;
}

ZQRC ZQDBAgent::receiveWhileRunning(ZQBaseMessage& message, ZQMessageQ& queue, unsigned timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        // Looked at before the slice: a message sent before the end is
        // queued before the end is seen, or within the grace.
        const bool ended = agentEnded();
        const unsigned left = millisecondsUntil(deadline);
        const unsigned slice = std::min(left, ended ? kEndedAgentGraceMs : kEndLookMs);
        ZQRC rc = queue.Receive(message, slice);
        // The last slice's time-out is the wait's own.
        if (rc != zqcode::kQueueTimeout || ended || slice == left) return rc;
    }
}

ZQRC ZQDBAgent::AgentModule(const ZQSTRING& moduleName, ZQSTRING& module, const char* method) {
    static constexpr const char* kModuleRow = "AGENTMODULE";
    ZQRC rc;
    module = moduleName;
    if (!module.empty()) return rc;
    module = ZQConfiguration::getValueString(COMP_RTK, kModuleRow, rc);
    if (rc != 0) logRunTimeError(rc, method, srvcode::kKernelConfigMissing, ZQSTRING(), 0, {kModuleRow});
    return rc;
}

ZQRC ZQDBAgent::AcceptStartNotice(const ZQKernelMessage& notice, const ZQMessageQ& queue, const char* method) {
    ZQRC rc;
    (void)notice.GetRCFromReply(rc);
    if (rc != 0) {
        logAgentError(rc, method, srvcode::kAgentStartFailed, ZQSTRING(), 0);
        return rc;
    }
    // The agent's replies go to this port; a notice naming no port is no
    // start notice at all.
    const std::uint32_t port = notice.GetOriginQueuePort();
    if (port < 1 || port > 65535) {
        logRunTimeError(rc, method, srvcode::kWrongStartMessage, ZQSTRING(), 0,
                        {ZQSTRING::number(notice.GetCommand()), ZQSTRING::number(notice.GetSubCommand())});
        return rc;
    }
    agentAddress.setPort(static_cast<int>(port));
    agentSender = queue.LastSender();
    return rc;
}

ZQRC ZQDBAgent::Shutdown(ZQMessageQ& queue, int waitForReply) {
    static constexpr const char* kMethod = "ZQDBAgent::Shutdown";
    KernelTrace trace(kMethod);
    ZQAgentMessage request;
    request.Reset();
    ZQRC rc = request.SetRouting(ZQCharUnicode, 0, queue.GetPort(), agentAddress.getHostName(),
                                 static_cast<std::uint32_t>(agentAddress.getPort()), waitForReply);
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kShutdownNotAddressed, ZQSTRING(), 0);
    } else {
        request.SetCommand(SHUTDOWN_AGENT);
        rc = request.Send();
        // No connection to the agent's port at all: the agent is gone.
        if (rc == zqcode::kSocketConnectRetries) return ZQRC();
        if (rc != 0) {
            logRunTimeError(rc, kMethod, srvcode::kShutdownNotSent, ZQSTRING(), 0);
        } else if (waitForReply) {
            ZQAgentMessage answer;
            rc = ReceiveShutdownMessageReply(answer, queue);
            if (rc != 0)
                logRunTimeError(rc, kMethod,
                                rc == zqcode::kQueueTimeout ? srvcode::kShutdownAnswerMissing
                                                            : srvcode::kShutdownAnswerFailed,
                                ZQSTRING(), 0);
        }
    }
    if (rc != 0) rc = Terminate(queue);
    return rc;
}

ZQRC ZQDBAgent::ReceiveShutdownMessageReply(ZQAgentMessage& message, ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQDBAgent::ReceiveShutdownMessageReply";
    KernelTrace trace(kMethod);
    AgentWait wait;
    ZQRC rc = wait.begin(kMethod, AgentWait::Reporter::RunTime);
    while (rc == 0) {
        EMSGTYPE type = ZQBaseMsg;
        rc = queue.ReceiveType(type, wait.left());
        if (rc != 0) return rc;
        if (type == ZQAgentMsg) return queue.Receive(message, 0);
        if (type == ZQKernelMsg) {
            ZQKernelMessage dropped;
            (void)queue.Receive(dropped, 0);
        } else {
            ZQBaseMessage other;
            (void)queue.Receive(other, 0);
            logKernelError(rc, kMethod, srvcode::kWrongMessageType, other.GetBVName(),
                           static_cast<int>(other.GetBENumber()), {ZQSTRING::number(static_cast<long>(type))});
            return rc;
        }
        wait.step();
    }
    return rc;
}
