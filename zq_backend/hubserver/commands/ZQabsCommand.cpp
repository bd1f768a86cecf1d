#include "ZQabsCommand.h"

#include <string>

#include "BusinessView.h"
#include "TimeStamp.h"
#include "ZQBusinessEdition.h"
#include "ZQDBAgent.h"
#include "ZQKernelLogger.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "zqcodes.h"

namespace {

// The infinite wait of ReceiveType.
constexpr unsigned kWaitForever = 0xFFFFFFFFu;

bool reportedUnderOwnNumber(int code) { return (code >= 701 && code <= 799) || (code >= 15000 && code <= 15599); }

FailureTokens replyTokens(const ZQRC& reply) {
    FailureTokens tokens;
    for (int i = 0; i < ZQRC::kTokens; ++i) tokens[static_cast<std::size_t>(i)] = reply.token(i);
    return tokens;
}

ZQSTRING from(const ZQMessageQ& queue) {
    return queue.LastSender().empty() ? ZQSTRING("an unknown address") : ZQSTRING(queue.LastSender());
}

}  // namespace

ZQabsCommand::ZQabsCommand(int executionType, int isEssential)
    : executionType(executionType), isEssential(isEssential) {
    agentMessage.Reset();
}

ZQabsCommand::~ZQabsCommand() {
    wipe(agentMessage.SourceDBPassword);
    wipe(agentMessage.TargetDBPassword);
    wipe(agentMessage.AgentPassword);
    wipe(agentMessage.UDPArgs);
    if (agentMessage.carriesSecretStatement2()) {
        // Overwritten in place: an assignment of the same length reuses the text's memory.
        agentMessage.SetSQLStmt2(ZQSTRING(agentMessage.GetSQLStmt2().size(), u'\0'));
    }
    agentMessage.Reset();
}

void ZQabsCommand::wipe(ZQSTRING& secret) {
    for (char16_t& unit : secret) unit = u'\0';
    secret.clear();
}

ZQSTRING ZQabsCommand::ConvertCommandTypeToString(int code) { return ZQSTRING(std::string(agentCommandName(code))); }

void ZQabsCommand::report(void (*reporter)(ZQRC&, const ZQSTRING&, int, const ZQSTRING&, int, const FailureTokens&),
                          ZQRC& rc, const char* method, int messageNumber, const ZQSTRING& token2,
                          const ZQSTRING& token3) const {
    reporter(rc, ZQSTRING(method), messageNumber, stepName, static_cast<int>(editionNumber),
             {GetTypeName(), token2, token3});
}

ZQRC ZQabsCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQabsCommand::Build");
    if (step) {
        stepName = step->getName();
        stepGroupType = step->getStepType();
    }
    if (edition) {
        editionNumber = static_cast<std::uint32_t>(edition->getEditionNumber());
        processName = edition->getProcessName();
    }
    return ZQRC();
}

bool ZQabsCommand::isExecutionNecessary(int listFailed, int fetchFailed) const {
    switch (executionType) {
        case kWhileNoneFailed: return listFailed == 0;
        case kAfterFailure: return listFailed != 0;
        case kAlways: return true;
        case kAfterCommitFetchFailure: return fetchFailed != 0;
        default: return false;
    }
}

ZQRC ZQabsCommand::Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed, int fetchFailed) {
    KernelTrace trace("ZQabsCommand::Execute");
    if (!isExecutionNecessary(listFailed, fetchFailed)) return ZQRC();
    const ZQRC rc = ExecuteOnce(agent, queue);
    ExecuteComplete(rc);
    return rc;
}

void ZQabsCommand::ExecuteComplete(const ZQRC&) {}

ZQRC ZQabsCommand::ExecuteOnce(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQabsCommand::ExecuteOnce");
    const TimeStamp start;
    const ZQSTRING type = GetTypeName();
    ZQKernelLogger::CommandStart(type, stepName, static_cast<int>(editionNumber), processName, stepGroupType);
    ZQRC rc = FormatMessage(agent, queue);
    if (rc == 0) rc = SendToAgent(agent, queue);
    if (rc == 0) rc = takeReplyResult();
    const TimeStamp end;
    const ZQRC& carried = agentMessage.GetRC();
    ZQKernelLogger::CommandEnd(type, stepName, static_cast<int>(editionNumber), agentMessage.BERowCountSoFar,
                               agentMessage.BEByteCountSoFar, static_cast<int>(end - start), processName,
                               stepGroupType, carried.GetSystemMessage(), carried.GetComment());
    return rc;
}

ZQRC ZQabsCommand::takeReplyResult() {
    static constexpr const char* kMethod = "ZQabsCommand::ExecuteOnce";
    ZQRC rc;
    (void)agentMessage.GetRCFromReply(rc);
    const int code = rc.GetCode();
    if (code != 0 && reportedUnderOwnNumber(code)) {
        logKernelError(rc, ZQSTRING(kMethod), code, stepName, static_cast<int>(editionNumber), replyTokens(rc));
    } else if (code != 0) {
        report(logAgentError, rc, kMethod, srvcode::kAgentFailed);
    } else if (cancelled != 0) {
        rc.SetCode(srvcode::kEditionCancelled);
        rc.SetDomain(ZQRC::WhsSrv);
        rc.SetMethodName(ZQSTRING(kMethod));
    }
    return rc;
}

ZQRC ZQabsCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQabsCommand::FormatMessage");
    const ZQAddress address = agent.GetAgentAddress();
    ZQRC rc = agentMessage.SetRouting(ZQCharUnicode, 0, queue.GetPort(), address.getHostName(),
                                      static_cast<std::uint32_t>(address.getPort()), 1);
    if (rc != 0) {
        report(logRunTimeError, rc, "ZQabsCommand::FormatMessage", srvcode::kCommandNotAddressed);
        return rc;
    }
    agentMessage.SetBVName(stepName);
    agentMessage.SetBENumber(editionNumber);
    agentMessage.SetCommand(COMMAND_NONE);
    return rc;
}

ZQRC ZQabsCommand::SendToAgent(ZQDBAgent& agent, ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQabsCommand::SendToAgent";
    KernelTrace trace(kMethod);
    ZQRC rc = agentMessage.Send();
    if (rc != 0) {
        report(logRunTimeError, rc, kMethod, srvcode::kCommandNotSent);
        return rc;
    }
    straysUnreported_ = 0;
    strayReported_ = false;
    for (;;) {
        EMSGTYPE type = ZQBaseMsg;
        rc = queue.ReceiveType(type, kWaitForever);
        if (rc != 0) {
            // A dead agent's notice says which agent and how it ended.
            const ZQSTRING why = rc == zqcode::kPollClientDead ? rc.token(0) : ZQSTRING();
            report(logRunTimeError, rc, kMethod, srvcode::kReplyWaitFailed, why);
            break;
        }
        Taken taken = Taken::Stray;
        if (type == ZQKernelMsg) {
            taken = takeKernelMessage(queue, rc);
        } else if (type == ZQAgentMsg) {
            taken = takeAgentMessage(agent, queue, rc);
        } else {
            ZQBaseMessage other;
            (void)queue.Receive(other, 0);  // off the queue, whether it reads or not
            stray("a message of type " + ZQSTRING::number(static_cast<long>(type)) + " from " + from(queue));
        }
        if (taken != Taken::Stray) break;
    }
    reportStrays();
    return rc;
}

ZQabsCommand::Taken ZQabsCommand::takeKernelMessage(ZQMessageQ& queue, ZQRC& rc) {
    ZQKernelMessage message;
    rc = queue.Receive(message, 0);
    if (rc != 0) {
        report(logRunTimeError, rc, "ZQabsCommand::SendToAgent", srvcode::kMessageNotTaken);
        return Taken::Failed;
    }
    if (message.GetCommand() == CANCEL_BE) {
        (void)Cancel();
        return Taken::Stray;  // the wait goes on: the agent answers the cancelled command
    }
    stray("a kernel message with command " + ZQSTRING::number(message.GetCommand()) + " from " + from(queue));
    return Taken::Stray;
}

ZQabsCommand::Taken ZQabsCommand::takeAgentMessage(ZQDBAgent& agent, ZQMessageQ& queue, ZQRC& rc) {
    ZQAgentMessage message;
    const ZQRC taken = queue.Receive(message, 0);
    const bool fromAgent = !queue.LastSender().empty() && queue.LastSender() == agent.GetAgentSender();
    if (taken != 0) {
        // A message that cannot be read is the agent's failure only when it
        // came from the agent; from anywhere else it cannot be the reply.
        if (!fromAgent) {
            stray("an agent message that cannot be read from " + from(queue));
            return Taken::Stray;
        }
        rc = taken;
        report(logRunTimeError, rc, "ZQabsCommand::SendToAgent", srvcode::kMessageNotTaken);
        return Taken::Failed;
    }
    if (fromAgent && message.GetSubCommand() == GetCommandType() && message.GetIsRequest() == 0) {
        agentMessage = message;
        rc = ZQRC();
        return Taken::Reply;
    }
    const ZQSTRING kind = message.GetIsRequest() != 0 ? ZQSTRING("request") : ZQSTRING("reply");
    stray("an agent " + kind + " with code " + ZQSTRING::number(message.GetSubCommand()) + " from " + from(queue));
    return Taken::Stray;
}

void ZQabsCommand::stray(const ZQSTRING& what) {
    ++straysUnreported_;
    lastStray_ = what;
    const auto now = std::chrono::steady_clock::now();
    if (strayReported_ && now - lastStrayReport_ < kStrayReportInterval) return;
    reportStrays();
}

void ZQabsCommand::reportStrays() {
    if (straysUnreported_ == 0) return;
    ZQRC scratch;
    report(logKernelError, scratch, "ZQabsCommand::SendToAgent", srvcode::kStrayMessage,
           ZQSTRING::number(straysUnreported_), lastStray_);
    straysUnreported_ = 0;
    strayReported_ = true;
    lastStrayReport_ = std::chrono::steady_clock::now();
}

ZQRC ZQabsCommand::Cancel() {
    static constexpr const char* kMethod = "ZQabsCommand::Cancel";
    KernelTrace trace(kMethod);
    cancelled = 1;
    ZQRC warning;
    report(logKernelWarning, warning, kMethod, srvcode::kEditionCancelled);
    if (agentCancellable == 0) return ZQRC();
    ZQAgentMessage cancel;
    cancel.Reset();
    ZQRC rc = cancel.SetRouting(ZQCharUnicode, 0, agentMessage.GetOriginQueuePort(), agentMessage.GetDestQueueHost(),
                                agentMessage.GetDestQueuePort(), 0);
    if (rc != 0) {
        report(logRunTimeError, rc, kMethod, srvcode::kCancelNotAddressed);
        return rc;
    }
    cancel.SetBVName(agentMessage.GetBVName());
    cancel.SetBENumber(agentMessage.GetBENumber());
    cancel.SetCommand(COMMAND_NONE);
    cancel.SetSubCommand(AGENT_CANCEL);
    rc = cancel.Send();
    if (rc != 0) report(logRunTimeError, rc, kMethod, srvcode::kCancelNotSent);
    return rc;
}
